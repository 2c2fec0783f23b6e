#!/usr/bin/env bash
# Installs what is missing, builds the release build, seeds a demo home folder (demo-home/: anonymous login
# allowed, the account "anonymous" reading demo-home/pub) and starts the server on port 2121: with its window
# when a display is there, else headless with the screen log on standard output. Extra arguments go to the
# server (--headless keeps the window closed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
vftp=build/release/src/cli/vftp
home=demo-home
if [ ! -d "$home/pub" ]; then
  mkdir -p "$home/pub/docs"
  printf 'Welcome to vftp.\nThis folder is served by the demo run.\n' > "$home/pub/README.txt"
  printf 'A file in a subfolder.\n' > "$home/pub/docs/notes.txt"
fi
"$vftp" users set 1 anonymous guest "$home/pub" --rights r --home "$home" > /dev/null
"$vftp" users anonymous on --home "$home" > /dev/null
exec "$vftp" --home "$home" --port 2121 "$@"
