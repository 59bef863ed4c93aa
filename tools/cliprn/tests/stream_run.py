#!/usr/bin/env python3
"""Checks that cliprn prints a response file while it reads it.

  stream_run.py CLIPRN

- A response of 6,000,000 items (96 MB) from a pipe is printed with 100 MB
  of address space: a reader that served the file only once it held all
  of it would run out of memory.
- A file whose bad line comes after more than a megabyte of output: the
  listing and the tables print exactly what the file before that line
  prints, the JSON document is left unfinished (no JSON parser takes it,
  though it starts as the document of the lines before), and every view
  says the line's number and exits with status 2.
"""
import json
import os
import resource
import subprocess
import sys
import tempfile

ADDRESS_SPACE = 100 * 1000 * 1000
ENTRIES = 30000  # lines before the bad one: a JSON view of about 2 MB


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def check_bounded_memory(cliprn):
    source = subprocess.Popen(["sh", "-c", "yes 'attr /show/a/b 1' | head -n 6000000"],
                              stdout=subprocess.PIPE)
    result = subprocess.run([cliprn, "-"], stdin=source.stdout, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, preexec_fn=limit_address_space)
    source.stdout.close()
    source.wait()
    if result.returncode != 0 or result.stderr:
        return ["a 96 MB pipe in 100 MB: status %d, %s" % (result.returncode, result.stderr)]
    return []


def run(cliprn, args, path):
    return subprocess.run([cliprn] + args + [path], capture_output=True,
                          env=dict(os.environ, LC_ALL="C"))


def check_late_error(cliprn, scratch):
    good = os.path.join(scratch, "good.rsp")
    bad = os.path.join(scratch, "bad.rsp")
    with open(good, "w") as f:
        for i in range(ENTRIES):
            f.write("key /show/interfaces/interface ge-%d\n"
                    "attr /show/interfaces/interface/speed 10G\n" % i)
    with open(good) as f:
        text = f.read()
    with open(bad, "w") as f:
        f.write(text + 'attr /show/interfaces/interface/description "open\n')
    message = ('%s:%d: unterminated quoted value (missing closing ")\n' %
               (bad, 2 * ENTRIES + 1)).encode()
    problems = []
    for args in ([], ["--table"], ["--json"]):
        whole = run(cliprn, args, good)
        cut = run(cliprn, args, bad)
        name = " ".join(args) or "listing"
        if cut.returncode != 2 or cut.stderr != message:
            problems.append("%s: status %d, stderr %r" % (name, cut.returncode, cut.stderr))
        if args != ["--json"]:
            if cut.stdout != whole.stdout:
                problems.append("%s: the output differs from the good lines' own" % name)
            continue
        try:
            json.loads(cut.stdout)
            problems.append("--json: the document of a bad file reads as whole")
        except ValueError:
            pass
        if not cut.stdout or not whole.stdout.startswith(cut.stdout):
            problems.append("--json: %d bytes, not the start of the good lines' document"
                            % len(cut.stdout))
    return problems


def main():
    cliprn = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        problems = check_bounded_memory(cliprn) + check_late_error(cliprn, scratch)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)

if __name__ == "__main__":
    main()
