#!/usr/bin/env bash
# Builds and starts Zentrap. When the build's settings name the demo services (the default)
# and they are not running yet, it starts them first and stops them when the program ends
# or on Ctrl+C. Without a display it starts a virtual one (Xvfb), writes a screenshot of the
# main window to build/zentrap-screenshot.png and keeps the program running until interrupted.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/build.sh" "$build"
program="$build/src/zentrap"
demo="$build/demo/zentrap_demo"
demo_log="$build/demo-services.log"

# shellcheck source=scripts/demo-services.sh
. "$top/scripts/demo-services.sh"

app=""
xvfb=""
cleanup() {
    for pid in "$app" "$xvfb"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    stop_demo_services
    app="" xvfb=""
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_demo_services "$demo" "$demo_log"
case "$demo_services_state" in
outside) echo "The build names outside services; the demo services are not started." ;;
running) echo "Using the demo services that are already running." ;;
started)
    grep -E '^(Zentrap demo services|  )' "$demo_log"
    echo "Their request log: $demo_log"
    ;;
failed)
    cat "$demo_log" >&2
    echo "The demo services did not start; the program runs without them." >&2
    ;;
silent) echo "The demo services did not say they were ready; see $demo_log." >&2 ;;
esac

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    status=0
    "$program" || status=$?
    exit "$status"
fi

# shellcheck source=scripts/virtual-display.sh
. "$top/scripts/virtual-display.sh"
start_virtual_display || exit 1
xvfb="$virtual_display_pid"
display="$DISPLAY"

"$program" &
app=$!
screenshot="$build/zentrap-screenshot.png"
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Zentrap"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.2
done
sleep 1
if [ -n "$window" ]; then
    import -window "$window" "$screenshot"
else
    import -window root "$screenshot"
fi
echo "Zentrap is running on the virtual display $display (pid $app)."
echo "Screenshot of the main window: $screenshot"
echo "Press Ctrl+C to stop."
status=0
wait "$app" || status=$?
app=""
exit "$status"
