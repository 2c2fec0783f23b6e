#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Quick and silent when everything is already there.
#   scripts/install-deps.sh [test]    test: also what only the tests use
set -euo pipefail

# qt6-qpa-plugins: the window on X11/Wayland; the tests use the offscreen platform, which comes with qt6-base-dev.
packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libssl-dev qt6-base-dev qt6-qpa-plugins curl lftp
          python3)
# xvfb: a real X display for the test that takes it away from a running window.
[ "${1:-}" = test ] && packages+=(xvfb)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
