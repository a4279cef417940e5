#!/usr/bin/env bash
# Sourced by scripts/run.sh: starts a virtual X display (Xvfb) for the program.
#
#   start_virtual_display   sets DISPLAY and virtual_display_pid, or says why not and fails
#
# Xvfb picks a free display number itself and writes it to the descriptor it is given once it
# accepts clients (-displayfd): a number chosen here could belong to another server already,
# and the program would then run on that server's display.

virtual_display_pid=""

start_virtual_display() {
    local numberfile number=""
    numberfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
    virtual_display_pid=$!
    for _ in $(seq 200); do
        # The number comes with its line end, in one write, when the server is ready.
        if [ "$(wc -l <"$numberfile")" -ge 1 ]; then
            number="$(head -n 1 "$numberfile")"
            break
        fi
        kill -0 "$virtual_display_pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$numberfile"
    if ! [[ "$number" =~ ^[0-9]+$ ]]; then
        echo "The virtual display (Xvfb) did not come up; the program is not started." >&2
        kill "$virtual_display_pid" 2>/dev/null || true
        wait "$virtual_display_pid" 2>/dev/null || true
        virtual_display_pid=""
        return 1
    fi
    export DISPLAY=":$number"
}
