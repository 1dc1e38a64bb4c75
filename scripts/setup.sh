#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the system
# needs. Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-5compat-dev libqt6sql6-sqlite libqt6sql6-psql
    libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-contrib libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wqy-microhei xvfb xauth xdotool scrot openbox python3
    dpkg-dev file lintian desktop-file-utils librsvg2-bin
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
