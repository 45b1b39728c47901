#!/bin/bash
# Times the check engine (tree_check_bench) with one worker and with one per online CPU, on a tree
# checked unchanged and after one file in a hundred changed, beside `openssl dgst` spread over
# every CPU and `aide --check` with as many workers and the same checksum, on the same tree, in the
# same run, with a warm cache. Best of ROUNDS, interleaved; the peak resident memory of our runs is
# the one the driver prints for its own process, which only checks (it makes the database it checks
# in a child process).
#
#   bench/tree/check_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to /usr/share (the runs change
# the tree, so it is copied first); ROUNDS to $ROUNDS, else 3. AIDE_ROUNDS (default ROUNDS) and
# DIGESTS (default "md5 sha1 sha256 sha512") may be set in the environment. AIDE and GNU time are
# installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$build/bench/tree/tree_check_bench
[ -x "$driver" ] || { echo "build tree_check_bench first ($driver)" >&2; exit 1; }
rounds=${3:-${ROUNDS:-3}}
aide_rounds=${AIDE_ROUNDS:-$rounds}
digests=${DIGESTS:-md5 sha1 sha256 sha512}

scratch=$(mktemp -d /var/tmp/darirudizi-check-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
install_peers
warm_cache "$tree"

aide_init() { # the database aide --check compares against, made with the same checksum
    write_aide_conf "$1"
    rm -f "$scratch/aide.db" "$scratch/aide.db.new"
    aide --init --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || true
    [ -s "$scratch/aide.db.new" ] || { cat "$scratch/aide.log" >&2; exit 1; }
    mv "$scratch/aide.db.new" "$scratch/aide.db"
}
aide_check() { # exit codes up to 7 report differences; from 14 on, errors
    local status=0
    aide --check --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || status=$?
    [ "$status" -lt 14 ] || { cat "$scratch/aide.log" >&2; exit 1; }
}

# Prints "UNCHANGED_S CHANGED_S PEAK_KB".
engine_pass() { # ALG WORKERS
    local out
    out=$(measured "$driver" "$tree" "$scratch/work" "$(digit_of "$1")" --workers="$2")
    echo "$out" | awk 'NR == 2 {print $5, $6, $10 * 1024}'
}

echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"

declare -A best peak
for alg in $digests; do
    for pass in 1 N 1chg Nchg ssl aide; do best[$alg,$pass]=1000000; done
    peak[$alg,1]=0 peak[$alg,N]=0
    aide_init "$alg"
    for round in $(seq "$rounds"); do
        for pass in 1 ssl N aide; do
            case $pass in
            ssl) best[$alg,ssl]=$(least "${best[$alg,ssl]}" "$(elapsed openssl_pass "$tree" "$alg")") ;;
            aide)
                [ "$round" -le "$aide_rounds" ] || continue
                best[$alg,aide]=$(least "${best[$alg,aide]}" "$(elapsed aide_check)") ;;
            *)
                workers=$pass; [ "$workers" = N ] && workers=$cpus
                read -r unchanged changed kb <<< "$(engine_pass "$alg" "$workers")"
                best[$alg,$pass]=$(least "${best[$alg,$pass]}" "$unchanged")
                best[$alg,${pass}chg]=$(least "${best[$alg,${pass}chg]}" "$changed")
                peak[$alg,$pass]=$(most "${peak[$alg,$pass]}" "$kb") ;;
            esac
        done
    done
done

echo
echo "== seconds; 1 = one worker, N = $cpus workers; chg = after 1% of the files changed =="
printf "%-7s %8s %8s %8s %8s %9s %8s %8s %8s %9s %9s\n" digest "1" "N" "1 chg" "N chg" "openssl" \
    "aide" "N/ossl" "aide/N" "peak MB 1" "peak MB N"
for alg in $digests; do
    printf "%-7s %8.3f %8.3f %8.3f %8.3f %9.3f %8.3f %8.2f %8.1f %9.1f %9.1f\n" "$alg" \
        "${best[$alg,1]}" "${best[$alg,N]}" "${best[$alg,1chg]}" "${best[$alg,Nchg]}" \
        "${best[$alg,ssl]}" "${best[$alg,aide]}" \
        "$(ratio "${best[$alg,N]}" "${best[$alg,ssl]}")" \
        "$(ratio "${best[$alg,aide]}" "${best[$alg,N]}")" \
        "$(mb_of "${peak[$alg,1]}")" "$(mb_of "${peak[$alg,N]}")"
done
echo "Load after: $(load_average)"
