#!/usr/bin/env bash
# Installs missing packages, configures and builds into ./build (or $1); further arguments
# name the only targets to build (default: everything).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build}"
shift || true
"$top/scripts/install-deps.sh"
launcher=()
# ccache is optional; it makes rebuilds of a tree that moved between folders cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTRAP_WERROR="${ZENTRAP_WERROR:-OFF}" "${launcher[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
