#!/bin/bash
# Times the creation of a permissions database (permissions_bench) beside `getfacl -R -p` (names
# looked up, as the records hold them), `getfacl -R -p -n` (the same system calls without names)
# and AIDE with the rule p+u+g+acl+ftype (`aide --init` and `aide --check`, one worker per online
# CPU), on the same tree, in the same run, with a warm cache. Each pass runs ROUNDS times,
# interleaved with the others, and the best time of each is kept. Two trees: a copy of /usr/share,
# then the same copy with a named-user entry on one file in a hundred and a default list on one
# folder in a hundred. The driver times the creation, the standalone check of the tree unchanged
# (which must find nothing) and the check after a chmod of one file in a hundred (which must find
# each of them); the goals are printed against each ratio, each naming the peer it is held
# against. The peak memory is the driver's own, which holds nothing of the tree beside the kind's
# work but the files the 1% check changes.
#
#   bench/permissions/compare.sh [BUILD_DIR] [TREE]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to /usr/share (copied first,
# since the second tree changes it). ROUNDS (default 3) and AIDE_ROUNDS (default ROUNDS) may be set
# in the environment. AIDE, acl and GNU time are installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tree/bench_common.sh"
. "$here/../tree/bench_passes.sh"
build=${1:-$here/../../build}
driver=$build/bench/permissions/permissions_bench
[ -x "$driver" ] || { echo "build permissions_bench first ($driver)" >&2; exit 1; }
rounds=${ROUNDS:-3}
aide_rounds=${AIDE_ROUNDS:-$rounds}

scratch=$(mktemp -d /var/tmp/darirudizi-permissions-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
install_peers
command -v getfacl > /dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q acl > /dev/null
warm_cache "$tree"
write_aide_conf "p+u+g+acl+ftype"

getfacl_names() { getfacl -R -p "$tree" > /dev/null; }
getfacl_numbers() { getfacl -R -p -n "$tree" > /dev/null; }
# A named-user entry on every hundredth file and a default list on every hundredth folder.
add_acls() {
    find "$tree" -type f | awk 'NR % 100 == 50' | xargs -r -d '\n' setfacl -m u:nobody:r--
    find "$tree" -mindepth 1 -type d | awk 'NR % 100 == 50' |
        xargs -r -d '\n' setfacl -d -m u:nobody:r-x
}

# Writes "ENTRIES CREATE_S CHECK_S CHECK1_S PEAK_KB" for one creation and its checks to
# $scratch/pass.
engine_pass() {
    measured "$driver" "$tree" "$scratch/work" 1 > "$scratch/driver.out"
    echo "$(awk '{print $2, $4, $8, $12}' "$scratch/driver.out") $(peak_kb)" > "$scratch/pass"
}
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"
printf "\n%-6s %7s %9s %9s %9s %9s %9s %10s %10s %8s\n" tree entries "create/s" "check/s" \
    "chk1%/s" "gf -p/s" "gf -n/s" "aideinit/s" "aidechk/s" "peak MB"
declare -A results
for shape in plain acls; do
    [ "$shape" = plain ] || add_acls
    declare -A best=([ours]=1000000 [check]=1000000 [check1]=1000000 [names]=1000000
        [numbers]=1000000 [init]=1000000 [aidecheck]=1000000)
    peak=0 entries=0
    for round in $(seq "$rounds"); do
        engine_pass
        read -r entries created checked checked1 kb < "$scratch/pass"
        best[ours]=$(least "${best[ours]}" "$created")
        best[check]=$(least "${best[check]}" "$checked")
        best[check1]=$(least "${best[check1]}" "$checked1")
        peak=$(most "$peak" "$kb")
        best[names]=$(least "${best[names]}" "$(elapsed getfacl_names)")
        best[numbers]=$(least "${best[numbers]}" "$(elapsed getfacl_numbers)")
        if [ "$round" -le "$aide_rounds" ]; then
            best[init]=$(least "${best[init]}" "$(elapsed aide_init_with_conf)")
            best[aidecheck]=$(least "${best[aidecheck]}" "$(elapsed aide_check)")
        fi
    done
    per_second() { echo "$entries / $1" | bc -l; }
    printf "%-6s %7d %9.0f %9.0f %9.0f %9.0f %9.0f %10.0f %10.0f %8.1f\n" "$shape" "$entries" \
        "$(per_second "${best[ours]}")" "$(per_second "${best[check]}")" \
        "$(per_second "${best[check1]}")" "$(per_second "${best[names]}")" \
        "$(per_second "${best[numbers]}")" "$(per_second "${best[init]}")" \
        "$(per_second "${best[aidecheck]}")" "$(mb_of "$peak")"
    results[$shape]=$(
        goal "creation / getfacl -R -p -n" "$(ratio "${best[ours]}" "${best[numbers]}")" "<1.0"
        goal "unchanged check / getfacl -R -p -n" "$(ratio "${best[check]}" "${best[numbers]}")" \
            "<1.5"
        goal "1% chmod check / unchanged check" "$(ratio "${best[check1]}" "${best[check]}")" "<1.1"
        if [ "$aide_rounds" -gt 0 ]; then
            goal "aide --init / creation" "$(ratio "${best[init]}" "${best[ours]}")" ">30"
            goal "aide --check / unchanged check" \
                "$(ratio "${best[aidecheck]}" "${best[check]}")" ">50"
        fi
    )
done
echo
for shape in plain acls; do
    echo "$shape: ratio, value, goal"
    echo "${results[$shape]}"
done
echo "Load after: $(load_average)"
