#!/usr/bin/env bash
# Configures and builds Darirudizi into build/ (warnings are errors when CI is set): every target,
# or only the targets named as arguments. Both ways use the same folder and configuration, so what
# one build made the other reuses.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARIRUDIZI_WERROR="$werror" >/dev/null
if [ "$#" -gt 0 ]; then
  cmake --build build -j"$(nproc)" --target "$@"
else
  cmake --build build -j"$(nproc)"
fi
