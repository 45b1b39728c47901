#!/usr/bin/env bash
# Installs what is needed, builds, lays out a default installation when there is none, and starts
# Darirudizi as root (it checks the whole machine, so it runs as an administrator).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only what is installed and started; the tests and benchmarks are left to scripts/test.sh.
scripts/build.sh darirudizi darirudizi-install darirudizi_help

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Darirudizi is a desktop program and no display was found (DISPLAY is not set)." >&2
  echo "Run it from a desktop session, or under a virtual X server:" >&2
  echo "  xvfb-run -a scripts/run.sh" >&2
  exit 2
fi

if [ "$(id -u)" -eq 0 ]; then
  exec scripts/start-as-root.sh "$@"
elif command -v sudo >/dev/null 2>&1; then
  exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR scripts/start-as-root.sh "$@"
elif command -v pkexec >/dev/null 2>&1; then
  exec pkexec env DISPLAY="${DISPLAY:-}" XAUTHORITY="${XAUTHORITY:-}" "$PWD/scripts/start-as-root.sh" "$@"
else
  echo "Darirudizi must run as root; neither sudo nor pkexec is available." >&2
  exit 1
fi
