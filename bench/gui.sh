#!/usr/bin/env bash
# What the window costs: the release server measured by the reference ftpbench.sh (tests retr and conc by
# default: one 1 GiB download, 20 concurrent 50 MiB downloads) once headless and once with its window open,
# in the same run, alternating, on Qt's offscreen platform unless a display is given; then the screen log
# flood tool (5,000 lines/s for 5 s into the open window, largest gap of the GUI thread's wake-ups).
#   bench/gui.sh [RUNS] [ROUNDS]     default: 3 runs per metric, 1 round (headless then window)
#   TESTS=retr,conc  GUI_QPA=offscreen  VFTP_PORT=2291
# Writes bench/results/gui-<mode>-<round>.txt and bench/results/gui-flood.txt and prints a summary.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
rounds=${2:-1}
tests=${TESTS:-retr,conc}
tools=${BENCH_TOOLS:-../shared/bench}
VFTP_PORT=${VFTP_PORT:-2291}
qpa=${GUI_QPA:-offscreen}
out=bench/results
mkdir -p "$out"

bash scripts/build.sh release >/dev/null
cmake --build build/release --target vftp_log_flood >/dev/null
ulimit -n 8192

# One files root for every server start, so the big files are uploaded once (ftpbench -k keeps them).
VFTP_ROOT=$(mktemp -d /tmp/vftp-gui-bench-root-XXXXXX)
VFTP_QPA=$qpa
VFTP_PID=
source bench/vftp_home.sh
trap '[ -z "$VFTP_PID" ] || vftp_stop; rm -rf "$VFTP_ROOT"' EXIT

for ((r = 1; r <= rounds; r++)); do
  for mode in headless window; do
    echo "== round $r: $mode$([ $mode = window ] && echo " (QT_QPA_PLATFORM=$qpa)")" >&2
    vftp_start $mode
    sync
    bash "$tools/ftpbench.sh" -k -n "$runs" -t "$tests" -p "$VFTP_PID" 127.0.0.1 "$VFTP_PORT" bench benchpass \
      > "$out/gui-$mode-$r.txt" || true
    vftp_stop
    VFTP_PID=
  done
done

echo "== screen log flood (QT_QPA_PLATFORM=$qpa)" >&2
QT_QPA_PLATFORM=$qpa build/release/vftp_log_flood 5000 5 > "$out/gui-flood.txt" || true

# Throughput and server CPU per GiB side by side, with the window's figure relative to headless (median of the rounds'
# medians when there are several).
printf '%-24s %12s %12s %9s\n' metric headless window window/hl
for metric in $(awk '$3 == "MB/s" || $1 ~ /_srv_cpu$/ { print $1 }' "$out/gui-headless-1.txt"); do
  med() {
    cat "$out"/gui-"$1"-*.txt | awk -v m="$metric" '$1 == m && $2 != "NA" { print $2 }' | sort -g |
      awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; else print "NA" }'
  }
  h=$(med headless) w=$(med window)
  ratio=$(awk -v h="$h" -v w="$w" 'BEGIN { if (h + 0 > 0 && w != "NA") printf "%.1f%%", 100 * w / h; else print "NA" }')
  printf '%-24s %12s %12s %9s\n' "$metric" "$h" "$w" "$ratio"
done
echo
cat "$out/gui-flood.txt"
