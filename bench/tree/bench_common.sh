# What compare.sh, check_compare.sh, dirs_compare.sh and scale.sh share: timing, the peers'
# passes, the peak memory of a measured run and the machine's load. Sourced; the caller sets
# $scratch (a private folder) and, for the peers, $tree.

shopt -s inherit_errexit
cpus=$(nproc)

install_peers() { # AIDE, GNU time and getfattr, from Debian, when missing
    local missing=()
    command -v aide > /dev/null 2>&1 || missing+=(aide)
    [ -x /usr/bin/time ] || missing+=(time)
    command -v getfattr > /dev/null 2>&1 || missing+=(attr)
    [ ${#missing[@]} -eq 0 ] ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" > /dev/null
}

warm_cache() { # every file read once
    find "$1" -type f -print0 | xargs -0 -P "$cpus" cat > /dev/null 2>&1 || true
}

# The bench program NAME in the build folder $build; the script ends when it is not built there.
bench_driver() { # NAME
    local path=$build/bench/tree/$1
    [ -x "$path" ] || { echo "build $1 first ($path)" >&2; exit 1; }
    echo "$path"
}
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
# The load over the last minute, sampled before each pass of a row; load_range prints the least
# and the most seen, to stand beside that row's figures.
declare -A load_lo load_hi
sample_load() { # ROW
    local now
    now=$(cut -d' ' -f1 /proc/loadavg)
    load_lo[$1]=$(least "${load_lo[$1]:-1000000}" "$now")
    load_hi[$1]=$(most "${load_hi[$1]:-0}" "$now")
}
load_range() { printf '%.1f-%.1f' "${load_lo[$1]}" "${load_hi[$1]}"; } # ROW

# BUSY=N in the environment: N busy processes (`sh -c 'while :; do :; done'`) share the machine
# with every pass, started once the tree is ready and ended by their own ids when the script
# ends; the goals are then those for a loaded machine.
busy_pids=()
start_busy() {
    local i
    for ((i = 0; i < ${BUSY:-0}; i++)); do
        sh -c 'while :; do :; done' &
        busy_pids+=($!)
    done
    [ "${BUSY:-0}" -eq 0 ] || echo "Beside $BUSY busy processes: sh -c 'while :; do :; done'"
}
stop_busy() { [ ${#busy_pids[@]} -eq 0 ] || kill "${busy_pids[@]}" 2> /dev/null || true; }
# A figure held to GOAL (at most); met or MISSED.
verdict() { # VALUE GOAL
    if [ "$(echo "$1 <= $2" | bc -l)" -eq 1 ]; then echo met; else echo MISSED; fi
}

# The peers' exact commands, for the legend under a table whose columns they are.
openssl_command() { echo "find $1 -type f -print0 | xargs -0 -P $cpus -n 500 openssl dgst -$2"; }
sum_command() { echo "find $1 -type f -print0 | xargs -0 -P $cpus -n 500 $2sum"; }
peer_legend() { # TREE ALG...: one line per column a peer fills
    local alg
    for alg in "${@:2}"; do
        echo "  openssl ($alg): $(openssl_command "$1" "$alg")"
        echo "  sum ($alg):     $(sum_command "$1" "$alg")"
    done
}

# The shell's own clock: reading it starts no process, whose start would count in the time.
now() { echo "$EPOCHREALTIME"; }
elapsed() { # runs the command, prints its wall time in seconds; a failed run ends the script
    local start=$EPOCHREALTIME end
    "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
    end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}
least() { echo "if ($1 < $2) $1 else $2" | bc -l; }
most() { echo "if ($1 > $2) $1 else $2" | bc -l; }
ratio() { echo "$1 / $2" | bc -l; }
# An AIDE figure as printf's FORMAT gives it, or "-" when the run took no AIDE rounds.
aide_figure() { # FORMAT VALUE
    if [ "${aide_rounds:-0}" -gt 0 ]; then printf "$1" "$2"; else echo -; fi
}
mb_of() { echo "$1 / 1024" | bc -l; } # kB to MB

digit_of() { case $1 in md5) echo 0 ;; sha1) echo 1 ;; sha256) echo 2 ;; sha512) echo 3 ;; esac; }

openssl_pass() { # TREE ALG: every file digested, batches of 500 spread over every CPU
    eval "$(openssl_command "$(printf %q "$1")" "$2")" > /dev/null
}
sum_pass() { # TREE ALG: the same batches through coreutils' own tool for the digest (md5sum, ...)
    eval "$(sum_command "$(printf %q "$1")" "$2")" > /dev/null
}

write_aide_conf() { # RULE: a configuration that checks $tree with that rule (a checksum) alone
    cat > "$scratch/aide.conf" <<CONF
database_in=file:$scratch/aide.db
database_out=file:$scratch/aide.db.new
gzip_dbout=no
report_url=stdout
Check = $1
$tree Check
CONF
}

aide_init_with_conf() { # the database aide --check compares against, from $scratch/aide.conf
    rm -f "$scratch/aide.db" "$scratch/aide.db.new"
    aide --init --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || true
    [ -s "$scratch/aide.db.new" ] || { cat "$scratch/aide.log" >&2; exit 1; }
    mv "$scratch/aide.db.new" "$scratch/aide.db"
}
aide_check() { # exit codes up to 7 report differences; from 14 on, errors
    local status=0
    aide --check --workers="$cpus" -c "$scratch/aide.conf" > "$scratch/aide.log" 2>&1 || status=$?
    [ "$status" -lt 14 ] || { cat "$scratch/aide.log" >&2; exit 1; }
}

# Runs a driver under /usr/bin/time -v and prints its output; peak_kb then gives its peak resident
# memory. A driver that fails ends the script with its messages.
measured() {
    /usr/bin/time -v -o "$scratch/time.txt" "$@" 2> "$scratch/driver.err" ||
        { cat "$scratch/driver.err" >&2; exit 1; }
}
peak_kb() { awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time.txt"; }

# The tree to time: the one given, or a fresh copy of /usr/share in $scratch.
tree_given_or_copied() {
    if [ -n "${1:-}" ]; then
        tree=$1
    else
        tree=$scratch/tree
        cp -a /usr/share "$tree"
    fi
}
