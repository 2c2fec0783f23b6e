#!/usr/bin/env bash
# Configures and builds one build type: release (default) or debug (sanitizers on).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) dir=build/release; type=Release ;;
  debug)   dir=build/debug;   type=Debug ;;
  *) echo "usage: $0 [release|debug]" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
