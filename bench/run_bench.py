#!/usr/bin/env python3
"""Build-speed benchmark of the kit.

Generates BASIC programs of the given sizes (assignments, IF blocks, FOR
loops, labels and jumps on the 1QC03), and for each size times

  compile    TW_Vane alone (a stand-in assembler that does nothing),
  assemble   VORNEWIN alone on the assembler source the compiler wrote,
  build      TW_Vane with the real assembler, the whole build,
  gas        the system's assembler (GNU as) on a file of as many lines as
             VORNEWIN reads, with the same share of macro calls, banked
             accesses and labels, for comparison per line.

Every program runs pinned to one processor. The table gives the best of the
repeated runs: seconds (wall clock), lines a second and the peak resident
memory. Below it, the ratios from one size to the next (ten times the lines)
and the assembler's speed per line against GNU as.

    bench/run_bench.py [--kit build/kit] [--sizes 1000,10000,100000]
                       [--repeat 3] [--cpu N] [--keep DIR]
"""
import argparse
import os
import re
import resource  # noqa: F401  (wait4 reports through it)
import shutil
import subprocess
import sys
import tempfile
import time

COMPILER_OPTIONS = ["/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"]


# ---------------------------------------------------------------- programs

def basic_program(lines):
    """A program of exactly `lines` lines: blocks of an assignment or two, an
    IF/ELSE block, a FOR loop and a conditional jump, each under a label."""
    out = ["' Generated benchmark program", "DEVICE 1QC03", ""]
    out += ["DIM B%d AS BYTE" % i for i in range(8)]
    out += ["DIM W%d AS WORD" % i for i in range(4)]
    out += ["DIM I AS BYTE", ""]
    n = 0
    while True:
        k = n % 8
        block = [
            "L%d:" % n,
            "    B%d = B%d + %d" % (k, (k + 1) % 8, n % 200 + 1),
            "    W%d = W%d - B%d" % (n % 4, (n + 1) % 4, k),
            "    IF B%d > %d THEN" % (k, n % 250),
            "        B%d = B%d & 15" % ((k + 2) % 8, k),
            "    ELSE",
            "        W%d = W%d + 1" % (n % 4, n % 4),
            "    ENDIF",
            "    FOR I = 0 TO %d" % (n % 9 + 1),
            "        B%d = B%d + I" % ((k + 3) % 8, (k + 3) % 8),
            "    NEXT",
            # The label table holds 1000 names: jump back to the first 900.
            "    IF B%d = 0 THEN GOTO L%d" % (k, (n // 2) % 900),
        ]
        if len(out) + len(block) > lines - 1:
            break
        out += block
        n += 1
    while len(out) < lines - 1:
        out.append("    B%d = %d" % (len(out) % 8, len(out) % 256))
    out.append("    END")
    return "\r\n".join(out[:lines]) + "\r\n"


def bank_switch_macro():
    """The bank switch: for each bank the register lies in, and each bank
    selected before, the bit changes between the two."""
    out = [".macro sab v"]
    for bank in range(4):
        out.append(" .if ((\\v & 384) == %d)" % (bank * 128))
        for before in range(4):
            if before == bank:
                continue
            out.append("  .if (pab == %d)" % before)
            for bit, mask in ((1, 32), (2, 64)):
                if before & bit and not bank & bit:
                    out.append("   andb $%d, 3" % (255 - mask))
                elif bank & bit and not before & bit:
                    out.append("   orb $%d, 3" % mask)
            out.append("  .endif")
        out.append("  .set pab, %d" % bank)
        out.append(" .endif")
    out.append(".endm")
    return "\n".join(out) + "\n"


def page_bits(value, indent):
    """The page-selecting bits set from bits 11 and 12 of a value."""
    pad = " " * indent
    out = []
    for bit, mask in ((2048, 8), (4096, 16)):
        out += [pad + ".if ((%s & %d) == 0)" % (value, bit),
                pad + " andb $%d, 10" % (255 - mask),
                pad + ".else",
                pad + " orb $%d, 10" % mask,
                pad + ".endif"]
    return "\n".join(out) + "\n"


def banked_test(indent):
    """The test of a bit of a banked register, by the macro's first argument."""
    pad = " " * indent
    return "\n".join([pad + ".if (\\cst == 0)", pad + " testb $1, \\v",
                      pad + ".else", pad + " testb $2, \\v",
                      pad + ".endif"]) + "\n"


# The compiled program's library macros as GNU as macros of the same size: the
# bank switch (a chain of conditions on the register's bank and the bank last
# selected), the banked instructions that call it, and the page-selecting
# jumps. GNU as reads a file once, so the conditions test the operands'
# values where the original tests a label's address.
GAS_LIBRARY = (".set pab, 0\n" + bank_switch_macro() + r""".macro rab
 .if ((pab & 1) != 0)
  andb $223, 3
 .endif
 .if ((pab & 2) != 0)
  andb $191, 3
 .endif
 .set pab, 0
.endm
.macro banked b
 sab \b
 movb \b, %al
.endm
.macro tag cst, v, bit, dest
""" + page_bits("\\bit", 1) + r""" .if ((\v & 65408) != 0)
  sab \v
  clc
""" + banked_test(2) + r"""  stc
  rab
  jc 1f
 .else
  rab
""" + banked_test(2) + r""" .endif
1:
""" + page_bits("\\v", 1) + r""" jmp \dest
.endm
.macro fag dest
 rab
 .if (pab < 1)
""" + page_bits("pab", 2) + r""" .else
  .if (pab > 1)
""" + page_bits("pab", 3) + r"""  .else
   .if ((pab & 6144) == 0)
    movb $0, 10
   .else
    andb $247, 10
   .endif
  .endif
 .endif
 jmp \dest
.endm
""")


def gas_line(line):
    """The GNU as line that stands for one line of the compiled program."""
    text = line.rstrip()
    if not text or text.startswith(";"):
        return "# " + text[1:] if text else ""
    fields = text.split()
    if len(fields) >= 3 and fields[1].upper() == "EQU":
        return ".set %s, %s" % (fields[0].replace("@", "_"), fields[2])
    if not text[0].isspace():
        return "%s: rab" % fields[0].replace("@", "_")
    word = fields[0].upper()
    operands = [o.replace("@", "_") for o in "".join(fields[1:]).split(",") if o]
    if word == "T@G" and len(operands) == 4:
        return "\ttag %s" % ", ".join(operands)
    if word == "F@G" and operands:
        return "\tfag %s" % operands[0]
    if "@" in word and operands:
        return "\tbanked %s" % operands[0]
    if word in ("END", "#INCLUDE", "INCLUDE"):
        return "# " + text.strip()
    if operands:
        return "\tmovb $%d, %%al" % (sum(map(ord, operands[0])) % 256)
    return "\tnop"


def gas_program(asm_path, total_lines):
    """As many lines as VORNEWIN read: the library, then the program's own
    lines translated one for one, then blank lines for what is left."""
    with open(asm_path, "rb") as f:
        body = [gas_line(l) for l in f.read().decode("latin-1").splitlines()]
    library = GAS_LIBRARY.strip("\n").split("\n")
    lines = library + body
    lines += ["# padding"] * max(0, total_lines - len(lines))
    return "\n".join(lines[:max(total_lines, len(library) + len(body))]) + "\n"


# ---------------------------------------------------------------- runs

class Run:
    def __init__(self, seconds, cpu, peak_kb, stderr):
        self.seconds, self.cpu, self.peak_kb, self.stderr = seconds, cpu, peak_kb, stderr


def timed(argv, cwd, env):
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    stderr = child.stderr.read()
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    seconds = time.perf_counter() - start
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, stderr.decode(errors="replace"))


def best_of(repeat, prepare, argv, cwd, env):
    runs = []
    for _ in range(repeat):
        prepare()
        runs.append(timed(argv, cwd, env))
    return min(runs, key=lambda r: r.seconds)


def remove_outputs(folder, stem):
    for extension in (".ASM", ".TWV", ".TWE", ".HEX", ".LST", ".ERR", ".COD"):
        path = os.path.join(folder, stem + extension)
        if os.path.exists(path):
            os.remove(path)


def stand_in_kit(kit, folder):
    """A copy of the kit whose assembler does nothing, to time the compiler."""
    stub = os.path.join(folder, "compile-only-kit")
    if os.path.exists(stub):
        shutil.rmtree(stub)
    shutil.copytree(os.path.join(kit, "INC"), os.path.join(stub, "INC"))
    shutil.copy2(os.path.join(kit, "TW_Vane"), stub)
    assembler = os.path.join(stub, "INC", "VORNEWIN")
    with open(assembler, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(assembler, 0o755)
    return stub


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--kit", default=os.path.join(root, "build", "kit"))
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=None, help="processor to run on (default: the last allowed)")
    parser.add_argument("--keep", default=None, help="folder for the programs and outputs (kept)")
    args = parser.parse_args()

    kit = os.path.abspath(args.kit)
    cpu = args.cpu if args.cpu is not None else max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})
    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="twv-bench-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, TWV_HEADLESS="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    stub = stand_in_kit(kit, work)
    gas = shutil.which("as")
    sizes = [int(s) for s in args.sizes.split(",")]

    rows = []
    results = {}
    for size in sizes:
        folder = os.path.join(work, str(size))
        os.makedirs(folder, exist_ok=True)
        stem = "P%d" % size
        with open(os.path.join(folder, stem + ".BAS"), "w", newline="") as f:
            f.write(basic_program(size))

        compile_run = best_of(args.repeat, lambda: remove_outputs(folder, stem),
                              [os.path.join(stub, "TW_Vane"), stem + ".BAS", "-q"], folder, env)
        asm_lines = 0
        asm_run = best_of(args.repeat, lambda: None,
                          [os.path.join(kit, "INC", "VORNEWIN")] + COMPILER_OPTIONS + [stem + ".ASM"], folder, env)
        found = re.search(r"Lines Assembled: (\d+)", asm_run.stderr)
        asm_lines = int(found.group(1)) if found else 0
        errors = re.search(r"Errors: (\d+)", asm_run.stderr)
        build_run = best_of(args.repeat, lambda: remove_outputs(folder, stem),
                            [os.path.join(kit, "TW_Vane"), stem + ".BAS", "-q"], folder, env)
        result = {"compile": (size, compile_run), "assemble": (asm_lines, asm_run), "build": (size, build_run)}
        if gas:
            gas_source = os.path.join(folder, stem + ".s")
            with open(gas_source, "w") as f:
                f.write(gas_program(os.path.join(folder, stem + ".ASM"), asm_lines))
            gas_run = best_of(args.repeat, lambda: None, [gas, gas_source, "-o", os.path.join(folder, stem + ".o")],
                              folder, env)
            if gas_run.stderr.strip():
                print("GNU as reports on %s:\n%s" % (gas_source, gas_run.stderr[:2000]), file=sys.stderr)
            result["gas"] = (asm_lines, gas_run)
        results[size] = result
        for stage, (lines, run) in result.items():
            note = ""
            if stage == "assemble" and errors:
                note = "%s assembler errors" % errors.group(1) if errors.group(1) != "0" else ""
            rows.append((size, stage, lines, run, note))

    print("One processor (%d); best of %d runs; programs in %s" % (cpu, args.repeat, work))
    print()
    print("%9s  %-9s %9s %9s %9s %12s %9s  %s" % ("program", "stage", "lines", "seconds", "cpu s", "lines/s",
                                                 "peak MB", ""))
    for size, stage, lines, run, note in rows:
        rate = lines / run.seconds if run.seconds > 0 else 0
        print("%9d  %-9s %9d %9.3f %9.3f %12.0f %9.1f  %s" % (size, stage, lines, run.seconds, run.cpu, rate,
                                                              run.peak_kb / 1024.0, note))
    print()
    for a, b in zip(sizes, sizes[1:]):
        for stage in ("compile", "assemble", "build"):
            ra, rb = results[a][stage][1], results[b][stage][1]
            print("%6d -> %-6d %-9s time x%5.2f  memory x%5.2f  (lines x%.1f)" % (
                a, b, stage, rb.seconds / ra.seconds, rb.peak_kb / ra.peak_kb,
                results[b][stage][0] / max(1, results[a][stage][0])))
    if gas:
        print()
        for size in sizes:
            lines, own = results[size]["assemble"]
            _, theirs = results[size]["gas"]
            print("%6d: VORNEWIN %.0f lines/s, GNU as %.0f lines/s: %.2f of its speed per line" % (
                size, lines / own.seconds, lines / theirs.seconds, theirs.seconds / own.seconds))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
