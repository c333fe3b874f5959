#!/usr/bin/env bash
# Installs what is missing, builds the Debian package
# kotonami_<version>_<architecture>.deb in build-deb/, and prints its path as
# its last line. Usage: scripts/build-deb.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
build=${1:-build-deb}

# Debian's own compiler and linker flags (hardening included), and the time of
# the sources for the changelog, as a Debian build would have them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

cmake -S . -B "$build" -G Ninja -Wno-dev >/dev/null \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKOTONAMI_DEB=ON -DKOTONAMI_TESTS=OFF -DKOTONAMI_UI=ON \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)"
cmake --build "$build" -j 2 >&2
# cpack strips the binaries and computes Depends with dpkg-shlibdeps.
(cd "$build" && cpack -G DEB) | tee "$build/cpack.log" >&2
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$build/cpack.log")
[[ -f $package ]] || { echo "build-deb.sh: cpack made no package" >&2; exit 1; }
echo "$package"
