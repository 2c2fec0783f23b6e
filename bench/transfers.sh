#!/usr/bin/env bash
# The project's performance measurement (the reference tools' ftpbench.sh) for vftp and, in the same run,
# for the peers vsftpd and pure-ftpd started by peers.sh on their own loopback ports. Run as root.
#   bench/transfers.sh [RUNS] [PEERS...]      default: 3 runs, peers vsftpd pure-ftpd
# Writes bench/results/<server>.txt and prints them side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
peers_list=${*:-vsftpd pure-ftpd}
tools=${BENCH_TOOLS:-../shared/bench}
VFTP_PORT=${VFTP_PORT:-2290}
out=bench/results
mkdir -p "$out"
source bench/vftp_home.sh

bash scripts/build.sh release >/dev/null
ulimit -n 8192
vftp_start
trap vftp_stop EXIT
echo "== vftp" >&2
sync  # dirty pages of earlier runs must not be written back during this one
bash "$tools/ftpbench.sh" -n "$runs" -p "$VFTP_PID" 127.0.0.1 "$VFTP_PORT" bench benchpass > "$out/vftp.txt" || true
vftp_stop
trap - EXIT

bash "$tools/peers.sh" install >/dev/null 2>&1 || true
for peer in $peers_list; do
  echo "== $peer" >&2
  bash "$tools/peers.sh" start "$peer" >/dev/null
  sync
  # shellcheck disable=SC2046
  bash "$tools/ftpbench.sh" -n "$runs" $(bash "$tools/peers.sh" bench-args "$peer") > "$out/$peer.txt" || true
  bash "$tools/peers.sh" stop "$peer" >/dev/null || true
done

printf '%-22s' metric; for s in vftp $peers_list; do printf '%14s' "$s"; done; echo
while read -r metric _ unit; do
  printf '%-22s' "$metric"
  for s in vftp $peers_list; do printf '%14s' "$(awk -v m="$metric" '$1 == m { print $2 }' "$out/$s.txt")"; done
  echo " $unit"
done < "$out/vftp.txt"
