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
bin=build/release/src/cli/vftp
mkdir -p "$out"

bash scripts/build.sh release >/dev/null
cmake --build build/release --target vftp_log_flood >/dev/null
ulimit -n 8192

# One files root for every server start, so the big files are uploaded once (ftpbench -k keeps them).
root=$(mktemp -d /tmp/vftp-gui-bench-root-XXXXXX)
home=
pid=
stop_server() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
  fi
  [ -z "$home" ] || rm -rf "$home"
  home=
}
trap 'stop_server; rm -rf "$root"' EXIT

# start_server headless|window : the release binary in a fresh home with the account "bench" on $root
start_server() {
  home=$(mktemp -d /tmp/vftp-gui-bench-home-XXXXXX)
  touch "$home/init.spk"
  printf '[Optionen]\ncb3_Checked=False\n' > "$home/vftp.ini"
  "$bin" users set 1 bench benchpass "$root" --rights a --home "$home" >/dev/null
  if [ "$1" = headless ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --headless --home "$home" --port "$VFTP_PORT" \
      >/dev/null 2>&1 &
  else
    QT_QPA_PLATFORM=$qpa "$bin" --home "$home" --port "$VFTP_PORT" >/dev/null 2>&1 &
  fi
  pid=$!
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/"$VFTP_PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "vftp ($1) did not start" >&2
  return 1
}

for ((r = 1; r <= rounds; r++)); do
  for mode in headless window; do
    echo "== round $r: $mode$([ $mode = window ] && echo " (QT_QPA_PLATFORM=$qpa)")" >&2
    start_server $mode
    if [ $mode = window ] && [ "$(tr '\0' '\n' < /proc/$pid/environ | grep -c '^QT_QPA_PLATFORM=')" != 1 ]; then
      echo "window run without a platform" >&2; exit 1
    fi
    sync
    bash "$tools/ftpbench.sh" -k -n "$runs" -t "$tests" -p "$pid" 127.0.0.1 "$VFTP_PORT" bench benchpass \
      > "$out/gui-$mode-$r.txt" || true
    stop_server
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
