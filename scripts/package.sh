#!/usr/bin/env bash
# Builds the Debian package of Ice Core Data and checks it.
#
#   scripts/package.sh [BUILD_DIR]        (default: build-release)
#
# A Release build of the program for the prefix /usr, with Debian's compiler and linker
# hardening flags (dpkg-buildflags), then `cpack -G DEB`: BUILD_DIR/icecore_<version>_<arch>.deb,
# its library dependencies found by dpkg-shlibdeps. Prints the package's control fields and
# contents (dpkg-deb) and lintian's findings; an error from lintian fails the script.
#
# Then the package as a machine gets it: unpacked into a scratch root (dpkg-deb -x), its control
# file must declare its dependencies (a Depends naming the package of every Qt 6 library the
# program links to), and the unpacked program must print its version (the package's) and write
# a figure of the unpacked sample data; apt-get --simulate must find the dependencies
# satisfiable on this machine (skipped with a note where apt-get cannot run). Any failure
# ends the script with a message and a non-zero status.
#
# With ICECORE_DOCKER_IMAGE set (such as debian:bookworm) and a docker daemon at hand, the
# package is also installed with apt-get in a fresh container of that image, which then runs
# `icecore --version` and a figure of the installed sample data.
#
# Needs what `scripts/setup.sh` installs (dpkg-dev, lintian among the test packages).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-release}"

for tool in dpkg-buildflags dpkg-shlibdeps dpkg-deb lintian readelf; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: run scripts/setup.sh first (dpkg-dev, lintian, binutils)" >&2
    exit 1
  }
done

# Debian's hardening (including immediate binding); the preprocessor flags go with the
# compiler's, as CMake has no place of their own for them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# A package build does not fail on a warning a newer compiler or the hardening flags bring.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DICECORE_TESTS=OFF -DICECORE_WERROR=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_STRIP="$PWD/packaging/strip-for-debian.sh"
nice -n 10 cmake --build "$build_dir"
rm -f "$build_dir"/icecore_*.deb
(cd "$build_dir" && cpack -G DEB)

debs=("$build_dir"/icecore_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || {
  echo "cpack wrote no icecore_*.deb in $build_dir" >&2
  exit 1
}
echo
echo "== $deb"
dpkg-deb --info "$deb"
echo
dpkg-deb --contents "$deb"
echo
echo "== lintian"
lintian --display-info --fail-on error "$deb"
echo "lintian found no error"

# The package unpacked into a scratch root, and the program run from there.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
fail() {
  echo "FAIL: $deb: $*" >&2
  exit 1
}
echo
echo "== $deb unpacked into a scratch root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x could not unpack it"
program="$root/usr/bin/icecore"
[ -x "$program" ] || fail "it holds no executable usr/bin/icecore"

# Depends names the package of every Qt 6 library the program links to, by Debian's naming:
# libQt6Widgets.so.6 comes with libqt6widgets6 (libqt6widgets6t64 since the 64-bit time_t
# transition), libQCustomPlotQt6.so.2.1 with libqcustomplot2.1-qt6. Core, Gui and Widgets are
# needed in any case.
version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
[ -n "$version" ] || fail "its control file has no Version"
[ -n "$depends" ] || fail "its control file declares no Depends"
echo "Depends: $depends"
needed="$(LC_ALL=C readelf -d "$program" | grep -oP '\(NEEDED\).*\[\K[^]]+')" ||
  fail "readelf lists no libraries the program needs"
qt_packages=(libqt6core6 libqt6gui6 libqt6widgets6)
while IFS= read -r lib; do
  if [[ "$lib" =~ ^libQt6([A-Za-z]+)\.so\.6$ ]]; then
    qt_packages+=("libqt6${BASH_REMATCH[1],,}6")
  elif [[ "$lib" =~ ^libQCustomPlotQt6\.so\.([0-9.]+)$ ]]; then
    qt_packages+=("libqcustomplot${BASH_REMATCH[1]}-qt6")
  fi
done <<<"$needed"
mapfile -t qt_packages < <(printf '%s\n' "${qt_packages[@]}" | sort -u)
for p in "${qt_packages[@]}"; do
  grep -qP "(^|, )\Q$p\E(t64)?( |,|$)" <<<"$depends" || fail "Depends does not name $p"
done
echo "Depends names the Qt 6 libraries: ${qt_packages[*]}"

# The unpacked program, from the scratch folder (a guard of two minutes against a hang, so
# that CI ends).
out="$(cd "$scratch" && timeout 120 "$program" --version 2>&1 </dev/null)" ||
  fail "icecore --version ended with $?: $out"
[ "$out" = "Ice Core Data $version" ] ||
  fail "icecore --version printed \"$out\", not \"Ice Core Data $version\""
echo "$out"
figure="$scratch/figure.png"
out="$(cd "$scratch" && QT_QPA_PLATFORM=offscreen timeout 120 "$program" \
  /data "$root/usr/share/icecore/data" /export "$figure" 2>&1 </dev/null)" ||
  fail "icecore /data $root/usr/share/icecore/data /export figure.png ended with $?: $out"
[ "$(head -c 8 "$figure" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
  fail "icecore /data $root/usr/share/icecore/data /export figure.png wrote no PNG"
echo "a figure of the unpacked sample data: PNG, $(stat -c %s "$figure") bytes"

# The dependencies as apt resolves them on this machine, without installing anything
# (dpkg --dry-run -i does not check them). apt-get ends with 100 both for unmet dependencies
# and for what keeps it from running at all (no lock, no package lists): only the first fails.
echo
echo "== apt-get install --simulate"
if ! command -v apt-get >/dev/null; then
  echo "note: no apt-get here, the dependencies were not resolved"
elif apt-get install --simulate "$(realpath "$deb")" >"$scratch/apt.log" 2>&1; then
  grep -q '^Inst icecore \|^icecore is already the newest version' "$scratch/apt.log" ||
    fail "apt-get --simulate would not install it: $(cat "$scratch/apt.log")"
  extra="$(grep -oP '^Inst \K(?!icecore )\S+' "$scratch/apt.log" | tr '\n' ' ' || true)"
  echo "the dependencies are satisfiable${extra:+; apt-get would also install: $extra}"
elif grep -q 'unmet dependencies' "$scratch/apt.log"; then
  fail "apt-get finds its dependencies unsatisfiable here:
$(sed -n '/unmet dependencies/,$p' "$scratch/apt.log")"
else
  echo "note: apt-get could not run, the dependencies were not resolved: $(grep '^E: ' "$scratch/apt.log" | head -3)"
fi

if [ -n "${ICECORE_DOCKER_IMAGE:-}" ]; then
  if ! docker info >/dev/null 2>&1; then
    echo "no docker daemon: the package was not installed in a container" >&2
    exit 1
  fi
  echo
  echo "== apt-get install in $ICECORE_DOCKER_IMAGE"
  docker run --rm -v "$(realpath "$deb"):/tmp/$(basename "$deb"):ro" "$ICECORE_DOCKER_IMAGE" sh -ec "
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$(basename "$deb") >/dev/null
    icecore --version
    cd /tmp && QT_QPA_PLATFORM=offscreen icecore /data /usr/share/icecore/data /export /tmp/fig.png
    test -s /tmp/fig.png"
fi
