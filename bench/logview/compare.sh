#!/bin/bash
# What a user waits for from "View Log File" on a kept log of 1,000,000 lines to the viewer's first
# rows painted (read, decrypt, rows and pictures, the check that the log reads as written, the
# window built and drawn), beside openssl decrypting the same file into grep counting its
# database lines, the peer's whole process timed. Best of ROUNDS, interleaved (ours, then the
# peer's, in each round); every figure is printed with the machine's load as it was taken. BUSY=N
# runs N busy loops beside the rounds (started here, ended by their PIDs). Without a display the
# script runs itself under xvfb-run.
#   bench/logview/compare.sh [BUILD_DIR] [LINES] [ROUNDS]   (defaults: build, 1000000, 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    command -v xvfb-run > /dev/null || { echo "no display, and no xvfb-run to make one" >&2; exit 1; }
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
. "$here/../tree/bench_common.sh"
. "$here/../tree/bench_passes.sh"
build=${1:-$here/../../build}
lines=${2:-1000000}
rounds=${3:-${ROUNDS:-5}}
busy=${BUSY:-0}
bench=$build/bench/logview/logview_bench
[ -x "$bench" ] || { echo "build logview_bench first: cmake --build $build --target logview_bench" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/logview-bench.XXXXXX")
trap 'stop_busy; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

written=$("$bench" "$work" write "$lines")
log=$(echo "$written" | awk '$1 == "log" { $1 = ""; print substr($0, 2) }')
key=$(echo "$written" | awk '$1 == "key" { print $2 }')
iv=$(echo "$written" | awk '$1 == "iv" { print $2 }')
cat "$log" > /dev/null
head -c 4096 "$log" > "$work/head"
peer_pass() { openssl enc -d -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$1" | grep -c Database; }
peer_command="openssl enc -d -aes-256-cbc -nopad -K KEY -iv IV -in LOG | grep -c Database"

start_busy
[ "$busy" -eq 0 ] || sleep 2 # the loops running before the first round

# The best of each figure and the load (1, 5 and 15 minutes) when it was taken.
best_paint=1000000 best_load=1000000 best_peer=1000000 best_start=1000000
for round in $(seq "$rounds"); do
    ours=$("$bench" "$work" show)
    load_ours=$(load_average)
    paint=$(echo "$ours" | awk '$1 == "painted" { print $2 }')
    loaded=$(echo "$ours" | awk '$1 == "loaded" { print $2 }')
    peer=$(elapsed peer_pass "$log")
    load_peer=$(load_average)
    start=$(elapsed peer_pass "$work/head")
    load_start=$(load_average)
    printf 'round %d: rows painted %.4f s, loaded %.4f s (load %s); peer %.4f s (load %s)\n' \
        "$round" "$paint" "$loaded" "$load_ours" "$peer" "$load_peer"
    if [ "$(echo "$paint < $best_paint" | bc -l)" -eq 1 ]; then
        best_paint=$paint best_load=$loaded at_paint=$load_ours
    fi
    if [ "$(echo "$peer < $best_peer" | bc -l)" -eq 1 ]; then best_peer=$peer at_peer=$load_peer; fi
    if [ "$(echo "$start < $best_start" | bc -l)" -eq 1 ]; then best_start=$start at_start=$load_start; fi
done
stop_busy
rows=$(echo "$ours" | awk '$1 == "rows" { print $2 }')
databases=$(echo "$ours" | awk '$1 == "databases" { print $2 }')
counted=$(peer_pass "$log")
[ "$counted" = "$databases" ] || echo "warning: grep counted $counted database lines, the viewer $databases" >&2

size=$(stat -c %s "$log")
echo
echo "Kept log of $rows rows, $size bytes; best of $rounds, interleaved; $busy busy loops beside; $cpus CPUs"
printf '%-58s %9s  %s\n' "figure" "seconds" "load (1, 5, 15 min) when taken"
printf '%-58s %9.4f  %s\n' "USER'S WAIT: View Log File to the first rows painted" "$best_paint" "$at_paint"
printf '%-58s %9.4f  %s\n' "  of it, the log loaded and checked (window not yet built)" "$best_load" "$at_paint"
printf '%-58s %9.4f  %s\n' "peer, whole process: $peer_command" "$best_peer" "$at_peer"
printf '%-58s %9.4f  %s\n' "  its start alone (the same on the log's first 4096 bytes)" "$best_start" "$at_start"
goal "user's wait / peer's whole process" "$(ratio "$best_paint" "$best_peer")" "<2"
echo "(the peer's work without its start: $(printf %.4f "$(echo "$best_peer - $best_start" | bc -l)") s; load now: $(load_average))"
