#!/usr/bin/env bash
# Cross-builds the console front end and its libraries for 64-bit Windows
# with MinGW-w64 and runs their tests under Wine, as a Chinese Windows system
# (ANSI code page 936) with a second drive D: on another filesystem.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-mingw
rm -rf "$build"
# No optimisation and no debug information: the programs run once each, and
# compiling is what takes the time here.
cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
  -DTUNEBRISK_WERROR=ON
cmake --build "$build" -j "$(nproc)"

export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
# Wine would offer to install its .NET and HTML engines; the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
second_drive=$(mktemp -d /dev/shm/tunebrisk-wine-d-XXXXXX)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$second_drive"
}
trap cleanup EXIT

mkdir -p "$WINEPREFIX"
# One server for the whole run, started before anything else uses the
# prefix: each test program then starts in a moment.
wineserver -p
wineboot --init >/dev/null 2>&1
ln -sfn "$second_drive" "$WINEPREFIX/dosdevices/d:"
export TUNEBRISK_TEST_SECOND_VOLUME='D:\'
LC_ALL=zh_CN.UTF-8 ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
