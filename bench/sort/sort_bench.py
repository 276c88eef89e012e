#!/usr/bin/python3
"""Times `tunebrisk-cli sort` against the syscall floor of the same job.

    sort_bench.py ratio  --gen GEN_CORPUS --floor FLOOR_C --cli CLI [--files N] [--runs R] [--work DIR]
    sort_bench.py growth --gen GEN_CORPUS --cli CLI [--sizes 100000,1000000] [--work DIR]
    sort_bench.py slow --gen GEN_CORPUS --floor FLOOR_C --cli CLI --slowfs SLOWFS
                  [--files N] [--runs R] [--delays plain,0,200,1000] [--depths 1,16]
                  [--curve 1,2,4,8,16,32,64] [--work DIR]
    sort_bench.py journal --gen GEN_CORPUS --cli CLI [--files N] [--runs R] [--work DIR]

ratio:  makes one corpus of N files, then for each run copies its source tree
        twice (not timed) and times the floor and the whole sort on the fresh
        copies, one right after the other. Prints the medians and their ratio.
journal: for each run, times the sort of one fresh copy without a journal
        (TUNEBRISK_NO_JOURNAL=1) and of another with one, then the undo of
        the run that kept the journal. Prints the medians, the ratio of the
        journalled sort to the plain one and of the undo to the sort.
growth: one corpus per size, one timed sort each under /usr/bin/time -v.
        Prints the time ratio of the largest to the smallest size and the
        peak memory per file.

slow:   the same job on a slow volume: the copy of the corpus is mounted
        through slowfs, which answers every request after a delay (in
        microseconds; "plain" is the work folder itself, no slowfs), and
        each side runs on its own fresh copy and fresh mount: the floor and
        the sort with each read-ahead depth (TUNEBRISK_READ_AHEAD). Prints
        the medians of the whole sort and of its tag-reading part (from the
        log line that starts planning to the one that ends it), the speed-up
        of each depth over depth 1, and the ratio to the floor; then the
        curve of depths at the largest delay. Needs root (/dev/fuse).

Corpora are kept in the work folder and reused when they are already there.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time


def make_corpus(gen, files, work):
    corpus = os.path.join(work, f"corpus-{files}")
    if not os.path.exists(os.path.join(corpus, "corpus.json")):
        print(f"making a corpus of {files} files in {corpus} ...", flush=True)
        subprocess.run(["/usr/bin/python3", gen, str(files), corpus, "--force"], check=True,
                       stdout=subprocess.DEVNULL)
    return os.path.join(corpus, "src")


def fresh_copy(src, dest):
    if os.path.exists(dest):
        shutil.rmtree(dest)
    subprocess.run(["cp", "-a", src, dest], check=True)


def timed(cmd, env=None):
    """Wall time and processor time (user + system) of one command; a non-zero
    exit is reported, not fatal, since the floor exits 1 when any file of the
    messy corpus fails to move. On a busy machine the processor time moves
    far less than the wall time."""
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env, text=True)
    stderr = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    returncode = os.waitstatus_to_exitcode(status)
    if returncode != 0:
        last = stderr.strip().splitlines()[-1:] or [""]
        print(f"  {os.path.basename(cmd[0])} exited {returncode}: {last[0]}", flush=True)
    return seconds, usage.ru_utime + usage.ru_stime


def sort_command(cli, src, target, rule="Artist|Album"):
    return [cli, "sort", "--target", target, "--folder-rule", rule, src]


def cli_env(work):
    # A temporary folder of its own, so the path list file of a sort that is
    # running elsewhere on the machine is never touched, and a state folder
    # of its own, so the runs' journals stay in the work folder.
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    return dict(os.environ, TMPDIR=tmp, XDG_STATE_HOME=os.path.join(work, "state"))


def run_ratio(args):
    src = make_corpus(args.gen, args.files, args.work)
    floor = os.path.join(args.work, "floor")
    subprocess.run(["gcc", "-O2", "-o", floor, args.floor], check=True)
    env = cli_env(args.work)
    floor_times, cli_times, floor_cpu, cli_cpu = [], [], [], []
    for run in range(args.runs):
        runs = {}
        for name in ("floor", "cli"):
            root = os.path.join(args.work, f"run-{name}")
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            fresh_copy(src, os.path.join(root, "src"))
            # The floor needs its target to exist; both sides get one.
            os.makedirs(os.path.join(root, "target"))
            runs[name] = root
        # Alternate the order so that neither side always runs second.
        order = ("floor", "cli") if run % 2 == 0 else ("cli", "floor")
        for name in order:
            root = runs[name]
            if name == "floor":
                wall, cpu = timed([floor, os.path.join(root, "src"), os.path.join(root, "target")])
                floor_times.append(wall)
                floor_cpu.append(cpu)
            else:
                wall, cpu = timed(sort_command(args.cli, os.path.join(root, "src"),
                                               os.path.join(root, "target")), env)
                cli_times.append(wall)
                cli_cpu.append(cpu)
        print(f"run {run + 1}: floor {floor_times[-1]:.3f} s (cpu {floor_cpu[-1]:.3f} s), "
              f"sort {cli_times[-1]:.3f} s (cpu {cli_cpu[-1]:.3f} s)", flush=True)
        for root in runs.values():
            shutil.rmtree(root)
    f, c = statistics.median(floor_times), statistics.median(cli_times)
    fc, cc = statistics.median(floor_cpu), statistics.median(cli_cpu)
    print(f"files {args.files}: floor {f:.3f} s, sort {c:.3f} s (medians of {args.runs}), "
          f"ratio {c / f:.2f}x (target <= 1.3x)")
    print(f"processor time: floor {fc:.3f} s, sort {cc:.3f} s, ratio {cc / fc:.2f}x")


def run_journal(args):
    src = make_corpus(args.gen, args.files, args.work)
    env = cli_env(args.work)
    state = os.path.join(args.work, "state")
    plain_env = dict(env, TUNEBRISK_NO_JOURNAL="1")
    journal_env = dict(env, XDG_STATE_HOME=state)
    journal_env.pop("TUNEBRISK_NO_JOURNAL", None)
    times = {"plain": [], "journal": [], "undo": []}
    cpu = {"plain": [], "journal": [], "undo": []}
    for run in range(args.runs):
        shutil.rmtree(state, ignore_errors=True)
        roots = {}
        for name in ("plain", "journal"):
            root = os.path.join(args.work, f"run-{name}")
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            fresh_copy(src, os.path.join(root, "src"))
            roots[name] = root
        order = ("plain", "journal") if run % 2 == 0 else ("journal", "plain")
        for name in order:
            root = roots[name]
            wall, used = timed(sort_command(args.cli, os.path.join(root, "src"),
                                            os.path.join(root, "target")),
                               plain_env if name == "plain" else journal_env)
            times[name].append(wall)
            cpu[name].append(used)
        wall, used = timed([args.cli, "undo", "last"], journal_env)
        times["undo"].append(wall)
        cpu["undo"].append(used)
        print(f"run {run + 1}: " + ", ".join(
            f"{name} {times[name][-1]:.3f} s (cpu {cpu[name][-1]:.3f} s)" for name in times),
            flush=True)
        for root in roots.values():
            shutil.rmtree(root)
    m = {name: statistics.median(values) for name, values in times.items()}
    c = {name: statistics.median(values) for name, values in cpu.items()}
    print(f"files {args.files} (medians of {args.runs}): sort without journal {m['plain']:.3f} s, "
          f"with journal {m['journal']:.3f} s, undo {m['undo']:.3f} s")
    print(f"journal on / off: {m['journal'] / m['plain']:.3f}x (target <= 1.05x); "
          f"processor time {c['journal'] / c['plain']:.3f}x")
    print(f"undo / sort: {m['undo'] / m['journal']:.3f}x (target <= 1.5x); "
          f"processor time {c['undo'] / c['journal']:.3f}x")


PLANNING_LINE = "正在制作音乐信息链表。。。"
PLANNED_LINE = "制作完毕"


def timed_sort(cmd, env):
    """Wall time of a whole sort and of its tag-reading part, seen from the
    phase lines as they arrive on the pipe (phase lines are written at once)."""
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
    planning = planned = None
    for raw in child.stdout:
        line = raw.decode("utf-8", "replace").rstrip("\n")
        if line == PLANNING_LINE:
            planning = time.perf_counter()
        elif line == PLANNED_LINE:
            planned = time.perf_counter()
    child.wait()
    seconds = time.perf_counter() - start
    if child.returncode != 0:
        print(f"  sort exited {child.returncode}", flush=True)
    reading = planned - planning if planning and planned else float("nan")
    return seconds, reading


class SlowVolume:
    """A fresh copy of the corpus below root/back, seen through slowfs at
    root/mnt (or directly, for the plain volume)."""

    def __init__(self, slowfs, src, root, delay):
        self.slowfs, self.root, self.delay = slowfs, root, delay
        shutil.rmtree(root, ignore_errors=True)
        self.back = os.path.join(root, "back")
        os.makedirs(self.back)
        fresh_copy(src, os.path.join(self.back, "src"))
        os.makedirs(os.path.join(self.back, "target"))
        self.mnt = self.back
        self.process = None

    def __enter__(self):
        if self.delay != "plain":
            self.mnt = os.path.join(self.root, "mnt")
            os.makedirs(self.mnt)
            self.process = subprocess.Popen(
                [self.slowfs, "-f", "-o", f"delay={self.delay}", "-o", "max_threads=256",
                 self.back, self.mnt])
            deadline = time.time() + 10
            while not os.path.ismount(self.mnt):
                if time.time() > deadline or self.process.poll() is not None:
                    raise RuntimeError("slowfs did not mount")
                time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            subprocess.run(["fusermount3", "-u", self.mnt], check=False)
            self.process.wait(timeout=30)
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.mnt, name)


def run_slow(args):
    src = make_corpus(args.gen, args.files, args.work)
    floor = os.path.join(args.work, "floor")
    subprocess.run(["gcc", "-O2", "-o", floor, args.floor], check=True)
    env = cli_env(args.work)
    env.pop("TUNEBRISK_NO_JOURNAL", None)
    root = os.path.join(args.work, "run-slow")
    depths = [int(d) for d in args.depths.split(",")]
    curve = [int(d) for d in args.curve.split(",")] if args.curve else []
    delays = args.delays.split(",")

    def measure(delay, sides):
        walls = {side: [] for side in sides}
        reads = {side: [] for side in sides}
        for run in range(args.runs):
            order = sides if run % 2 == 0 else list(reversed(sides))
            for side in order:
                with SlowVolume(args.slowfs, src, root, delay) as volume:
                    if side == "floor":
                        wall, _ = timed([floor, volume.path("src"), volume.path("target")])
                        reading = float("nan")
                    else:
                        wall, reading = timed_sort(
                            sort_command(args.cli, volume.path("src"), volume.path("target")),
                            dict(env, TUNEBRISK_READ_AHEAD=str(side)))
                walls[side].append(wall)
                reads[side].append(reading)
            print(f"  delay {delay} run {run + 1}: " + ", ".join(
                f"{'floor' if s == 'floor' else 'depth ' + str(s)} {walls[s][-1]:.3f} s"
                for s in sides), flush=True)
        return ({s: statistics.median(v) for s, v in walls.items()},
                {s: statistics.median(v) for s, v in reads.items()})

    for delay in delays:
        walls, reads = measure(delay, ["floor"] + depths)
        base = depths[0]
        label = "plain folder" if delay == "plain" else f"{int(delay) / 1000:g} ms per request"
        print(f"files {args.files}, {label} (medians of {args.runs}): floor {walls['floor']:.3f} s")
        for depth in depths:
            print(f"  read-ahead {depth:3}: sort {walls[depth]:.3f} s "
                  f"({walls[base] / walls[depth]:.2f}x of depth {base}, "
                  f"{walls[depth] / walls['floor']:.2f}x the floor), "
                  f"tag reading {reads[depth]:.3f} s "
                  f"({reads[base] / reads[depth]:.2f}x of depth {base})", flush=True)
    if curve:
        delay = delays[-1]
        walls, reads = measure(delay, curve)
        print(f"curve at delay {delay} us (medians of {args.runs}):")
        for depth in curve:
            print(f"  read-ahead {depth:3}: sort {walls[depth]:.3f} s, "
                  f"tag reading {reads[depth]:.3f} s ({reads[curve[0]] / reads[depth]:.2f}x)",
                  flush=True)


def time_v(cmd, env):
    result = subprocess.run(["/usr/bin/time", "-v"] + cmd, check=True, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", result.stderr)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    hours, minutes, seconds = (float(g) if g else 0.0 for g in wall.groups())
    return hours * 3600 + minutes * 60 + seconds, int(rss.group(1))


def run_growth(args):
    sizes = [int(s) for s in args.sizes.split(",")]
    env = cli_env(args.work)
    results = {}
    for size in sizes:
        src = make_corpus(args.gen, size, args.work)
        root = os.path.join(args.work, "run-growth")
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        fresh_copy(src, os.path.join(root, "src"))
        seconds, rss_kb = time_v(sort_command(args.cli, os.path.join(root, "src"),
                                              os.path.join(root, "target")), env)
        shutil.rmtree(root)
        results[size] = seconds
        print(f"files {size}: sort {seconds:.2f} s, peak memory {rss_kb} KB, "
              f"{rss_kb * 1024 / size:.0f} bytes per file (target < 1024)", flush=True)
    small, large = sizes[0], sizes[-1]
    print(f"time {large} / {small}: {results[large] / results[small]:.2f}x "
          f"(target <= {large / small * 1.2:.0f}x)")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("mode", choices=["ratio", "growth", "journal", "slow"])
    ap.add_argument("--gen", required=True, help="path of gen_corpus.py")
    ap.add_argument("--floor", help="path of floor.c (ratio mode)")
    ap.add_argument("--cli", required=True, help="path of tunebrisk-cli")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--slowfs", help="path of the slowfs program (slow mode)")
    ap.add_argument("--delays", default="plain,0,200,1000",
                    help="slow mode: microseconds per request, or plain")
    ap.add_argument("--depths", default="1,16", help="slow mode: read-ahead depths")
    ap.add_argument("--curve", default="", help="slow mode: depths for the curve")
    ap.add_argument("--work", default="sort-bench-work", help="work folder (one filesystem)")
    args = ap.parse_args()
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    if args.mode == "ratio":
        if not args.floor:
            ap.error("ratio mode needs --floor")
        run_ratio(args)
    elif args.mode == "journal":
        run_journal(args)
    elif args.mode == "slow":
        if not args.floor or not args.slowfs:
            ap.error("slow mode needs --floor and --slowfs")
        run_slow(args)
    else:
        run_growth(args)


if __name__ == "__main__":
    sys.exit(main())
