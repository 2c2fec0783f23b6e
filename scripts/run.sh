#!/usr/bin/env bash
# Installs what is missing, builds the release build and starts the server on port 2121, serving a demo
# folder (demo-home/pub). Extra arguments go to the server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
demo=demo-home/pub
if [ ! -d "$demo" ]; then
  mkdir -p "$demo/docs"
  printf 'Welcome to vftp.\nThis folder is served by the demo run.\n' > "$demo/README.txt"
  printf 'A file in a subfolder.\n' > "$demo/docs/notes.txt"
fi
exec build/release/src/cli/vftp --port 2121 --root "$demo" "$@"
