#!/usr/bin/env python3
"""Times cliprn --from-json on generated documents and checks its cost.

  large_input.py CLIPRN chains    three 999-deep chains (a leaf at each
                                  level; four of them in an array; nested
                                  lists), listing and tables: each run
                                  within 64 MB and 20 seconds (they take
                                  milliseconds; the bound only catches a
                                  cost that runs away, on any machine)
  large_input.py CLIPRN members   an object of 10,000,000 members (258 MB):
                                  the listing within 3 times the
                                  document's size; the tables, one whole
                                  table of 10,000,000 columns, within 3
                                  times plus 100 bytes a member (the
                                  table driver keeps a column's record,
                                  its cell, its index slot and copies of
                                  its heading, path and value: some 75
                                  bytes a column beyond the listing's
                                  cost); each within 60 s

Peak memory is measured by GNU time (%M).  Prints every figure.
"""
import os
import subprocess
import sys
import tempfile
import time


def chain(depth, name="c"):
    return "".join('{"k%d":"v","%s":' % (i % 10, name) for i in range(depth)) + "1" + "}" * depth


def nested_lists(depth):
    levels = depth // 2
    return ("".join('{"k":"v%d","l":[' % i for i in range(levels)) + '{"k":1}' +
            "]}" * levels)


def members(count, path):
    with open(path, "w") as f:
        f.write("{")
        step = 100000
        for start in range(0, count, step):
            f.write(",\n".join('"member%d": %d' % (i, i)
                               for i in range(start, min(start + step, count))))
            if start + step < count:
                f.write(",\n")
        f.write("}\n")


def run(cliprn, args, path):
    start = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-f", "%M", cliprn, "--from-json"] + args + [path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.monotonic() - start
    if result.returncode != 0:
        sys.exit("cliprn %s %s failed: %s" % (" ".join(args), path, result.stderr))
    kilobytes = int(result.stderr.strip().splitlines()[-1])
    return seconds, kilobytes * 1024


def main():
    cliprn, mode = sys.argv[1], sys.argv[2]
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        docs = []
        if mode == "chains":
            for name, text in (("chain", chain(999)),
                               ("four-chains", "[" + ",".join(chain(999, n) for n in "abcd") + "]"),
                               ("nested-lists", nested_lists(999))):
                path = os.path.join(scratch, name + ".json")
                with open(path, "w") as f:
                    f.write(text)
                docs.append((path, 64 << 20, 64 << 20, 20))
        else:
            path = os.path.join(scratch, "members.json")
            count = 10_000_000
            members(count, path)
            size = os.path.getsize(path)
            docs.append((path, 3 * size, 3 * size + 100 * count, 60))
        for path, listing_limit, table_limit, seconds_limit in docs:
            for args, limit in (([], listing_limit), (["-t"], table_limit)):
                seconds, peak = run(cliprn, args, path)
                ok = peak <= limit and seconds <= seconds_limit
                failed = failed or not ok
                print("%-18s %-3s %8d bytes: %6.2f s, peak %7.1f MB (%.2f times; limit %.1f MB, %d s)%s"
                      % (os.path.basename(path), " ".join(args), os.path.getsize(path), seconds,
                         peak / 1e6, peak / os.path.getsize(path), limit / 1e6, seconds_limit,
                         "" if ok else "  TOO MUCH"))
    sys.exit(1 if failed else 0)


main()
