#!/usr/bin/env bash
# Sourced by the benchmarks: starts the release server in a fresh home folder with one read-write account
# ("bench" / "benchpass") rooted at $VFTP_ROOT, one connection per address allowed to repeat, on $VFTP_PORT.
# Headless, or with "vftp_start window" its window on the Qt platform $VFTP_QPA (default offscreen).
# Sets VFTP_PID; stop it with vftp_stop.
vftp_start() {
  local bin=build/release/src/cli/vftp
  VFTP_HOME=$(mktemp -d /tmp/vftp-bench-home-XXXXXX)
  VFTP_ROOT=${VFTP_ROOT:-$VFTP_HOME/root}
  mkdir -p "$VFTP_ROOT"
  touch "$VFTP_HOME/init.spk"
  printf '[Optionen]\ncb3_Checked=False\n' > "$VFTP_HOME/vftp.ini"
  "$bin" users set 1 bench benchpass "$VFTP_ROOT" --rights a --home "$VFTP_HOME" >/dev/null
  if [ "${1:-headless}" = window ]; then
    QT_QPA_PLATFORM=${VFTP_QPA:-offscreen} "$bin" --home "$VFTP_HOME" --port "$VFTP_PORT" >/dev/null 2>&1 &
  else
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --headless --home "$VFTP_HOME" \
      --port "$VFTP_PORT" >/dev/null 2>&1 &
  fi
  VFTP_PID=$!
  for _ in $(seq 50); do
    (exec 3<>/dev/tcp/127.0.0.1/"$VFTP_PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "vftp did not start" >&2
  return 1
}
vftp_stop() {
  kill "$VFTP_PID" 2>/dev/null || true
  wait "$VFTP_PID" 2>/dev/null || true
  rm -rf "$VFTP_HOME"
}
