#!/bin/bash
# Times a directory-structure database over a tree (tree_dirs_bench): its creation, a check of the
# tree unchanged and one after a file in a hundred went to the trash and as many were made, beside
# `getfattr -R -h` (one walk that meets every entry and lists the names of its extended
# attributes, as the kind records them) and `aide --init` / `aide --check` with the rule
# ftype+xattrs, on the same copy of the tree, in the same run, with a warm cache. Best of ROUNDS,
# interleaved; the peak resident memory of each run (ours as the driver measures it, each phase
# alone), the peer each figure is held against, the load before and after.
#
#   bench/tree/dirs_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to /usr/share (the runs change
# the tree and put it back, so it is copied first); ROUNDS to $ROUNDS, else 3. AIDE_ROUNDS (default
# ROUNDS) may be set in the environment. AIDE, GNU time and getfattr are installed from Debian when
# missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
. "$here/bench_passes.sh"
build=${1:-$here/../../build}
driver=$(bench_driver tree_dirs_bench)
rounds=${3:-${ROUNDS:-3}}
aide_rounds=${AIDE_ROUNDS:-$rounds}

scratch=$(mktemp -d /var/tmp/darirudizi-dirs-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
install_peers
warm_cache "$tree"
write_aide_conf ftype+xattrs

echo "Tree: $tree ($(find "$tree" -xdev | wc -l) entries, $(du -sh "$tree" | cut -f1))"
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"

passes=(create unchanged changed getfattr init check)
declare -A best peak
for pass in "${passes[@]}"; do best[$pass]=1000000; peak[$pass]=0; done
entries=0
for round in $(seq "$rounds"); do
    out=$("$driver" "$tree" "$scratch/work") || exit 1
    declare -A got got_mb
    read -r entries _ "got[create]" _ "got_mb[create]" "got[unchanged]" _ "got_mb[unchanged]" \
        "got[changed]" _ "got_mb[changed]" added trashed <<< "$(echo "$out" | sed -n 2p)"
    for pass in create unchanged changed; do
        best[$pass]=$(least "${best[$pass]}" "${got[$pass]}")
        peak[$pass]=$(most "${peak[$pass]}" "$(echo "${got_mb[$pass]} * 1024" | bc -l)")
    done
    read -r getfattr_s getfattr_kb <<< "$(getfattr_pass)"
    best[getfattr]=$(least "${best[getfattr]}" "$getfattr_s")
    peak[getfattr]=$(most "${peak[getfattr]}" "$getfattr_kb")
    [ "$round" -le "$aide_rounds" ] || continue
    read -r init_s init_kb <<< "$(aide_init_pass)"
    read -r check_s check_kb <<< "$(aide_check_pass)"
    best[init]=$(least "${best[init]}" "$init_s")
    best[check]=$(least "${best[check]}" "$check_s")
    peak[init]=$(most "${peak[init]}" "$init_kb")
    peak[check]=$(most "${peak[check]}" "$check_kb")
done

echo
echo "== seconds, best of the rounds; $entries entries; the 1% check found $added files added" \
    "and $trashed trashed =="
declare -A label=([create]="creation (ours)" [unchanged]="check, unchanged (ours)"
    [changed]="check, 1% changed (ours)" [getfattr]="peer: getfattr -R -h"
    [init]="aide --init" [check]="aide --check")
printf '%-26s %9s %11s %9s\n' pass seconds entries/s "peak MB"
for pass in create unchanged changed getfattr init check; do
    [ "${best[$pass]}" != 1000000 ] || continue
    printf '%-26s %9.3f %11.0f %9.1f\n' "${label[$pass]}" "${best[$pass]}" \
        "$(ratio "$entries" "${best[$pass]}")" "$(mb_of "${peak[$pass]}")"
done

echo
printf '%-38s %8s %8s  %s\n' ratio value goal verdict
goal "creation / getfattr -R -h" "$(ratio "${best[create]}" "${best[getfattr]}")" "<1.0"
goal "unchanged check / getfattr -R -h" "$(ratio "${best[unchanged]}" "${best[getfattr]}")" "<1.0"
goal "1% check / unchanged check" "$(ratio "${best[changed]}" "${best[unchanged]}")" "<1.1"
if [ "${best[init]}" != 1000000 ]; then
    goal "aide --init / creation" "$(ratio "${best[init]}" "${best[create]}")" ">25"
    goal "aide --check / unchanged check" "$(ratio "${best[check]}" "${best[unchanged]}")" ">35"
fi
echo "Load after: $(load_average)"
