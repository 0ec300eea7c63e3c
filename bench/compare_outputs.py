#!/usr/bin/env python3
"""Assembles sources with two builds of VORNEWIN and compares their output
files (HEX, LST, ERR, COD, XRF) byte for byte. A BASIC source (.bas) is
built instead with the TW_Vane of the same kit (the folder above the
assembler's INC folder), and the compiler's files (ASM, TWV, TWE) are
compared too.

The two runs happen one after the other in the source's own folder, so the
files name the same paths; only the date and time that the list,
cross-reference and symbolic-debug files carry are set alike before
comparing.

    bench/compare_outputs.py OLD_VORNEWIN NEW_VORNEWIN FILE.ASM|FILE.bas ...
        [--options "/aINHX8M /e+ /l+ /x- /w2 /c- /m- /q"]

Exit code 0 when every file is the same, 1 otherwise.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

COMPILER_OPTIONS = "/aINHX8M /e+ /l+ /x- /w2 /c- /m- /q"
EXTENSIONS = [".HEX", ".LST", ".ERR", ".COD", ".XRF"]
BUILD_EXTENSIONS = [".ASM", ".TWV", ".TWE"] + EXTENSIONS
# "  month-day-year  hour:minutes:seconds" in the page headers.
HEADER_CLOCK = re.compile(rb"\d{1,2}-\d{1,2}-\d{4}  \d{1,2}:\d\d:\d\d")


def normalised(extension, data):
    if extension == ".COD":
        # Every directory block carries the date (7 bytes at 321) and the
        # time (2 bytes at 328) of the run; it is known by the product name
        # at 351.
        blocks = bytearray(data)
        for start in range(0, len(blocks) - 511, 512):
            if blocks[start + 351:start + 356] == b"VORNE":
                blocks[start + 320:start + 330] = bytes(10)
        return bytes(blocks)
    return HEADER_CLOCK.sub(b"<clock>", data)


def is_basic(source):
    return source.lower().endswith(".bas")


def outputs_of(assembler, source, options):
    folder = os.path.dirname(os.path.abspath(source))
    stem = os.path.splitext(os.path.abspath(source))[0]
    extensions = BUILD_EXTENSIONS if is_basic(source) else EXTENSIONS
    for extension in extensions:
        if os.path.exists(stem + extension):
            os.remove(stem + extension)
    if is_basic(source):
        kit = os.path.dirname(os.path.dirname(os.path.abspath(assembler)))
        argv = [os.path.join(kit, "TW_Vane"), os.path.abspath(source), "-q"]
    else:
        argv = [os.path.abspath(assembler)] + options.split() + [os.path.abspath(source)]
    run = subprocess.run(argv, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=dict(os.environ, TWV_HEADLESS="1"))
    files = {}
    for extension in extensions:
        path = stem + extension
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[extension] = normalised(extension, f.read())
    return run.returncode, run.stderr, files


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("sources", nargs="+")
    parser.add_argument("--options", default=COMPILER_OPTIONS)
    args = parser.parse_args()
    same = True
    for source in args.sources:
        old_code, _, old_files = outputs_of(args.old, source, args.options)
        new_code, new_summary, new_files = outputs_of(args.new, source, args.options)
        if old_code != new_code:
            print(f"{source}: exit code {old_code} before, {new_code} after")
            same = False
        for extension in (BUILD_EXTENSIONS if is_basic(source) else EXTENSIONS):
            a, b = old_files.get(extension), new_files.get(extension)
            if a == b:
                state = "same" if a is not None else "neither written"
            elif a is None or b is None:
                state = "written by one only"
                same = False
            else:
                state = f"differ from byte {first_difference(a, b)} ({len(a)} and {len(b)} bytes)"
                same = False
            print(f"{source} {extension}: {state}")
        for line in new_summary.decode(errors="replace").splitlines():
            if line.startswith("Lines Assembled") and not is_basic(source):
                print(f"{source}: {line}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
