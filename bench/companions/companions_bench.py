#!/usr/bin/python3
"""Times `tunebrisk-cli sort --companions` against the same sort without it.

    companions_bench.py --gen GEN_CORPUS --cli CLI [--files N] [--runs R] [--work DIR]

Makes one corpus of N files (or reuses it) and two source trees from it:

bare:   the corpus with every companion file taken out (images, cue sheets,
        logs, booklets, info files, playlists, lyrics and artwork folders),
        so the option finds nothing to move and only its own looking costs;
dressed: the bare tree with one cover.jpg in every folder that holds songs
        and one lyrics file (Song.lrc) beside every song.

For each tree and each run it copies the tree twice (not timed) and times the
sort without and with --companions on the fresh copies, one right after the
other, the order alternating. Prints each run, the medians of the wall and
processor times and their ratios. Both sides keep a journal, as a user's
sort does, in the work folder.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

COMPANION_EXTENSIONS = {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".cue", ".log", ".pdf",
                        ".nfo", ".m3u", ".m3u8", ".lrc"}
ARTWORK_FOLDERS = {"scans", "artwork", "covers"}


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


def make_bare(src, dest):
    fresh_copy(src, dest)
    removed = 0
    for folder, folders, files in os.walk(dest, topdown=True):
        for name in list(folders):
            if name.lower() in ARTWORK_FOLDERS:
                shutil.rmtree(os.path.join(folder, name))
                folders.remove(name)
                removed += 1
        for name in files:
            if os.path.splitext(name)[1].lower() in COMPANION_EXTENSIONS:
                os.remove(os.path.join(folder, name))
                removed += 1
    return removed


def make_dressed(bare, dest):
    fresh_copy(bare, dest)
    covers = lyrics = 0
    for folder, _, files in os.walk(dest):
        songs = [n for n in files if n.lower().endswith(".mp3") and not n.startswith(".")]
        if not songs:
            continue
        with open(os.path.join(folder, "cover.jpg"), "wb") as out:
            out.write(b"\xff\xd8\xff\xe0" + os.urandom(20000))
        covers += 1
        for song in songs:
            with open(os.path.join(folder, os.path.splitext(song)[0] + ".lrc"), "w") as out:
                out.write("[00:00.00]" + song + "\n")
            lyrics += 1
    return covers, lyrics


def timed(cmd, env):
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env, text=True)
    stderr = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        print(f"  sort exited {os.waitstatus_to_exitcode(status)}: {stderr.strip()[-200:]}")
    return seconds, usage.ru_utime + usage.ru_stime


def compare(cli, tree, runs, work, env, label):
    times = {"off": [], "on": []}
    cpu = {"off": [], "on": []}
    for run in range(runs):
        roots = {}
        for name in ("off", "on"):
            root = os.path.join(work, f"run-{name}")
            shutil.rmtree(root, ignore_errors=True)
            os.makedirs(root)
            fresh_copy(tree, os.path.join(root, "src"))
            roots[name] = root
        order = ("off", "on") if run % 2 == 0 else ("on", "off")
        for name in order:
            root = roots[name]
            cmd = [cli, "sort", "--target", os.path.join(root, "target"), "--folder-rule",
                   "Artist|Album", os.path.join(root, "src")]
            if name == "on":
                cmd.insert(2, "--companions")
            wall, used = timed(cmd, env)
            times[name].append(wall)
            cpu[name].append(used)
        print(f"{label} run {run + 1}: without {times['off'][-1]:.3f} s (cpu {cpu['off'][-1]:.3f} s), "
              f"with --companions {times['on'][-1]:.3f} s (cpu {cpu['on'][-1]:.3f} s)", flush=True)
        for root in roots.values():
            shutil.rmtree(root)
    off, on = statistics.median(times["off"]), statistics.median(times["on"])
    coff, con = statistics.median(cpu["off"]), statistics.median(cpu["on"])
    print(f"{label}: without {off:.3f} s, with --companions {on:.3f} s (medians of {runs}), "
          f"ratio {on / off:.3f}x; processor time {coff:.3f} s / {con:.3f} s, "
          f"ratio {con / coff:.3f}x", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--gen", required=True, help="path of gen_corpus.py")
    ap.add_argument("--cli", required=True, help="path of tunebrisk-cli")
    ap.add_argument("--files", type=int, default=20000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default="companions-bench-work", help="work folder (one filesystem)")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    src = make_corpus(args.gen, args.files, work)
    bare = os.path.join(work, "bare")
    dressed = os.path.join(work, "dressed")
    removed = make_bare(src, bare)
    covers, lyrics = make_dressed(bare, dressed)
    print(f"bare tree: {removed} companion entries taken out; dressed tree: {covers} covers, "
          f"{lyrics} lyrics files", flush=True)
    tmp = os.path.join(work, "tmp")
    os.makedirs(tmp, exist_ok=True)
    env = dict(os.environ, TMPDIR=tmp, XDG_STATE_HOME=os.path.join(work, "state"))
    env.pop("TUNEBRISK_NO_JOURNAL", None)
    cli = os.path.abspath(args.cli)
    compare(cli, bare, args.runs, work, env, "no companions (target <= 1.03x)")
    compare(cli, dressed, args.runs, work, env, "cover + lyrics per song")
    return 0


if __name__ == "__main__":
    sys.exit(main())
