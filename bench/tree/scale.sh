#!/bin/bash
# How the add and the check scale with the tree: on a tmpfs mounted for the run, tree_generator
# makes trees of small files (100,000 and 1,000,000 by default) and a few large files; the add and
# the unchanged check run over each with one worker and with one per online CPU, best of ROUNDS,
# interleaved. Prints the time per file and the peak resident memory (/usr/bin/time -v for the add;
# for the check, the peak the check driver prints for its own process, which makes the database it
# checks in a child process), and for the large files MB/s with and without encrypted backup
# copies. The tmpfs is unmounted at the end.
#
#   bench/tree/scale.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build beside this repository's sources. SIZES (default "100000 1000000"),
# LARGE ("COUNT MB", default "3 200"), ROUNDS (default 3), DIGEST (default sha256) and TMPFS_SIZE
# (default 12g) may be set in the environment. Runs as root (it mounts).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/bench_common.sh"
build=${1:-$here/../../build}
bench=$build/bench/tree
for tool in tree_generator tree_add_bench tree_check_bench; do
    [ -x "$bench/$tool" ] || { echo "build $tool first ($bench/$tool)" >&2; exit 1; }
done
sizes=${SIZES:-100000 1000000}
read -r large_count large_mb <<< "${LARGE:-3 200}"
rounds=${ROUNDS:-3}
digit=$(digit_of "${DIGEST:-sha256}")

scratch=$(mktemp -d /var/tmp/darirudizi-scale-bench.XXXXXX)
trees=$scratch/tmpfs
mkdir "$trees"
trap '! mountpoint -q "$trees" || umount "$trees"; rm -rf "$scratch"' EXIT
mount -t tmpfs -o "size=${TMPFS_SIZE:-12g}" tmpfs "$trees"
install_peers

for n in $sizes; do
    "$bench/tree_generator" "$trees/$n" "$n" > /dev/null
done
"$bench/tree_generator" "$trees/large" 0 "$large_count" "$large_mb" > /dev/null
echo "Trees on tmpfs: $(df -h --output=used "$trees" | tail -1 | tr -d ' ') used; digest ${DIGEST:-sha256}"
echo "Best of $rounds, interleaved; $cpus online CPUs"
echo "Load before: $(load_average)"

# How fast the machine gives out memory it has not used lately, with the trees in memory: 512 MB
# written into the page cache beside the store, twice. A virtual machine whose host takes back
# freed memory can give it out far slower than an add uses it; the passes that write most then wait
# on the host, not on the disk or the processors.
page_probe() {
    local start
    start=$(now)
    dd if=/dev/zero of="$scratch/probe" bs=1M count=512 status=none
    printf %.2f "$(echo "$(now) - $start" | bc -l)"
    rm -f "$scratch/probe"
}
echo "Fresh memory: 512 MB into the page cache in $(page_probe) s, then $(page_probe) s"

# Each prints "FILES SECONDS PEAK_KB".
add_pass() { # TREE BACKUPS WORKERS
    local out
    out=$(measured "$bench/tree_add_bench" "$1" "$scratch/work" "$digit" "$2" --workers="$3")
    echo "$(echo "$out" | awk 'NR == 2 {print $4, $8}') $(peak_kb)"
}
check_pass() { # TREE WORKERS
    local out
    out=$(measured "$bench/tree_check_bench" "$1" "$scratch/work" "$digit" --workers="$2")
    echo "$out" | awk 'NR == 2 {print $3, $5, $10 * 1024}'
}

declare -A best peak files
keep() { # KEY "FILES SECONDS PEAK_KB"
    local count seconds kb
    read -r count seconds kb <<< "$2"
    files[$1]=$count
    best[$1]=$(least "${best[$1]:-1000000}" "$seconds")
    peak[$1]=$(most "${peak[$1]:-0}" "$kb")
}
for _ in $(seq "$rounds"); do
    for n in $sizes; do
        for w in 1 "$cpus"; do
            keep "$n,add,$w" "$(add_pass "$trees/$n/small" none "$w")"
            keep "$n,check,$w" "$(check_pass "$trees/$n/small" "$w")"
        done
    done
    for w in 1 "$cpus"; do
        keep "large,add,$w" "$(add_pass "$trees/large/large" none "$w")"
        keep "large,add N,$w" "$(add_pass "$trees/large/large" N "$w")"
        keep "large,check,$w" "$(check_pass "$trees/large/large" "$w")"
    done
done

us_per_file() { echo "${best[$1]} * 1000000 / ${files[$1]}" | bc -l; }
echo
echo "== small files: time per file and peak memory; 1 = one worker, N = $cpus workers =="
printf "%-9s %-6s %8s %8s %10s %10s %10s %10s\n" files pass "1 s" "N s" "1 us/file" "N us/file" \
    "peak MB 1" "peak MB N"
for n in $sizes; do
    for pass in add check; do
        printf "%-9s %-6s %8.3f %8.3f %10.2f %10.2f %10.1f %10.1f\n" "${files[$n,$pass,1]}" "$pass" \
            "${best[$n,$pass,1]}" "${best[$n,$pass,$cpus]}" "$(us_per_file "$n,$pass,1")" \
            "$(us_per_file "$n,$pass,$cpus")" "$(mb_of "${peak[$n,$pass,1]}")" \
            "$(mb_of "${peak[$n,$pass,$cpus]}")"
    done
done
set -- $sizes
if [ $# -ge 2 ]; then
    first=$1 last=${!#}
    for pass in add check; do
        for w in 1 "$cpus"; do
            echo "time per file, $last / $first files, $pass with $w worker(s): $(printf %.2f \
                "$(ratio "$(us_per_file "$last,$pass,$w")" "$(us_per_file "$first,$pass,$w")")")"
        done
    done
fi
echo
echo "== $large_count files of $large_mb MB: MB/s and peak memory; add N = with encrypted backup copies =="
printf "%-7s %8s %8s %9s %9s %10s %10s\n" pass "1 s" "N s" "1 MB/s" "N MB/s" "peak MB 1" "peak MB N"
for pass in add "add N" check; do
    mb=$((large_count * large_mb * 1048576 / 1000000))
    printf "%-7s %8.3f %8.3f %9.1f %9.1f %10.1f %10.1f\n" "$pass" "${best[large,$pass,1]}" \
        "${best[large,$pass,$cpus]}" "$(ratio "$mb" "${best[large,$pass,1]}")" \
        "$(ratio "$mb" "${best[large,$pass,$cpus]}")" "$(mb_of "${peak[large,$pass,1]}")" \
        "$(mb_of "${peak[large,$pass,$cpus]}")"
done
echo "Fresh memory after: 512 MB into the page cache in $(page_probe) s, then $(page_probe) s"
echo "Load after: $(load_average)"
