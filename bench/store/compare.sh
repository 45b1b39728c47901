#!/bin/sh
# Encrypts and decrypts a 256 MiB file through the store and through openssl (each output synced,
# as the store syncs before it renames) and prints the rates side by side.
#   bench/store/compare.sh [BUILD_DIR]   (default: build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
bench=$build/bench/store/store_bench
[ -x "$bench" ] || { echo "build store_bench first: cmake --build $build --target store_bench" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/store-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
plain=$work/plain
head -c $((256 * 1024 * 1024)) /dev/urandom > "$plain"
sync

ours=$("$bench" "$plain" 3)
key=$(echo "$ours" | awk '$1 == "key" { print $2 }')
iv=$(echo "$ours" | awk '$1 == "iv" { print $2 }')

now() { date +%s.%N; }
best() { # best of three runs of a command, in seconds
    b=""
    for _ in 1 2 3; do
        t0=$(now); sh -c "$1"; t1=$(now)
        t=$(echo "$t1 - $t0" | bc -l)
        if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
    done
    echo "$b"
}

mb=$(echo "256 * 1048576 / 1000000" | bc -l)
enc=$(best "openssl enc -aes-256-cbc -nopad -K $key -iv $iv -in '$plain' -out '$work/o.enc' && sync '$work/o.enc'")
dec=$(best "openssl enc -d -aes-256-cbc -nopad -K $key -iv $iv -in '$work/o.enc' -out '$work/o.dec' && sync '$work/o.dec'")

cmp -s "$work/o.enc" "$plain.enc" || echo "warning: openssl and the store wrote different bytes" >&2
ours_enc=$(echo "$ours" | awk '$2 == "encrypt" { print $3 }')
ours_dec=$(echo "$ours" | awk '$2 == "decrypt" { print $3 }')
ssl_enc=$(echo "$mb / $enc" | bc -l)
ssl_dec=$(echo "$mb / $dec" | bc -l)
printf '%-10s %12s %12s %8s\n' "" "store MB/s" "openssl MB/s" "ratio"
printf '%-10s %12.1f %12.1f %8.2f\n' encrypt "$ours_enc" "$ssl_enc" "$(echo "$ours_enc / $ssl_enc" | bc -l)"
printf '%-10s %12.1f %12.1f %8.2f\n' decrypt "$ours_dec" "$ssl_dec" "$(echo "$ours_dec / $ssl_dec" | bc -l)"
