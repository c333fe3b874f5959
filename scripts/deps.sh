#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that the project needs and the
# machine lacks. Usage: scripts/deps.sh [build|package|windows|test]
#   build:   what building and starting the program needs
#   windows: what cross-building the Windows programs and their zip needs,
#            and running their tests under Wine
#   test:    that, plus the test, sanitizer, fuzzing and X session tools
set -euo pipefail

# gettext: msgfmt compiles the filter's Japanese catalogue. locales: the
# sources that the tests generate ja_JP.UTF-8 from, in a folder of their own.
build_packages=(
  build-essential cmake ninja-build pkg-config gettext
  qt6-base-dev libgl-dev libqt6svg6 fonts-vlgothic qt6-translations-l10n
)
package_packages=(dpkg-dev file xz-utils)
# Wine's 64-bit half alone runs the programs: no 32-bit (i386) packages.
windows_packages=(
  cmake ninja-build g++-mingw-w64-x86-64-posix googletest zip librsvg2-bin imagemagick
  wine wine64 fonts-vlgothic
)
test_packages=(
  googletest libgtest-dev libgmock-dev manpages-ja manpages-de manpages-fr manpages-es locales
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip x11-utils python3 python3-xlib imagemagick
  man-db groff-base desktop-file-utils appstream lintian debootstrap
  parallel
)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  package) wanted+=("${package_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${windows_packages[@]}" "${test_packages[@]}") ;;
  install-check) wanted=(debootstrap) ;;
  *) echo "usage: scripts/deps.sh [build|package|windows|test|install-check]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "deps.sh: these packages are missing and neither root nor sudo is at hand: ${missing[*]}" >&2
  exit 1
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
