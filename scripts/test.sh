#!/usr/bin/env bash
# Set-up, build, then run every test; then the same tests again under the
# sanitizers, with a short run of each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
"$root/scripts/sanitize.sh"
