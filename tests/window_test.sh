#!/usr/bin/env bash
# The desktop window under a virtual display: the game's window shows a drawn
# frame, a mouse click reaches the game (the title's Play leads to the level
# map) and the back key reaches it (the brand loader ends the game on it).
# Usage: window_test.sh WEDDING OUTDIR
set -euo pipefail
wedding="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"

display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 800x1300x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$game" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY="$display" SDL_AUDIODRIVER=dummy
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

log="$out/events.jsonl"
"$wedding" --window 640x1136 --seconds 60 --log "$log" --data "$out/data" --seed 3 &
game=$!

# Waits up to $2 seconds for a line matching $1 in the event log.
wait_for() {
  for _ in $(seq $(( $2 * 10 ))); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  echo "window test: no $1 in the log" >&2
  return 1
}

wait_for '"name":"MainScreen"' 40
# The camera's click comes 3.5 s into the title, in the game's own time: the
# input lock is over and Play has scaled in, however slowly a loaded machine
# runs the game.
wait_for '"file":"CameraClick.mp3"' 40
window="$(xdotool search --name Wedding | head -n 1)"

# The window shows a drawn frame, not a blank one.
xwd -id "$window" -silent | convert xwd:- "$out/window.png"
mean="$(convert "$out/window.png" -format '%[fx:mean]' info:)"
awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || { echo "window test: blank window ($mean)" >&2; exit 1; }

# A click on Play (design point (140, 736), y counted from the bottom).
xdotool mousemove --window "$window" 140 400 click 1
wait_for '"ev":"scene","name":"LevelScreen"' 10

kill "$game" 2>/dev/null || true
wait "$game" 2>/dev/null || true
if grep -n '"ev":"error"' "$log" >&2; then exit 1; fi

# A second launch: Escape during the brand loader is the back key, and any
# key released there ends the game.
log="$out/events-back.jsonl"
"$wedding" --window 640x1136 --seconds 60 --log "$log" --data "$out/data" --seed 3 &
game=$!
wait_for '"name":"LodingScreen_PortraitTarnwick"' 20
sleep 0.5
window="$(xdotool search --name Wedding | head -n 1)"
xdotool key --window "$window" Escape
wait_for '"ev":"end"' 10
wait "$game" || true
if grep -n '"ev":"error"' "$log" >&2; then exit 1; fi
echo "window test passed"
