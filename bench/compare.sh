#!/usr/bin/env bash
# Times kotonami-cli, as a whole process, beside nkf on the same texts of each
# kind of damage, and measures the filter's peak memory. The two run in
# turns, so that both meet the same load; the ratio is the median of the
# per-turn ratios.
#
#   bench/compare.sh            64 MB texts, 5 turns of each command
#   SIZE=8388608 RUNS=3 bench/compare.sh
#   BUILD_DIR=/somewhere bench/compare.sh   (default: build-bench in the repo)
#   ONLY=' -r' bench/compare.sh             rows whose "KIND OPTION" match a regex
#   CLI=/another/kotonami-cli bench/compare.sh   times that build of the filter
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
cli=${CLI:-$cli}

# Wall time of one run of a command reading FILE on standard input and
# writing to /dev/null, in seconds, read from bash's own clock (no process
# of its own around the run).
seconds_of() {  # seconds_of FILE COMMAND...
  local file=$1; shift
  local start=$EPOCHREALTIME
  "$@" <"$file" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -g | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m }'; }

# RUNS turns of the filter (ours) and its peer in alternation, after one
# untimed run of each that warms the page cache, so that both meet the same
# load. Sets ours_s and theirs_s (median seconds) and ratio, the median of
# the per-turn ratios theirs / ours. No peer: only ours_s.
alternate() {  # alternate FILE
  local file=$1 i a b
  local our_times=() their_times=() ratios=()
  "$cli" "${flags[@]}" <"$file" >/dev/null
  [[ ${#peer_command[@]} -gt 0 ]] && "${peer_command[@]}" <"$file" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    a=$(seconds_of "$file" "$cli" "${flags[@]}")
    our_times+=("$a")
    [[ ${#peer_command[@]} -eq 0 ]] && continue
    b=$(seconds_of "$file" "${peer_command[@]}")
    their_times+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / a }')")
  done
  ours_s=$(printf '%s\n' "${our_times[@]}" | median)
  [[ ${#peer_command[@]} -eq 0 ]] && return
  theirs_s=$(printf '%s\n' "${their_times[@]}" | median)
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
}

mb_per_s() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.1f", bytes / 1048576 / s }'; }

# Each kind, the filter's option for it (-x or none for the restore, -r for
# the repair, which writes UTF-8), and the nkf command that repairs the same
# damage ("-" when nkf has none). nkf has no reading of the caret form: its
# JIS reading of the same text is the nearest peer. The repair's peer is
# nkf's MIME decoding to UTF-8 on every kind, each dense with one damage.
kinds=(
  "encoded-words   -x  nkf -m -s"
  "esc-lost-jis    -x  nkf -B0 -s"
  "caret-jis       -x  nkf -B0 -s"
  "split-shift-jis --  nkf -S -s"
  "random          -x  -"
  "random          --  -"
  "mailbox         -r  nkf -w -m"
  "mime-mailbox    -r  nkf -w -m"
  "encoded-words   -r  nkf -w -m"
  "esc-lost-jis    -r  nkf -w -m"
  "caret-jis       -r  nkf -w -m"
  "split-shift-jis -r  nkf -w -m"
)

echo
echo "Whole processes on $((size >> 20)) MB texts, median of $runs alternating turns ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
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

  peer_command=()
  [[ $peer != - ]] && read -r -a peer_command <<<"$peer"
  alternate "$file"
  our_rate=$(mb_per_s "$bytes" "$ours_s")
  if [[ $peer == - ]]; then
    peer_rate=-; ratio_shown=-
  else
    peer_rate=$(mb_per_s "$bytes" "$theirs_s")
    ratio_shown=$(awk -v r="$ratio" 'BEGIN { printf "%.1fx", r }')
  fi
  rss_kb=$(/usr/bin/time -f %M "$cli" "${flags[@]}" <"$file" 2>&1 >/dev/null | tail -n 1)
  rss=$(awk -v kb="$rss_kb" 'BEGIN { printf "%.1f", kb / 1024 }')
  limit=$(awk -v bytes="$bytes" 'BEGIN { printf "%.1f", (bytes + 16 * 1048576) / 1048576 }')
  printf '| %-18s | %13s | %8s | %6s | %10s | %8s |\n' "$label" "$our_rate" "$peer_rate" "$ratio_shown" "$rss" "$limit"
done
