#!/usr/bin/env bash
# Times kotonami-cli, as a whole process, beside nkf on the same texts of each
# kind of damage, and measures the filter's peak memory.
#
#   bench/compare.sh            64 MB texts, 5 runs of each command
#   SIZE=8388608 RUNS=3 bench/compare.sh
#   BUILD_DIR=/somewhere bench/compare.sh   (default: build-bench in the repo)
#   ONLY=' -r' bench/compare.sh             rows whose "KIND OPTION" match a regex
#
# Installs what is missing (nkf, Google Benchmark, the build tools) with
# apt-get, builds the filter and the text generator in release mode, writes
# the texts once into the build directory and reuses them.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE:-$((64 << 20))}
runs=${RUNS:-5}

source bench/filter_build.sh
install_missing build-essential cmake ninja-build libbenchmark-dev nkf time
build_filter

# Median wall time in seconds of RUNS runs of a command reading FILE on
# standard input and writing to /dev/null. The first run, untimed, warms the
# page cache.
median_seconds() {  # median_seconds FILE COMMAND...
  local file=$1; shift
  "$@" <"$file" >/dev/null
  local times=() start end i
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$@" <"$file" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.4f\n", m / 1e9 }'
}

mb_per_s() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.1f", bytes / 1048576 / s }'; }

# Each kind, the filter's option for it (-x or none for the restore, -r for
# the repair, which writes UTF-8), and the nkf command that repairs the same
# damage ("-" when nkf has none).
kinds=(
  "encoded-words   -x  nkf -m -s"
  "esc-lost-jis    -x  nkf -B0 -s"
  "caret-jis       -x  -"
  "split-shift-jis --  nkf -S -s"
  "random          -x  -"
  "random          --  -"
  "mailbox         -r  nkf -w -m"
  "encoded-words   -r  nkf -w -m"
)

echo
echo "Whole processes on $((size >> 20)) MB texts, median of $runs runs ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '| %-18s | %13s | %8s | %6s | %10s | %8s |\n' kind "kotonami MB/s" "nkf MB/s" "ratio" "max RSS MB" "limit MB"
printf '|%s|%s|%s|%s|%s|%s|\n' -------------------- --------------: ---------: -------: -----------: ---------:
for row in "${kinds[@]}"; do
  read -r kind mode peer <<<"$row"
  [[ -n ${ONLY:-} && ! "$kind $mode" =~ $ONLY ]] && continue
  file=$(input_for "$kind")
  bytes=$(stat -c %s "$file")
  flags=()
  [[ $mode != -- ]] && flags=("$mode")
  label="$kind${flags:+ $mode}"

  ours=$(median_seconds "$file" "$cli" "${flags[@]}")
  our_rate=$(mb_per_s "$bytes" "$ours")
  if [[ $peer == - ]]; then
    peer_rate=-; ratio=-
  else
    read -r -a peer_command <<<"$peer"
    theirs=$(median_seconds "$file" "${peer_command[@]}")
    peer_rate=$(mb_per_s "$bytes" "$theirs")
    ratio=$(awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "%.1fx", a / b }')
  fi
  rss_kb=$(/usr/bin/time -f %M "$cli" "${flags[@]}" <"$file" 2>&1 >/dev/null | tail -n 1)
  rss=$(awk -v kb="$rss_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  limit=$(awk -v bytes="$bytes" 'BEGIN { printf "%.1f", (4 * bytes + 16 * 1048576) / 1048576 }')
  printf '| %-18s | %13s | %8s | %6s | %10s | %8s |\n' "$label" "$our_rate" "$peer_rate" "$ratio" "$rss" "$limit"
done
