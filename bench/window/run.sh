#!/usr/bin/env bash
# The window's speed, under its own Xvfb:
#  1. launch to window mapped, and to its content first drawn: a bare Qt
#     window, a hand-built window with the same controls, and kotonami, in
#     turns (startup_time.py), without and (where dbus-run-session is
#     installed) with a session bus, and with one as on a GNOME desktop;
#  2. "OK" on 32,698-byte texts, from the click to the box repainted
#     (window_ok_benchmark).
# Usage: bench/window/run.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR defaults to build-bench, configured here with the benchmarks on.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
runs=${2:-30}

cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKOTONAMI_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target kotonami bare_window controls_window window_ok_benchmark >/dev/null

runtime=$(mktemp -d)
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" \
  >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$runtime" "$display_file"' EXIT
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$display_file")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$runtime
chmod 700 "$runtime"

programs=("$build/bench/window/bare_window" "$build/bench/window/controls_window"
  "$build/window/qt/kotonami")
echo "== launch to window mapped and drawn ($runs runs each, in turns) =="
echo "-- no session bus: Qt's accessibility bridge forks to look for one --"
bench/window/startup_time.py "$runs" "${programs[@]}"
# A desktop session has a session bus, which Qt's accessibility bridge
# connects to while a window with captions is built (a bare window connects
# only after it shows). Without one, libdbus forks to look for a bus to
# autolaunch, a cost no desktop user pays.
if command -v dbus-run-session >/dev/null; then
  echo "-- with a session bus, as in a desktop session --"
  dbus-run-session -- bench/window/startup_time.py "$runs" "${programs[@]}"
  # On GNOME-like desktops Qt loads its GTK platform theme, which loads and
  # starts GTK in every program, the bare one too.
  echo "-- with a session bus and Qt's GTK platform theme, as on a GNOME desktop --"
  XDG_CURRENT_DESKTOP=GNOME dbus-run-session -- \
    bench/window/startup_time.py "$runs" "${programs[@]}"
fi
echo
echo "== \"OK\" on 32,698 bytes, click to repaint =="
"$build/bench/window/window_ok_benchmark"
