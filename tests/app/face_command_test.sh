#!/usr/bin/env bash
# Runs `nivora-darodo face` on real face photos and checks its exit codes and lines.
set -u
program=$1
faces=${NIVORA_FACES_DIR:-$2}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

output=$("$program" face 2>&1); status=$?
[ "$status" -eq 2 ] || fail "face without an action -> exit $status (wanted 2)"

output=$("$program" face analyze "$faces/lisa/lisa1.jpg" "$faces/video/grid_s2_swwp2s_frames/frame_00.jpg"); status=$?
[ "$status" -eq 0 ] || fail "face analyze -> exit $status"
[ "$(wc -l <<<"$output")" -eq 2 ] || fail "face analyze of two images printed: $output"
grep -qP '^\S+/lisa1\.jpg\tvalid\t\d+ \d+ \d+ \d+\t0\.\d{3}$' <<<"$output" || fail "face analyze line: $output"

output=$("$program" face analyze "$faces/no-such-photo.jpg" 2>&1); status=$?
[ "$status" -eq 1 ] && grep -q "no such file" <<<"$output" || fail "face analyze of a missing file -> exit $status: $output"

output=$(NIVORA_MODEL_DIR=/nonexistent "$program" face analyze "$faces/lisa/lisa1.jpg" 2>&1); status=$?
[ "$status" -eq 1 ] && grep -q "is missing" <<<"$output" || fail "without model files -> exit $status: $output"

output=$("$program" face compare "$faces/lisa/lisa1.jpg" "$faces/lisa/lisa2.jpg" "$faces/london_004/neutral.jpg"); status=$?
[ "$status" -eq 0 ] || fail "face compare -> exit $status"
mapfile -t lines <<<"$output"
[ "${#lines[@]}" -eq 3 ] || fail "face compare of three images printed: $output"
awk -F'\t' 'NR == 1 && $1 >= 12 || NR > 1 && $1 <= 12 { bad = 1 } END { exit bad }' <<<"$output" ||
  fail "face compare distances: $output"

[ "$failures" -eq 0 ] && echo "all face command checks passed"
exit "$failures"
