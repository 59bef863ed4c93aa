"""What the tests share: the source tree's response files read as items,
and the `cliprn` tool, whose output of the same file is what the module
must print.

CTest gives the places in the environment: CLIPRN_LIBRARY (the library
under test), CLIPRN_TOOL (the tool built with it) and CLIPRN_VERSION (the
project's version).  A test that needs one that is not set is skipped.
"""
import os
import pathlib
import re
import subprocess

import pytest

import cliprn

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = SOURCE_DIR / "examples"
CASES = SOURCE_DIR / "tools" / "cliprn" / "tests" / "cases"
HERE = pathlib.Path(__file__).resolve().parent

_MARKERS = {"newline": cliprn.NEWLINE, "toggle-context": cliprn.TOGGLE_CONTEXT,
            "toggle-layout": cliprn.TOGGLE_LAYOUT}
_ESCAPE = re.compile(rb'\\(x[0-9A-Fa-f]{2}|.)')
_ESCAPES = {b'"': b'"', b"\\": b"\\", b"n": b"\n", b"t": b"\t"}


def _unquote(value):
    """A response file's value (docs/response-format.md), as bytes."""
    if not value.startswith(b'"'):
        return value

    def escape(match):
        code = match.group(1)
        return bytes([int(code[1:], 16)]) if code.startswith(b"x") else _ESCAPES[code]
    return _ESCAPE.sub(escape, value[1:-1])


def read_response(path):
    """The items of a response file, values and paths as str (decoded so
    that they encode back to the file's bytes)."""
    items = []
    for line in pathlib.Path(path).read_bytes().split(b"\n"):
        line = line.strip(b" \t")
        if not line or line.startswith(b"#"):
            continue
        fields = line.split(None, 1)
        kind = fields[0].decode()
        if kind in _MARKERS:
            items.append(_MARKERS[kind])
            continue
        path_text, value = re.split(rb"[ \t]+", fields[1], maxsplit=1)
        items.append((path_text.decode("utf-8", "surrogateescape"),
                      _unquote(value).decode("utf-8", "surrogateescape"), kind == "key"))
    return items


def environment(name):
    value = os.environ.get(name)
    if not value:
        pytest.skip(f"${name} is not set (CTest sets it)")
    return value


@pytest.fixture(scope="session")
def tool():
    """Runs the cliprn tool with arguments; its standard output as str."""
    program = environment("CLIPRN_TOOL")

    def run(*args):
        done = subprocess.run([program, *map(str, args)], stdout=subprocess.PIPE, check=True)
        return done.stdout.decode("utf-8", "surrogateescape")
    return run
