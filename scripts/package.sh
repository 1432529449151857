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
# With ICECORE_DOCKER_IMAGE set (such as debian:bookworm) and a docker daemon at hand, the
# package is also installed with apt-get in a fresh container of that image, which then runs
# `icecore --version` and a figure of the installed sample data.
#
# Needs what `scripts/setup.sh` installs (dpkg-dev, lintian among the test packages).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build-release}"

for tool in dpkg-buildflags dpkg-shlibdeps dpkg-deb lintian; do
  command -v "$tool" >/dev/null || {
    echo "$tool is missing: run scripts/setup.sh first (dpkg-dev, lintian)" >&2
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
