#!/bin/sh
# Runs a program that writes many results (restore_many, repair_many) of a
# native build and of a cross build and compares what they wrote byte for byte.
# Usage: same_results.sh NATIVE_PROGRAM [EMULATOR...] CROSS_PROGRAM
set -eu
native=$1; shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$native" "$dir/native.txt"
"$@" "$dir/cross.txt"
if cmp "$dir/native.txt" "$dir/cross.txt"; then
  echo "same results: $(wc -l < "$dir/native.txt") lines"
else
  diff "$dir/native.txt" "$dir/cross.txt" | cut -c 1-300 | head -n 20
  exit 1
fi
