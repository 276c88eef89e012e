#!/usr/bin/env bash
# Installs what is missing, builds the desktop program alone (no tests, in a
# folder of its own) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build-run -j "$(nproc)" --target tunebrisk
exec ./build-run/app/tunebrisk "$@"
