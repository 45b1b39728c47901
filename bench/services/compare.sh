#!/bin/bash
# Times the services kind through the file source (services_bench: the listing with every record
# built, the creation of a services database, its check as created and with 1% of the records
# changed) beside `systemctl --root=TREE list-unit-files --type=service`, the listing the file
# source agrees with, on the same tree, in the same run, with a warm cache; best of ROUNDS,
# interleaved. Two trees: this machine's unit folders (root /), then a generated tree of COUNT
# services (services_generator: half enabled through wants links, a drop-in on every 50th unit,
# every 100th masked, an alias on every 100th). Goals: the listing with its records at most 0.5
# times systemctl's time on the machine's units and at least 30 times less on the generated tree;
# the 1% check at most 1.2 times the creation.
#
#   bench/services/compare.sh [BUILD_DIR] [COUNT]
#
# BUILD_DIR defaults to build beside this repository's sources; COUNT to 5000. ROUNDS (default 3)
# may be set in the environment. systemd (for systemctl) and GNU time are installed from Debian
# when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tree/bench_common.sh"
build=${1:-$here/../../build}
count=${2:-5000}
generator=$build/bench/services/services_generator
driver=$build/bench/services/services_bench
for tool in "$generator" "$driver"; do
    [ -x "$tool" ] || { echo "build $(basename "$tool") first ($tool)" >&2; exit 1; }
done
rounds=${ROUNDS:-3}

scratch=$(mktemp -d /var/tmp/darirudizi-services-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
missing=()
command -v systemctl > /dev/null 2>&1 || missing+=(systemd)
[ -x /usr/bin/time ] || missing+=(time)
[ ${#missing[@]} -eq 0 ] ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" > /dev/null

generated=$scratch/units
"$generator" "$generated" "$count"

listing() { systemctl --root="$tree" list-unit-files --type=service --no-pager --no-legend; }

echo "Best of $rounds, interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"
printf "\n%-10s %6s %6s %9s %9s %9s %9s %9s %9s %8s %9s %8s\n" tree units sysctl "list/s" \
    "create/s" "check/s" "check1%/s" "sysctl/s" "sysc/list" "list/sysc" "chk1/crt" "peak MB"
for tree in / "$generated"; do
    # One untimed pass of each reads what the timed ones read.
    "$driver" "$tree" "$scratch/work" 1 > /dev/null
    listing > "$scratch/listed"
    listed=$(wc -l < "$scratch/listed")
    declare -A best=([list]=1000000 [create]=1000000 [check]=1000000 [check1]=1000000
        [systemctl]=1000000)
    peak=0 units=0
    for round in $(seq "$rounds"); do
        measured "$driver" "$tree" "$scratch/work" 1 > "$scratch/driver.out"
        read -r units list _ create check check1 changes _ < <(awk 'NR == 2' "$scratch/driver.out")
        [ "$changes" -gt 0 ] || { echo "the 1% check found nothing" >&2; exit 1; }
        best[list]=$(least "${best[list]}" "$list")
        best[create]=$(least "${best[create]}" "$create")
        best[check]=$(least "${best[check]}" "$check")
        best[check1]=$(least "${best[check1]}" "$check1")
        peak=$(most "$peak" "$(peak_kb)")
        best[systemctl]=$(least "${best[systemctl]}" "$(elapsed listing)")
    done
    per_second() { echo "$units / $1" | bc -l; }
    name=$([ "$tree" = / ] && echo "/" || echo "generated")
    printf "%-10s %6d %6d %9.0f %9.0f %9.0f %9.0f %9.0f %9.1f %8.3f %9.2f %8.1f\n" "$name" \
        "$units" "$listed" "$(per_second "${best[list]}")" "$(per_second "${best[create]}")" \
        "$(per_second "${best[check]}")" "$(per_second "${best[check1]}")" \
        "$(per_second "${best[systemctl]}")" "$(ratio "${best[systemctl]}" "${best[list]}")" \
        "$(ratio "${best[list]}" "${best[systemctl]}")" \
        "$(ratio "${best[check1]}" "${best[create]}")" "$(mb_of "$peak")"
    printf "%-10s seconds: list %.4f create %.4f check %.4f check1%% %.4f systemctl %.3f\n" "" \
        "${best[list]}" "${best[create]}" "${best[check]}" "${best[check1]}" "${best[systemctl]}"
done
echo
echo "units: ours (units, aliases included); sysctl: the lines systemctl lists. list: the listing"
echo "with every record built; sysc/list and list/sysc: systemctl's time against it and back;"
echo "chk1/crt: the check with 1% of the records changed against the creation."
echo "Load after: $(load_average)"
