"""The three views against the cliprn tool on the same response files, and
where the output goes (str, text file, binary file)."""
import io
import json

import pytest

import cliprn
from conftest import CASES, EXAMPLES, HERE, read_response

README_ITEMS = [
    ("/show/interfaces/interface", "eth0", True),
    ("/show/interfaces/interface/speed", "100", False),
    ("/show/interfaces/interface/description", "uplink", False),
    ("/show/interfaces/interface", "eth1", True),
    ("/show/interfaces/interface/speed", "10", False),
]

VIEWS = [("listing", ()), ("table", ("--table",)), ("json", ("--json",)), ("xml", ("--xml",)),
         ("csv", ("--csv",)), ("json_lines", ("--json-lines",))]
RESPONSES = [HERE / "readme.rsp", *sorted(EXAMPLES.glob("*.rsp"))]


def test_readme_items_are_the_readme_file():
    assert read_response(HERE / "readme.rsp") == README_ITEMS


@pytest.mark.parametrize("view,options", VIEWS, ids=[v for v, _ in VIEWS])
@pytest.mark.parametrize("response", RESPONSES, ids=[r.stem for r in RESPONSES])
def test_view_prints_what_cliprn_prints(tool, response, view, options):
    printed = getattr(cliprn.Printer(), view)(read_response(response))
    assert printed == tool(*options, response)


def test_readme_example():
    p = cliprn.Printer()
    assert p.listing(README_ITEMS) == (
        "\n"
        "interface eth0\n"
        "  speed is 100, description is uplink\n"
        "\n"
        "interface eth1\n"
        "  speed is 10\n"
        "\n")
    assert p.table(iter(README_ITEMS)).splitlines()[2] == "eth0        100     uplink        "


def test_markers_and_mode_flags_last_per_printer(tool):
    # carry-first toggles the path context and the layout and leaves them
    # so: the same printer prints the next responses in those modes, as
    # the tool's one process does, while a fresh printer starts afresh.
    first = read_response(CASES / "carry-first.rsp")
    second = read_response(CASES / "carry-second.rsp")
    p = cliprn.Printer()
    printed = "".join(p.listing(r) for r in (first, second, first, second))
    assert printed == tool(*[CASES / f"carry-{n}.rsp" for n in ("first", "second") * 2])
    assert cliprn.Printer().listing(second) == tool(CASES / "carry-second.rsp")


class RawSink(io.RawIOBase):
    """A raw binary file that takes at most 5 bytes a write."""

    def __init__(self):
        self.data = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.data += bytes(b[:5])
        return min(len(b), 5)


def test_write_to_text_binary_and_raw_files():
    items = read_response(EXAMPLES / "show-system.rsp")
    p = cliprn.Printer()
    for view, method in ((cliprn.LISTING, p.listing), (cliprn.TABLE, p.table),
                         (cliprn.JSON, p.json), (cliprn.XML, p.xml),
                         (cliprn.JSON_LINES, p.json_lines)):
        expected = method(items)
        text, binary, raw = io.StringIO(), io.BytesIO(), RawSink()
        p.write(view, items, text)
        p.write(int(view), items, binary)
        p.write(view, items, raw)
        assert text.getvalue() == expected
        assert binary.getvalue() == raw.data == expected.encode()


class ShortWrites:
    """A file whose write takes one byte or character at a time."""

    def __init__(self, mode):
        self.mode = mode
        self.data = b"" if "b" in mode else ""

    def write(self, data):
        self.data += data[:1]
        return 1


class BadAnswer:
    """A file whose write answers `answer`, whatever it is given."""

    def __init__(self, mode, answer):
        self.mode = mode
        self.answer = answer

    def write(self, data):
        return self.answer


def test_a_short_write_is_completed():
    items = read_response(EXAMPLES / "show-interfaces.rsp")
    p = cliprn.Printer()
    for view, method in ((cliprn.LISTING, p.listing), (cliprn.TABLE, p.table),
                         (cliprn.JSON, p.json)):
        binary, text = ShortWrites("wb"), ShortWrites("w")
        p.write(view, items, binary)
        p.write(view, items, text)
        assert binary.data == method(items).encode() and text.data == method(items)


@pytest.mark.parametrize("mode", ["wb", "w"])
@pytest.mark.parametrize("answer", [0, -1, 10**6, "all", 1.0, True])
def test_a_write_that_takes_nothing_or_answers_nonsense_is_an_error(mode, answer):
    p = cliprn.Printer()
    with pytest.raises(OSError, match=r"BadAnswer.write took .* of \d+ (bytes|characters)"):
        p.write(cliprn.LISTING, README_ITEMS, BadAnswer(mode, answer))
    assert p.listing(README_ITEMS).startswith("\ninterface eth0")


class Pieces(io.StringIO):
    """A text file that keeps every piece written to it."""

    def __init__(self):
        super().__init__()
        self.pieces = []

    def write(self, s):
        self.pieces.append(s)
        return super().write(s)


def test_text_file_gets_characters_whole():
    # The library may end a piece of output inside a character; the text
    # file gets whole characters in every piece all the same.
    motd = "é€𝄞" * 2000
    items = [("/show/system/motd", motd, False)]
    p = cliprn.Printer()
    text = Pieces()
    p.write(cliprn.JSON, items, text)
    assert text.getvalue() == p.json(items)
    assert json.loads(text.getvalue()) == {"system": {"motd": motd}}
    assert not any("\udc80" <= c <= "\udcff" for piece in text.pieces for c in piece)
    # A piece that ends inside a character, as the text file's sink sees it.
    text = Pieces()
    write, finish = cliprn._printer._file_sink(text)
    for piece in (b"caf\xc3", b"\xa9 \xf0\x9d", b"\x84\x9e", b" \xff"):
        write(piece)
    finish()
    assert text.pieces == ["caf", "é ", "𝄞", " \udcff"]


def test_unknown_view_is_refused():
    with pytest.raises(ValueError):
        cliprn.Printer().write(cliprn.JSON_LINES + 1, README_ITEMS, io.StringIO())
