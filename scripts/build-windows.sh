#!/usr/bin/env bash
# Installs what is missing, cross-builds the Windows programs (kotonami.exe,
# the window, and kotonami-cli.exe, the filter) and packs them with their
# read-mes into a zip, whose path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

build=build-windows
cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build" -j "$(nproc)" --target kotonami kotonami-cli

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=kotonami-$version-windows-x86_64
staging=$build/zip
rm -rf "$staging" "$build/$name.zip"
cmake --install "$build" --component windows_zip --prefix "$staging/$name" --strip >/dev/null
(cd "$staging" && cmake -E tar cf "../$name.zip" --format=zip "$name")
echo "$PWD/$build/$name.zip"
