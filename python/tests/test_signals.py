"""^C and other signals during a call: whenever a SIGINT arrives (before,
during or after a call, in every view), the call either ends with its
whole output or raises KeyboardInterrupt, never crashes or hangs, and the
printer prints as before.  An exception raised by a signal handler, which
Python may raise on entering one of the package's callbacks, comes out of
the call in the same way.

The arrival times are random; no assertion depends on them.  The timeouts
only guard against a hang.  $CLIPRN_SIGINT_ROUNDS sets the number of
SIGINTs (240 by default; the 1,000-run check: CLIPRN_SIGINT_ROUNDS=1000
ctest --preset default -R python.signals)."""
import io
import os
import random
import selectors
import signal
import subprocess
import sys
import time

import pytest

import cliprn
from conftest import HERE

HANG_GUARD = 120  # seconds for one round's line: only a hang takes that long


class Lines:
    """The child's standard output, a line at a time, with a hang guard."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.fd, selectors.EVENT_READ)
        self.buffer = b""

    def next(self, waiting_for):
        while b"\n" not in self.buffer:
            if not self.selector.select(HANG_GUARD):
                raise AssertionError(f"no line from the child in {HANG_GUARD} s ({waiting_for}): "
                                     "it hangs")
            data = os.read(self.fd, 4096)
            if not data:
                return None
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()


def test_random_sigints_end_each_call_with_keyboard_interrupt():
    rounds = int(os.environ.get("CLIPRN_SIGINT_ROUNDS", "240"))
    child = subprocess.Popen([sys.executable, str(HERE / "interrupted_calls.py"), str(rounds)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        lines = Lines(child.stdout)
        ends = {"completed": 0, "cancelled": 0}
        for n in range(rounds):
            assert lines.next(f"round {n}'s start") == f"go {n}"
            # Anywhere from before the call to well into it (or after
            # it, for a call that ends): any time will do.
            time.sleep(random.uniform(0, 0.03))
            child.send_signal(signal.SIGINT)
            line = lines.next(f"round {n}'s end")
            assert line is not None and line.startswith(f"interrupted {n} "), \
                (line, child.stderr.read().decode() if line is None else "")
            ends[line.split()[2]] += 1
        assert lines.next("the child's end") == "done"
        assert child.wait(HANG_GUARD) == 0
        assert child.stderr.read() == b""
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        child.stdout.close()
        child.stderr.close()
    print(f"{rounds} SIGINTs: {ends}")


class Alarm(Exception):
    pass


def _endless():
    n = 0
    while True:
        yield "/show/interfaces/interface", f"eth{n}", True
        yield "/show/interfaces/interface/speed", n, False
        n += 1


@pytest.fixture
def raising_alarm():
    def handler(signum, frame):
        raise Alarm()
    previous = signal.signal(signal.SIGALRM, handler)
    yield
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


def test_a_signal_handlers_exception_comes_out_of_the_call(raising_alarm):
    # The handler runs wherever the interpreter is when the alarm comes:
    # in the items, in the package's code, or on entering a callback.
    p = cliprn.Printer()
    small = [("/show/a/b", "x", True), ("/show/a/b/c", 1, False)]
    expected = p.listing(small)
    for n in range(150):
        view = list(cliprn.View)[n % 3]
        with pytest.raises(Alarm):
            signal.setitimer(signal.ITIMER_REAL, random.uniform(0.0001, 0.01))
            p.write(view, _endless(), io.BytesIO())
        assert p.listing(small) == expected
