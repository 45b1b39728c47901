# The peers' passes timed with their peak memory, and the goals' verdicts, for the compare scripts
# that print both. Sourced after bench_common.sh; the caller sets $scratch and $tree, and for AIDE
# writes $scratch/aide.conf (write_aide_conf).

# Runs a peer under GNU time and prints "SECONDS PEAK_KB"; a run that fails with a status above
# `allowed` ends the script with its messages.
allowed=0
peer() {
    local start status=0
    start=$(now)
    /usr/bin/time -f %M -o "$scratch/peak" "$@" > /dev/null 2> "$scratch/peer.err" || status=$?
    [ "$status" -le "$allowed" ] || { cat "$scratch/peer.err" >&2; exit 1; }
    echo "$(echo "$(now) - $start" | bc -l) $(tail -n 1 "$scratch/peak")"
}
# The names of every entry's extended attributes, as the directory kind records them (no values).
getfattr_pass() { peer getfattr -R -h -m '^(user|trusted|security)\.' "$tree"; }
aide_init_pass() {
    rm -f "$scratch/aide.db" "$scratch/aide.db.new"
    peer aide --init --workers="$cpus" -c "$scratch/aide.conf"
    mv "$scratch/aide.db.new" "$scratch/aide.db"
}
aide_check_pass() { # exit codes up to 7 report differences; from 14 on, errors
    allowed=7 peer aide --check --workers="$cpus" -c "$scratch/aide.conf"
}

goal() { # NAME VALUE GOAL: at most (<) or at least (>) the goal
    local verdict=met
    case $3 in
    \<*) [ "$(echo "$2 > ${3#<}" | bc -l)" -eq 0 ] || verdict=MISSED ;;
    \>*) [ "$(echo "$2 < ${3#>}" | bc -l)" -eq 0 ] || verdict=MISSED ;;
    esac
    printf '%-38s %8.2f %8s  %s\n' "$1" "$2" "$3" "$verdict"
}
