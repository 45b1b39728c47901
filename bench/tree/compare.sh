#!/bin/bash
# Times the add engine (tree_add_bench) beside `openssl dgst` and `aide --init` with the same
# checksum, on the same tree, in the same run, with a warm cache. Each pass runs ROUNDS times,
# interleaved with the others, and the best time of each is kept, so a burst of load on a shared
# machine does not decide the comparison.
#
#   bench/tree/compare.sh [BUILD_DIR] [TREE]
#
# BUILD_DIR defaults to build-add beside this repository's sources; TREE defaults to a fresh copy
# of /usr/share in a temporary folder. ROUNDS (default 3) and DIGESTS (default "md5 sha1 sha256
# sha512") may be set in the environment. AIDE is installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-add}
driver=$build/bench/tree/tree_add_bench
rounds=${ROUNDS:-3}
digests=${DIGESTS:-md5 sha1 sha256 sha512}
[ -x "$driver" ] || { echo "build tree_add_bench first ($driver)" >&2; exit 1; }

scratch=$(mktemp -d /var/tmp/darirudizi-tree-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
if [ $# -ge 2 ]; then
    tree=$2
else
    tree=$scratch/tree
    cp -a /usr/share "$tree"
fi

if ! command -v aide >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q aide >/dev/null
fi

# Warm the cache: every file read once.
find "$tree" -type f -print0 | xargs -0 -P 8 cat > /dev/null 2>&1 || true

now() { date +%s.%N; }
elapsed() { # runs the command, prints its wall time in seconds
    local start
    start=$(now)
    "$@" > /dev/null 2>&1 || true
    echo "$(now) - $start" | bc -l
}
least() { echo "if ($1 < $2) $1 else $2" | bc -l; }

openssl_pass() {
    find "$tree" -type f -print0 | xargs -0 openssl dgst "-$1" > /dev/null
}

aide_pass() {
    local sum=$1 conf=$scratch/aide.conf
    cat > "$conf" <<CONF
database_out=file:$scratch/aide.db.new
gzip_dbout=no
report_url=stdout
Check = $sum
$tree Check
CONF
    rm -f "$scratch/aide.db.new"
    aide --init -c "$conf"
}

digit_of() {
    case $1 in md5) echo 0 ;; sha1) echo 1 ;; sha256) echo 2 ;; sha512) echo 3 ;; esac
}

engine_pass() { # prints the add's own seconds (the pre-scan is timed apart)
    "$driver" "$tree" "$scratch/work" "$(digit_of "$1")" "$2" | awk 'NR == 2 {print $6}'
}

echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)); best of $rounds"
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== one run of the add engine, for files/s and MB/s =="
"$driver" "$tree" "$scratch/work" 0123 none,N
echo
printf "%-7s %9s %9s %9s %9s %11s %11s %10s\n" digest "add s" "add+N s" "openssl s" "aide s" \
    "add/openssl" "N/openssl" "aide/add"
for alg in $digests; do
    best_add=1000000 best_enc=1000000 best_ssl=1000000 best_aide=1000000
    for _ in $(seq "$rounds"); do
        best_add=$(least "$best_add" "$(engine_pass "$alg" none)")
        best_ssl=$(least "$best_ssl" "$(elapsed openssl_pass "$alg")")
        best_enc=$(least "$best_enc" "$(engine_pass "$alg" N)")
        best_aide=$(least "$best_aide" "$(elapsed aide_pass "$alg")")
    done
    printf "%-7s %9.3f %9.3f %9.3f %9.3f %11.2f %11.2f %10.2f\n" "$alg" "$best_add" "$best_enc" \
        "$best_ssl" "$best_aide" "$(echo "$best_add / $best_ssl" | bc -l)" \
        "$(echo "$best_enc / $best_ssl" | bc -l)" "$(echo "$best_aide / $best_add" | bc -l)"
done
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
