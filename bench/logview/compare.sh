#!/bin/bash
# The log viewer's load of a kept log of 1,000,000 lines (read, decrypt, find the rows, choose each
# row's picture, check that the log reads as written) beside openssl decrypting the same file into
# grep counting its database lines. Best of ROUNDS, interleaved (our load, then the peer's, in each
# round); prints the peer the load is held against and the load before and after. The peer's
# time is its work: the load's process start is not timed, so neither is the peer's.
#   bench/logview/compare.sh [BUILD_DIR] [LINES] [ROUNDS]   (defaults: build, 1000000, 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tree/bench_common.sh"
. "$here/../tree/bench_passes.sh"
build=${1:-$here/../../build}
lines=${2:-1000000}
rounds=${3:-${ROUNDS:-5}}
bench=$build/bench/logview/logview_bench
[ -x "$bench" ] || { echo "build logview_bench first: cmake --build $build --target logview_bench" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/logview-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log

written=$("$bench" "$log" write "$lines")
key=$(echo "$written" | awk '$1 == "key" { print $2 }')
iv=$(echo "$written" | awk '$1 == "iv" { print $2 }')
cat "$log" > /dev/null
# The load is timed inside its process, the peer from outside: the peer's start (its processes
# begun, their libraries linked) is timed on the log's first blocks, which hold a few entries, and
# taken off its time.
head -c 4096 "$log" > "$work/head"
peer_pass() { openssl enc -d -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$1" | grep -c Database; }

echo "Best of $rounds, interleaved; load before: $(load_average)"
load=1000000 ssl=1000000 start=1000000 second=1000000
for _ in $(seq "$rounds"); do
    ours=$("$bench" "$log" load)
    load=$(least "$load" "$(echo "$ours" | awk '$1 == "load" { print $2 }')")
    second=$(least "$second" "$(echo "$ours" | awk '$1 == "second-pass" { print $2 }')")
    ssl=$(least "$ssl" "$(elapsed peer_pass "$log")")
    start=$(least "$start" "$(elapsed peer_pass "$work/head")")
done
work_time=$(echo "$ssl - $start" | bc -l)
rows=$(echo "$ours" | awk '$1 == "rows" { print $2 }')
databases=$(echo "$ours" | awk '$1 == "databases" { print $2 }')
counted=$(peer_pass "$log")
[ "$counted" = "$databases" ] || echo "warning: grep counted $counted database lines, the viewer $databases" >&2

size=$(stat -c %s "$log")
printf '\n%-44s %10s %10s\n' "log of $rows lines, $size bytes" "seconds" "MB/s"
printf '%-44s %10.3f %10.1f\n' "viewer load (decrypt, rows, pictures, check)" "$load" "$(echo "$size / $load / 1000000" | bc -l)"
printf '%-44s %10.3f\n' "peer: openssl enc -d | grep -c Database" "$ssl"
printf '%-44s %10.3f\n' "  its start (on the first 4096 bytes)" "$start"
printf '%-44s %10.3f %10.1f\n' "  its work (the difference)" "$work_time" "$(echo "$size / $work_time / 1000000" | bc -l)"
printf '%-44s %10.3f\n' "(a second pass reading it as written: saved)" "$second"
goal "viewer load / peer's work" "$(ratio "$load" "$work_time")" "<2"
echo "Load after: $(load_average)"
