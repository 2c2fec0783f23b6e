#!/usr/bin/env bash
# Session rate (connect, USER, PASS, PWD, QUIT from 20 concurrent clients) and resident memory per idle
# session (1000 sessions) of vftp, with vsftpd beside it in the same run (started on its own loopback port
# by the reference tools' peers.sh; run as root).
#   bench/sessions.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
peers=${PEERS_SH:-../shared/bench/peers.sh}
VFTP_PORT=${VFTP_PORT:-2290}
source bench/vftp_home.sh

bash scripts/build.sh release >/dev/null
ulimit -n 8192
vftp_start
trap vftp_stop EXIT
echo "== vftp (127.0.0.1:$VFTP_PORT)"
python3 bench/session_rate.py rate 127.0.0.1 "$VFTP_PORT" bench benchpass --seconds "$seconds"
python3 bench/session_rate.py idle 127.0.0.1 "$VFTP_PORT" "$VFTP_PID" --sessions 1000

if [ -f "$peers" ]; then
  bash "$peers" install >/dev/null 2>&1 || true
  bash "$peers" start vsftpd >/dev/null
  read -r host pport user pass _dir < <(bash "$peers" bench-args vsftpd)
  vs_pid=$(ss -ltnp "sport = :$pport" | grep -o 'pid=[0-9]*' | head -1 | cut -d= -f2)
  echo "== vsftpd ($host:$pport)"
  python3 bench/session_rate.py rate "$host" "$pport" "$user" "$pass" --seconds "$seconds"
  [ -n "$vs_pid" ] && python3 bench/session_rate.py idle "$host" "$pport" "$vs_pid" --sessions 1000
  bash "$peers" stop vsftpd >/dev/null || true
fi
