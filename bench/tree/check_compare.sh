#!/bin/bash
# Times the check engine (tree_check_bench) with one worker and with as many as the program chooses
# (one per online CPU, more beside busy programs: N), on a tree
# checked unchanged and after one file in a hundred changed, beside `openssl dgst` and coreutils'
# own tool for the digest (md5sum, sha1sum, ...), each spread over every CPU (the ratios are against
# the faster of the two, "peer"), and `aide --check` with as many workers and the same checksum, on
# the same tree, in the same run, with a warm cache. The continuous scheduled pass (its entry written to the session log,
# no automatic restore) is timed by the same driver, unchanged and with the 1% touched, with one
# worker per CPU. Best of ROUNDS, interleaved; the peak resident memory of our runs is the one the
# driver prints for its own process, which only checks (it makes the database it checks in a child
# process). A last row times the continuous pass over databases of 10,000 and of 100,000 files of
# 1 KiB (SCALE_COUNTS), so its time per entry shows whether it stays linear.
#
#   bench/tree/check_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to /usr/share (the runs change
# the tree, so it is copied first); ROUNDS to $ROUNDS, else 3. AIDE_ROUNDS (default ROUNDS) and
# DIGESTS (default "md5 sha1 sha256 sha512") may be set in the environment, and BUSY: that many
# busy processes beside every pass (bench_common.sh). AIDE and GNU time are installed from Debian
# when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$(bench_driver tree_check_bench)
rounds=${3:-${ROUNDS:-3}}
aide_rounds=${AIDE_ROUNDS:-$rounds}
digests=${DIGESTS:-md5 sha1 sha256 sha512}

scratch=$(mktemp -d /var/tmp/darirudizi-check-bench.XXXXXX)
trap 'stop_busy; rm -rf "$scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
install_peers
warm_cache "$tree"

aide_init() { # ALG: the database aide --check compares against, made with the same checksum
    write_aide_conf "$1"
    aide_init_with_conf
}

# Prints "UNCHANGED_S CHANGED_S PEAK_KB CONTINUOUS_S CONTINUOUS_CHANGED_S".
engine_pass() { # ALG WORKERS [TREE]
    local out
    out=$(measured "$driver" "${3:-$tree}" "$scratch/work" "$(digit_of "$1")" --workers="$2")
    echo "$out" | awk 'NR == 2 {print $5, $6, $10 * 1024, $12, $13}'
}

start_busy
echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Peers: openssl = find -type f -print0 | xargs -0 -P $cpus -n 500 openssl dgst -ALG;" \
    "sum = find -type f -print0 | xargs -0 -P $cpus -n 500 ALGsum; peer = the faster of the two;" \
    "aide = aide --check --workers=$cpus with the same checksum"
echo "Load before: $(load_average)"

declare -A best peak
for alg in $digests; do
    for pass in 1 N 1chg Nchg ssl sum aide cont contchg; do best[$alg,$pass]=1000000; done
    peak[$alg,1]=0 peak[$alg,N]=0
    aide_init "$alg"
    for round in $(seq "$rounds"); do
        for pass in 1 ssl N sum aide; do
            sample_load "$alg"
            case $pass in
            ssl) best[$alg,ssl]=$(least "${best[$alg,ssl]}" "$(elapsed openssl_pass "$tree" "$alg")") ;;
            sum) best[$alg,sum]=$(least "${best[$alg,sum]}" "$(elapsed sum_pass "$tree" "$alg")") ;;
            aide)
                [ "$round" -le "$aide_rounds" ] || continue
                best[$alg,aide]=$(least "${best[$alg,aide]}" "$(elapsed aide_check)") ;;
            *)
                workers=$pass; [ "$workers" = N ] && workers=all
                read -r unchanged changed kb cont contchg <<< "$(engine_pass "$alg" "$workers")"
                best[$alg,$pass]=$(least "${best[$alg,$pass]}" "$unchanged")
                best[$alg,${pass}chg]=$(least "${best[$alg,${pass}chg]}" "$changed")
                peak[$alg,$pass]=$(most "${peak[$alg,$pass]}" "$kb")
                if [ "$pass" = N ]; then
                    best[$alg,cont]=$(least "${best[$alg,cont]}" "$cont")
                    best[$alg,contchg]=$(least "${best[$alg,contchg]}" "$contchg")
                fi ;;
            esac
        done
    done
done

echo
for alg in $digests; do best[$alg,peer]=$(least "${best[$alg,ssl]}" "${best[$alg,sum]}"); done
echo "== seconds; 1 = one worker, N = the program's own count ($cpus online CPUs, more beside" \
    "busy programs); chg = after 1% of the files changed; peer = the faster of openssl and sum;" \
    "load = the 1-minute load average over the row's passes =="
printf "%-7s %8s %8s %8s %8s %9s %8s %8s %8s %8s %9s %9s %11s\n" digest "1" "N" "1 chg" "N chg" \
    "openssl" "sum" "aide" "N/peer" "aide/N" "peak MB 1" "peak MB N" "load"
for alg in $digests; do
    printf "%-7s %8.3f %8.3f %8.3f %8.3f %9.3f %8.3f %8s %8.2f %8s %9.1f %9.1f %11s\n" "$alg" \
        "${best[$alg,1]}" "${best[$alg,N]}" "${best[$alg,1chg]}" "${best[$alg,Nchg]}" \
        "${best[$alg,ssl]}" "${best[$alg,sum]}" "$(aide_figure %.3f "${best[$alg,aide]}")" \
        "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")" \
        "$(aide_figure %.1f "$(ratio "${best[$alg,aide]}" "${best[$alg,N]}")")" \
        "$(mb_of "${peak[$alg,1]}")" "$(mb_of "${peak[$alg,N]}")" "$(load_range "$alg")"
done
echo "Columns' commands:"
echo "  1, N: $driver TREE WORK DIGIT --workers=1|all (unchanged s, 1% chg s)"
peer_legend "$tree" $digests
echo "  aide: aide --check --workers=$cpus -c CONF (Check = ALG over the tree)"
goal_peer=0.6 sitting="quiet (BUSY unset; see the load column)"
[ "${BUSY:-0}" -eq 0 ] || goal_peer=0.8 sitting="beside $BUSY busy processes"
echo "== goal, $sitting: the unchanged check's N/peer at most $goal_peer =="
for alg in $digests; do
    echo "$alg: N/peer $(printf %.2f "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")")" \
        "$(verdict "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")" "$goal_peer")" \
        "(load $(load_range "$alg"))"
done

echo
echo "== the continuous scheduled pass, N workers, seconds; cont/N against the check's N =="
printf "%-7s %8s %9s %8s %8s %9s %9s\n" digest "cont" "cont chg" "cont/N" "chg/Nchg" "aide/cont" \
    "cont/peer"
for alg in $digests; do
    printf "%-7s %8.3f %9.3f %8.2f %8.2f %9s %9.2f\n" "$alg" "${best[$alg,cont]}" \
        "${best[$alg,contchg]}" "$(ratio "${best[$alg,cont]}" "${best[$alg,N]}")" \
        "$(ratio "${best[$alg,contchg]}" "${best[$alg,Nchg]}")" \
        "$(aide_figure %.1f "$(ratio "${best[$alg,aide]}" "${best[$alg,cont]}")")" \
        "$(ratio "${best[$alg,cont]}" "${best[$alg,peer]}")"
done

make_small_tree() { # DIR COUNT: COUNT files of 1 KiB, a hundred to a folder
    python3 - "$1" "$2" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(root, "d%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder)
    with open(os.path.join(folder, "f%03d" % (i % 100)), "wb") as f:
        f.write(os.urandom(1024))
PY
}

echo
echo "== scaling: the continuous pass (md5, $cpus workers) over files of 1 KiB, best of $rounds =="
printf "%9s %9s %12s\n" files "cont s" "us/entry"
first_per_entry=""
for count in ${SCALE_COUNTS:-10000 100000}; do
    small=$scratch/scale$count
    make_small_tree "$small" "$count"
    warm_cache "$small"
    fastest=1000000
    for round in $(seq "$rounds"); do
        read -r _ _ _ cont _ <<< "$(engine_pass md5 "$cpus" "$small")"
        fastest=$(least "$fastest" "$cont")
    done
    per_entry=$(echo "$fastest * 1000000 / $count" | bc -l)
    printf "%9d %9.3f %12.2f\n" "$count" "$fastest" "$per_entry"
    [ -n "$first_per_entry" ] || first_per_entry=$per_entry
    rm -rf "$small"
done
printf "per entry, largest against smallest: %.2f\n" "$(ratio "$per_entry" "$first_per_entry")"
echo "Load after: $(load_average)"
