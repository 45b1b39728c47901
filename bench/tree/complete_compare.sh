#!/bin/bash
# Times a complete-system database (complete_system_bench): the pre-scan, the creation of every
# component without backup copies and the check of the machine unchanged, over a copy of a tree,
# a settings store seeded by registry_generator and a copy of this machine's unit folders. Beside
# it, on the same tree, in the same run, with a warm cache, best of ROUNDS, interleaved:
# - the components' peers: `openssl dgst -sha256` spread over every CPU, `getfattr -R -h` (the
#   walk with the names of extended attributes, the directory kind's work) and
#   `getfacl -R -p -n`; their sum is what the creation and the check are held against (at most
#   0.5 of it each); the headline is what the user waits for, the pre-scan included;
# - `find -xdev -printf '%s\n'` for the pre-scan;
# - `aide --init` and `aide --check` with the rule sha256+p+u+g+acl+xattrs+ftype, one worker per
#   online CPU;
# - each kind's own driver (the plain All Files add, the file-contents check, tree_dirs_bench,
#   permissions_bench, registry_create_bench, services_bench), beside which each component is
#   shown; the components run side by side, so the creation and the check are held against the
#   kinds' drivers one after another (at most as long).
# Prints entries/s, the peak resident memory of each pass (the kinds' drivers' too, the highest of
# which is the peak of the kinds in turn), each peer's exact command, the
# one-minute load as the best round of each pass ended, the goals' verdicts and the load before
# and after.
#
#   bench/tree/complete_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build beside this repository's sources; TREE to /usr/share (copied first,
# since the kinds' drivers change the copy and put it back); ROUNDS to $ROUNDS, else 3.
# AIDE_ROUNDS (default ROUNDS) may be set in the environment, and REGISTRY_KEYS and
# REGISTRY_VALUES (default 2,000 and 20,000: a tenth of the registry bench's store, as the peers
# have no part for it). The store is seeded under $SCRATCH_PARENT (default /dev/shm when it
# exists, else /var/tmp). BUSY=N puts N busy processes beside every pass (bench_common.sh). AIDE,
# acl, GNU time and getfattr are installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
. "$here/bench_passes.sh"
build=${1:-$here/../../build}
rounds=${3:-${ROUNDS:-3}}
aide_rounds=${AIDE_ROUNDS:-$rounds}
declare -A tool=(
    [complete]=$build/bench/tree/complete_system_bench [add]=$build/bench/tree/tree_add_bench
    [filecheck]=$build/bench/tree/tree_check_bench [dirs]=$build/bench/tree/tree_dirs_bench
    [perms]=$build/bench/permissions/permissions_bench
    [registry]=$build/bench/registry/registry_create_bench
    [services]=$build/bench/services/services_bench
    [generator]=$build/bench/registry/registry_generator)
for name in "${!tool[@]}"; do
    [ -x "${tool[$name]}" ] || { echo "build $(basename "${tool[$name]}") first" >&2; exit 1; }
done
parent=${SCRATCH_PARENT:-$([ -d /dev/shm ] && echo /dev/shm || echo /var/tmp)}

scratch=$(mktemp -d /var/tmp/darirudizi-complete-bench.XXXXXX)
store_scratch=$(mktemp -d "$parent/darirudizi-complete-store.XXXXXX")
trap 'stop_busy; rm -rf "$scratch" "$store_scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
store=$store_scratch/store
# The services: this machine's unit folders below a root of their own, /lib as on a merged /usr.
units=$scratch/units
for folder in /usr/lib/systemd/system /etc/systemd/system; do
    [ -d "$folder" ] || continue
    mkdir -p "$units$(dirname "$folder")"
    cp -a "$folder" "$units$folder"
done
ln -s usr/lib "$units/lib"

install_peers
command -v getfacl > /dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q acl > /dev/null
echo "Seeding: $("${tool[generator]}" "$store" "${REGISTRY_KEYS:-2000}" "${REGISTRY_VALUES:-20000}")"
echo "Units: $(find "$units" -name '*.service' | wc -l) service files"
warm_cache "$tree"
write_aide_conf "sha256+p+u+g+acl+xattrs+ftype"
export cpus
export -f openssl_pass openssl_command
openssl_peer() { peer bash -c 'openssl_pass "$1" sha256' _ "$tree"; }
getfacl_peer() { peer getfacl -R -p -n "$tree"; }
size_peer() { peer find "$tree" -xdev -printf '%s\n'; }
declare -A peer_of=([openssl]=openssl_peer [getfattr]=getfattr_pass [getfacl]=getfacl_peer)

start_busy
echo "Tree: $tree ($(find "$tree" -xdev | wc -l) entries, $(du -sh "$tree" | cut -f1))"
echo "Best of $rounds (aide: $aide_rounds), interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"

kinds=(files dirs perms registry services)
declare -A best peak alone
declare -A load_at
keep() { # PASS SECONDS [PEAK_KB]; a pass without a time failed. The load is the one-minute
    # average as the round that gave the best time ended.
    [ -n "$2" ] && [ "$(echo "$2 > 0" | bc -l)" = 1 ] || { echo "no time for $1" >&2; exit 1; }
    if [ "$(echo "$2 < ${best[$1]:-1000000}" | bc -l)" = 1 ]; then
        best[$1]=$2
        load_at[$1]=$(cut -d' ' -f1 /proc/loadavg)
    fi
    peak[$1]=$(most "${peak[$1]:-0}" "${3:-0}")
}
# A kind's driver under GNU time, its output on standard output; driver_peak then gives its peak
# resident memory in kB.
driver() { /usr/bin/time -f %M -o "$scratch/driver.peak" "$@"; }
driver_peak() { tail -n 1 "$scratch/driver.peak"; }
entries=0
for round in $(seq "$rounds"); do
    # Ours: every line "NAME SECONDS PEAK_MB CHANGES CPU_SECONDS" after the first.
    out=$("${tool[complete]}" "$tree" "$scratch/work" "$store" "$units") || exit 1
    read -r _ entries _ files _ bytes <<< "$(echo "$out" | head -n 1)"
    declare -A this_round=()
    while read -r name seconds mb changes _; do
        [ "$changes" = 0 ] || echo "round $round: $name reported $changes changes" >&2
        keep "$name" "$seconds" "$(echo "$mb * 1024" | bc -l)"
        this_round[$name]=$seconds
    done <<< "$(echo "$out" | tail -n +2)"
    # What the user waits for from OK in the choices: the pre-scan, then the creation.
    keep waited "$(echo "${this_round[prescan]} + ${this_round[create]}" | bc -l)"

    sum=0 sum_kb=0
    for pass in openssl getfattr getfacl; do
        read -r seconds kb <<< "$("${peer_of[$pass]}")"
        keep "$pass" "$seconds" "$kb"
        sum=$(echo "$sum + $seconds" | bc -l)
        sum_kb=$(most "$sum_kb" "$kb")
    done
    keep peers "$sum" "$sum_kb"
    read -r seconds kb <<< "$(size_peer)"
    keep size "$seconds" "$kb"

    # Each kind on its own, through its own driver; a driver that creates and checks gives its
    # peak to both.
    line=$(driver "${tool[add]}" "$tree" "$scratch/alone-add" 2 none | sed -n 2p)
    keep alone:create:files "$(echo "$line" | awk '{print $7}')" "$(driver_peak)"
    line=$(driver "${tool[filecheck]}" "$tree" "$scratch/alone-check" 2 | sed -n 2p)
    keep alone:check:files "$(echo "$line" | awk '{print $5}')" "$(driver_peak)"
    line=$(driver "${tool[dirs]}" "$tree" "$scratch/alone-dirs" | sed -n 2p)
    keep alone:create:dirs "$(echo "$line" | awk '{print $3}')" "$(driver_peak)"
    keep alone:check:dirs "$(echo "$line" | awk '{print $6}')" "$(driver_peak)"
    line=$(driver "${tool[perms]}" "$tree" "$scratch/alone-perms" 1)
    keep alone:create:perms "$(echo "$line" | awk '{print $4}')" "$(driver_peak)"
    keep alone:check:perms "$(echo "$line" | awk '{print $8}')" "$(driver_peak)"
    line=$(driver "${tool[registry]}" "$store" "$scratch/alone-registry" 1 | sed -n 2p)
    keep alone:create:registry "$(echo "$line" | awk '{print $4}')" "$(driver_peak)"
    keep alone:check:registry "$(echo "$line" | awk '{print $8}')" "$(driver_peak)"
    line=$(driver "${tool[services]}" "$units" "$scratch/alone-services" 1 | sed -n 2p)
    keep alone:create:services "$(echo "$line" | awk '{print $4}')" "$(driver_peak)"
    keep alone:check:services "$(echo "$line" | awk '{print $5}')" "$(driver_peak)"

    [ "$round" -le "$aide_rounds" ] || continue
    read -r seconds kb <<< "$(aide_init_pass)"
    keep init "$seconds" "$kb"
    read -r seconds kb <<< "$(aide_check_pass)"
    keep check_aide "$seconds" "$kb"
done
echo "Load after: $(load_average)"

# The peers as they ran, TREE standing for the copy timed.
declare -A command=(
    [openssl]="find TREE -type f -print0 | xargs -0 -P $cpus -n 500 openssl dgst -sha256"
    [getfattr]="getfattr -R -h -m '^(user|trusted|security)\\.' TREE"
    [getfacl]="getfacl -R -p -n TREE"
    [size]="find TREE -xdev -printf '%s\\n'"
    [init]="aide --init --workers=$cpus -c aide.conf (sha256+p+u+g+acl+xattrs+ftype)"
    [check_aide]="aide --check --workers=$cpus -c aide.conf"
    [peers]="the three below, one after another")
load_of() { printf '%s' "${load_at[$1]:--}"; }

echo
echo "TREE=$tree; the machine is shared: the load (one-minute average) stands beside each figure"
echo
echo "== what the user waits for, best of the rounds =="
printf '%-44s %8s %7s %6s\n' "" seconds "/ peers" load
printf '%-44s %8.3f %7.2f %6s\n' "creation: the pre-scan, then every component" \
    "${best[waited]}" "$(ratio "${best[waited]}" "${best[peers]}")" "$(load_of waited)"
printf '%-44s %8.3f %7.2f %6s\n' "check of the machine unchanged" "${best[check]}" \
    "$(ratio "${best[check]}" "${best[peers]}")" "$(load_of check)"
printf '%-44s %8.3f %7s %6s\n' "the peers' sum" "${best[peers]}" "" "$(load_of peers)"
for pass in openssl getfattr getfacl; do
    printf '  %-42s %8.3f %7s %6s  %s\n' "$pass" "${best[$pass]}" "" "$(load_of "$pass")" \
        "${command[$pass]}"
done

echo
echo "== seconds, best of the rounds; $entries entries, $files files of $bytes bytes =="
printf '%-36s %9s %11s %9s %6s  %s\n' pass seconds entries/s "peak MB" load command
row() { # PASS LABEL: entries/s only for the passes over the tree
    [ -n "${best[$1]:-}" ] || { printf '%-36s %9s\n' "$2" "-"; return; }
    local rate=-
    case $1 in
    *registry | *services) ;;
    *) rate=$(printf '%.0f' "$(ratio "$entries" "${best[$1]}")") ;;
    esac
    printf '%-36s %9.3f %11s %9.1f %6s  %s\n' "$2" "${best[$1]}" "$rate" "$(mb_of "${peak[$1]}")" \
        "$(load_of "$1")" "${command[$1]:-}"
}
declare -A label=([files]="file contents" [dirs]="directory structure" [perms]=permissions
    [registry]=registry [services]=services)
row prescan "pre-scan (ours)"
row size "  find -printf %s"
row create "creation, after the pre-scan (ours)"
for kind in "${kinds[@]}"; do row "create:$kind" "  ${label[$kind]}"; done
row check "unchanged check (ours)"
for kind in "${kinds[@]}"; do row "check:$kind" "  ${label[$kind]}"; done
row peers "the peers' sum"
row openssl "  openssl dgst -sha256, all CPUs"
row getfattr "  getfattr -R -h"
row getfacl "  getfacl -R -p -n"
row init "aide --init"
row check_aide "aide --check"
echo "(every component after the file contents runs beside it: their times leave out the wait for"
echo " their place in the order, and their peak is the whole run's)"

echo
echo "== each component against its kind on its own, seconds (side by side, each shares the" \
    "processors with the others; \"in turn\" is the kinds' drivers one after another) =="
declare -A in_turn=([create]=0 [check]=0)
for phase in create check; do
    for kind in "${kinds[@]}"; do
        in_turn[$phase]=$(echo "${in_turn[$phase]} + ${best[alone:$phase:$kind]:-0}" | bc -l)
    done
done
printf '%-22s %8s %8s %6s %8s %8s %6s\n' component create alone ratio check alone ratio
for kind in "${kinds[@]}"; do
    printf '%-22s' "${label[$kind]}"
    for phase in create check; do
        if [ -n "${best[$phase:$kind]:-}" ] && [ -n "${best[alone:$phase:$kind]:-}" ]; then
            printf ' %8.3f %8.3f %6.2f' "${best[$phase:$kind]}" "${best[alone:$phase:$kind]}" \
                "$(ratio "${best[$phase:$kind]}" "${best[alone:$phase:$kind]}")"
        else
            printf ' %8s %8s %6s' "${best[$phase:$kind]:--}" "-" "-"
        fi
    done
    echo
done
printf '%-22s' "together / in turn"
for phase in create check; do
    printf ' %8.3f %8.3f %6.2f' "${best[$phase]}" "${in_turn[$phase]}" \
        "$(ratio "${best[$phase]}" "${in_turn[$phase]}")"
done
echo

echo
echo "== peak MB: the components side by side, and the kinds' drivers on their own (one after" \
    "another, the highest of them is the peak in turn) =="
declare -A turn_peak=([create]=0 [check]=0)
printf '%-22s %8s %8s\n' component create check
for kind in "${kinds[@]}"; do
    printf '%-22s' "${label[$kind]}"
    for phase in create check; do
        turn_peak[$phase]=$(most "${turn_peak[$phase]}" "${peak[alone:$phase:$kind]:-0}")
        printf ' %8.1f' "$(mb_of "${peak[alone:$phase:$kind]:-0}")"
    done
    echo
done
printf '%-22s %8.1f %8.1f\n' "in turn" "$(mb_of "${turn_peak[create]}")" \
    "$(mb_of "${turn_peak[check]}")"
printf '%-22s %8.1f %8.1f\n' "together" "$(mb_of "${peak[create]}")" "$(mb_of "${peak[check]}")"

echo
printf '%-38s %8s %8s  %s\n' ratio value goal verdict
# The verdicts are on what the user waits for: the creation from OK in the choices, the pre-scan
# included, and the check. Beside busy processes the check is held to 0.45 of the peers' sum.
check_goal="<0.5"
[ "${BUSY:-0}" -eq 0 ] || check_goal="<0.45"
goal "creation with pre-scan / peers' sum" "$(ratio "${best[waited]}" "${best[peers]}")" \
    "<0.5"
goal "unchanged check / the peers' sum" "$(ratio "${best[check]}" "${best[peers]}")" "$check_goal"
goal "pre-scan / find -printf %s" "$(ratio "${best[prescan]}" "${best[size]}")" "<1.5"
if [ -n "${best[init]:-}" ]; then
    goal "aide --init / creation" "$(ratio "${best[init]}" "${best[create]}")" ">10"
    goal "aide --check / unchanged check" "$(ratio "${best[check_aide]}" "${best[check]}")" ">20"
fi
# The components share the processors side by side, so each takes longer than its kind alone; what
# must hold is that together they take no longer than the kinds' own drivers one after another.
goal "creation / the kinds in turn" "$(ratio "${best[create]}" "${in_turn[create]}")" "<1.0"
goal "unchanged check / the kinds in turn" "$(ratio "${best[check]}" "${in_turn[check]}")" "<1.0"
