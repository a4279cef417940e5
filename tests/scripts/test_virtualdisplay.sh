#!/usr/bin/env bash
# The run command's virtual display: the program gets the display of the Xvfb the command
# started, even when another X server already runs on this machine, and a display that does
# not come up stops the command with a word instead of a program on no display.
#
#   test_virtualdisplay.sh <path of scripts/virtual-display.sh>
set -euo pipefail
helper="$1"
work="$(mktemp -d)"
others=()
finish() {
    for pid in "${others[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "${virtual_display_pid:-}" ] && kill "$virtual_display_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=/dev/null
. "$helper"

# Other servers first, so that a display number picked without asking would likely be theirs.
for _ in 1 2; do
    Xvfb -displayfd 3 -nolisten tcp 3>"$work/other" >/dev/null 2>&1 &
    others+=($!)
    for _ in $(seq 200); do [ "$(wc -l <"$work/other")" -ge 1 ] && break; sleep 0.1; done
done

unset DISPLAY
start_virtual_display || fail "no virtual display came up"
[[ "$DISPLAY" =~ ^:[0-9]+$ ]] || fail "DISPLAY is '$DISPLAY'"
xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || fail "nothing answers on $DISPLAY"
# The display goes with the server that was started for it.
kill "$virtual_display_pid"
wait "$virtual_display_pid" 2>/dev/null || true
virtual_display_pid=""
for _ in $(seq 100); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || break; sleep 0.1; done
if xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    fail "$DISPLAY still answers after its Xvfb ended: it belongs to another server"
fi

# An Xvfb that cannot start.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
export DISPLAY=":untouched"
if PATH="$work/bin:$PATH" start_virtual_display 2>"$work/said"; then
    fail "a display that never came up was taken"
fi
grep -q "did not come up" "$work/said" || fail "nothing said: $(cat "$work/said")"
[ "$DISPLAY" = ":untouched" ] || fail "DISPLAY changed to $DISPLAY"
[ -z "$virtual_display_pid" ] || fail "a server is still named"
echo "PASS"
