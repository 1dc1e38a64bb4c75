#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and starts the system: the server
# with its embedded database runs in the foreground (Ctrl+C stops it). The
# database is created under build/bin/Data on the first connection.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

BIN="$(pwd)/${BUILD_DIR:-build}/bin"
echo "运行目录: $BIN"
PORT="$(sed -n 's/^[[:space:]]*Port[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$BIN/config.ini" | head -n 1)"
echo "服务器监听端口: ${PORT:-4305}（查询示例：$BIN/finance-sql \"select id,name from t_employee\"）"
exec "$BIN/Server" --headless
