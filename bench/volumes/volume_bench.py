#!/usr/bin/python3
"""Times a whole `tunebrisk-cli sort` onto real exFAT, FAT32 and NTFS volumes
against `cp -r` of the same files onto the same volume.

    volume_bench.py --cli CLI [--songs 500] [--song-kib 256] [--runs 1] [--work DIR]
                    [--only exFAT|FAT32|NTFS] [--copy-layout flat|sorted]

For each filesystem a fresh image is made, formatted, attached to a loop
device and mounted through the driver in user space a desktop uses
(mount.exfat-fuse, fusefat -o rw+, ntfs-3g). Then, per run: `cp -r` of the
songs from the disk onto the volume followed by `sync`, timed; that copy is
removed; the sort of a fresh copy of the songs (made on the disk, not timed)
onto the volume followed by `sync`, timed. Prints both medians and the ratio
per filesystem. Needs root; the volume is unmounted and detached at the end.

--copy-layout sorted copies the songs laid out as the sort lays them out (a
folder per band) instead of all in one folder: on a driver whose cost per
file grows with the entries of its folder (fusefat), one folder of 500 songs
says more about the driver than about the sort.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FILESYSTEMS = {
    "exFAT": (["mkfs.exfat"], ["mount.exfat-fuse"]),
    "FAT32": (["mkfs.vfat", "-F", "32"], ["fusefat", "-o", "rw+"]),
    "NTFS": (["mkntfs", "-Q", "-F"], ["ntfs-3g"]),
}


def tag(title, artist):
    def field(text, size):
        return text.encode()[:size].ljust(size, b"\0")
    return b"TAG" + field(title, 30) + field(artist, 30) + field("", 30) + b"2001" + \
        field("", 30) + b"\0"


def make_songs(folder, songs, kib):
    os.makedirs(folder, exist_ok=True)
    for i in range(songs):
        body = os.urandom(kib * 1024)
        with open(os.path.join(folder, f"track{i:04d}.mp3"), "wb") as out:
            out.write(body + tag(f"Song {i}", f"Band {i % 25}"))


def by_band(songs_dir, work):
    """The songs in a folder per band, as the sort's default rule lays them out."""
    folder = os.path.join(work, "songs-by-band")
    if os.path.exists(folder):
        return folder
    for name in sorted(os.listdir(songs_dir)):
        with open(os.path.join(songs_dir, name), "rb") as song:
            song.seek(-128 + 33, os.SEEK_END)
            band = song.read(30).rstrip(b"\0").decode()
        os.makedirs(os.path.join(folder, band), exist_ok=True)
        shutil.copy2(os.path.join(songs_dir, name), os.path.join(folder, band, name))
    return folder


def run(cmd, **kwargs):
    return subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, **kwargs)


def timed(cmd, env=None):
    start = time.perf_counter()
    result = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    os.sync()
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        print(f"  {os.path.basename(cmd[0])} exited {result.returncode}", flush=True)
    return seconds


class Volume:
    def __init__(self, name, work, megabytes):
        fmt, mount = FILESYSTEMS[name]
        self.image = os.path.join(work, f"{name}.img")
        self.root = os.path.join(work, f"{name}-mnt")
        os.makedirs(self.root, exist_ok=True)
        with open(self.image, "wb") as f:
            f.truncate(megabytes << 20)
        run(fmt + [self.image])
        self.device = subprocess.run(["losetup", "-f", "--show", self.image], check=True,
                                     capture_output=True, text=True).stdout.strip()
        run(mount + [self.device, self.root])

    def close(self):
        subprocess.run(["umount", self.root], stderr=subprocess.DEVNULL)
        subprocess.run(["losetup", "-d", self.device], stderr=subprocess.DEVNULL)
        os.remove(self.image)


def bench(name, args, songs_dir, copy_dir):
    megabytes = max(256, args.songs * args.song_kib * 3 // 1024)
    volume = Volume(name, args.work, megabytes)
    copies, sorts = [], []
    try:
        for _ in range(args.runs):
            target = os.path.join(volume.root, "copy")
            copies.append(timed(["cp", "-r", copy_dir, target]))
            shutil.rmtree(target)
            os.sync()
            fresh = os.path.join(args.work, "fresh")
            if os.path.exists(fresh):
                shutil.rmtree(fresh)
            run(["cp", "-a", songs_dir, fresh])
            os.sync()
            env = dict(os.environ, XDG_STATE_HOME=os.path.join(args.work, "state"))
            music = os.path.join(volume.root, "Music")
            sorts.append(timed([args.cli, "sort", "--target", music, fresh], env=env))
            placed = sum(len(files) for _, _, files in os.walk(music))
            if placed != args.songs:
                print(f"  {name}: {placed} of {args.songs} songs placed", flush=True)
            shutil.rmtree(music)
            os.sync()
    finally:
        volume.close()
    copy, sort = statistics.median(copies), statistics.median(sorts)
    print(f"{name:6s} cp -r + sync {copy:7.2f} s   sort + sync {sort:7.2f} s   "
          f"ratio {sort / copy:5.2f}x", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--songs", type=int, default=500)
    parser.add_argument("--song-kib", type=int, default=256)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--work")
    parser.add_argument("--only", choices=sorted(FILESYSTEMS))
    parser.add_argument("--copy-layout", choices=["flat", "sorted"], default="flat")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root: images are attached to loop devices and mounted")
    args.cli = os.path.abspath(args.cli)
    args.work = args.work or tempfile.mkdtemp(prefix="tunebrisk-volume-bench-")
    os.makedirs(args.work, exist_ok=True)
    songs_dir = os.path.join(args.work, "songs")
    if not os.path.exists(songs_dir):
        make_songs(songs_dir, args.songs, args.song_kib)
    copy_dir = by_band(songs_dir, args.work) if args.copy_layout == "sorted" else songs_dir
    print(f"{args.songs} songs of {args.song_kib} KiB from {songs_dir}; cp -r of {copy_dir}",
          flush=True)
    for name in [args.only] if args.only else FILESYSTEMS:
        bench(name, args, songs_dir, copy_dir)


if __name__ == "__main__":
    main()
