"""An exception raised by the items or by file.write cancels the call and
comes out of it unchanged; the printer prints normally afterwards."""
import errno
import io

import pytest

import cliprn
from conftest import EXAMPLES, read_response

ITEMS = read_response(EXAMPLES / "show-interfaces.rsp")


class Failure(Exception):
    pass


def failing_after(count, error, out):
    """The items, raising `error` in place of item number `count`; what
    `out` held then is kept in out.at_error."""
    for n, item in enumerate(ITEMS):
        if n == count:
            out.at_error = out.getvalue()
            raise error
        yield item


@pytest.mark.parametrize("view", list(cliprn.View), ids=[v.name for v in cliprn.View])
@pytest.mark.parametrize("error", [Failure("from the items"), KeyboardInterrupt()],
                         ids=["exception", "KeyboardInterrupt"])
def test_exception_from_the_items_propagates(view, error):
    p = cliprn.Printer()
    out = io.BytesIO()
    with pytest.raises(type(error)) as raised:
        p.write(view, failing_after(5, error, out), out)
    assert raised.value is error
    # Nothing more is written once the call is cancelled, and the JSON
    # view writes no part of a document.
    assert out.getvalue() == out.at_error
    if view == cliprn.JSON:
        assert out.getvalue() == b""
    fresh = cliprn.Printer()
    assert p.json(ITEMS) == fresh.json(ITEMS) and p.listing(ITEMS) == fresh.listing(ITEMS)


class FailingFile(io.RawIOBase):
    def __init__(self, error):
        self.error = error
        self.writes = 0

    def writable(self):
        return True

    def write(self, b):
        self.writes += 1
        raise self.error


@pytest.mark.parametrize("error", [Failure("disk on fire"), BrokenPipeError(errno.EPIPE, "gone")],
                         ids=["exception", "OSError"])
def test_exception_from_file_write_propagates_and_stops_reading(error):
    big = [("/show/interfaces/interface", f"eth{i}", True) for i in range(5000)]
    source = iter(big)
    file = FailingFile(error)
    with pytest.raises(type(error)) as raised:
        cliprn.Printer().write(cliprn.LISTING, source, file)
    assert raised.value is error
    assert file.writes == 1
    assert len(list(source)) > 4000  # the library read no further


def test_text_file_write_error_propagates():
    class Full(io.StringIO):
        def write(self, s):
            raise OSError(errno.ENOSPC, "full")
    with pytest.raises(OSError) as raised:
        cliprn.Printer().write(cliprn.TABLE, ITEMS, Full())
    assert raised.value.errno == errno.ENOSPC
