#!/usr/bin/env bash
# Runs two builds of the program on the same GEDCOM files and reports every difference of what
# they show and write: a change that is not meant to change a screen or an output file must
# leave both byte for byte as they were.
#
#   scripts/compare-builds.sh [-j JOBS] [-t SECONDS] OLD_PROGRAM NEW_PROGRAM [FILE ...]
#
# Each file is run through every row of the command table of the tests
# (tests/**/command_scripts.h: the command and the answers to its questions), as file 1, with
# file 2 as the row says (the same file, a copy, or the next file of the list). The two
# programs run in scratch folders of their own with the manual tolven.txt beside the inputs.
# Compared: the screen (standard output), standard error, the exit code and every file the
# run leaves in its folder, with the banner's build time and the clock lines masked. Without
# files, the pair in examples/ is used. JOBS runs go side by side (half the cores by
# default); a run longer than SECONDS (120) counts as a difference. Exit code 0 when nothing
# differs, 1 when something does, 2 for a wrong call.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$root" "$@" <<'PYTHON'
import codecs
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

root = pathlib.Path(sys.argv[1])
args = sys.argv[2:]
usage = "usage: scripts/compare-builds.sh [-j JOBS] [-t SECONDS] OLD_PROGRAM NEW_PROGRAM [FILE ...]"


def refuse(message):
    print(message, file=sys.stderr)
    sys.exit(2)


jobs = max(1, (os.cpu_count() or 2) // 2)
timeout = 120.0
while args and args[0] in ("-j", "-t"):
    try:
        if args[0] == "-j":
            jobs = max(1, int(args[1]))
        else:
            timeout = float(args[1])
    except (IndexError, ValueError):
        refuse(usage)
    args = args[2:]
if len(args) < 2:
    refuse(usage)
programs = [os.path.abspath(p) for p in args[:2]]
for program in programs:
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        refuse(f"compare-builds: {program} is not a program")
files = [os.path.abspath(f) for f in args[2:]] or [
    str(root / "examples" / "new.ged"), str(root / "examples" / "old.ged")]
for f in files:
    if not os.path.isfile(f):
        refuse(f"compare-builds: no file {f}")
manual = root / "tolven.txt"


def command_rows():
    """The rows of the command table: (name, second file, typed lines)."""
    found = sorted((root / "tests").rglob("command_scripts.h"))
    if not found:
        refuse("compare-builds: no command_scripts.h under tests/")
    text = found[0].read_text()
    # Comments out, strings kept (a comment may quote an answer).
    text = re.sub(r'"(?:[^"\\]|\\.)*"|//[^\n]*',
                  lambda m: m.group(0) if m.group(0).startswith('"') else "", text)
    string = r'"(?:[^"\\]|\\.)*"'
    row = re.compile(r'\{\s*(' + string + r')\s*,\s*SecondFile::(k\w+)\s*,\s*\{((?:\s*' +
                     string + r'\s*,?)*)\s*\}\s*\}')
    unquote = lambda s: codecs.decode(s[1:-1], "unicode_escape")
    rows = [(unquote(m.group(1)), m.group(2), [unquote(s) for s in re.findall(string, m.group(3))])
            for m in row.finditer(text)]
    if not rows:
        refuse(f"compare-builds: no command rows in {found[0]}")
    return rows


BANNER = re.compile(rb"(?m)^(TOLVEN {6}- ).*$")
CLOCK = re.compile(rb"(?:Sun|Mon|Tue|Wed|Thu|Fri|Sat) (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|"
                   rb"Oct|Nov|Dec) \d\d \d\d:\d\d:\d\d \d{4}")


def masked(data):
    return CLOCK.sub(b"<clock>", BANNER.sub(rb"\1<build>", data))


def run(program, scratch, row, file1, file2):
    """What one run shows and leaves: a dict of named outcomes."""
    name, second, lines = row
    folder = tempfile.mkdtemp(dir=scratch)
    try:
        shutil.copyfile(manual, os.path.join(folder, "tolven.txt"))
        shutil.copyfile(file1, os.path.join(folder, "a.ged"))
        typed = "a.ged\n"
        other = file2 if second == "kOther" else file1
        if second == "kSame":
            typed += "\n"
        else:
            shutil.copyfile(other, os.path.join(folder, "b.ged"))
            typed += "b.ged\n"
        if os.path.getsize(other) > os.path.getsize(file1):
            typed += "y\n"
        typed += "".join(line + "\n" for line in lines)
        env = dict(os.environ, TOLVEN_HISTORY="off")
        try:
            done = subprocess.run([program], cwd=folder, input=typed.encode("latin-1"), env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            return {"exit": b"no end within %d s" % timeout}
        outcome = {"screen": masked(done.stdout), "stderr": masked(done.stderr),
                   "exit": b"%d" % done.returncode}
        for entry in sorted(os.listdir(folder)):
            if entry in ("tolven.txt", "a.ged", "b.ged"):
                continue
            with open(os.path.join(folder, entry), "rb") as f:
                outcome["file " + entry] = masked(f.read())
        return outcome
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def first_difference(a, b):
    """Where two texts part: the line number and both lines."""
    la, lb = a.split(b"\n"), b.split(b"\n")
    for k in range(max(len(la), len(lb))):
        x = la[k] if k < len(la) else b"<end>"
        y = lb[k] if k < len(lb) else b"<end>"
        if x != y:
            return f"line {k + 1}: {x[:120]!r} != {y[:120]!r}"
    return "same lines"


def compare(scratch, row, k):
    file1, file2 = files[k], files[(k + 1) % len(files)]
    old, new = (run(p, scratch, row, file1, file2) for p in programs)
    found = []
    for key in sorted(set(old) | set(new)):
        if key not in old or key not in new:
            found.append(f"{key}: only in the {'new' if key in new else 'old'} build's run")
        elif old[key] != new[key]:
            found.append(f"{key}: {first_difference(old[key], new[key])}")
    return found


rows = command_rows()
scratch = tempfile.mkdtemp(prefix="compare-builds.")
try:
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        tasks = [(k, row, pool.submit(compare, scratch, row, k))
                 for k in range(len(files)) for row in rows]
        differences = 0
        for k, row, task in tasks:
            found = task.result()
            if found:
                differences += 1
                print(f"{files[k]}, {row[0]}:")
                for line in found:
                    print("  " + line)
finally:
    shutil.rmtree(scratch, ignore_errors=True)
print(f"compare-builds: {len(tasks)} runs of each build ({len(files)} files, {len(rows)} rows), "
      f"{differences} with differences")
sys.exit(1 if differences else 0)
PYTHON
