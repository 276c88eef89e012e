#!/usr/bin/env bash
# Installs, as root on Debian, every package that building, running and
# testing Tunebrisk needs. Packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev nlohmann-json3-dev libcli11-dev
  # Compressed ID3v2 frames.
  zlib1g-dev
  qt6-base-dev fonts-noto-cjk fonts-arphic-uming
  # Qt's own texts (message box buttons, file dialogs) in Chinese.
  qt6-translations-l10n
  # The installed desktop entry and metainfo are checked with these, and the
  # Debian package takes its dependencies from dpkg-shlibdeps.
  desktop-file-utils appstream dpkg-dev
  # The end-to-end test: a virtual X server, the session and accessibility
  # buses, the AT-SPI client that drives the program, and the X test
  # extension's library that types its keys.
  xvfb dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 libxtst6
  # The Windows build and its test run: the MinGW-w64 cross compiler, the
  # zlib and the GoogleTest sources to build for it, and Wine.
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 locales
  # Test-only: independent tag writers and a second tag reader to compare with,
  # and ICU's charset detector to measure our encoding detection against.
  libtag1-dev python3-mutagen id3v2 ffmpeg libicu-dev eyed3
  # Benchmark-only: the slow pass-through filesystem that stands in for a
  # network share (bench/slowfs).
  libfuse3-dev fuse3
  # Test-only: real exFAT, FAT32 and NTFS volumes, made in image files and
  # mounted through the drivers in user space a desktop uses for sticks and
  # Windows disks.
  exfat-fuse exfatprogs fusefat dosfstools ntfs-3g
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run this as root" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes its Windows locale, and so the ANSI code page, from the POSIX
# locale; the Windows tests run as a Simplified Chinese system (code page 936).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "the zh_CN.UTF-8 locale is missing; run this as root" >&2
    exit 1
  fi
  localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
