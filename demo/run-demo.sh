#!/usr/bin/env bash
# Builds and starts the demo services in the foreground, on the loopback ports that the
# build's settings name; Ctrl+C stops them all. Arguments go to the server program:
#   --publish-version V   the update page publishes V (default 1) and the FTP host serves
#                         the matching Zentrap.rar
#   --<service>-port N    another port for site, member, play, offline, update or ftp
#   --help                every option
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build"
"$top/scripts/build.sh" "$build" zentrap_demo
exec "$build/demo/zentrap_demo" "$@"
