#!/bin/bash
# Times the creation of a registry database and its standalone check, unchanged and after a value
# was added to 1% of the keys and 1% of the values deleted (registry_create_bench), over a
# generated settings store of 20,000 keys and 200,000 values (registry_generator), beside every
# stored byte read and written as hex (find | xargs cat | basenc --base16), `aide --init` and
# `aide --check` over the store's folder with sha256+ftype, on the same store, in the same run,
# with a warm cache; best of ROUNDS, interleaved. Goals: creation and the unchanged check each at
# most 1.5 times the hex pipeline and at least 30 times faster than the matching AIDE run; the 1%
# check at most 1.2 times the unchanged check.
#
#   bench/registry/compare.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; ROUNDS to $ROUNDS, else 3. The
# store is made under $SCRATCH_PARENT (default /dev/shm when it exists, else /var/tmp), as seeding
# 200,000 values through the store's atomic writes costs a sync each on a disk. AIDE and GNU time
# are installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tree/bench_common.sh"
build=${1:-$here/../../build}
generator=$build/bench/registry/registry_generator
driver=$build/bench/registry/registry_create_bench
for tool in "$generator" "$driver"; do
    [ -x "$tool" ] || { echo "build $(basename "$tool") first ($tool)" >&2; exit 1; }
done
rounds=${2:-${ROUNDS:-3}}
parent=${SCRATCH_PARENT:-$([ -d /dev/shm ] && echo /dev/shm || echo /var/tmp)}

scratch=$(mktemp -d "$parent/darirudizi-registry-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
store=$scratch/store
tree=$store
install_peers
echo "Load before: $(load_average)"
echo "Seeding: $("$generator" "$store")"
# The driver writes the installation's settings into the store on its first run, as the installer
# would; one untimed run puts them there before anything is timed.
"$driver" "$store" "$scratch/work" 1 > /dev/null
warm_cache "$store"
echo "Store: $store ($(find "$store" -type f | wc -l) files, $(du -sh --apparent-size "$store" | cut -f1))"
echo "Best of $rounds, interleaved; $cpus online CPUs"

hex_pass() { find "$store" -type f -print0 | xargs -0 cat | basenc --base16 > /dev/null; }
aide_init() {
    rm -f "$scratch/aide.db" "$scratch/aide.db.new"
    aide --init --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || true
    [ -s "$scratch/aide.db.new" ] || { cat "$scratch/aide.log" >&2; exit 1; }
}
aide_check() { # against the database the last aide_init made; exit codes up to 7 report differences
    local status=0
    mv "$scratch/aide.db.new" "$scratch/aide.db"
    aide --check --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || status=$?
    [ "$status" -lt 14 ] || { cat "$scratch/aide.log" >&2; exit 1; }
}
write_aide_conf "sha256+ftype"

create=1000000 check=1000000 check1=1000000 hex=1000000 aide=1000000 aidechk=1000000 line=
for round in $(seq "$rounds"); do
    out=$("$driver" "$store" "$scratch/work" 1)
    line=$(echo "$out" | awk 'NR == 2')
    create=$(least "$create" "$(echo "$line" | awk '{print $4}')")
    check=$(least "$check" "$(echo "$line" | awk '{print $8}')")
    check1=$(least "$check1" "$(echo "$line" | awk '{print $9}')")
    hex=$(least "$hex" "$(elapsed hex_pass)")
    aide=$(least "$aide" "$(elapsed aide_init)")
    aidechk=$(least "$aidechk" "$(elapsed aide_check)")
done
read -r keys values lines _ _ _ mb _ _ changes _ <<< "$line"

echo "Load after: $(load_average)"
echo
echo "== seconds; $keys keys, $values values, $lines lines, database $mb MB, $changes changes in the 1% check =="
printf "%8s %8s %8s %8s %8s %8s %10s %10s %10s %11s %10s %9s %9s\n" create check check1% hex \
    aide-init aide-chk create/hex check/hex aide/create aidechk/chk check1/chk keys/s values/s
printf "%8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %10.2f %10.2f %10.1f %11.1f %10.2f %9.0f %9.0f\n" \
    "$create" "$check" "$check1" "$hex" "$aide" "$aidechk" \
    "$(ratio "$create" "$hex")" "$(ratio "$check" "$hex")" "$(ratio "$aide" "$create")" \
    "$(ratio "$aidechk" "$check")" "$(ratio "$check1" "$check")" \
    "$(ratio "$keys" "$create")" "$(ratio "$values" "$create")"
printf "check: %.0f keys/s, %.0f values/s\n" "$(ratio "$keys" "$check")" "$(ratio "$values" "$check")"
echo "peers: hex = find -type f | xargs cat | basenc --base16 over the store; aide-init and"
echo "aide-chk = aide --init and aide --check --workers=$cpus over the store with sha256+ftype"
