#!/usr/bin/env bash
# Plays one input script headless with the options of its first line
# ("# wedding OPTIONS") and fails on a failed run or on any error line in the
# event log. Usage: run_walkthrough.sh WEDDING SCRIPT OUTDIR [DATADIR [MORE OPTIONS]]
# (the data folder is OUTDIR/data unless given, or given as "").
set -euo pipefail
wedding="$1"
script="$2"
out="$3"
data="${4:-$out/data}"
shift $(( $# < 4 ? $# : 4 ))
rm -rf "$out"
mkdir -p "$out"

options=()
first="$(head -n 1 "$script")"
if [[ "$first" =~ ^#\ wedding(\ (.*))?$ ]]; then
  read -r -a options <<< "${BASH_REMATCH[2]:-}"
fi

status=0
"$wedding" --headless --script "$script" --log "$out/events.jsonl" --data "$data" \
  --shots "$out/shots" "${options[@]}" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  echo "walkthrough $(basename "$script") failed with status $status; log: $out/events.jsonl" >&2
  exit "$status"
fi
if grep -n '"ev":"error"' "$out/events.jsonl" >&2; then
  echo "walkthrough $(basename "$script") logged errors (above)" >&2
  exit 1
fi
