#!/usr/bin/env bash
# Builds the program and makes its Debian package in the build folder (default: build):
#   scripts/package.sh [build-folder]   ->  build/qelvar_2.0_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
BUILD_TARGET=qelvar scripts/setup.sh "$BUILD_DIR"
(cd "$BUILD_DIR" && cpack -G DEB)
