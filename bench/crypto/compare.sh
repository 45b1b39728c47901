#!/bin/sh
# Runs the crypto benchmark (crypto_bench, built beforehand) and prints our throughput beside
# `openssl speed` in one table (MB/s = 10^6 bytes per second, both by CPU time), with the peer
# each row is held against and the load before and after. Each algorithm is measured by us and
# then by openssl straight after, ROUNDS times in turn, and the best figure of each side is kept,
# so a burst of load on a shared machine does not decide the comparison.
#
#   bench/crypto/compare.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build beside this repository's sources (the build the other benches
# use); SECONDS_EACH (default 2) and ROUNDS (default 3) may be set in the environment.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
seconds=${SECONDS_EACH:-2}
rounds=${ROUNDS:-3}
bench="$build/bench/crypto/crypto_bench"
[ -x "$bench" ] || { echo "build crypto_bench first: cmake --build $build --target crypto_bench" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ours NAME: bytes/s per buffer size, as "size rate" lines.
ours() {
    "$bench" --benchmark_filter="/$1/bytes:" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"/ { gsub("\"", "", $1); split($1, p, "/"); sub("bytes:", "", p[3])
                        print p[3], $6 }'
}

# theirs ARGS...: openssl's rate at 16384-byte blocks, in bytes/s, as a "their rate" line.
theirs() {
    openssl speed -seconds "$seconds" -bytes 16384 "$@" 2>/dev/null |
        awk 'END { v = $NF; sub("k$", "", v); print "their", v * 1000 }'
}

measure() { # label benchmark-name goal openssl-args...
    label=$1 name=$2 goal=$3
    shift 3
    : >"$work/rates"
    i=0
    while [ "$i" -lt "$rounds" ]; do
        ours "$name" >>"$work/rates"
        theirs "$@" >>"$work/rates"
        i=$((i + 1))
    done
    awk -v label="$label" -v goal="$goal" '
        $2 > rate[$1] { rate[$1] = $2 }
        END {
            their = rate["their"]
            ratio = rate[16384] / their
            printf "%-16s %9.0f %9.0f %9.0f %9.0f | %9.0f | %5.2f  %4.2f  %s\n", label,
                rate[16384] / 1e6, rate[1048576] / 1e6, rate[16777216] / 1e6,
                rate[268435456] / 1e6, their / 1e6, ratio, goal,
                (ratio >= goal ? "ok" : "BELOW GOAL")
        }' "$work/rates"
}

echo "Best of $rounds, interleaved; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Peer: openssl speed -evp ALG -bytes 16384 -seconds $seconds (-decrypt for the AES decryption)"
printf "%-16s %9s %9s %9s %9s | %9s | %5s  %4s\n" "MB/s" "16 KiB" "1 MiB" "16 MiB" "256 MiB" \
    "openssl" "ratio" "goal"
printf "%-16s %9s %9s %9s %9s | %9s |\n" "" "ours" "ours" "ours" "ours" "16 KiB"
measure md5 md5 0.95 -evp md5
measure sha1 sha1 0.95 -evp sha1
measure sha256 sha256 0.95 -evp sha256
measure sha512 sha512 0.95 -evp sha512
measure aes-256-cbc-enc aes256_encrypt 0.95 -evp aes-256-cbc
measure aes-256-cbc-dec aes256_decrypt 0.95 -decrypt -evp aes-256-cbc
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
