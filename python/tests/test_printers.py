"""Printers side by side: each has its own settings and mode flags, calls
nest (a printer called from inside the items of another call, its own
too), and threads print at once."""
import threading

import cliprn
from conftest import CASES, EXAMPLES, read_response

INTERFACES = read_response(EXAMPLES / "show-interfaces.rsp")
COUNTERS = read_response(EXAMPLES / "show-interfaces-counters-brief.rsp")
CARRY = read_response(CASES / "carry-first.rsp")


def alone(settings, view, items):
    return getattr(cliprn.Printer(**settings), view)(items)


def test_two_printers_interleaved():
    narrow, wide = cliprn.Printer(width=40), cliprn.Printer(width=132, trim=True)
    inner = []

    def outer_items():
        # Each item of the narrow listing lets the wide printer print a
        # table; the first also toggles the wide printer's flags.
        for n, item in enumerate(INTERFACES):
            inner.append(wide.table(COUNTERS))
            if n == 0:
                wide.listing(CARRY)
            yield item

    assert narrow.listing(outer_items()) == alone({"width": 40}, "listing", INTERFACES)
    assert set(inner) == {alone({"width": 132, "trim": True}, "table", COUNTERS)}
    # The wide printer's flags stay toggled, the narrow one's never were.
    toggled = cliprn.Printer(width=132, trim=True)
    toggled.listing(CARRY)
    assert wide.listing(INTERFACES) == toggled.listing(INTERFACES)
    assert narrow.listing(INTERFACES) == alone({"width": 40}, "listing", INTERFACES)


def test_a_printer_called_from_inside_its_own_call():
    p = cliprn.Printer(width=40)
    inner = []

    def items():
        for n, item in enumerate(INTERFACES):
            if n == 3:
                inner.append(p.table(COUNTERS))
            yield item

    assert p.listing(items()) == alone({"width": 40}, "listing", INTERFACES)
    assert inner == [alone({"width": 40}, "table", COUNTERS)]


def test_threads_print_at_once():
    cases = [({"width": 40}, "listing", INTERFACES), ({"trim": True}, "table", COUNTERS),
             ({}, "json", INTERFACES), ({"width": 132}, "table", COUNTERS)]
    expected = [alone(*case) for case in cases]
    results = [[] for _ in cases]

    def run(n):
        settings, view, items = cases[n]
        p = cliprn.Printer(**settings)
        for _ in range(200):
            results[n].append(getattr(p, view)(items))

    threads = [threading.Thread(target=run, args=(n,)) for n in range(len(cases))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert [set(r) for r in results] == [{e} for e in expected]
