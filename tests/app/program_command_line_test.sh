#!/usr/bin/env bash
# Runs the built program and checks its exit codes and the first line of its answers.
set -u
program=$1
failures=0

expect() {  # expect CODE PATTERN ARGS...
  local code=$1 pattern=$2
  shift 2
  local output status
  output=$("$program" "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$output"; then
    echo "FAIL: nivora-darodo $* -> exit $status (wanted $code), output: $output"
    failures=$((failures + 1))
  fi
}

expect 0 '^Usage: nivora-darodo' --help
expect 0 '^nivora-darodo [0-9]\+\.[0-9]\+\.[0-9]\+$' --version
expect 2 "unknown option '--bogus'" --bogus
expect 2 "unknown command 'bogus'" bogus
# The desktop program needs an X11 display and says so without one.
output=$(env -u DISPLAY "$program" 2>&1)
status=$?
if [ "$status" -ne 1 ] || ! grep -q 'no X11 display' <<<"$output"; then
  echo "FAIL: nivora-darodo without a display -> exit $status, output: $output"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all command-line checks passed"
exit "$failures"
