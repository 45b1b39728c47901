#!/usr/bin/env bash
# Configures and builds Darirudizi into build/ (warnings are errors when CI is set).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARIRUDIZI_WERROR="$werror" >/dev/null
cmake --build build -j"$(nproc)"
