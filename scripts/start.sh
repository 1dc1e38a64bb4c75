#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and starts the system: on a
# desktop the client, which starts the server with its embedded database when
# none runs; without a display the server alone, in the foreground (Ctrl+C
# stops it). The database is created under build/bin/Data on first use.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh

BIN="$(pwd)/${BUILD_DIR:-build}/bin"
echo "运行目录: $BIN"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "启动客户端（超级管理员“超级管理员”，缺省密码 1）"
    exec "$BIN/Finance"
fi
PORT="$(sed -n 's/^[[:space:]]*Port[[:space:]]*=[[:space:]]*\([0-9]*\).*/\1/p' "$BIN/config.ini" | head -n 1)"
echo "没有图形显示，只启动服务器；监听端口: ${PORT:-4305}（查询示例：$BIN/finance-sql \"select id,name from t_employee\"）"
exec "$BIN/Server" --headless
