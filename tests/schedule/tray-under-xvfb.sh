#!/usr/bin/env bash
# Runs the tray tests on a private X display, first with no tray host, then with trayer running.
# DARIRUDIZI_SCREENSHOT_DIR, when set, is passed on for the pictures.
set -euo pipefail

if [ "${1:-}" != --on-display ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --on-display "$1"
fi
tests="$2"
export QT_QPA_PLATFORM=xcb
DARIRUDIZI_EXPECT_TRAY=0 "$tests" --gtest_filter='TrayDesktop.*'
trayer --edge top --align right --widthtype pixel --width 160 --heighttype pixel --height 24 \
    --transparent false --tint 0x243347 &
tray=$!
trap 'kill "$tray" 2>/dev/null || true' EXIT
DARIRUDIZI_EXPECT_TRAY=1 "$tests" --gtest_filter='TrayDesktop.*'
