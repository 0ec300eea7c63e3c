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

The same stages are timed for a program of 4 lines (the start-up that every
small build pays) and for the largest generated program that still builds
without an error on the 1QC03 and on the 1QD04 (found by building; the table
says how much of the program memory it fills). The larger programs fit no
device and time the error path.

Every program runs pinned to one processor. The runs go in rounds: each
round times every stage of every program once, so that a slow spell of the
machine falls alike on the sizes that are compared. The table gives the best
run of the rounds: seconds (wall clock), lines a second and the peak resident
memory. Below it, the ratios from one size to the next (ten times the lines)
and the assembler's speed per line against GNU as.

Then the serial download of the 1QC03 program's HEX file through the
editor's downloader against a simulated bootloader (bench/download_bench,
built beside the kit: a pseudo-terminal peer that answers at once and paces
each byte as a 19200-baud line), against the protocol's ceiling.

With --display (an X display, such as a running Xvfb), builds as the editor
starts them (TW_Vane PROGRAM -q, the windows shown) against the same builds
without a display: examples/blink.bas and a 2,000-line program on the 1QD04,
on every allowed processor.

    bench/run_bench.py [--kit build/kit] [--sizes 1000,10000,100000]
                       [--repeat 3] [--cpu N] [--keep DIR]
                       [--download-bench build/bench/download_bench]
                       [--display :N]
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

def basic_program(lines, device="1QC03"):
    """A program of exactly `lines` lines: blocks of an assignment or two, an
    IF/ELSE block, a FOR loop and a conditional jump, each under a label."""
    out = ["' Generated benchmark program", "DEVICE " + device, ""]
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


def reset_peak_memory():
    """A child started now reports as its peak memory at least this process's
    peak (the kernel carries it over into the child). Our own peak grows with
    the programs we write: set back to what we hold now, every child starts
    from the same floor."""
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
    except OSError:
        pass


def timed(argv, cwd, env, preexec=None):
    reset_peak_memory()
    start = time.perf_counter()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             preexec_fn=preexec)
    stderr = child.stderr.read()
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0
    seconds = time.perf_counter() - start
    return Run(seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, stderr.decode(errors="replace"))


class Timing:
    """A command timed once a round: every round runs each timing of the
    benchmark once, so that a slow spell of the machine (on a shared host its
    speed varies by a third from one minute to the next) falls alike on the
    small and the large programs whose times are compared. The best run of
    the rounds counts."""

    def __init__(self, prepare, argv, cwd, env, preexec=None):
        self.prepare, self.argv, self.cwd, self.env, self.preexec = prepare, argv, cwd, env, preexec
        self.best = None

    def run(self):
        self.prepare()
        run = timed(self.argv, self.cwd, self.env, self.preexec)
        if self.best is None or run.seconds < self.best.seconds:
            self.best = run


def run_rounds(timings, rounds):
    for _ in range(rounds):
        for timing in timings:
            timing.run()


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
    for name in os.listdir(kit):
        if name.endswith(".so"):
            shutil.copy2(os.path.join(kit, name), stub)
    assembler = os.path.join(stub, "INC", "VORNEWIN")
    with open(assembler, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")
    os.chmod(assembler, 0o755)
    return stub


STARTUP_PROGRAM = "DEVICE 1QC03\r\nDIM A AS BYTE\r\nA = 3\r\nEND\r\n"
# Program memory: words on the 14-bit core, bytes on the 16-bit core.
FIT_DEVICES = [("1QC03", 8192, "words"), ("1QD04", 32768, "bytes")]


def assembler_options(device):
    return ["/aINHX32" if device == "1QD04" else "/aINHX8M"] + COMPILER_OPTIONS[1:]


def write_program(folder, stem, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, stem + ".BAS"), "w", newline="") as f:
        f.write(text)


def stage_timings(kit, stub, folder, stem, env, device="1QC03", gas=None):
    """The timings of compile, assemble and build (and GNU as on as many
    lines) of the program in folder, in the order a round runs them."""
    timings = {
        "compile": Timing(lambda: remove_outputs(folder, stem),
                          [os.path.join(stub, "TW_Vane"), stem + ".BAS", "-q"], folder, env),
        "assemble": Timing(lambda: None,
                           [os.path.join(kit, "INC", "VORNEWIN")] + assembler_options(device) + [stem + ".ASM"],
                           folder, env),
        "build": Timing(lambda: remove_outputs(folder, stem),
                        [os.path.join(kit, "TW_Vane"), stem + ".BAS", "-q"], folder, env),
    }
    if gas:
        gas_source = os.path.join(folder, stem + ".s")

        def write_gas_source():
            # As many lines as the assembler read, once it has read them.
            if not os.path.exists(gas_source):
                with open(gas_source, "w") as f:
                    f.write(gas_program(os.path.join(folder, stem + ".ASM"),
                                        assembled_lines(timings["assemble"].best)))

        timings["gas"] = Timing(write_gas_source, [gas, gas_source, "-o", os.path.join(folder, stem + ".o")],
                                folder, env)
    return timings


def assembled_lines(run):
    found = re.search(r"Lines Assembled: (\d+)", run.stderr)
    return int(found.group(1)) if found else 0


def stage_results(folder, stem, timings):
    """{stage: (lines, run)} from the timings' best runs, and the assembler's
    error count."""
    lines_of_source = open(os.path.join(folder, stem + ".BAS"), newline="").read().count("\n")
    asm_run = timings["assemble"].best
    asm_lines = assembled_lines(asm_run)
    errors = re.search(r"Errors: (\d+)", asm_run.stderr)
    result = {"compile": (lines_of_source, timings["compile"].best), "assemble": (asm_lines, asm_run),
              "build": (lines_of_source, timings["build"].best)}
    if "gas" in timings:
        gas_run = timings["gas"].best
        if gas_run.stderr.strip():
            print("GNU as reports on %s:\n%s" % (os.path.join(folder, stem + ".s"), gas_run.stderr[:2000]),
                  file=sys.stderr)
        result["gas"] = (asm_lines, gas_run)
    return result, (errors.group(1) if errors else "0")


def code_used(kit, folder, stem, env):
    """The code size of a build without errors, or None."""
    remove_outputs(folder, stem)
    run = subprocess.run([os.path.join(kit, "TW_Vane"), stem + ".BAS", "-q"], cwd=folder, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    found = re.search(rb"Code Used:\s*(\d+)", run.stdout)
    return int(found.group(1)) if run.returncode == 0 and found else None


def largest_fitting(kit, folder, device, env):
    """The most lines of the generated program that build without an error
    on the device, and the code they use."""
    stem = "FIT"
    fits, fails = 100, 2000
    while True:
        write_program(folder, stem, basic_program(fails, device))
        if code_used(kit, folder, stem, env) is None:
            break
        fits, fails = fails, fails * 2
    while fails - fits > 1:
        middle = (fits + fails) // 2
        write_program(folder, stem, basic_program(middle, device))
        if code_used(kit, folder, stem, env) is None:
            fails = middle
        else:
            fits = middle
    write_program(folder, stem, basic_program(fits, device))
    return fits, code_used(kit, folder, stem, env)


def all_processors():
    os.sched_setaffinity(0, ALLOWED_PROCESSORS)


ALLOWED_PROCESSORS = os.sched_getaffinity(0)


def download_figure(download_bench, hex_file, display):
    env = dict(os.environ)
    if display:
        env["DISPLAY"] = display
    else:
        env.pop("DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "offscreen"
    env.pop("TWV_HEADLESS", None)
    # The bootloader and the downloader are two threads: never on one processor.
    run = subprocess.run([download_bench, hex_file], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         preexec_fn=all_processors)
    text = run.stdout.decode(errors="replace").strip()
    return text if run.returncode == 0 else "download_bench failed: " + run.stderr.decode(errors="replace")[-500:]


def windowed_figures(args, kit, work, display):
    """Builds with the windows shown against the same builds without a display."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(work, "display")
    os.makedirs(folder, exist_ok=True)
    shutil.copy2(os.path.join(root, "examples", "blink.bas"), folder)
    write_program(folder, "P2000", basic_program(2000, "1QD04"))
    headless = dict(os.environ, TWV_HEADLESS="1")
    shown = dict(os.environ, DISPLAY=display)
    for env in (headless, shown):
        env.pop("WAYLAND_DISPLAY", None)
    shown.pop("TWV_HEADLESS", None)
    shown.pop("QT_QPA_PLATFORM", None)
    rows = []  # (source, headless timing, timing with windows)
    for source in ("blink.bas", "P2000.BAS"):
        stem = os.path.splitext(source)[0]
        rows.append((source,) + tuple(
            Timing(lambda stem=stem: remove_outputs(folder, stem), [os.path.join(kit, "TW_Vane"), source, "-q"],
                   folder, env, preexec=all_processors) for env in (headless, shown)))
    run_rounds([timing for row in rows for timing in row[1:]], args.repeat)
    return [(source, headless_run.best, shown_run.best) for source, headless_run, shown_run in rows]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--kit", default=os.path.join(root, "build", "kit"))
    parser.add_argument("--sizes", default="1000,10000,100000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=None, help="processor to run on (default: the last allowed)")
    parser.add_argument("--keep", default=None, help="folder for the programs and outputs (kept)")
    parser.add_argument("--download-bench", default=None,
                        help="the download benchmark program (default: bench/download_bench beside the kit)")
    parser.add_argument("--display", default=None, help="an X display for the builds with windows")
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

    def add_rows(label, result, errors):
        for stage, (lines, run) in result.items():
            note = "%s assembler errors" % errors if stage == "assemble" and errors != "0" else ""
            rows.append((label, stage, lines, run, note))

    # Every program is written (and the largest that fit found) before any
    # is timed; then the rounds.
    programs = []  # (label, folder, stem, timings)
    folder = os.path.join(work, "startup")
    write_program(folder, "P4", STARTUP_PROGRAM)
    programs.append(("4 lines", folder, "P4", stage_timings(kit, stub, folder, "P4", env)))

    fitted = []
    for device, memory, unit in FIT_DEVICES:
        folder = os.path.join(work, "fit-" + device)
        lines, used = largest_fitting(kit, folder, device, env)
        fitted.append((device, lines, used, memory, unit, os.path.join(folder, "FIT.HEX")))
        programs.append(("fit " + device, folder, "FIT", stage_timings(kit, stub, folder, "FIT", env, device)))

    for size in sizes:
        folder = os.path.join(work, str(size))
        stem = "P%d" % size
        write_program(folder, stem, basic_program(size))
        programs.append((str(size), folder, stem, stage_timings(kit, stub, folder, stem, env, gas=gas)))

    run_rounds([timing for _, _, _, timings in programs for timing in timings.values()], args.repeat)
    for label, folder, stem, timings in programs:
        result, errors = stage_results(folder, stem, timings)
        if label in [str(size) for size in sizes]:
            results[int(label)] = result
        add_rows(label, result, errors)

    print("One processor (%d); best of %d rounds (each runs every program's stages once); programs in %s" % (
        cpu, args.repeat, work))
    print()
    print("%9s  %-9s %9s %9s %9s %12s %9s  %s" % ("program", "stage", "lines", "seconds", "cpu s", "lines/s",
                                                 "peak MB", ""))
    for label, stage, lines, run, note in rows:
        rate = lines / run.seconds if run.seconds > 0 else 0
        print("%9s  %-9s %9d %9.3f %9.3f %12.0f %9.1f  %s" % (label, stage, lines, run.seconds, run.cpu, rate,
                                                              run.peak_kb / 1024.0, note))
    print()
    for device, lines, used, memory, unit, _ in fitted:
        print("fit %s: the largest program that builds without an error has %d lines and uses %s of %d %s "
              "(%.1f %%)" % (device, lines, used, memory, unit, 100.0 * (used or 0) / memory))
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

    download_bench = args.download_bench or os.path.join(os.path.dirname(kit), "bench", "download_bench")
    print()
    if os.path.exists(download_bench):
        print("fit 1QC03 " + download_figure(download_bench, fitted[0][5], args.display))
    else:
        print("no download figure: %s is not built" % download_bench)

    if args.display:
        print()
        print("With the windows shown on %s, every allowed processor, best of %d rounds:" % (args.display, args.repeat))
        for source, headless, shown in windowed_figures(args, kit, work, args.display):
            print("%10s  headless %.3f s, with windows %.3f s: %+.3f s, x%.2f" % (
                source, headless.seconds, shown.seconds, shown.seconds - headless.seconds,
                shown.seconds / headless.seconds))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
