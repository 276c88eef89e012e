#!/usr/bin/env bash
# install_test.sh install BUILD   installs into a scratch prefix and validates
#                                 the desktop entry and the metainfo
# install_test.sh package BUILD VERSION   builds the Debian package, unpacks it into a
#                                 scratch root and runs the console program there
set -euo pipefail
mode=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files every installation holds, below its prefix.
check_files() {
  local prefix=$1
  for f in bin/tunebrisk bin/tunebrisk-cli \
           share/applications/tunebrisk.desktop \
           share/metainfo/org.tunebrisk.Tunebrisk.metainfo.xml \
           share/icons/hicolor/16x16/apps/tunebrisk.png \
           share/icons/hicolor/32x32/apps/tunebrisk.png \
           share/icons/hicolor/48x48/apps/tunebrisk.png \
           share/icons/hicolor/256x256/apps/tunebrisk.png \
           share/man/man1/tunebrisk-cli.1; do
    [ -f "$prefix/$f" ] || fail "missing $f"
  done
  [ -x "$prefix/bin/tunebrisk" ] && [ -x "$prefix/bin/tunebrisk-cli" ] || fail "programs not executable"
}

case $mode in
install)
  cmake --install "$build" --prefix "$scratch/usr" >/dev/null
  check_files "$scratch/usr"
  desktop-file-validate "$scratch/usr/share/applications/tunebrisk.desktop"
  grep -qx 'Name=Tunebrisk' "$scratch/usr/share/applications/tunebrisk.desktop" || fail "Name"
  grep -q '^Name\[zh_CN\]=' "$scratch/usr/share/applications/tunebrisk.desktop" || fail "Name[zh_CN]"
  grep -qx 'Categories=AudioVideo;Audio;Utility;' \
    "$scratch/usr/share/applications/tunebrisk.desktop" || fail "Categories"
  appstreamcli validate --no-net "$scratch/usr/share/metainfo/org.tunebrisk.Tunebrisk.metainfo.xml"
  ;;
package)
  (cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null) || fail "cpack"
  debs=("$scratch"/out/tunebrisk_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single package: ${debs[*]}"
  depends=$(dpkg-deb -f "${debs[0]}" Depends)
  echo "Depends: $depends"
  [[ $depends == *libqt6widgets6* ]] || fail "the dependencies lack Qt: $depends"
  dpkg -x "${debs[0]}" "$scratch/root"
  check_files "$scratch/root/usr"
  version=$("$scratch/root/usr/bin/tunebrisk-cli" --version)
  [ "$version" = "tunebrisk-cli $3" ] || fail "version: $version"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
echo "1 passed, 0 failed"
