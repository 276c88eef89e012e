#!/usr/bin/env bash
# A GUI sort against the console front end on the same corpus, in one run,
# on fresh copies (copying is not timed), then the memory of a long log.
# Arguments: the corpus generator (gen_corpus.py of the benchmark kit), the
# build folder (default build), the number of files (default 20000), the
# number of rounds (default 5). The machine is noisy, so the last lines give
# the median of each figure over the rounds.
set -euo pipefail
gen=$(realpath "$1")
cd "$(dirname "$0")/../.."
build=$(realpath "${2:-build}")
files=${3:-20000}
rounds=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

/usr/bin/python3 "$gen" "$files" "$work/corpus" > /dev/null
: > "$work/figures"
for round in $(seq "$rounds"); do
  rm -rf "$work/cli" "$work/gui"
  cp -a "$work/corpus/src" "$work/cli-src"; mkdir "$work/cli"
  start=$(date +%s.%N)
  TMPDIR=$work XDG_STATE_HOME=$work/state "$build/cli/tunebrisk-cli" sort --target "$work/cli" "$work/cli-src" > /dev/null || true
  end=$(date +%s.%N)
  cli=$(echo "$end - $start" | bc)
  rm -rf "$work/cli-src"
  cp -a "$work/corpus/src" "$work/gui-src"; mkdir "$work/gui"
  gui_line=$(TMPDIR=$work XDG_STATE_HOME=$work/state xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    "$build/bench/gui/bench_gui_sort" run "$work/gui-src" "$work/gui" 2> /dev/null)
  rm -rf "$work/gui-src"
  gui=$(echo "$gui_line" | sed -n 's/^gui run: \([0-9.]*\) s.*/\1/p')
  gap=$(echo "$gui_line" | sed -n 's/.*longest event-loop gap \([0-9]*\) ms.*/\1/p')
  ratio=$(echo "scale=2; $gui / $cli" | bc)
  printf 'round %d: cli %.3f s; %s; ratio %.2fx\n' "$round" "$cli" "$gui_line" "$ratio"
  echo "$cli $gui $ratio $gap" >> "$work/figures"
done
printf 'median of %d rounds: cli %.3f s, gui %.3f s, ratio %.2fx, longest gap %s ms (worst %s ms)\n' \
  "$rounds" "$(cut -d' ' -f1 "$work/figures" | median)" "$(cut -d' ' -f2 "$work/figures" | median)" \
  "$(cut -d' ' -f3 "$work/figures" | median)" "$(cut -d' ' -f4 "$work/figures" | median)" \
  "$(cut -d' ' -f4 "$work/figures" | sort -g | tail -1)"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/bench/gui/bench_gui_sort" log 200000 2> /dev/null
