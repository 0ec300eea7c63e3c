#!/usr/bin/env bash
# Configures and builds everything into build/ (the ready-to-run kit is build/kit/),
# optimised and without debugging information, which doubles the compile time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"
