#!/usr/bin/env bash
# Run as root by scripts/run.sh: settings and the installation live in root's home.
set -euo pipefail
cd "$(dirname "$0")/.."
export HOME="$(getent passwd root | cut -d: -f6)"
unset XDG_CONFIG_HOME XDG_DATA_HOME
umask 077

installer=build/src/install/darirudizi-install
if [ -x "$installer" ]; then
  # Lays out a default installation only when none exists yet.
  if ! "$installer" --check >/dev/null 2>&1; then
    "$installer" --program "$PWD/build/darirudizi"
  fi
fi
exec build/darirudizi "$@"
