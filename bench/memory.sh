#!/usr/bin/env bash
# Peak memory of kotonami-cli as a whole process (/usr/bin/time -v), beside
# the size of its input: each kind of text read from a pipe and from a file
# on standard input, and a large sparse file whose text ends at once.
#
#   bench/memory.sh            256 MB texts, an 8 GB sparse file
#   SIZE=67108864 SPARSE=1073741824 bench/memory.sh
#   BUILD_DIR=/somewhere bench/memory.sh   (default: build-bench in the repo)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE:-$((256 << 20))}
sparse_size=${SPARSE:-$((8 << 30))}

source bench/filter_build.sh
install_missing build-essential cmake ninja-build libbenchmark-dev time
build_filter

# Peak resident memory in MB and wall seconds of one run: peak FILE|- FLAGS...
# ("-": FILE's bytes arrive through a pipe from cat).
peak() {
  local file=$1 how=$2; shift 2
  local report
  if [[ $how == pipe ]]; then
    report=$(cat "$file" | /usr/bin/time -v "$cli" "$@" 2>&1 >/dev/null)
  else
    report=$(/usr/bin/time -v "$cli" "$@" <"$file" 2>&1 >/dev/null)
  fi
  awk -F': ' '/Maximum resident set size/ { kb = $2 }
              /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = t[n] + (n > 1 ? 60 * t[n - 1] : 0) }
              END { printf "%.1f %.2f\n", kb / 1024, s }' <<<"$report"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Peak memory on $((size >> 20)) MB texts ($(nproc) cores)"
printf '| %-18s | %12s | %6s | %12s | %6s |\n' kind "pipe RSS MB" "x in" "file RSS MB" "x in"
printf '|%s|%s|%s|%s|%s|\n' -------------------- -------------: -------: -------------: -------:
for row in "encoded-words -x" "esc-lost-jis -x" "split-shift-jis --" "random --"; do
  read -r kind mode <<<"$row"
  file=$(input_for "$kind")
  mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }')
  flags=()
  [[ $mode == -x ]] && flags=(-x)
  read -r pipe_rss _ < <(peak "$file" pipe "${flags[@]}")
  read -r file_rss _ < <(peak "$file" file "${flags[@]}")
  printf '| %-18s | %12s | %6s | %12s | %6s |\n' "$kind${flags:+ -x}" \
    "$pipe_rss" "$(ratio "$pipe_rss" "$mb")" "$file_rss" "$(ratio "$file_rss" "$mb")"
done

# A sparse file: a header, then a hole that reads as NUL bytes.
sparse="$inputs/sparse-$sparse_size.txt"
printf 'Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=' >"$sparse"
truncate -s "$sparse_size" "$sparse"
read -r sparse_rss sparse_s < <(peak "$sparse" file -x --max-input="$sparse_size" 2>/dev/null)
echo
echo "Sparse file of $((sparse_size >> 20)) MB whose text ends at byte 43:" \
  "peak $sparse_rss MB, $sparse_s s"
rm -f "$sparse"
