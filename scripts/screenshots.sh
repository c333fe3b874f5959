#!/usr/bin/env bash
# Takes the screenshots that the AppStream metadata shows, of the real window
# in a virtual X session: a garbled mail pasted with "半角排他モード" ticked,
# then the restored text after "OK". Needs a built window (./run.sh builds it).
# Usage: scripts/screenshots.sh [PROGRAM] [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/window/qt/kotonami}
output=${2:-packaging/screenshots}
scripts/deps.sh test

# A subject whose ISO-2022-JP encoded word was never decoded, and a body line
# whose ESC characters show as "^[": 会議のお知らせ / 明日は十時からです。
garbled=('Subject: =?ISO-2022-JP?B?GyRCMnE1RCROJCpDTiRpJDsbKEI=?='
         '^[$BL@F|$O==;~$+$i$G$9!#^[(B')

# Client coordinates of the controls, from the stored layout.
check_box=(7 178)
ok_button=(135 177)

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -u "$displayfd" number
export DISPLAY=":$number"
"$program" &
window_program=$!
trap 'kill "$window_program" "$xvfb" 2>/dev/null || true' EXIT

window=$(xdotool search --sync --onlyvisible --name '^Fumiroku')
sleep 0.5
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
shoot() {  # shoot NAME: a small palette PNG without metadata
  import -window "$window" -strip -colors 64 "PNG8:$output/$1.png"
  echo "$output/$1.png"
}

click 150 80
for line in "${garbled[@]}"; do
  xdotool type --delay 20 "$line"
  xdotool key Return
done
click "${check_box[@]}"
shoot garbled
click "${ok_button[@]}"
shoot restored
