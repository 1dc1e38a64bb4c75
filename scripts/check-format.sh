#!/usr/bin/env bash
# Fails when a tracked C++ source or header does not follow .clang-format; lists
# the places. Fix them with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "格式检查通过"
