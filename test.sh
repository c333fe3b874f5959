#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzzer for a
# bounded time, the engine and filter under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Debian package, the whole suite (window
# included), then the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test

jobs=$(nproc)
configure() {  # configure BUILD_DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
}

# Each fuzzer runs for KOTONAMI_FUZZ_SECONDS, two minutes unless given: a
# bounded run beside the other tests. A nightly run gives it hours, e.g.
#   KOTONAMI_FUZZ_SECONDS=28800 ./test.sh
# (the new inputs it finds stay in build-fuzz/fuzz/*_scratch_corpus).
echo "== fuzzing RestoreText and RepairText (clang, libFuzzer) =="
CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOTONAMI_FUZZERS=ON -DKOTONAMI_SANITIZE=ON -DKOTONAMI_UI=OFF -DKOTONAMI_TESTS=OFF \
  -DKOTONAMI_FUZZ_SECONDS="${KOTONAMI_FUZZ_SECONDS:-120}"
cmake --build build-fuzz -j "$jobs" --target restore_text_fuzzer repair_text_fuzzer
ctest --test-dir build-fuzz --output-on-failure

echo "== engine and filter under AddressSanitizer and UndefinedBehaviorSanitizer =="
configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOTONAMI_SANITIZE=ON -DKOTONAMI_UI=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== Debian package: built, then checked (lintian among others) =="
package=$(scripts/build-deb.sh | tail -n 1)
tests/package/check-deb.sh "$package"
# `apt install` of the package on a fresh Debian 12 in a chroot (some two
# minutes, most of them downloading).
if [[ $(id -u) -eq 0 ]]; then
  tests/package/install-check.sh "$package"
else
  echo "install check skipped: debootstrap and chroot need root"
fi

echo "== all tests =="
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the Windows build, under Wine =="
configure build-windows -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKOTONAMI_NATIVE_BUILD="$PWD/build"
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
