#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the fuzzer for a
# bounded time, the engine and filter under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the whole suite (window included).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test

jobs=$(nproc)
configure() {  # configure BUILD_DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
}

echo "== fuzzing RestoreText (clang, libFuzzer) =="
CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOTONAMI_FUZZERS=ON -DKOTONAMI_SANITIZE=ON -DKOTONAMI_UI=OFF -DKOTONAMI_TESTS=OFF
cmake --build build-fuzz -j "$jobs" --target restore_text_fuzzer
ctest --test-dir build-fuzz --output-on-failure

echo "== engine and filter under AddressSanitizer and UndefinedBehaviorSanitizer =="
configure build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOTONAMI_SANITIZE=ON -DKOTONAMI_UI=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== all tests =="
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
