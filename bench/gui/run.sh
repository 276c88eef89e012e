#!/usr/bin/env bash
# Measures the introduction window on a virtual X server (xvfb-run): the time
# from launch to the first animated frame, and the CPU time the program uses
# while the window animates for 10 s. Argument: the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")

xvfb-run -a -s "-screen 0 1280x1024x24" bash -s "$build" <<'SCRIPT'
set -euo pipefail
build=$1
for run in 1 2 3 4 5; do
  "$build/bench/gui/bench_gui_first_frame" "$(date +%s%N)" | grep launch
done

"$build/app/tunebrisk" &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 2
before=$(ticks)
sleep 10
after=$(ticks)
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "CPU while animating: %.2f s over 10 s = %.1f%% of one core\n", t / hz, t / hz * 10 }'
SCRIPT
