#!/usr/bin/env bash
# Times kotonami-cli over folders of mail files as whole runs: one file at a
# time (-j 1) beside the default (one per processor), in alternating turns
# so that both meet the same load; the speed-up is the median of the
# per-turn ratios. Also the rate of one file per process, as a shell loop
# or GNU parallel starts it.
#
#   bench/many_files.sh                64 MB in each folder, 5 turns
#   RUNS=3 SIZE=16777216 bench/many_files.sh
#   BUILD_DIR=/somewhere bench/many_files.sh   (default: build-bench in the repo)
#
# The folders are one generated text of each kind cut at line ends into
# pieces (split -n l/N): the same bytes as bench/compare.sh's, in files.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE:-$((64 << 20))}
runs=${RUNS:-5}

source bench/filter_build.sh
install_missing build-essential cmake ninja-build libbenchmark-dev
build_filter
out="$build/many-files-out"

# A folder of PIECES files cut from the text of KIND; made once.
folder_for() {  # folder_for KIND PIECES
  local folder="$inputs/many-$1-$2-$size"
  if [[ ! -d $folder ]]; then
    local text
    text=$(realpath "$(input_for "$1")")
    rm -rf "$folder.tmp"
    mkdir -p "$folder.tmp"
    (cd "$folder.tmp" && split -a 5 -d -n "l/$2" --additional-suffix=.eml "$text" mail-)
    mv "$folder.tmp" "$folder"
  fi
  echo "$folder"
}

# Wall time of one run, in seconds, read from bash's own clock; the
# processor time it took (user and system) goes to $cpu_file.
cpu_file="$build/many-files-cpu"
seconds_of() {  # seconds_of COMMAND...
  rm -rf "$out"
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%U %S" -o "$cpu_file" "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
cpu_seconds() { awk '{ printf "%.6f\n", $1 + $2 }' "$cpu_file"; }

median() { sort -g | awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.6f\n", m }'; }

# RUNS turns of -j 1 and of the default, after one untimed run of each.
# Sets one_s and all_s (median seconds), speedup (median ratio), cpu_s
# (median processor seconds of -j 1: what a file costs a core, whatever
# else the machine runs) and cpu_all_s (the same of the default: more than
# cpu_s by what the workers cost each other).
alternate() {  # alternate ARGS...
  local i a b ones=() alls=() ratios=() cpus=() cpus_all=()
  "$cli" -j 1 "$@" >/dev/null
  "$cli" "$@" >/dev/null
  for ((i = 0; i < runs; ++i)); do
    a=$(seconds_of "$cli" -j 1 "$@")
    cpus+=("$(cpu_seconds)")
    b=$(seconds_of "$cli" "$@")
    cpus_all+=("$(cpu_seconds)")
    ones+=("$a"); alls+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", a / b }')")
  done
  one_s=$(printf '%s\n' "${ones[@]}" | median)
  all_s=$(printf '%s\n' "${alls[@]}" | median)
  speedup=$(printf '%s\n' "${ratios[@]}" | median)
  cpu_s=$(printf '%s\n' "${cpus[@]}" | median)
  cpu_all_s=$(printf '%s\n' "${cpus_all[@]}" | median)
}

per_s() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
mb_per_s() { awk -v bytes="$1" -v s="$2" 'BEGIN { printf "%.1f", bytes / 1048576 / s }'; }

echo
echo "Folders of $((size >> 20)) MB, median of $runs alternating turns ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '| %-44s | %5s | %9s | %9s | %8s | %12s | %15s | %13s |\n' folder files "-j 1 MB/s" "-j $(nproc) MB/s" speed-up "MB per CPU-s" "files per CPU-s" "CPU-s -j 1/$(nproc)"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' ---------------------------------------------- ------: ----------: ----------: ---------: -------------: ----------------: --------------:
rows=(
  "mailbox 128 -r -o"
  "mailbox 128 -r >"
  "mailbox 4096 -r -o"
  "encoded-words 128 -x -o"
  "split-shift-jis 128 -- -o"
)
for row in "${rows[@]}"; do
  read -r kind pieces mode to <<<"$row"
  folder=$(folder_for "$kind" "$pieces")
  files=$(find "$folder" -type f | wc -l)
  bytes=$(du -sb "$folder" | cut -f1)
  args=(-R "$folder")
  [[ $mode != -- ]] && args=("$mode" "${args[@]}")
  [[ $to == -o ]] && args+=(-o "$out")
  alternate "${args[@]}"
  label="$kind, $files files, ${mode/--/restore}, $([[ $to == -o ]] && echo "-o DIR" || echo "stdout")"
  printf '| %-44s | %5d | %9s | %9s | %7.2fx | %12s | %15s | %6.2f / %-5.2f |\n' "$label" "$files" \
    "$(mb_per_s "$bytes" "$one_s")" "$(mb_per_s "$bytes" "$all_s")" "$speedup" \
    "$(mb_per_s "$bytes" "$cpu_s")" "$(per_s "$files" "$cpu_s")" "$cpu_s" "$cpu_all_s"
done

# One process per file, as a shell loop starts them, on the small pieces.
folder=$(folder_for mailbox 4096)
files=$(find "$folder" -type f | wc -l)
loop_s=$(seconds_of bash -c 'for f in "$1"/*; do "$2" -r "$f"; done' sh "$folder" "$cli")
echo
echo "One process per file (a shell loop, -r > /dev/null) on the $files pieces:" \
  "$(per_s "$files" "$loop_s") files/s, $(per_s "$files" "$(cpu_seconds)") files per CPU-s"
rm -rf "$out"
