"""Settings: each one against the cliprn tool's option of the same name,
given to the constructor or set as an attribute, and the refusals."""
import io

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
    ("table", {"wrap": True, "width": 30}, ["--wrap", "--width", "30"], COUNTERS),
    ("table", {"columns": "state,speed"}, ["-o", "state,speed"], None),
    ("table", {"columns": "SPEED", "sort": "speed", "descending": True},
     ["-o", "SPEED", "-x", "speed", "--desc"], None),
    ("table", {"sort": "state"}, ["-x", "state"], None),
    ("listing", {"whole_lines": True}, ["--whole-lines"], CASES / "long-value.rsp"),
    ("listing", {"whole_lines": False}, ["--no-whole-lines"], CASES / "long-value.rsp"),
    ("listing", {"filter": "state == up and speed > 100"}, ["-f", "state == up and speed > 100"],
     None),
    ("table", {"filter": "state =~ ^d", "sort": "speed", "descending": True},
     ["-f", "state =~ ^d", "-x", "speed", "--desc"], None),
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
    p = cliprn.Printer(width=100, utf8=True, safe=True, whole=True, trim=True, wrap=True,
                       columns=["rx-bytes", "tx-bytes"], sort="rx-bytes", descending=True,
                       key_columns=2, whole_lines=True)
    assert repr(p) == (
        "cliprn.Printer(width=100, utf8=True, safe=True, whole=True, trim=True, wrap=True, "
        "columns='rx-bytes,tx-bytes', sort='rx-bytes', descending=True, key_columns=2, "
        "whole_lines=True)")
    p.width, p.utf8, p.safe, p.whole, p.trim, p.wrap = 0, False, False, False, False, False
    p.columns, p.sort, p.descending, p.key_columns, p.whole_lines = "", None, False, 1, False
    assert repr(p) == repr(cliprn.Printer()) == \
        "cliprn.Printer(width=78, utf8=False, safe=False, whole=False, trim=False)"
    items = read_response(COUNTERS)
    assert p.table(items) == cliprn.Printer().table(items)


def test_key_columns_start_every_segment(tmp_path):
    # No cliprn option sets them for a response file: every segment of the
    # split table starts with the first two columns' headings.
    items = read_response(COUNTERS)
    p = cliprn.Printer(width=40, key_columns=2)
    segments = [s for s in p.table(items).split("\n\n") if s.strip()]
    headings = [s.lstrip("\n").split("\n")[0].split() for s in segments]
    assert len(segments) > 1 and all(h[:2] == headings[0][:2] for h in headings)
    assert cliprn.Printer(width=40).table(items) != p.table(items)


def test_messages_go_apart_from_the_output(tool):
    # A table of more columns than the library keeps: "Too many columns"
    # lines go to the messages file, each whole, text or binary; the output
    # is the tool's without them.
    items = [("/show/system/counter", "c0", True),
             *((f"/show/system/counter/n{i}", str(i), False) for i in range(60))]
    in_output = cliprn.Printer().table(items)
    text, binary = io.StringIO(), io.BytesIO()
    apart = cliprn.Printer(messages=text).table(items)
    cliprn.Printer(messages=binary).table(items)
    lines = text.getvalue().splitlines(keepends=True)
    assert lines and all(line.startswith("Too many columns in this table: ") for line in lines)
    assert binary.getvalue().decode() == text.getvalue()
    assert "".join(line for line in in_output.splitlines(keepends=True)
                   if line not in lines) == apart
    assert "Too many columns" not in apart


def test_a_check_line_never_goes_into_the_output(capfd):
    # A None path after another reads as "": the library's check line of
    # that broken promise goes to the messages file, else to the process's
    # standard error, never into the output.
    items = [("/show/a", "x", False), (None, "y", False)]
    messages = io.StringIO()
    assert cliprn.Printer(messages=messages).listing(items) == "a is x, y\n\n"
    assert messages.getvalue().startswith("Assertion failed (")
    assert messages.getvalue().count("\n") == 1 and messages.getvalue().endswith("\n")
    capfd.readouterr()
    assert cliprn.Printer().listing(items) == "a is x, y\n\n"
    assert capfd.readouterr() == ("", messages.getvalue())


def test_messages_file_exception_comes_out_of_the_call():
    class Full(io.StringIO):
        def write(self, s):
            raise OSError(28, "full")
    items = [("/show/system/counter", "c0", True),
             *((f"/show/system/counter/n{i}", str(i), False) for i in range(60))]
    p = cliprn.Printer(messages=Full())
    with pytest.raises(OSError) as raised:
        p.table(items)
    assert raised.value.errno == 28
    p.messages = None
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


@pytest.mark.parametrize("settings,error", [
    ({"key_columns": 0}, ValueError), ({"key_columns": 6}, ValueError),
    ({"key_columns": "2"}, TypeError), ({"key_columns": True}, TypeError),
    ({"columns": 5}, TypeError), ({"columns": ["a", 5]}, TypeError),
    ({"columns": ["a,b"]}, ValueError), ({"columns": ["a", ""]}, ValueError),
    ({"columns": "a\0b"}, ValueError), ({"sort": b"speed"}, TypeError),
    ({"sort": "sp\0eed"}, ValueError), ({"messages": "stderr"}, TypeError),
])
def test_other_settings_refused_leave_the_setting(settings, error):
    with pytest.raises(error):
        cliprn.Printer(**settings)
    p = cliprn.Printer(key_columns=2, columns="speed", sort="state")
    (name, value), = settings.items()
    with pytest.raises(error):
        setattr(p, name, value)
    assert (p.key_columns, p.columns, p.sort, p.messages) == (2, "speed", "state", None)


def test_closed_printer_refuses_every_call():
    with cliprn.Printer() as p:
        pass
    assert repr(p) == "<cliprn.Printer closed>"
    for call in (lambda: p.listing([]), lambda: setattr(p, "width", 80),
                 lambda: setattr(p, "trim", True)):
        with pytest.raises(ValueError, match="closed"):
            call()
    p.close()  # again: nothing to do


def test_a_bad_filter_raises_with_its_position_and_keeps_the_last():
    p = cliprn.Printer(filter="state == up")
    with pytest.raises(ValueError, match=r"at character 7: expected a comparison operator"):
        p.filter = "state up"
    with pytest.raises(ValueError, match=r"expected a regular expression"):
        cliprn.Printer(filter="state =~ '('")
    assert p.filter == "state == up"
    items = read_response(INTERFACES)
    assert p.listing(items) == cliprn.Printer(filter="state == up").listing(items)
    p.filter = ""
    assert p.filter is None
    assert p.listing(items) == cliprn.Printer().listing(items)
