#!/usr/bin/env bash
# Builds every BASIC source of a folder with one kit and prints one verdict a
# line: the source's name, the compiler's exit code and the first line of its
# report. Run it with two kits on the same folder and compare the outputs to see
# which programs a change makes build or fail (the tests keep their sources in
# a folder when run with TWV_KEEP_SOURCES set to it).
#   scripts/verdicts.sh KIT_DIR SOURCE_DIR > verdicts.txt
set -uo pipefail
kit=$(cd "$1" && pwd)
sources=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in "$sources"/*.bas; do
  rm -f "$work"/*
  cp "$source" "$work/PROG.BAS"
  (cd "$work" && TWV_HEADLESS=1 timeout 120 "$kit/TW_Vane" PROG.BAS -q >/dev/null 2>&1)
  code=$?
  first=$(head -n 1 "$work/PROG.TWE" 2>/dev/null | tr -d '\r')
  # A success line names the device, the code and the RAM used: the sizes may
  # change with the generated code, the verdict does not.
  case "$first" in ERROR|"ASSEMBLER ERRORS"|"") ;; *) first="OK ${first%%,*}" ;; esac
  printf '%s\t%s\t%s\n' "$(basename "$source")" "$code" "$first"
done
