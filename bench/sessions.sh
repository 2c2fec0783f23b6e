#!/usr/bin/env bash
# Session rate and idle-session memory of vftp, with vsftpd beside it in the same run.
# Needs the reference tools in ../shared/bench (peers.sh); run as root (peers.sh installs and starts vsftpd).
#   bench/sessions.sh [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${2:-10}
peers=${PEERS_SH:-../shared/bench/peers.sh}
port=2290

bash scripts/build.sh release >/dev/null
root=$(mktemp -d)
build/release/src/cli/vftp --addr 127.0.0.1 --port "$port" --root "$root" >/dev/null &
vftp_pid=$!
trap 'kill $vftp_pid 2>/dev/null || true; rm -rf "$root"' EXIT
sleep 0.5

echo "== vftp (127.0.0.1:$port)"
python3 bench/session_rate.py rate 127.0.0.1 "$port" bench benchpass --seconds "$seconds"
ulimit -n 4096
python3 bench/session_rate.py idle 127.0.0.1 "$port" "$vftp_pid"

if [ -x "$peers" ] || [ -f "$peers" ]; then
  bash "$peers" install >/dev/null 2>&1 || true
  bash "$peers" start vsftpd >/dev/null
  read -r host pport user pass _dir < <(bash "$peers" bench-args vsftpd)
  vs_pid=$(pgrep -o -x vsftpd || true)
  echo "== vsftpd ($host:$pport)"
  python3 bench/session_rate.py rate "$host" "$pport" "$user" "$pass" --seconds "$seconds"
  [ -n "$vs_pid" ] && python3 bench/session_rate.py idle "$host" "$pport" "$vs_pid" --sessions 1000 || true
  bash "$peers" stop vsftpd >/dev/null || true
fi
