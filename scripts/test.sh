#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch with warnings as
# errors, and runs every test through CTest; then builds everything below the
# desktop program for Windows with MinGW-w64 and runs those tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEBRISK_WERROR=ON
cmake --build build-test -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
bash scripts/test-windows.sh
