#!/usr/bin/env python3
"""INCLUDE expansion benchmark of the compiler.

For each shape and size, writes a program of comment lines whose INCLUDE
files make the given number of lines, runs TW_Vane on it (headless) and
times the whole build. The time should grow in proportion to the lines: the
last column gives the ratio of one size's time to the previous size's, which
stays near the ratio of the sizes (2) when the expansion is linear and nears
its square (4) when it is not.

  chain    a file that includes the next, N files deep
  lines    N INCLUDE lines of one small file
  fanout   files that each include the next level's files several times

With --case lower the files and their INCLUDE lines have lower-case names,
which the compiler (reading names in upper case) finds by their folder's
listing rather than by the exact name.

    bench/include_bench.py [--kit build/kit] [--sizes 10000,20000,40000]
                           [--shapes chain,lines,fanout] [--case upper|lower]
                           [--repeat 3]

Each build runs --repeat times; the table gives the best.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time


def chain(folder, n, name):
    for i in range(n):
        with open(os.path.join(folder, name("C%d.INC" % i)), "w") as f:
            f.write("' chain %d\n" % i)
            if i + 1 < n:
                f.write('INCLUDE "%s"\n' % name("C%d.INC" % (i + 1)))
    return ['INCLUDE "%s"' % name("C0.INC")]


def lines(folder, n, name):
    with open(os.path.join(folder, name("ONE.INC")), "w") as f:
        f.write("' one line\n")
    return ['INCLUDE "%s"' % name("ONE.INC")] * n


def fanout(folder, n, name):
    # Levels of files, each including the next level's file `width` times;
    # the program includes the first level as often as makes n lines.
    width, depth = 4, 6
    expanded = 1  # the lines of one expansion of the deepest level
    for i in reversed(range(depth)):
        with open(os.path.join(folder, name("F%d.INC" % i)), "w") as f:
            f.write("' level %d\n" % i)
            if i + 1 < depth:
                f.write(('INCLUDE "%s"\n' % name("F%d.INC" % (i + 1))) * width)
        if i + 1 < depth:
            expanded = 1 + width + width * expanded
    return ['INCLUDE "%s"' % name("F0.INC")] * max(1, n // expanded)


SHAPES = {"chain": chain, "lines": lines, "fanout": fanout}


def build_seconds(kit, folder, source_lines):
    source = os.path.join(folder, "PROG.BAS")
    with open(source, "w") as f:
        f.write("\r\n".join(["DEVICE 1QC03"] + source_lines + ["END"]) + "\r\n")
    env = dict(os.environ, TWV_HEADLESS="1")
    start = time.monotonic()
    subprocess.run([os.path.join(kit, "TW_Vane"), source, "-q"], cwd=folder, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    seconds = time.monotonic() - start
    with open(os.path.join(folder, "PROG.TWE")) as f:
        outcome = f.readline().strip()
    return seconds, outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kit", default="build/kit")
    parser.add_argument("--sizes", default="10000,20000,40000")
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--case", choices=["upper", "lower"], default="upper")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    kit = os.path.abspath(args.kit)
    sizes = [int(s) for s in args.sizes.split(",")]
    file_name = str.lower if args.case == "lower" else str.upper
    print("%-8s %8s %10s %7s  %s" % ("shape", "lines", "seconds", "ratio", "report"))
    for name in args.shapes.split(","):
        shape = SHAPES[name]
        previous = None
        for n in sizes:
            folder = tempfile.mkdtemp(prefix="twv-include-bench-")
            try:
                source_lines = shape(folder, n, file_name)
                runs = [build_seconds(kit, folder, source_lines) for _ in range(max(1, args.repeat))]
                seconds, outcome = min(runs)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            ratio = "" if previous is None else "%.2f" % (seconds / previous)
            print("%-8s %8d %10.3f %7s  %s" % (name, n, seconds, ratio, outcome[:40]))
            previous = seconds


if __name__ == "__main__":
    main()
