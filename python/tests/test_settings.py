"""Settings: each one against the cliprn tool's option of the same name,
given to the constructor or set as an attribute, and the refusals."""
import pytest

import cliprn
from conftest import CASES, EXAMPLES, read_response

INTERFACES = EXAMPLES / "show-interfaces.rsp"
COUNTERS = EXAMPLES / "show-interfaces-counters-brief.rsp"


def wide_table(path, rows=120):
    """A response of more rows than a table holds, written to `path`."""
    lines = []
    for i in range(rows):
        lines += [f"key /show/interfaces/interface eth{i}",
                  f"attr /show/interfaces/interface/speed {i * 10}",
                  f"attr /show/interfaces/interface/state {'up' if i % 3 else 'down'}"]
    path.write_text("\n".join(lines) + "\n")
    return path


SETTINGS = [
    # view, settings, the tool's options, response
    ("listing", {"width": 40}, ["--width", "40"], INTERFACES),
    ("table", {"width": 132}, ["--width", "132"], COUNTERS),
    ("table", {"width": 20}, ["--width", "20"], COUNTERS),
    ("table", {"utf8": True}, ["--utf8"], CASES / "utf8.rsp"),
    ("table", {"utf8": True, "trim": True}, ["--utf8", "--trim"], CASES / "utf8.rsp"),
    ("listing", {"safe": True}, ["--safe"], CASES / "safe.rsp"),
    ("listing", {"utf8": True, "safe": True}, ["--utf8", "--safe"], CASES / "safe.rsp"),
    ("table", {"whole": True}, ["--whole-tables"], None),
    ("table", {"whole": True, "trim": True, "width": 1000},
     ["--whole-tables", "--trim", "--width", "1000"], None),
]


@pytest.mark.parametrize("view,settings,options,response", SETTINGS,
                         ids=[f"{v}-{'-'.join(s)}" for v, s, _, _ in SETTINGS])
def test_setting_prints_as_the_tools_option(tool, tmp_path, view, settings, options, response):
    response = response or wide_table(tmp_path / "wide.rsp")
    items = read_response(response)
    table_option = ["--table"] if view == "table" else []
    expected = tool(*table_option, *options, response)
    assert getattr(cliprn.Printer(**settings), view)(items) == expected

    # The same settings as attributes of a printer made with the defaults.
    p = cliprn.Printer()
    for name, value in settings.items():
        setattr(p, name, value)
    assert getattr(p, view)(items) == expected
    assert {name: getattr(p, name) for name in settings} == settings


def test_defaults_and_reset():
    p = cliprn.Printer(width=100, utf8=True, safe=True, whole=True, trim=True)
    assert repr(p) == "cliprn.Printer(width=100, utf8=True, safe=True, whole=True, trim=True)"
    p.width, p.utf8, p.safe, p.whole, p.trim = 0, False, False, False, False
    assert repr(p) == repr(cliprn.Printer()) == \
        "cliprn.Printer(width=78, utf8=False, safe=False, whole=False, trim=False)"
    items = read_response(COUNTERS)
    assert p.table(items) == cliprn.Printer().table(items)


@pytest.mark.parametrize("width,error", [
    (19, ValueError), (1001, ValueError), (-1, ValueError), (2**32 + 78, ValueError),
    ("80", TypeError), (80.0, TypeError), (True, TypeError), (None, TypeError),
])
def test_width_out_of_range_is_refused_and_leaves_the_setting(width, error):
    with pytest.raises(error):
        cliprn.Printer(width=width)
    p = cliprn.Printer(width=40)
    with pytest.raises(error):
        p.width = width
    assert p.width == 40
    items = read_response(INTERFACES)
    assert p.listing(items) == cliprn.Printer(width=40).listing(items)


def test_closed_printer_refuses_every_call():
    with cliprn.Printer() as p:
        pass
    assert repr(p) == "<cliprn.Printer closed>"
    for call in (lambda: p.listing([]), lambda: setattr(p, "width", 80),
                 lambda: setattr(p, "trim", True)):
        with pytest.raises(ValueError, match="closed"):
            call()
    p.close()  # again: nothing to do
