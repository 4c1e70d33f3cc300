#!/usr/bin/env bash
# One monkey run: writes the seeded script for a screen, prints the seed and
# how to replay it, and plays it as a walkthrough (a failed run or an error
# line in the event log fails). A sanitizer report fails it too, whatever the
# exit status.
# Usage: run_monkey.sh MONKEY_SCRIPT SCREENS_FILE NAME SEED WEDDING OUTDIR
set -euo pipefail
generator="$1"
screens="$2"
name="$3"
seed="$4"
wedding="$5"
out="$6"
tests="$(cd "$(dirname "$0")/.." && pwd)"

rm -rf "$out"
mkdir -p "$out"
script="$out/$name.script"
"$generator" "$screens" "$name" "$seed" "$script"
echo "monkey run on $name, seed $seed"
echo "script: $script"
echo "replay: $tests/run_walkthrough.sh $wedding $script $out/run"

status=0
"$tests/run_walkthrough.sh" "$wedding" "$script" "$out/run" 2> "$out/stderr.txt" || status=$?
cat "$out/stderr.txt" >&2
if grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ' "$out/stderr.txt"; then
  echo "monkey run on $name, seed $seed: sanitizer report (above)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "monkey run on $name, seed $seed failed" >&2
fi
exit "$status"
