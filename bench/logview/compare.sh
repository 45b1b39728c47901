#!/bin/sh
# The log viewer's load of a kept log of 1,000,000 lines (read, decrypt, find the rows, choose each
# row's picture) beside openssl decrypting the same file into grep counting its database lines.
#   bench/logview/compare.sh [BUILD_DIR] [LINES]   (defaults: build, 1000000)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
lines=${2:-1000000}
bench=$build/bench/logview/logview_bench
[ -x "$bench" ] || { echo "build logview_bench first: cmake --build $build --target logview_bench" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/logview-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/log

ours=$("$bench" "$log" "$lines" 5)
key=$(echo "$ours" | awk '$1 == "key" { print $2 }')
iv=$(echo "$ours" | awk '$1 == "iv" { print $2 }')
load=$(echo "$ours" | awk '$1 == "load" { print $2 }')
rows=$(echo "$ours" | awk '$1 == "rows" { print $2 }')
databases=$(echo "$ours" | awk '$1 == "databases" { print $2 }')

now() { date +%s.%N; }
best() { # best of five runs of a command, in seconds
    b=""
    for _ in 1 2 3 4 5; do
        t0=$(now); sh -c "$1" > /dev/null; t1=$(now)
        t=$(echo "$t1 - $t0" | bc -l)
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
    done
    echo "$b"
}

ssl=$(best "openssl enc -d -aes-256-cbc -nopad -K $key -iv $iv -in '$log' | grep -c Database")
counted=$(openssl enc -d -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$log" | grep -c Database)
[ "$counted" = "$databases" ] || echo "warning: grep counted $counted database lines, the viewer $databases" >&2

size=$(stat -c %s "$log")
printf '%-44s %10s %10s\n' "log of $rows lines, $size bytes" "seconds" "MB/s"
printf '%-44s %10.3f %10.1f\n' "viewer load (decrypt, rows, pictures)" "$load" "$(echo "$size / $load / 1000000" | bc -l)"
printf '%-44s %10.3f %10.1f\n' "openssl enc -d | grep -c Database" "$ssl" "$(echo "$size / $ssl / 1000000" | bc -l)"
printf '%-44s %10.2f\n' "ratio (goal: at most 2)" "$(echo "$load / $ssl" | bc -l)"
