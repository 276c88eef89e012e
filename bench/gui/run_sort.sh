#!/usr/bin/env bash
# A GUI sort against the console front end on the same corpus, in one run,
# on fresh copies (copying is not timed), then the memory of a long log.
# Arguments: the corpus generator (gen_corpus.py of the benchmark kit), the
# build folder (default build), the number of files (default 20000).
set -euo pipefail
gen=$(realpath "$1")
cd "$(dirname "$0")/../.."
build=$(realpath "${2:-build}")
files=${3:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$gen" "$files" "$work/corpus" > /dev/null
for round in 1 2 3; do
  rm -rf "$work/cli" "$work/gui"
  cp -a "$work/corpus/src" "$work/cli-src"; mkdir "$work/cli"
  start=$(date +%s.%N)
  TMPDIR=$work XDG_STATE_HOME=$work/state "$build/cli/tunebrisk-cli" sort --target "$work/cli" "$work/cli-src" > /dev/null || true
  end=$(date +%s.%N)
  echo "round $round: cli run: $(echo "$end - $start" | bc) s"
  rm -rf "$work/cli-src"
  cp -a "$work/corpus/src" "$work/gui-src"; mkdir "$work/gui"
  TMPDIR=$work XDG_STATE_HOME=$work/state xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    "$build/bench/gui/bench_gui_sort" run "$work/gui-src" "$work/gui" | sed "s/^/round $round: /"
  rm -rf "$work/gui-src"
done
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$build/bench/gui/bench_gui_sort" log 200000
