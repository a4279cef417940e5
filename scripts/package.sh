#!/usr/bin/env bash
# Builds the Debian package of Zentrap: a Release build for /usr with Debian's hardening flags
# in ./build-package (or $1), packed with CPack's DEB generator and checked with lintian.
#   package.sh [folder] [cmake configure options ...]
# Options after the folder go to cmake as they are (-DZENTRAP_RESOURCE_SITE=..., -C file).
# Prints the package's path as its last line: <folder>/zentrap_<version>_<architecture>.deb.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build-package"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
    build="$(realpath -m "$1")"
    shift
fi
"$top/scripts/install-deps.sh"

# Debian's own build flags (dpkg-buildflags), all hardening on: fortified functions, stack
# protector, read-only relocations bound at start. Release sets the optimisation; Debian's -g
# and -O2 would only be stripped or overridden. Paths in the binaries are made relative to the
# source folder (dpkg-buildflags maps the folder it runs in).
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
export DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
cxxflags="$(cd "$top" && dpkg-buildflags --get CPPFLAGS) $(cd "$top" && dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DZENTRAP_BUILD_TESTS=OFF -DZENTRAP_BUILD_BENCHMARKS=OFF \
    -DZENTRAP_WERROR="${ZENTRAP_WERROR:-OFF}" "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

rm -f "$build"/zentrap_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package="$(ls "$build"/zentrap_*.deb)"

# Any error or warning of lintian fails the package.
lintian --fail-on error,warning "$package"
echo "$package"
