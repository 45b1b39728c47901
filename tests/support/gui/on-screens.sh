#!/usr/bin/env bash
# Runs tests of a GUI test executable on a private X display of each screen size given:
#   on-screens.sh TESTS GTEST_FILTER 1024x768 1280x800
set -euo pipefail

if [ "${1:-}" != --on-display ]; then
    tests="$1"
    filter="$2"
    shift 2
    failed=0
    for size in "$@"; do
        echo "== on a screen of $size"
        xvfb-run -a -s "-screen 0 ${size}x24" "$0" --on-display "$tests" "$filter" || failed=1
    done
    exit "$failed"
fi
export QT_QPA_PLATFORM=xcb
exec "$2" --gtest_filter="$3"
