"""JSON documents printed by Printer.document as `cliprn --from-json`
prints them, through cliprn's own reader in the companion library: every
document of examples/json in the three views, cliprn's settings cases,
its notes, its messages and its refusals."""
import io
import json
import os
import subprocess
import warnings

import pytest

import cliprn
from conftest import CASES, EXAMPLES, environment

DOCUMENTS = sorted((EXAMPLES / "json").glob("*.json"))
VIEWS = [(cliprn.LISTING, []), (cliprn.TABLE, ["--table"]), (cliprn.JSON, ["--json"]),
         (cliprn.XML, ["--xml"]), (cliprn.CSV, ["--csv"]), (cliprn.JSON_LINES, ["--json-lines"])]


def cliprn_run(*args):
    """The tool's status, standard output and standard error (as str), in
    the C locale (texts measured in bytes, as by a printer's default)."""
    done = subprocess.run([environment("CLIPRN_TOOL"), *map(str, args)],
                          env={**os.environ, "LC_ALL": "C"},
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    decode = lambda b: b.decode("utf-8", "surrogateescape")  # noqa: E731
    return done.returncode, decode(done.stdout), decode(done.stderr)


def from_json(settings, view, path, **reading):
    """What a printer with cliprn --from-json's defaults off a terminal
    (tables and lines whole, messages apart) and `settings` prints of the
    document at `path`: the text, the warnings and the messages."""
    messages = io.StringIO()
    p = cliprn.Printer(**{"whole": True, "whole_lines": True, "messages": messages, **settings})
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        text = p.document(path.read_bytes(), view, name=str(path), **reading)
    notes = "".join(f"{w.message}\n" for w in caught if w.category is cliprn.DocumentWarning)
    return text, notes, messages.getvalue()


def key_reading(path):
    """The reading options of examples/json/NAME.args (--key NAMES)."""
    args = path.with_suffix(".args")
    if not args.exists():
        return {}, []
    option, names = args.read_text().split()
    assert option == "--key"
    return {"keys": names.split(",")}, [option, names]


@pytest.mark.parametrize("view,options", VIEWS, ids=[v.name for v, _ in VIEWS])
@pytest.mark.parametrize("path", DOCUMENTS, ids=[p.stem for p in DOCUMENTS])
def test_document_prints_what_cliprn_prints(path, view, options):
    reading, reading_options = key_reading(path)
    status, out, err = cliprn_run("--from-json", *reading_options, *options, path)
    assert status == 0
    text, notes, messages = from_json({}, view, path, **reading)
    assert (text, notes + messages) == (out, err)
    if view == cliprn.JSON:
        json.loads(text)


IP_ADDR = EXAMPLES / "json" / "ip-addr.json"
LSBLK = EXAMPLES / "json" / "lsblk.json"
SETTINGS = [
    # cliprn's options, the printer's settings, the view, the document, the reading
    (["-t", "-o", "mtu,ifname", "-x", "mtu", "--desc"],
     {"columns": "mtu,ifname", "sort": "mtu", "descending": True}, cliprn.TABLE, IP_ADDR, {}),
    (["-t", "-o", "mtu,ifname", "-x", "mtu"],
     {"columns": ["mtu", "ifname"], "sort": "mtu"}, cliprn.TABLE, IP_ADDR, {}),
    (["-t", "--wrap", "-w", "40"], {"wrap": True, "width": 40}, cliprn.TABLE, IP_ADDR, {}),
    (["-t", "--utf8", "--safe", "--trim"], {"utf8": True, "safe": True, "trim": True},
     cliprn.TABLE, IP_ADDR, {}),
    (["--table", "--whole-tables", "--trim", "--key", "name"], {"whole": True, "trim": True},
     cliprn.TABLE, LSBLK, {"keys": ["name"]}),
    (["--list", "device", "--key", "ifname,mtu"], {}, cliprn.LISTING, IP_ADDR,
     {"list_name": "device", "keys": "ifname,mtu"}),
    ([], {}, cliprn.LISTING, CASES / "long-value.json", {}),
    ([], {}, cliprn.LISTING, CASES / "too-many-tokens.json", {}),
    # A --key name that keys no entry, a --key name shadowed by an earlier
    # one, names of -o and -x that match no column: cliprn's notes, each a
    # DocumentWarning.
    (["-t", "--key", "bogus"], {}, cliprn.TABLE, IP_ADDR, {"keys": ["bogus"]}),
    (["--key", "ifname,ifindex"], {}, cliprn.LISTING, IP_ADDR, {"keys": ["ifname", "ifindex"]}),
    (["-t", "-o", "bogus,bytes, rx-packets,,bogus", "-x", "nosuch"],
     {"columns": "bogus,bytes, rx-packets,,bogus", "sort": "nosuch"}, cliprn.TABLE,
     EXAMPLES / "json" / "ip-link-stats.json", {}),
    # Texts in UTF-8 columns, and the record's limits of 100 rows.
    (["-t", "--utf8"], {"utf8": True}, cliprn.TABLE, CASES / "languages.json", {}),
    (["-t", "--utf8", "--no-whole-tables"], {"utf8": True, "whole": False}, cliprn.TABLE,
     CASES / "languages.json", {}),
    (["--utf8"], {"utf8": True}, cliprn.LISTING, CASES / "empty-names.json", {}),
]


@pytest.mark.parametrize("options,settings,view,path,reading", SETTINGS,
                         ids=[" ".join(map(str, [*o, p.stem])) for o, _, _, p, _ in SETTINGS])
def test_document_setting_prints_as_the_tools_option(options, settings, view, path, reading):
    status, out, err = cliprn_run("--from-json", *options, path)
    assert status == 0
    text, notes, messages = from_json(settings, view, path, **reading)
    assert (text, notes + messages) == (out, err)


def test_a_documents_messages_go_to_standard_error_by_default(capsys):
    # As cliprn's: apart from the output, to sys.stderr when the printer
    # has no messages file.
    path = CASES / "too-many-tokens.json"
    status, out, err = cliprn_run("--from-json", path)
    assert status == 0 and err.startswith("Too many tokens")
    assert cliprn.Printer(whole_lines=True).document(path.read_bytes()) == out
    assert capsys.readouterr().err == err


def test_lines_cut_without_whole_lines():
    path = CASES / "long-value.json"
    status, out, _ = cliprn_run("--from-json", "--no-whole-lines", path)
    assert (status, from_json({"whole_lines": False}, cliprn.LISTING, path)[0]) == (0, out)


def test_tables_of_a_document_without_keys_print_as_a_listing(tmp_path):
    path = tmp_path / "flat.json"
    path.write_text('{"system": {"name": "r1", "uptime": 42}}')
    status, out, err = cliprn_run("--from-json", "--table", path)
    assert (status, from_json({}, cliprn.TABLE, path)) == (0, (out, err, ""))


@pytest.mark.parametrize("name", ["bad-comma", "nul-string", "root-string", "too-deep"])
def test_refused_document_raises_what_cliprn_says(name):
    path = CASES / f"{name}.json"
    status, out, err = cliprn_run("--from-json", path)
    assert (status, out) == (2, "")
    with pytest.raises(ValueError) as raised:
        cliprn.Printer().document(path.read_bytes(), name=str(path))
    assert f"{raised.value}\n" == err


def test_document_text_str_or_bytes_and_nothing_else():
    p = cliprn.Printer()
    text = '{"system": {"name": "r\u00e9", "uptime": 42}}'
    assert p.document(text) == p.document(text.encode()) == p.document(bytearray(text.encode()))
    assert p.document(text, cliprn.JSON) == p.document(text, int(cliprn.JSON))
    with pytest.raises(TypeError, match="a document is a JSON text .* not dict"):
        p.document({"system": {"name": "r1"}})
    with pytest.raises(ValueError, match=r"^<document>:1:2: "):
        p.document("{,}")
    with pytest.raises(ValueError, match=r"^show.json:1:1: "):
        p.document("", name="show.json")


def test_write_document_to_files_and_key_columns_put_back():
    # lsblk's nested tables repeat their parent's key: the printer's own
    # key columns are set again afterwards.
    p = cliprn.Printer(key_columns=3, whole=True, whole_lines=True)
    document = LSBLK.read_bytes()
    text, binary = io.StringIO(), io.BytesIO()
    p.write_document(cliprn.TABLE, document, text, keys=["name"])
    p.write_document(cliprn.TABLE, document, binary, keys=["name"])
    status, out, _ = cliprn_run("--from-json", "--table", "--key", "name", LSBLK)
    assert text.getvalue() == binary.getvalue().decode() == out
    assert p.key_columns == 3


def test_a_document_cut_short_leaves_the_path_context_as_it_was():
    # The listing of a document toggles the path context before and after
    # it; a call that ends between the two puts the flag back.
    p = cliprn.Printer()
    items = [("/show/a/b", "x", True), ("/show/a/b/c", 1, False)]
    expected = p.listing(items)

    class Gone(io.StringIO):
        def write(self, s):
            raise BrokenPipeError(32, "gone")
    with pytest.raises(BrokenPipeError):
        p.write_document(cliprn.LISTING, IP_ADDR.read_bytes(), Gone())
    assert p.listing(items) == expected
