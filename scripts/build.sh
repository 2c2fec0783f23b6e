#!/usr/bin/env bash
# Configures and builds one build type: release (default; the server only) or debug (sanitizers on, with
# the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release) dir=build/release; type=Release; tests=OFF ;;
  debug)   dir=build/debug;   type=Debug;   tests=ON ;;
  *) echo "usage: $0 [release|debug]" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DBUILD_TESTING="$tests" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)"
