#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not installed yet: the
# ungrouped ones, and those of each "[group]" named on the command line.
#   install-deps.sh [group ...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
groups=" $* "
mapfile -t wanted < <(awk -v groups="$groups" '
    /^[[:space:]]*(#|$)/ { next }
    /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
    group == "" || index(groups, " " group " ") { print $1 }' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
