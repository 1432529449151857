#!/usr/bin/env bash
# The installation as a user or a package gets it: `cmake --install BUILD --prefix SCRATCH/usr`
# into a scratch folder, then
#   - exactly the files an installation holds, with the permissions a package needs;
#   - the desktop entry and the AppStream metadata as their validators read them, the icon as
#     an SVG renderer reads it, the manual page as man and groff render it (without warnings,
#     with every switch of the program's help and the installed sample data's folder);
#   - the installed program: its version (also the one the metadata and the manual page give),
#     a figure of the installed sample data, and every command line of the desktop entry with
#     /export, each writing a PNG.
#
#   install_check.sh CMAKE BUILD_DIR VERSION
set -u

cmake="$1"
build="$2"
version="$3"
id=org.icecoredata.IceCoreData

# shellcheck source=SCRIPTDIR/../app/cli_common.sh
. "$(dirname "$0")/../app/cli_common.sh"
root="$work/usr"

if ! "$cmake" --install "$build" --prefix "$root" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install failed"
  finish
fi

# Exactly these files, and nothing else (no test program, no generator, no sample data script).
expected=(
  bin/icecore
  share/applications/$id.desktop
  share/doc/icecore/LICENSE
  share/doc/icecore/changelog.gz
  share/doc/icecore/copyright
  share/icecore/data/Greenland_volcano.txt
  share/icecore/data/colourblind.ini
  share/icecore/data/vostok_icecore_co2.txt
  share/icecore/data/vostok_icecore_deutnat.txt
  share/icecore/data/vostok_icecore_dustnat.txt
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/icecore.1.gz
  share/metainfo/$id.metainfo.xml
)
got="$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
want="$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)"
[ "$got" = "$want" ] || fail "the installed files differ from the expected ones:
$(diff <(echo "$want") <(echo "$got"))"
# The program and the folders rwxr-xr-x, every other file rw-r--r--, whatever the umask.
odd="$(cd "$root" && find . \( -type d ! -perm 755 \) -o \( -type f -path ./bin/icecore ! -perm 755 \) \
  -o \( -type f ! -path ./bin/icecore ! -perm 644 \))"
[ -z "$odd" ] || fail "installed with other permissions: $odd"

# The validators: no error, no warning.
desktop="$root/share/applications/$id.desktop"
metainfo="$root/share/metainfo/$id.metainfo.xml"
# (A hint is no warning: the entry has two main categories, Science and Education, on purpose.)
out="$(desktop-file-validate "$desktop" 2>&1)"
[ $? -eq 0 ] || fail "desktop-file-validate: $out"
echo "$out" | grep -v ': hint: ' | grep -q . && fail "desktop-file-validate reports errors or warnings: $out"
out="$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1)"
[ $? -eq 0 ] || fail "appstreamcli validate: $out"
echo "$out" | grep -qE '^[EW]: ' && fail "appstreamcli validate reports errors or warnings: $out"
rsvg-convert -w 64 -h 64 -o "$work/icon.png" "$root/share/icons/hicolor/scalable/apps/$id.svg" ||
  fail "the icon does not render"

# The version: printed by the installed program, the one of the metadata's release and the
# manual page's title line.
out="$("$root/bin/icecore" --version 2>&1)"
[ $? -eq 0 ] && [ "$out" = "Ice Core Data $version" ] || fail "icecore --version printed: $out"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
grep -q "^Icon=$id\$" "$desktop" || fail "the desktop entry's icon is not $id"

# The manual page: man renders it; groff finds nothing to warn about; it lists every switch of
# the help and names the folder the sample data is installed in.
page="$root/share/man/man1/icecore.1.gz"
MANWIDTH=200 MANPAGER=cat PAGER=cat man -l "$page" >"$work/man.txt" 2>"$work/man.err"
[ $? -eq 0 ] && [ -s "$work/man.txt" ] || fail "man -l: $(cat "$work/man.err")"
zcat "$page" | groff -man -Tutf8 -ww -z 2>"$work/groff.err"
[ -s "$work/groff.err" ] && fail "groff warns about the manual page: $(cat "$work/groff.err")"
zcat "$page" | grep -q "^\.TH ICECORE 1 .*\"Ice Core Data $version\"" || fail "the manual page's title is not of $version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/icecore" /? >"$work/help.txt" 2>&1 ||
  fail "icecore /? without a display: $(cat "$work/help.txt")"
switches="$(grep -oP '^\s+\K/\S+' "$work/help.txt")"
[ -n "$switches" ] || fail "the help lists no switches: $(cat "$work/help.txt")"
for s in $switches; do
  grep -qP "^ +\Q$s\E( |$)" "$work/man.txt" || fail "the manual page does not list $s"
done
grep -qF -- '--data=/srv' "$work/man.txt" || fail "the manual page does not print --data=/srv as typed"
grep -qF "icecore /data $root/share/icecore/data" "$work/man.txt" ||
  fail "the manual page's examples do not name $root/share/icecore/data"

# A figure of the installed sample data, and one for each command line of the desktop entry.
figure() {
  local name="$1"
  shift
  (cd "$work" && QT_QPA_PLATFORM=offscreen "$@" /export "$work/$name.png" >"$work/$name.out" 2>&1)
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: ended with $status: $(cat "$work/$name.out")"
  [ "$(head -c 8 "$work/$name.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "$name: no PNG written"
}
figure sample "$root/bin/icecore" /data "$root/share/icecore/data"
n=0
while IFS= read -r exec; do
  n=$((n + 1))
  read -r -a words <<<"$exec"
  [ "${words[0]}" = "$root/bin/icecore" ] || fail "the desktop entry starts ${words[0]}, not the installed program"
  figure "exec$n" "${words[@]}"
done < <(grep -oP '^Exec=\K.*' "$desktop")
[ "$n" -gt 0 ] || fail "the desktop entry has no Exec line"

finish
