#!/bin/sh
# Runs restore_many of a native build and of a cross build and compares what
# they wrote byte for byte.
# Usage: same_results.sh NATIVE_RESTORE_MANY [EMULATOR...] CROSS_RESTORE_MANY
set -eu
native=$1; shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$native" "$dir/native.txt"
"$@" "$dir/cross.txt"
if cmp "$dir/native.txt" "$dir/cross.txt"; then
  echo "same results: $(wc -l < "$dir/native.txt") restores"
else
  exit 1
fi
