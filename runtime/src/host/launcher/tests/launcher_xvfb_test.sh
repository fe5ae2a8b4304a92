#!/usr/bin/env bash
# The launcher as a person uses it, on the run's Xvfb: real key presses and clicks through
# xdotool on the start-up road's fixture program.
# Arguments: the harness, libSDL3.so.0, the fixture game folder, the Xvfb state file, the build folder.
set -euo pipefail
harness=$(realpath "$1") sdl=$(realpath "$2") game=$(realpath "$3") state=$4 build=$5
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
read -r display _ <"$state"
export DISPLAY=":$display" LIBGL_ALWAYS_SOFTWARE=1
# SDL3 and Mesa keep allocations until exit by design (sanitizer builds).
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/../../../../../scripts/lib/lsan-third-party.supp:print_suppressions=0"
unset RECOMP_HEADLESS RECOMP_SCRIPT SDL_VIDEO_DRIVER
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
cp "$harness" "$work/bin/harness"
cp "$sdl" "$work/bin/libSDL3.so.0"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"

# Starts the harness in the background and waits for its launcher window.
start() {
  # A fresh log: the earlier pass's status line must not count for this one.
  rm -f "$work/bin/harness.log"
  (cd "$work" && exec timeout -s KILL 120 "$work/bin/harness" road "$game" >"$work/out" 2>"$work/err") &
  pid=$!
  # Input only once the loop runs: its status line comes after the window opened.
  for _ in $(seq 1 400); do
    grep -q '^launcher: Game files' "$work/bin/harness.log" 2>/dev/null && break
    sleep 0.05
  done
  sleep 0.5
  # The window is looked up only now, and again if focusing it fails: SDL may replace its first X
  # window while it sets up the renderer, and an id found earlier can be gone.
  window=""
  for _ in $(seq 1 20); do
    window=$(xdotool search --name ' - Launcher$' 2>/dev/null | tail -1 || true)
    [ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && break
    window=""
    sleep 0.25
  done
  [ -n "$window" ] || { echo "no launcher window to focus"; cat "$work/err"; exit 1; }
  geometry=$(xdotool getwindowgeometry "$window")
}

key() {
  for name in "$@"; do
    xdotool key "$name"
    sleep 0.25
  done
}

finish() {
  code=0
  wait "$pid" || code=$?
}

# Pass 1: a click on the ">" of Display, then keys through the Advanced screen to Start.
start
grep -q 'Geometry: 1280x960' <<<"$geometry" || { echo "window: $geometry"; exit 1; }
if command -v import >/dev/null; then import -window root "$build/launcher-xvfb.png" || true; fi
# xdotool can't move Xvfb's pointer here, so the window moves under it instead: the fixture's
# nine rows are 15.5 apart, Display's box from 101.5 to 115.45; its ">" at x 292..312.
read -r px py < <(xdotool getmouselocation | sed 's/x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')
xdotool windowmove "$window" "$((px - 300 * 4))" "$((py - 108 * 4))"
sleep 0.5
xdotool click 1
sleep 0.5
key Down Down Down Down Return Escape Down Return
finish
log="$work/bin/harness.log"
[ "$code" = 0 ] || { echo "pass 1 ended with $code"; cat "$work/err" "$log"; exit 1; }
for line in "launcher: pressed Display, step 1" "launcher: pressed Start, step 0" "launcher: closing to start the game"; do
  grep -qF "$line" "$log" || { echo "missing log line: $line"; cat "$log"; exit 1; }
done
grep -q "the game's entry point returned" "$work/out" || { echo "the game didn't run"; cat "$work/out"; exit 1; }
settings=$(grep -rl --include='*.ini' '^; Launcher settings' "$work" | head -1)
[ -n "$settings" ] && grep -q '^fullscreen=0$' "$settings" || { echo "settings not saved as chosen"; exit 1; }

# Pass 2: Escape quits without the game.
start
key Escape
finish
[ "$code" = 0 ] || { echo "pass 2 ended with $code"; exit 1; }
if grep -q "modules loaded" "$work/out"; then echo "the game ran after Escape"; exit 1; fi
grep -qF "launcher: closing, the player quit" "$work/bin/harness.log" || { echo "no quit line"; exit 1; }
echo "launcher on Xvfb: keyboard, mouse, start and quit passed"
