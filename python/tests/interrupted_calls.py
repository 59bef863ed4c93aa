"""The child of test_signals.py: calls of one printer, each ended by a
SIGINT that the parent sends at a random time.

usage: interrupted_calls.py ROUNDS

Each round writes "go N" and makes a call: of endless items in each view,
through write() and the str views, or of a large JSON document, which
ends by itself.  A SIGINT arrives before the call, during it or after it:
a call that ends, ends with its whole output, and the round then waits
for the SIGINT (on the signal's wakeup descriptor, which holds a byte for
a signal that came before the wait began); so each round ends in one
KeyboardInterrupt, after which
the printer must print as before.  The round writes "interrupted N
completed|cancelled"; the child writes "done" at the end, and nothing on
standard error.
"""
import io
import json
import os
import select
import signal
import sys

import cliprn

ENTRY = "/show/interfaces/interface"
SMALL = [(ENTRY, "eth0", True), (ENTRY + "/speed", 100, False)]
DOCUMENT = json.dumps({"interfaces": [{"name": f"eth{i}", "mtu": 1500 + i, "state": "up"}
                                      for i in range(20000)]})


def endless():
    n = 0
    while True:
        yield ENTRY, f"eth{n}", True
        yield ENTRY + "/speed", n * 10, False
        yield ENTRY + "/description", "port", False
        n += 1


def calls(p):
    """Each kind of call: a function of the printer and what it must give
    when it ends (None: it never ends by itself)."""
    kinds = []
    for view in cliprn.View:
        kinds.append((lambda view=view: p.write(view, endless(), io.BytesIO()), None))
    for method in (p.listing, p.table, p.json):
        kinds.append((lambda method=method: method(endless()), None))
    for view in cliprn.View:
        kinds.append((lambda view=view: p.document(DOCUMENT, view), p.document(DOCUMENT, view)))
    return kinds


def drain(fd):
    """Takes the bytes of the signals that came before."""
    try:
        while os.read(fd, 512):
            pass
    except BlockingIOError:
        pass


def main():
    rounds = int(sys.argv[1])
    # Python's own handler, even when the child was started with SIGINT
    # ignored (as a background job of a shell without job control is).
    signal.signal(signal.SIGINT, signal.default_int_handler)
    wake, woken = os.pipe()
    os.set_blocking(wake, False)
    os.set_blocking(woken, False)
    signal.set_wakeup_fd(woken)
    p = cliprn.Printer()
    small = p.listing(SMALL)
    kinds = calls(p)
    for n in range(rounds):
        call, expected = kinds[n % len(kinds)]
        completed = False
        try:
            drain(wake)  # the parent signals only after "go"
            print(f"go {n}", flush=True)
            result = call()
            completed = True
            assert result == expected, f"round {n}: a completed call printed otherwise"
            while True:  # the SIGINT is on its way; its handler raises
                select.select([wake], [], [])
        except KeyboardInterrupt:
            assert p.listing(SMALL) == small, f"round {n}: the printer prints otherwise"
            print(f"interrupted {n} {'completed' if completed else 'cancelled'}", flush=True)
    print("done", flush=True)


main()
