#!/usr/bin/env bash
# Installs the Debian packages Qelvar needs (only those missing), then configures and
# builds into the given folder (default: build); BUILD_TARGET builds one target only. Safe to
# run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake g++ ninja-build pkg-config ccache qt6-base-dev qt6-5compat-dev libgl-dev
          libsqlcipher-dev sqlcipher libsodium-dev libicu-dev libbenchmark-dev libqt6sql6-sqlite fonts-noto-cjk
          qt6-translations-l10n xvfb xauth unicode-data bzip2
          dpkg-dev file desktop-file-utils appstream dbus
          radicale xandikos vdirsyncer khard)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${1:-build}"
shift || true
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
elif [ $# -gt 0 ]; then
  # Options given again take effect on a folder configured before.
  cmake -S . -B "$BUILD_DIR" "$@"
fi
# BUILD_TARGET narrows the build (run.sh needs the program only, not the tests).
cmake --build "$BUILD_DIR" -j "$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
