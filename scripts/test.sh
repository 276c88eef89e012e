#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch with warnings as
# errors, and runs every test through CTest; then builds everything below the
# desktop program for Windows with MinGW-w64 and runs those tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
rm -rf build-test
# Optimised but without debug information, and with assertions kept: the
# build is most of the command's time, and debug information makes it a
# third longer.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DCMAKE_C_FLAGS_RELEASE=-O1 -DTUNEBRISK_WERROR=ON
cmake --build build-test -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 300
bash scripts/test-windows.sh
