#!/usr/bin/env bash
# Times kotonami-cli, as a whole process, beside nkf on the same texts of each
# kind of damage, and measures the filter's peak memory.
#
#   bench/compare.sh            64 MB texts, 5 runs of each command
#   SIZE=8388608 RUNS=3 bench/compare.sh
#   BUILD_DIR=/somewhere bench/compare.sh   (default: build-bench in the repo)
#
# Installs what is missing (nkf, Google Benchmark, the build tools) with
# apt-get, builds the filter and the text generator in release mode, writes
# the texts once into the build directory and reuses them.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-bench}
size=${SIZE:-$((64 << 20))}
runs=${RUNS:-5}

install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}" >&2
  local as_root=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "compare.sh: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_missing build-essential cmake ninja-build libbenchmark-dev nkf time

cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
  -DKOTONAMI_BENCHMARKS=ON -DKOTONAMI_TESTS=OFF -DKOTONAMI_UI=OFF >/dev/null
cmake --build "$build" -j 2 --target make_input
if ! cmake --build "$build" -j 2 --target kotonami-cli; then
  echo "compare.sh: kotonami-cli does not build yet; nothing to compare." >&2
  exit 0
fi
cli=$(find "$build" -type f -name kotonami-cli -perm -u+x | head -n 1)
make_input="$build/bench/make_input"

inputs="$build/bench-inputs"
mkdir -p "$inputs"
input_for() {  # input_for KIND: the text's path, made if missing
  local file="$inputs/$1-$size.txt"
  [[ -s $file ]] || "$make_input" "$1" "$size" >"$file"
  echo "$file"
}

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

# Each kind, the filter's mode for it, and the nkf command that repairs the
# same damage ("-" when nkf has none).
kinds=(
  "encoded-words   -x  nkf -m -s"
  "esc-lost-jis    -x  nkf -B0 -s"
  "caret-jis       -x  -"
  "split-shift-jis --  nkf -S -s"
  "random          -x  -"
  "random          --  -"
)

echo
echo "Whole processes on $((size >> 20)) MB texts, median of $runs runs ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '| %-18s | %13s | %8s | %6s | %10s | %8s |\n' kind "kotonami MB/s" "nkf MB/s" "ratio" "max RSS MB" "limit MB"
printf '|%s|%s|%s|%s|%s|%s|\n' -------------------- --------------: ---------: -------: -----------: ---------:
for row in "${kinds[@]}"; do
  read -r kind mode peer <<<"$row"
  file=$(input_for "$kind")
  bytes=$(stat -c %s "$file")
  flags=()
  [[ $mode == -x ]] && flags=(-x)
  label="$kind${flags:+ -x}"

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
