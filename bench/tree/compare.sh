#!/bin/bash
# Times the add engine (tree_add_bench) beside `openssl dgst` and `aide --init` with the same
# checksum, on the same tree, in the same run, with a warm cache.
#
#   bench/tree/compare.sh [BUILD_DIR] [TREE]
#
# BUILD_DIR defaults to build-add beside this repository's sources; TREE defaults to a fresh copy
# of /usr/share in a temporary folder. AIDE is installed from Debian when missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-add}
driver=$build/bench/tree/tree_add_bench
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

seconds() { # runs the command, prints its wall time in seconds
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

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

echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1))"
echo
echo "== add engine =="
"$driver" "$tree" "$scratch/work" 0123 none,N | tee "$scratch/engine.txt"
echo
echo "== same tree, other tools =="
printf "%-7s %12s %12s %14s %14s %16s\n" digest "openssl s" "aide s" "add/openssl" "N/openssl" "aide/add"
for alg in md5 sha1 sha256 sha512; do
    o=$(seconds openssl_pass "$alg")
    a=$(seconds aide_pass "$alg")
    add=$(awk -v d="$alg" '$1 == d && $2 == "none" {print $6}' "$scratch/engine.txt")
    enc=$(awk -v d="$alg" '$1 == d && $2 == "N" {print $6}' "$scratch/engine.txt")
    printf "%-7s %12.3f %12.3f %14.2f %14.2f %16.2f\n" "$alg" "$o" "$a" \
        "$(echo "$add / $o" | bc -l)" "$(echo "$enc / $o" | bc -l)" "$(echo "$a / $add" | bc -l)"
done
