#!/usr/bin/env bash
# Run as root by scripts/run.sh: settings and the installation live in root's home.
set -euo pipefail
cd "$(dirname "$0")/.."
export HOME="$(getent passwd root | cut -d: -f6)"
unset XDG_CONFIG_HOME XDG_DATA_HOME
umask 077

# A folder root alone may change: a real folder (not a symlink) of root's that group and others
# cannot write.
root_only() {
  [ -d "$1" ] && [ ! -L "$1" ] && [ "$(stat -c %u "$1")" = 0 ] &&
    [ $((0$(stat -c %a "$1") & 022)) -eq 0 ]
}

# Qt wants a runtime folder of root's own, private to it; the invoking user's, which sudo keeps,
# is not. /run/user/0 where the system made it right, else made there the way the system would;
# where that cannot be, a fresh one in /tmp that nobody could have prepared.
runtime_folder() {
  local folder=/run/user/0
  if root_only /run/user; then
    [ -e "$folder" ] || [ -L "$folder" ] || mkdir -m 0700 "$folder" 2>/dev/null || true
    if [ -d "$folder" ] && [ ! -L "$folder" ] && [ "$(stat -c '%u %a' "$folder")" = "0 700" ]; then
      echo "$folder"
      return
    fi
  fi
  mktemp -d /tmp/darirudizi-runtime.XXXXXXXX
}
# A Wayland display is named relative to the invoking user's runtime folder: keep it reachable.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] &&
  [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
fi
XDG_RUNTIME_DIR="$(runtime_folder)"
export XDG_RUNTIME_DIR

installer=build/darirudizi-install
install_dir="$HOME/.local/share/darirudizi"
# Lays out a default installation only when none exists yet, then brings its program, "App SC"
# and help file in step with this build (its settings and databases stay as they are), so the
# program started is the one its self-check tests.
"$installer" --if-missing --prefix "$install_dir" --program "$PWD/build/darirudizi"
program="$("$installer" --refresh --prefix "$install_dir" --program "$PWD/build/darirudizi" \
  --help-file "$PWD/build/Darirudizi.qch")"
exec "$program" "$@"
