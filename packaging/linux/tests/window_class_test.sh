#!/usr/bin/env bash
# The running program's main window carries the class its desktop entry names
# (StartupWMClass), both parts of it, so a desktop files the window under the menu entry and
# shows the entry's icon for it. Runs the real program in a private Xvfb display.
#
#   window_class_test.sh <tavo binary> <desktop entry>
set -euo pipefail

binary="$1"
entry="$2"
limit_seconds=60

expected="$(sed -n 's/^StartupWMClass=//p' "$entry")"
[ -n "$expected" ] || { echo "window class test: $entry has no StartupWMClass" >&2; exit 1; }

work="$(mktemp -d /var/tmp/tavo-window-class-test-XXXXXX)"
xvfb=""
tavo=""
# stop <pid>: asks the process to end, and ends it after a few seconds if it has not.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
}
cleanup() {
  [ -z "$tavo" ] || stop "$tavo"
  [ -z "$xvfb" ] || stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "window class test: $*" >&2
  [ -f "$work/tavo.log" ] && cat "$work/tavo.log" >&2
  exit 1
}

# poll <what> <command…>: runs the command until it succeeds, for at most the limit.
poll() {
  local what="$1"
  shift
  local deadline=$((SECONDS + limit_seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "gave up waiting for $what"
    sleep 0.1
  done
}

# Nothing started here keeps the test's output open (ctest waits for it to close).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 \
  </dev/null &
xvfb=$!
poll "the display to start" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"

HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  XDG_CONFIG_HOME="$work/config" "$binary" >"$work/tavo.log" 2>&1 </dev/null &
tavo=$!

# The main window is the top-level named "TAVO" that is at least 960 pixels wide (GTK's
# small, unmapped leader window carries the name too); xwininfo prints each window's class
# as ("instance" "class").
main_window_line() {
  kill -0 "$tavo" 2>/dev/null || fail "the program ended before its window appeared"
  xwininfo -root -tree | grep -E '"TAVO": \(.*\) +(9[6-9][0-9]|[0-9]{4,})x[0-9]+' \
    >"$work/window" || return 1
}
poll "the main window" main_window_line

grep -qF "(\"$expected\" \"$expected\")" "$work/window" ||
  fail "the main window's class is not (\"$expected\" \"$expected\"): $(cat "$work/window")"
echo "window class test: the main window's class is $expected"
