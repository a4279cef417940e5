#!/usr/bin/env bash
# The bash completion of zentrap-link, loaded as bash-completion loads it, completes forms,
# options and torrent files.
set -euo pipefail
completion="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir folder
touch a.torrent B.TORRENT notes.txt
# shellcheck source=/dev/null
source "$completion"
[ "$(complete -p zentrap-link)" = "complete -F _zentrap_link zentrap-link" ]

completes() { # expected words, then the command line with the word being completed last
    local expected="$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zentrap_link
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ')"
    if [ "$got" != "$expected" ]; then
        echo "completing '$*': expected '$expected', got '$got'" >&2
        exit 1
    fi
}
completes "all flashget original qqdl thunder " zentrap-link --to ""
completes "flashget " zentrap-link -t f
completes "qqdl " zentrap-link --to=q
completes "--full " zentrap-link --fu
completes "--line-buffered " zentrap-link --li
completes "--to --torrent " zentrap-link --to
completes "B.TORRENT a.torrent folder " zentrap-link ""
completes "B.TORRENT a.torrent folder notes.txt " zentrap-link --torrent ""
echo "completion ok"
