#!/usr/bin/env bash
# Set-up, build, then compile the example program and show its report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
work=$(mktemp -d)
cp "$root"/examples/*.bas "$work/"
cd "$work"
status=0
TWV_HEADLESS=1 "$root/build/kit/TW_Vane" "$work/blink.bas" -q || status=$?
echo "--- files written in $work:"
ls "$work"
echo "--- report (blink.TWE):"
cat "$work/blink.TWE" 2>/dev/null || echo "(no report)"
exit $status
