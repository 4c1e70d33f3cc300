#!/usr/bin/env bash
# Plays two walkthrough scripts one after the other on one data folder: what
# the first run stores, the second must find. Usage:
# run_twice.sh WEDDING FIRST SECOND OUTDIR
set -euo pipefail
here="$(dirname "$0")"
out="$4"
rm -rf "$out"
mkdir -p "$out"
"$here/run_walkthrough.sh" "$1" "$2" "$out/first" "$out/data"
"$here/run_walkthrough.sh" "$1" "$3" "$out/second" "$out/data"
