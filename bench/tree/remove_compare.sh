#!/bin/bash
# Times the Remove commands (tree_remove_bench) on a database over a tree with encrypted copies of
# every file, beside their peers on the same data, in the same run, with a warm cache; best of
# ROUNDS, interleaved:
#   by type (an extension held by about a tenth of the entries), the whole command, beside `cp` of
#     the Backup File into the same folder followed by a sync of that copy alone (the command
#     writes the Backup File anew and syncs its own files; both start from a machine synced
#     outside their timers);
#   by contents (WORD, every file searched, with match case), the whole command, beside
#     `LC_ALL=C xargs -0 grep -lF WORD` over the listed paths (no -P: one grep at a time);
#   one selected entry beside a thousand.
# With COLD=1 in the environment, every removal, and the copy of the Backup File beside it, starts
# with the stored files dropped from the page cache, as they are days after an add, not warm.
#
#   bench/tree/remove_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to a copy of /usr/share;
# ROUNDS to $ROUNDS, else 3. WORD (default "Free Software Foundation") may be set in the
# environment, UNSEALED=1 (see below) and BUSY=N: that many busy processes beside every pass
# (bench_common.sh). GNU time is installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$(bench_driver tree_remove_bench)
rounds=${3:-${ROUNDS:-3}}
word=${WORD:-Free Software Foundation}
cold=${COLD:+cold}

scratch=$(mktemp -d /var/tmp/darirudizi-remove-bench.XXXXXX)
trap 'stop_busy; rm -rf "$scratch" "$scratch/work.registry"' EXIT
tree_given_or_copied "${2:-}"
work=$scratch/work
backup_file="$work/backup/Backup File 1"

"$driver" "$work" setup "$tree" > "$scratch/setup.txt"
# UNSEALED=1: the store as an earlier build left it, without its seal file, which every removal
# then proves by the fit of each copy, as it proved every store before the seal.
[ -z "${UNSEALED:-}" ] || rm -f "$work/pristine/Backup Seal 1"
read -r extension share <<< "$("$driver" "$work" extension)"
"$driver" "$work" paths "$scratch/paths"
warm_cache "$tree"
warm_cache "$work"
start_busy

# Prints the seconds of one timed pass of the driver (its own measure, the reset left out).
engine() { "$driver" "$work" "$@" $cold | awk '{print $3}'; }
drop_if_cold() { [ -z "$cold" ] || "$driver" "$work" drop; }
copy_and_sync() { # the copy synced alone, as the command syncs only the files it writes
    cp "$backup_file" "$work/backup/copy"
    sync "$work/backup/copy"
}
grep_pass() { # xargs ends 123 when some batch matched nothing
    LC_ALL=C xargs -0 grep -lF -- "$word" < "$scratch/paths" > /dev/null || [ $? -eq 123 ]
}
grep_every_cpu() { # the same on every CPU, as ours searches
    LC_ALL=C xargs -0 -P "$cpus" -n 500 grep -lF -- "$word" < "$scratch/paths" > /dev/null ||
        [ $? -eq 123 ]
}

echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo "Database: $(cat "$scratch/setup.txt")"
echo "Type: $extension ($(printf '%.1f' "$(echo "$share * 100" | bc -l)")% of the entries); word: $word"
echo "Best of $rounds, interleaved, ${cold:-warm} ${UNSEALED:+unsealed }store; $cpus online CPUs; load before: $(load_average)"

declare -A best load
for pass in type cp contents grep grepall one thousand; do best[$pass]=1000000; done
keep_best() { # PASS SECONDS: the least time, with the load (1, 5, 15 minutes) when it was taken
    if [ "$(echo "$2 < ${best[$1]}" | bc -l)" -eq 1 ]; then
        best[$1]=$2
        load[$1]=$(load_average)
    fi
}
declare -A removed
for round in $(seq "$rounds"); do
    read -r _ removed[type] seconds _ <<< "$("$driver" "$work" type "$extension" $cold)"
    keep_best type "$seconds"
    drop_if_cold
    sync # as the driver syncs before its timer
    keep_best cp "$(elapsed copy_and_sync)"
    rm -f "$work/backup/copy"
    read -r _ removed[contents] seconds _ <<< "$("$driver" "$work" contents "$word" $cold)"
    keep_best contents "$seconds"
    keep_best grep "$(elapsed grep_pass)"
    keep_best grepall "$(elapsed grep_every_cpu)"
    keep_best one "$(engine selected 1)"
    keep_best thousand "$(engine selected 1000)"
done

# Each figure with the load beside it; the peer's command as it ran.
row() { # NAME OURS PEER GOAL
    printf "%-30s %8.3f %-16s %8.3f %-16s %6.2f %5s\n" "$1" "${best[$2]}" "(${load[$2]})" \
        "${best[$3]}" "(${load[$3]})" "$(ratio "${best[$2]}" "${best[$3]}")" "$4"
}
echo
echo "== the whole command, wall seconds a user waits, best of $rounds; (load 1 5 15 min) =="
printf "%-30s %8s %-16s %8s %-16s %6s %5s\n" pass ours "(load)" peer "(load)" ratio goal
row "contents (${removed[contents]} removed)" contents grep 1.2
row "  peer on every CPU" contents grepall -
row "type $extension (${removed[type]} removed)" type cp 1.5
row "1,000 selected / 1 selected" thousand one 1.5
echo
echo "The peers, exactly:"
echo "  contents: LC_ALL=C xargs -0 grep -lF -- '$word' < PATHS   (one grep at a time, as xargs"
echo "            runs it without -P; PATHS: the $(tr -cd '\0' < "$scratch/paths" | wc -c) listed paths, each ended by NUL)"
echo "  contents on every CPU: LC_ALL=C xargs -0 -P $cpus -n 500 grep -lF -- '$word' < PATHS"
echo "  type:     cp '$backup_file' '$work/backup/copy' && sync '$work/backup/copy'"
echo "  selected: ours with 1 selected"
echo "Load after: $(load_average)"
