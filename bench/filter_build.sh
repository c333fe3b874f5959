# shellcheck shell=bash
# Sourced by the scripts that run kotonami-cli as a whole process: installs
# what is missing with apt-get, builds the filter and the text generator in
# release mode, and makes the texts once into the build directory.
# Expects `build` and `size`; sets `cli` and `make_input`, defines input_for.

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
    command -v sudo >/dev/null || { echo "$0: need root or sudo to install ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_filter() {
  cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DKOTONAMI_BENCHMARKS=ON -DKOTONAMI_TESTS=OFF -DKOTONAMI_UI=OFF >/dev/null
  cmake --build "$build" -j 2 --target make_input kotonami-cli
  cli="$build/cli/kotonami-cli"
  make_input="$build/bench/make_input"
  inputs="$build/bench-inputs"
  mkdir -p "$inputs"
}

input_for() {  # input_for KIND: the text's path, made if missing
  local file="$inputs/$1-$size.txt"
  [[ -s $file ]] || "$make_input" "$1" "$size" >"$file"
  echo "$file"
}
