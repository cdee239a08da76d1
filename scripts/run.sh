#!/usr/bin/env bash
# Installs what is missing, builds, and starts Qelvar (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGET=qelvar scripts/setup.sh build
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x900x24" build/qelvar "$@"
fi
exec build/qelvar "$@"
