#!/bin/bash
# Times the check engine (tree_check_bench) on a tree checked unchanged and after one file in a
# hundred changed, beside `openssl dgst` and `aide --check` with the same checksum, on the same
# tree, in the same run, with a warm cache.
#
#   bench/tree/check_compare.sh [BUILD_DIR] [TREE] [ROUNDS]
#
# BUILD_DIR defaults to build-check beside this repository's sources; TREE to a fresh copy of
# /usr/share (the tree is changed by the runs, so a given tree is copied first).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-check}
driver=$build/bench/tree/tree_check_bench
[ -x "$driver" ] || { echo "build tree_check_bench first ($driver)" >&2; exit 1; }
rounds=${3:-3}
digests=${DIGESTS:-"md5 sha1 sha256 sha512"}

scratch=$(mktemp -d /var/tmp/darirudizi-check-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
cp -a "${2:-/usr/share}" "$tree"
command -v aide >/dev/null 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q aide >/dev/null
find "$tree" -type f -print0 | xargs -0 -P 8 cat > /dev/null 2>&1 || true

now() { date +%s.%N; }
elapsed() { local start; start=$(now); "$@" > /dev/null 2>&1 || true; echo "$(now) - $start" | bc -l; }
least() { echo "if ($1 < $2) $1 else $2" | bc -l; }
digit_of() { case $1 in md5) echo 0 ;; sha1) echo 1 ;; sha256) echo 2 ;; sha512) echo 3 ;; esac; }

openssl_pass() { find "$tree" -type f -print0 | xargs -0 openssl dgst "-$1" > /dev/null; }

aide_init() { # the database aide --check compares against, made with the same checksum
    cat > "$scratch/aide.conf" <<CONF
database_in=file:$scratch/aide.db
database_out=file:$scratch/aide.db.new
gzip_dbout=no
report_url=stdout
Check = $1
$tree Check
CONF
    rm -f "$scratch/aide.db" "$scratch/aide.db.new"
    aide --init -c "$scratch/aide.conf" > /dev/null 2>&1 || true
    mv "$scratch/aide.db.new" "$scratch/aide.db"
}
aide_check() { aide --check -c "$scratch/aide.conf"; }

engine_line() { "$driver" "$tree" "$scratch/work" "$(digit_of "$1")" | awk 'NR == 2'; }

echo "Tree: $tree ($(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)); best of $rounds"
echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-7s %11s %11s %10s %12s %14s %12s\n" digest "check s" "1% chg s" "openssl s" \
    "aide chk s" "check/openssl" "aide/check"
for alg in $digests; do
    best_check=1000000 best_changed=1000000 best_ssl=1000000 best_aide=1000000
    aide_init "$alg"
    for _ in $(seq "$rounds"); do
        line=$(engine_line "$alg")
        best_check=$(least "$best_check" "$(echo "$line" | awk '{print $4}')")
        best_changed=$(least "$best_changed" "$(echo "$line" | awk '{print $5}')")
        best_ssl=$(least "$best_ssl" "$(elapsed openssl_pass "$alg")")
        best_aide=$(least "$best_aide" "$(elapsed aide_check)")
    done
    printf "%-7s %11.3f %11.3f %10.3f %12.3f %14.2f %12.2f\n" "$alg" "$best_check" \
        "$best_changed" "$best_ssl" "$best_aide" "$(echo "$best_check / $best_ssl" | bc -l)" \
        "$(echo "$best_aide / $best_check" | bc -l)"
done
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
