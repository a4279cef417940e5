#!/usr/bin/env bash
# Builds and starts Zentrap. Without a display it starts a virtual one (Xvfb), writes a
# screenshot of the main window to build/zentrap-screenshot.png and keeps the program
# running until interrupted.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/build.sh" "$build"
program="$build/src/zentrap"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

display=":$(( 90 + RANDOM % 400 ))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$app" "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT INT TERM
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$program" &
app=$!
screenshot="$build/zentrap-screenshot.png"
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Zentrap"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.2
done
sleep 1
if [ -n "${window:-}" ]; then
    import -window "$window" "$screenshot"
else
    import -window root "$screenshot"
fi
echo "Zentrap is running on the virtual display $display (pid $app)."
echo "Screenshot of the main window: $screenshot"
echo "Press Ctrl+C to stop."
wait "$app"
