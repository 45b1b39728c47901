#!/bin/bash
# Times the "Specific File" add of one large file (file_add_bench), without backup copies and with
# encrypted ones, beside peers doing the same work on the same file, in the same run, with a warm
# cache:
#   - without copies, the faster of `openssl dgst -ALG FILE` and coreutils' own tool (md5sum, ...);
#   - with copies, that digest and `openssl enc -aes-256-cbc` of the file into a copy beside the
#     add's store, both at once, then `sync` of the copy (the add syncs what it stored too).
# Each pass runs ROUNDS times, interleaved with the others, and the best time of each is kept.
#
#   bench/tree/file_compare.sh [BUILD_DIR] [FILE]
#
# BUILD_DIR defaults to build beside this repository's sources; FILE to a new file of SIZE_MB
# (default 1024) random megabytes in a temporary folder. ROUNDS (default 3), DIGESTS (default
# "md5 sha1 sha256 sha512") and BUSY (busy processes beside every pass, bench_common.sh) may be set
# in the environment.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$(bench_driver file_add_bench)
rounds=${ROUNDS:-3}
digests=${DIGESTS:-md5 sha1 sha256 sha512}

scratch=$(mktemp -d /var/tmp/darirudizi-file-bench.XXXXXX)
trap 'stop_busy; rm -rf "$scratch"' EXIT
file=${2:-}
if [ -z "$file" ]; then
    file=$scratch/file.bin
    head -c "$((${SIZE_MB:-1024} << 20))" /dev/urandom > "$file"
fi
cat "$file" > /dev/null
bytes=$(stat -c %s "$file")
key=$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')
iv=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')

ours() { # DIGIT MODE: the driver's one run, its seconds for none or N
    "$driver" "$file" "$scratch/work" "$1" 1 | awk -v mode="$2" '$1 == mode {print $2}'
}
digest_peer() { # ALG: the faster of openssl and coreutils
    local a b
    a=$(elapsed openssl dgst "-$1" "$file")
    b=$(elapsed "${1}sum" "$file")
    least "$a" "$b"
}
copy_peer_pass() { # ALG
    rm -f "$scratch/copy"
    openssl dgst "-$1" "$file" > /dev/null &
    openssl enc -aes-256-cbc -K "$key" -iv "$iv" -in "$file" -out "$scratch/copy"
    wait $!
    sync "$scratch/copy"
}

start_busy
echo "File: $file ($bytes B); best of $rounds, interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"
echo
printf '%-8s %8s %8s %8s %8s %8s %8s %12s\n' digest none peer none/p N N-peer N/N-p load
for alg in $digests; do
    digit=$(digit_of "$alg")
    best_none='' best_n='' best_peer='' best_copy=''
    for ((round = 0; round < rounds; round++)); do
        sample_load "$alg"
        t=$(ours "$digit" none)
        best_none=$(least "${best_none:-$t}" "$t")
        t=$(ours "$digit" N)
        best_n=$(least "${best_n:-$t}" "$t")
        t=$(digest_peer "$alg")
        best_peer=$(least "${best_peer:-$t}" "$t")
        t=$(elapsed copy_peer_pass "$alg")
        best_copy=$(least "${best_copy:-$t}" "$t")
    done
    printf '%-8s %8.3f %8.3f %8.2f %8.3f %8.3f %8.2f %12s\n' "$alg" "$best_none" "$best_peer" \
        "$(ratio "$best_none" "$best_peer")" "$best_n" "$best_copy" \
        "$(ratio "$best_n" "$best_copy")" "$(load_range "$alg")"
    rm -rf "$scratch/work" "$scratch/copy"
done
echo
echo "Columns' commands:"
echo "  none, N: $driver FILE WORK DIGIT 1 (the add without copies, with encrypted copies)"
echo "  peer:    the faster of openssl dgst -ALG FILE and ALGsum FILE"
echo "  N-peer:  openssl dgst -ALG FILE & openssl enc -aes-256-cbc -K KEY -iv IV -in FILE -out COPY; wait; sync COPY"
echo "Load after: $(load_average)"
