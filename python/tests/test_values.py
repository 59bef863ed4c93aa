"""Items and values: the JSON type a value's Python type gives, read back
with json.loads, the texts the listing prints, and the items refused."""
import json

import pytest

import cliprn

ENTRY = "/show/system/counter"


def one_entry(**values):
    return [("/show/system/counter", "c0", True),
            *((f"{ENTRY}/{name}", value, False) for name, value in values.items())]


def test_json_types_from_python_types():
    document = json.loads(cliprn.Printer().json(one_entry(
        integer=42, negative=-7, big=10**30, real=2.5, tiny=1e-300, yes=True, no=False,
        nothing=None, text="0012", raw=b"10G", nan=float("nan"), inf=float("inf"))))
    assert document == {"system": {"counter": [{
        "counter": "c0", "integer": 42, "negative": -7, "big": 10**30, "real": 2.5,
        "tiny": 1e-300, "yes": True, "no": False, "nothing": None, "text": "0012",
        "raw": "10G",
        # Not JSON numbers: the library keeps their text as a string.
        "nan": "nan", "inf": "inf"}]}}


def test_a_list_or_tuple_value_is_one_list():
    p = cliprn.Printer()
    items = [("/show/system/dns", ["192.0.2.53"], False),
             ("/show/system/ports", (22, 443.5, True, None, "x", b"y"), False),
             ("/show/system/ntp", [], False),
             ("/show/system/name", "r1", False)]
    assert json.loads(p.json(items)) == {"system": {
        "dns": ["192.0.2.53"], "ports": [22, 443.5, True, None, "x", "y"], "ntp": [],
        "name": "r1"}}
    # The listing prints an empty list as the placeholder.
    assert "ntp is -, name is r1" in p.listing(items)


def test_listing_prints_each_value_as_its_text():
    printed = cliprn.Printer().listing(one_entry(n=3, x=0.5, b=True, none=None, s="up"))
    assert printed == "\ncounter c0\n  n is 3, x is 0.5, b is true, none is -, s is up\n\n"


def test_bytes_are_written_as_they_are(tool, tmp_path):
    raw = b"caf\xe9 \xff"  # not UTF-8
    response = tmp_path / "raw.rsp"
    response.write_text('attr /show/system/motd "caf\\xe9 \\xff"\n')
    p = cliprn.Printer()
    printed = p.listing([("/show/system/motd", raw, False)])
    assert printed == tool(response)
    assert printed.encode("utf-8", "surrogateescape") == b"motd is caf\xe9 \xff\n\n"
    # The JSON view writes valid UTF-8: the library replaces the bytes.
    assert json.loads(p.json([("/show/system/motd", raw, False)])) == \
        {"system": {"motd": "caf\ufffd \ufffd"}}


def test_paths_may_be_bytes_or_none():
    p = cliprn.Printer()
    assert p.listing([(b"/show/system/name", "r1", False)]) == \
        p.listing([("/show/system/name", "r1", False)])
    assert json.loads(p.json([(None, "x", False)])) == {"": "x"}


@pytest.mark.parametrize("item,error,message", [
    (("/show/a", 1j, False), TypeError, "a value is a str, int, float, bool, bytes or None"),
    ((42, "x", False), TypeError, "a path is a str, bytes or None"),
    (("/show/a", "x"), TypeError, r"an item is a \(path, value, is_key\) tuple or a marker, "
                                  r"not \('/show/a', 'x'\)"),
    ("/show/a", TypeError, r"an item is a \(path, value, is_key\) tuple or a marker, "
                           r"not '/show/a'"),
    (None, TypeError, r"an item is a \(path, value, is_key\) tuple or a marker, not None"),
    # A dict of three members would unpack into its keys.
    ({"path": "/show/a", "value": "x", "is_key": True}, TypeError,
     r"an item is a \(path, value, is_key\) tuple or a marker, not \{'is_key': True, "),
    ({"/show/a", "x", False}, TypeError, r"an item is .* not \{"),
    (("/show/a", "x\0y", False), ValueError, "a value cannot hold a NUL byte"),
    (("/show/a", ["x", ["y"]], False), TypeError, "a list member is a str, int, float, bool, "
                                                  "bytes or None, not list"),
    (("/show/a", ["x\0"], False), ValueError, "a value cannot hold a NUL byte"),
    (("/show/a", ["x"], True), TypeError, "a key's value is one value, not a list"),
    (("/show/\0a", "x", False), ValueError, "a path cannot hold a NUL byte"),
])
def test_bad_items_are_refused_with_their_index(item, error, message):
    # The index counts every item, markers too.
    p = cliprn.Printer()
    for view in (p.listing, p.table, p.json):
        with pytest.raises(error, match=rf"^item 2: {message}"):
            view([("/show/a", "a0", True), cliprn.NEWLINE, item, ("/show/a", "a1", True)])
    # A list of three is taken as the tuple.
    assert p.listing([("/show/a", "x", True), ["/show/a/b", 1, False]]) == \
        p.listing([("/show/a", "x", True), ("/show/a/b", 1, False)])
