#!/bin/bash
# Encrypts and decrypts a 256 MiB file through the store (store_bench) and through openssl, each
# doing the store's work: the encryption written to a new file, synced, renamed over the old one
# and its folder synced; the decryption written to a new file and not synced. Best of ROUNDS,
# interleaved (ours, then the peer, for each pass in each round); prints the rates side by side,
# the peer each is held against, and the load before and after.
#   bench/store/compare.sh [BUILD_DIR] [ROUNDS]   (defaults: build; $ROUNDS, else 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tree/bench_common.sh"
build=${1:-$here/../../build}
rounds=${2:-${ROUNDS:-3}}
bench=$build/bench/store/store_bench
[ -x "$bench" ] || { echo "build store_bench first: cmake --build $build --target store_bench" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/var/tmp}/store-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
plain=$work/plain
head -c $((256 * 1024 * 1024)) /dev/urandom > "$plain"
sync

ours() { # PASS: the store's own seconds; the key and vector go to $work/keys
    "$bench" "$plain" "$1" > "$work/ours.txt"
    awk '$1 == "seconds" { print $2 }' "$work/ours.txt"
}
ours encrypt > /dev/null
key=$(awk '$1 == "key" { print $2 }' "$work/ours.txt")
iv=$(awk '$1 == "iv" { print $2 }' "$work/ours.txt")
openssl_encrypt() { # as the store replaces a file: a new one, synced, renamed, the folder synced
    openssl enc -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$plain" -out "$work/o.enc.new"
    sync "$work/o.enc.new"
    mv "$work/o.enc.new" "$work/o.enc"
    sync "$work"
}
openssl_decrypt() { # as the store makes a working copy: a new file, not synced
    rm -f "$work/o.dec"
    openssl enc -d -aes-256-cbc -nopad -K "$key" -iv "$iv" -in "$work/o.enc" -out "$work/o.dec"
}

echo "Best of $rounds, interleaved; load before: $(load_average)"
declare -A best=([encrypt]=1000000 [decrypt]=1000000 [ssl_encrypt]=1000000
    [ssl_decrypt]=1000000)
for _ in $(seq "$rounds"); do
    for pass in encrypt decrypt; do
        best[$pass]=$(least "${best[$pass]}" "$(ours "$pass")")
        sync
        best[ssl_$pass]=$(least "${best[ssl_$pass]}" "$(elapsed "openssl_$pass")")
        sync
    done
done
cmp -s "$work/o.enc" "$plain.enc" || echo "warning: openssl and the store wrote different bytes" >&2
cmp -s "$work/o.dec" "$plain.dec" || echo "warning: openssl and the store decrypted differently" >&2

mb=$(echo "256 * 1048576 / 1000000" | bc -l)
printf '\n%-10s %10s %12s %8s  %s\n' "" "store MB/s" "peer MB/s" "time o/p" "peer"
printf '%-10s %10.1f %12.1f %8.2f  %s\n' encrypt "$(ratio "$mb" "${best[encrypt]}")" \
    "$(ratio "$mb" "${best[ssl_encrypt]}")" "$(ratio "${best[encrypt]}" "${best[ssl_encrypt]}")" \
    "openssl enc to a new file, sync it, mv over, sync the folder"
printf '%-10s %10.1f %12.1f %8.2f  %s\n' decrypt "$(ratio "$mb" "${best[decrypt]}")" \
    "$(ratio "$mb" "${best[ssl_decrypt]}")" "$(ratio "${best[decrypt]}" "${best[ssl_decrypt]}")" \
    "openssl enc -d to a new file, no sync"
echo "Load after: $(load_average)"
