#!/usr/bin/env bash
# Builds the screenshot tool and refreshes the README's pictures of the main window (docs/main-window-de.png
# and docs/main-window-en.png). The window runs on Qt's offscreen platform, so no display is needed.
# BUILD_DIR picks the build directory (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build/release}
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$dir" --target vftp_screenshots -j "$(nproc)"
mkdir -p docs
"$dir/vftp_screenshots" docs
ls -l docs/main-window-de.png docs/main-window-en.png
