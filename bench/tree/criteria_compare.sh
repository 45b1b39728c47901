#!/bin/bash
# Times the pre-scans of the Add commands by a criterion (tree_criteria_bench) beside find and grep
# doing the same selection, on the same tree, in the same run, with a warm cache; best of ROUNDS
# (default 3), the passes interleaved. Then one whole add by contents with encrypted copies, for
# files/s and MB/s.
#
#   bench/tree/criteria_compare.sh [BUILD_DIR] [TREE] [PROGRAMS_TREE]
#
# TREE defaults to a fresh copy of /usr/share, PROGRAMS_TREE to a fresh copy of /usr/bin and
# /usr/lib/x86_64-linux-gnu. WORD (default "Darirudizi", a rare word) is the text the pre-scans
# search for; ADD_WORD (default "the", a common one) the text of the whole add.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
driver=$(bench_driver tree_criteria_bench)
rounds=${ROUNDS:-3}
word=${WORD:-Darirudizi}
add_word=${ADD_WORD:-the}

scratch=$(mktemp -d /var/tmp/darirudizi-criteria-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree_given_or_copied "${2:-}"
if [ $# -ge 3 ]; then
    programs=$3
else
    programs=$scratch/programs
    mkdir -p "$programs"
    cp -a /usr/bin "$programs/bin"
    cp -a /usr/lib/x86_64-linux-gnu "$programs/lib"
fi
"$driver" --names > "$scratch/names"
warm_cache "$tree"
warm_cache "$programs"

# The peers. grep -l ends with 1 when no file holds the word, which is no failure here.
size_peer() { find "$tree" -type f -size +100c; }
grep_peer() { LC_ALL=C grep -rlF "$@" -- "$word" "$tree" || [ $? -eq 1 ]; }
# The program-file test of the communication pass (an execute bit, a library or module ending, or
# one of the five program extensions; at least 10 bytes), then grep for the names.
communication_peer() {
    find "$programs" -type f -size +9c \( -perm /111 -o -name '*.so' -o -name '*.ko' \
        -o -name '*.so.*' -o -name '*.ko.*' -o -iname '*.exe' -o -iname '*.dll' \
        -o -iname '*.ocx' -o -iname '*.sys' -o -iname '*.msc' \) -print0 |
        { LC_ALL=C xargs -0 grep -liF -f "$scratch/names" || [ $? -eq 1 ]; }
}
# The pre-scan's own time, as the driver measures it: without the start of the process and the
# making of its empty database, which the user does not wait for in the program.
engine_seconds() { # TREE PASS
    "$driver" "$1" "$scratch/work" "$2" "$word" 2> /dev/null | awk 'NR == 2 {print $4}'
}

passes=(size contents contents-nocase communication)
declare -A peer=([size]=size_peer [contents]=grep_peer [contents-nocase]="grep_peer -i"
    [communication]=communication_peer)
declare -A goal=([size]=2 [contents]=1.5 [contents-nocase]=2 [communication]=1.5)
declare -A ours theirs
for pass in "${passes[@]}"; do ours[$pass]=1000000; theirs[$pass]=1000000; done

echo "Trees: $tree ($(find "$tree" -type f | wc -l) files), $programs ($(find "$programs" -type f | wc -l) files)"
echo "Best of $rounds, interleaved; word \"$word\"; load before: $(load_average)"
for ((round = 0; round < rounds; ++round)); do
    for pass in "${passes[@]}"; do
        where=$tree
        [ "$pass" = communication ] && where=$programs
        ours[$pass]=$(least "${ours[$pass]}" "$(engine_seconds "$where" "$pass")")
        # shellcheck disable=SC2086 # the peer's options split on purpose
        theirs[$pass]=$(least "${theirs[$pass]}" "$(elapsed ${peer[$pass]})")
    done
done

echo
printf '%-16s %10s %10s %8s %6s %s\n' pass "ours s" "peer s" ratio goal verdict
for pass in "${passes[@]}"; do
    r=$(ratio "${ours[$pass]}" "${theirs[$pass]}")
    verdict=met
    [ "$(echo "$r > ${goal[$pass]}" | bc -l)" -eq 1 ] && verdict=MISSED
    printf '%-16s %10.3f %10.3f %8.2f %6s %s\n' "$pass" "${ours[$pass]}" "${theirs[$pass]}" \
        "$r" "${goal[$pass]}x" "$verdict"
done
echo
echo "== a whole add by contents, encrypted copies =="
"$driver" "$tree" "$scratch/work" add-contents "$add_word" 2> /dev/null
echo "Load after: $(load_average)"
