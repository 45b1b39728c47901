#!/bin/bash
# Times the add engine (tree_add_bench) with one worker and with as many as the program chooses
# (one per online CPU, more beside busy programs: N), beside
# `openssl dgst` and coreutils' own tool for the digest (md5sum, sha1sum, ...) each spread over
# every CPU (the ratios are against the faster of the two, "peer"), and `aide --init` with as many workers and the same
# checksum, on the same tree, in the same run, with a warm cache. Each pass runs ROUNDS times,
# interleaved with the others, and the best time of each is kept, so a burst of load on a shared
# machine does not decide the comparison. The peak resident memory of our runs comes from
# /usr/bin/time -v (the largest seen in any round). Beside the add with copies stands the disk's
# share of it: the bytes that add stored (its Backup File, Backup Index and database, which it
# syncs before it ends) written by dd and synced, the faster of two ways: straight to the disk
# (O_DIRECT) or, as the add writes, through the page cache in 80 KiB blocks. Where /dev/shm has
# room, dd writes the very bytes the add wrote, kept there (a disk may take zeros faster than
# encrypted bytes), and the same add also runs with its store there, in memory, with no disk under
# it at all: what the processors alone allow it. Without that room, dd writes as many zeros.
# Beside busy processes (BUSY), the add with copies is held to openssl over the same files, the
# pre-scan included (its figure after Proceed alone is printed beside it).
#
#   bench/tree/compare.sh [BUILD_DIR] [TREE]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE defaults to a fresh copy of
# /usr/share in a temporary folder. ROUNDS (default 3), AIDE_ROUNDS (default ROUNDS) and DIGESTS
# (default "md5 sha1 sha256 sha512") may be set in the environment, and BUSY: that many busy
# processes beside every pass (bench_common.sh). AIDE and GNU time are installed from Debian when
# missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$(bench_driver tree_add_bench)
rounds=${ROUNDS:-3}
aide_rounds=${AIDE_ROUNDS:-$rounds}
digests=${DIGESTS:-md5 sha1 sha256 sha512}

scratch=$(mktemp -d /var/tmp/darirudizi-tree-bench.XXXXXX)
memory=
trap 'stop_busy; rm -rf "$scratch" ${memory:+"$memory"}' EXIT
tree_given_or_copied "${2:-}"
install_peers
warm_cache "$tree"
# Until an add with copies has told what it stored: the tree's bytes.
tree_bytes=$(find "$tree" -type f -printf '%s\n' | awk '{b += $1} END {print b}')
# A store in memory takes the tree's bytes once more, the copy of what an add stored once again;
# a third is left for everything else.
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
    [ "$(df --output=avail -B1 /dev/shm | tail -1)" -gt $((3 * tree_bytes)) ]; then
    memory=$(mktemp -d /dev/shm/darirudizi-tree-bench.XXXXXX)
fi
# What the disk peer writes: the bytes the last add with copies stored, or zeros.
source=/dev/zero
[ -z "$memory" ] || source=$memory/stored

aide_pass() {
    write_aide_conf "$1"
    rm -f "$scratch/aide.db.new"
    # A run that failed at once would look fast: only one that wrote its database counts.
    aide --init --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || true
    [ -s "$scratch/aide.db.new" ] || { cat "$scratch/aide.log" >&2; exit 1; }
}

# BYTES (rounded up to 4 KiB) of $source in 8 MiB blocks and a last shorter one, written past the
# page cache (O_DIRECT) to a file beside the store, then synced: the disk's share of an add that
# stored them. Where the file system takes no such writes, through the cache.
disk_pass() { # BYTES
    local pages=$((($1 + 4095) / 4096))
    local whole=(if="$source" of="$scratch/floor" bs=8M count=$((pages / 2048)) status=none)
    local rest=(if="$source" of="$scratch/floor" bs=4K count=$((pages % 2048))
        skip=$((pages / 2048 * 2048)) seek=$((pages / 2048 * 2048)) conv=notrunc,fsync status=none)
    { dd "${whole[@]}" oflag=direct && dd "${rest[@]}" oflag=direct; } 2> /dev/null ||
        { dd "${whole[@]}" && dd "${rest[@]}"; }
}

# The same bytes through the page cache in 80 KiB blocks (about one gathered batch of the add's
# small copies), then one fdatasync: the way the add itself writes, which some disks take faster.
cached_pass() { # BYTES
    local pages=$((($1 + 4095) / 4096))
    dd if="$source" of="$scratch/floor" bs=80K count=$((pages / 20)) status=none
    dd if="$source" of="$scratch/floor" bs=4K count=$((pages % 20)) skip=$((pages / 20 * 20)) \
        seek=$((pages / 20 * 20)) conv=notrunc,fdatasync status=none
}

# Prints "SECONDS ADD_SECONDS PEAK_KB STORED": the add's total (pre-scan and add), the add alone
# (what follows Proceed), the process's peak memory and the bytes the add stored.
engine_pass() { # ALG BACKUPS WORKERS [WORKDIR [COPY]]
    local out
    out=$(measured "$driver" "$tree" "${4:-$scratch/work}" "$(digit_of "$1")" "$2" ${5:+"$5"} \
        --workers="$3")
    echo "$(echo "$out" | awk 'NR == 2 {print $8, $7}') $(peak_kb)" \
        "$(echo "$out" | awk 'NR == 2 {print $11}')"
}

start_busy
echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Peers: openssl = find -type f -print0 | xargs -0 -P $cpus -n 500 openssl dgst -ALG;" \
    "sum = find -type f -print0 | xargs -0 -P $cpus -n 500 ALGsum; peer = the faster of the two; aide = aide --init" \
    "--workers=$cpus with the same checksum; disk = dd of the bytes the add with copies stored," \
    "the faster of O_DIRECT 8 MiB blocks and cached 80 KiB blocks, then synced;" \
    "dd writes $([ -n "$memory" ] && echo "the add's own stored bytes" || echo zeros)"
echo "Load before: $(load_average)"
echo
echo "== one run of the add engine with every worker, for files/s and MB/s =="
"$driver" "$tree" "$scratch/work" 0123 none,N 2> /dev/null
echo

declare -A best alone peak stored
for alg in $digests; do
    stored[$alg]=$tree_bytes
    for pass in 1 N 1+N N+N mem ssl sum disk aide; do
        best[$alg,$pass]=1000000; alone[$alg,$pass]=1000000; peak[$alg,$pass]=0
    done
    for round in $(seq "$rounds"); do
        for pass in 1 N ssl 1+N N+N disk mem sum aide; do
            sample_load "$alg"
            case $pass in
            mem)
                [ -n "$memory" ] || continue
                result=$(engine_pass "$alg" N all "$memory/work") ;;
            ssl) seconds=$(elapsed openssl_pass "$tree" "$alg"); result="$seconds $seconds 0" ;;
            sum) seconds=$(elapsed sum_pass "$tree" "$alg"); result="$seconds $seconds 0" ;;
            disk)
                direct=$(elapsed disk_pass "${stored[$alg]}"); rm -f "$scratch/floor"
                cached=$(elapsed cached_pass "${stored[$alg]}"); rm -f "$scratch/floor"
                seconds=$(least "$direct" "$cached"); result="$seconds $seconds 0" ;;
            aide)
                [ "$round" -le "$aide_rounds" ] || continue
                seconds=$(elapsed aide_pass "$alg"); result="$seconds $seconds 0" ;;
            N+N)
                copy=; [ "$source" = /dev/zero ] || copy=$source
                result=$(engine_pass "$alg" N all "$scratch/work" "$copy") ;;
            *)
                workers=${pass%%+*}; [ "$workers" = N ] && workers=all
                backups=none; [ "$pass" != "${pass%+N}" ] && backups=N
                result=$(engine_pass "$alg" "$backups" "$workers") ;;
            esac
            read -r seconds add_seconds peak_seen stored_now <<< "$result"
            if [ "$pass" = N+N ] && [ -n "$stored_now" ]; then
                stored[$alg]=$stored_now
                # dd's last block is whole 4 KiB: the copy padded with zeros up to it
                [ "$source" = /dev/zero ] ||
                    truncate -s $(((stored_now + 4095) / 4096 * 4096)) "$source"
            fi
            best[$alg,$pass]=$(least "${best[$alg,$pass]}" "$seconds")
            alone[$alg,$pass]=$(least "${alone[$alg,$pass]}" "$add_seconds")
            peak[$alg,$pass]=$(most "${peak[$alg,$pass]}" "$peak_seen")
        done
    done
done

for alg in $digests; do best[$alg,peer]=$(least "${best[$alg,ssl]}" "${best[$alg,sum]}"); done
echo "== what the user waits for: seconds, the pre-scan included; 1 = one worker, N = the" \
    "program's own count ($cpus online CPUs, more beside busy programs), +N = with encrypted" \
    "backup copies; peer = the faster of openssl and sum; load = the 1-minute load average" \
    "over the row's passes =="
printf "%-7s %8s %8s %8s %8s %9s %8s %8s %8s %9s %8s %11s\n" digest "1" "N" "1+N" "N+N" "openssl" \
    "sum" "aide" "N/peer" "N+N/peer" "aide/N" "load"
for alg in $digests; do
    printf "%-7s %8.3f %8.3f %8.3f %8.3f %9.3f %8.3f %8s %8.2f %9.2f %8s %11s\n" "$alg" \
        "${best[$alg,1]}" "${best[$alg,N]}" "${best[$alg,1+N]}" "${best[$alg,N+N]}" \
        "${best[$alg,ssl]}" "${best[$alg,sum]}" "$(aide_figure %.3f "${best[$alg,aide]}")" \
        "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")" \
        "$(ratio "${best[$alg,N+N]}" "${best[$alg,peer]}")" \
        "$(aide_figure %.1f "$(ratio "${best[$alg,aide]}" "${best[$alg,N]}")")" "$(load_range "$alg")"
done
echo "Columns' commands:"
echo "  1, N, 1+N, N+N: $driver TREE WORK DIGIT none|N --workers=1|all (total s)"
peer_legend "$tree" $digests
echo "  aide: aide --init --workers=$cpus -c CONF (Check = ALG over the tree)"
echo
echo "== the add alone, after Proceed (the pre-scan left out), seconds =="
printf "%-7s %8s %8s %8s %8s %9s %8s %9s %11s\n" digest "1" "N" "1+N" "N+N" "peer" "N/peer" \
    "N+N/peer" "load"
for alg in $digests; do
    printf "%-7s %8.3f %8.3f %8.3f %8.3f %9.3f %8.2f %9.2f %11s\n" "$alg" \
        "${alone[$alg,1]}" "${alone[$alg,N]}" "${alone[$alg,1+N]}" "${alone[$alg,N+N]}" \
        "${best[$alg,peer]}" "$(ratio "${alone[$alg,N]}" "${best[$alg,peer]}")" \
        "$(ratio "${alone[$alg,N+N]}" "${best[$alg,peer]}")" "$(load_range "$alg")"
done
echo
echo "== the add with copies beside the disk's share of it, seconds =="
echo "(disk: the bytes the add stored, written and synced the faster of two ways;" \
    "tree: $tree_bytes B;"
echo " dd wrote $([ -n "$memory" ] && echo "the add's own bytes, kept in /dev/shm" || echo zeros);"
echo " in memory: the add alone with its store in /dev/shm, no disk under it)"
echo " N+N: the pre-scan included, what the user waits for; add: after Proceed)"
printf "%-7s %8s %8s %8s %11s %9s %9s %9s %9s %9s %9s %9s %11s\n" digest "N+N" "add" "disk" \
    "disk B" "openssl" "N+N/ossl" "add/ossl" "disk/ossl" "add/disk" "in memory" "mem/disk" "load"
for alg in $digests; do
    mem=- mem_ratio=-
    if [ -n "$memory" ]; then
        mem=$(printf %.3f "${alone[$alg,mem]}")
        mem_ratio=$(printf %.2f "$(ratio "${alone[$alg,mem]}" "${best[$alg,disk]}")")
    fi
    printf "%-7s %8.3f %8.3f %8.3f %11s %9.3f %9.2f %9.2f %9.2f %9.2f %9s %9s %11s\n" "$alg" \
        "${best[$alg,N+N]}" "${alone[$alg,N+N]}" "${best[$alg,disk]}" "${stored[$alg]}" \
        "${best[$alg,ssl]}" "$(ratio "${best[$alg,N+N]}" "${best[$alg,ssl]}")" \
        "$(ratio "${alone[$alg,N+N]}" "${best[$alg,ssl]}")" \
        "$(ratio "${best[$alg,disk]}" "${best[$alg,ssl]}")" \
        "$(ratio "${alone[$alg,N+N]}" "${best[$alg,disk]}")" "$mem" "$mem_ratio" \
        "$(load_range "$alg")"
done
echo
# Beside busy programs the add with copies is held to the peer that does comparable work over the
# same files beside the same programs, openssl: its ratio to the disk there only tells the share
# of the processors left to it.
if [ "${BUSY:-0}" -gt 0 ]; then
    goal_peer=1.0 goal_copies=1.0 sitting="beside $BUSY busy processes"
else
    goal_peer=0.8 goal_copies=- sitting="quiet (BUSY unset; see the load column)"
fi
echo "== goals, $sitting: N/peer at most $goal_peer (the pre-scan included)" \
    "$([ "$goal_copies" = - ] ||
        echo "; the add with copies (N+N, the pre-scan included) at most $goal_copies of openssl") =="
for alg in $digests; do
    line="$alg: N/peer $(printf %.2f "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")")"
    line+=" $(verdict "$(ratio "${best[$alg,N]}" "${best[$alg,peer]}")" "$goal_peer")"
    if [ "$goal_copies" != - ]; then
        line+="; N+N/openssl $(printf %.2f "$(ratio "${best[$alg,N+N]}" "${best[$alg,ssl]}")")"
        line+=" $(verdict "$(ratio "${best[$alg,N+N]}" "${best[$alg,ssl]}")" "$goal_copies")"
        line+=" (after Proceed alone:"
        line+=" $(printf %.2f "$(ratio "${alone[$alg,N+N]}" "${best[$alg,ssl]}")"))"
    fi
    echo "$line (load $(load_range "$alg"))"
done
echo
echo "== peak resident memory of our runs, MB =="
printf "%-7s %8s %8s %8s %8s\n" digest "1" "N" "1+N" "N+N"
for alg in $digests; do
    printf "%-7s %8.1f %8.1f %8.1f %8.1f\n" "$alg" "$(mb_of "${peak[$alg,1]}")" \
        "$(mb_of "${peak[$alg,N]}")" "$(mb_of "${peak[$alg,1+N]}")" "$(mb_of "${peak[$alg,N+N]}")"
done
echo "Load after: $(load_average)"
