#!/usr/bin/env bash
# Sourced by scripts/run.sh and scripts/bench.sh: starts the demo services (demo/) when the
# build's settings name them and they are not running yet.
#
#   start_demo_services DEMO LOG   starts DEMO (the built zentrap_demo) with its output in LOG and
#                                  waits until it says "ready"; sets demo_services_pid when it
#                                  started them, and demo_services_state to one of:
#                                    outside  the build names outside services: nothing started
#                                    running  demo services already answer: nothing started
#                                    started  started here, ready
#                                    failed   they ended without saying ready (LOG says why)
#                                    silent   still running, but not ready in 30 seconds
#   stop_demo_services             stops what start_demo_services started and waits for it (it
#                                  stops its FTP host before it ends, so nothing outlives it)

# Read by the scripts that source this one.
# shellcheck disable=SC2034
demo_services_pid=""
demo_services_state=""

start_demo_services() {
    local demo="$1" log="$2"
    if ! "$demo" --check-settings >/dev/null 2>&1; then
        demo_services_state=outside
        return
    fi
    if "$demo" --probe >/dev/null 2>&1; then
        demo_services_state=running
        return
    fi
    "$demo" >"$log" 2>&1 &
    demo_services_pid=$!
    for _ in $(seq 300); do
        if grep -q '^ready$' "$log"; then
            demo_services_state=started
            return
        fi
        if ! kill -0 "$demo_services_pid" 2>/dev/null; then
            wait "$demo_services_pid" 2>/dev/null || true
            demo_services_pid=""
            demo_services_state=failed
            return
        fi
        sleep 0.1
    done
    demo_services_state=silent
}

stop_demo_services() {
    if [ -n "$demo_services_pid" ]; then
        kill "$demo_services_pid" 2>/dev/null || true
        wait "$demo_services_pid" 2>/dev/null || true
    fi
    demo_services_pid=""
}
