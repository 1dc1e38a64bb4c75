#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and starts the system.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${SKIP_SETUP:-0}" != "1" ]; then
    bash scripts/setup.sh
fi
bash scripts/build.sh

BIN="$(pwd)/${BUILD_DIR:-build}/bin"
echo "运行目录: $BIN"
ls -1 "$BIN"
