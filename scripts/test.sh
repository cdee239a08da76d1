#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite offscreen.
# With --sanitize the build goes to build-asan with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings fail the build here, as in CI.
if [ "${1:-}" = "--sanitize" ]; then
  BUILD_TYPE=Debug scripts/setup.sh build-asan -DQELVAR_WERROR=ON -DQELVAR_SANITIZE=ON -DQELVAR_BENCH=OFF
  dir=build-asan
else
  scripts/setup.sh build -DQELVAR_WERROR=ON -DBUILD_TESTING=ON
  dir=build
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
