#!/usr/bin/env bash
# Run as root by scripts/run.sh: settings and the installation live in root's home.
set -euo pipefail
cd "$(dirname "$0")/.."
export HOME="$(getent passwd root | cut -d: -f6)"
unset XDG_CONFIG_HOME XDG_DATA_HOME
umask 077

installer=build/darirudizi-install
install_dir="$HOME/.local/share/darirudizi"
# Lays out a default installation only when none exists yet, then brings its program, "App SC"
# and help file in step with this build (its settings and databases stay as they are), so the
# program started is the one its self-check tests.
"$installer" --if-missing --prefix "$install_dir" --program "$PWD/build/darirudizi"
program="$("$installer" --refresh --prefix "$install_dir" --program "$PWD/build/darirudizi" \
  --help-file "$PWD/build/Darirudizi.qch")"
exec "$program" "$@"
