"""The Printer: a show response given as a Python iterable, printed by the
library's printer API as a listing, as tables or as a JSON document.

How a call runs.  Printer._show registers a _Call under a fresh integer
key, points the printer's writer at that key and calls cli_printer_show
with one host made for the whole process (the four callbacks below) and
the key as its context.  The library then pulls the response an item at a
time: `next` takes the next item from the iterator and turns it into the
bytes the library reads; `path`, `value` and `type` hand back what `next`
prepared, which the _Call keeps alive until the following `next`, as the
library requires.  The writer passes each piece of output to the call's
sink.  Nothing is read ahead, so a generator of any length is never held
whole, and a callback that starts another call (of this printer or
another) gets a _Call of its own.

Exceptions.  Nothing may be raised into C.  Each callback catches whatever
is raised in it (KeyboardInterrupt too), keeps the first exception in the
_Call and stops the library: `next` returns CLI_ATTR_CANCEL and the
writer an errno.  Once cli_printer_show has returned, the kept exception
is raised again, unchanged.  A failure of the library itself raises
OSError with the errno it returned.

Texts.  A str is encoded as UTF-8 with "surrogateescape", so a str that
came from undecodable bytes (os.fsdecode, say) gives those bytes back;
the output is decoded the same way, so a str result encodes back to the
exact bytes the library wrote.  C strings end at a NUL byte, so a path or
a value holding one is refused rather than cut short.
"""
import codecs
import ctypes
import enum
import errno
import io
import itertools
import os
import reprlib
import threading

from . import _library as C

_lib, LIBRARY_NAME = C.load()

# Paths of one call kept encoded, so that a path repeated by every entry
# of a list is encoded once and reaches the library at the same address.
_PATH_CACHE_SIZE = 4096


class View(enum.IntEnum):
    """The views of Printer.write."""
    LISTING = C.VIEW_LISTING
    TABLE = C.VIEW_TABLE
    JSON = C.VIEW_JSON


class Marker:
    """An item that is no attribute: it changes the listing's layout."""
    __slots__ = ("id", "_name")

    def __init__(self, marker_id, name):
        self.id = marker_id
        self._name = name

    def __repr__(self):
        return f"cliprn.{self._name}"


NEWLINE = Marker(C.ATTR_NEWLINE, "NEWLINE")
TOGGLE_CONTEXT = Marker(C.ATTR_TOGGLE_CONTEXT, "TOGGLE_CONTEXT")
TOGGLE_LAYOUT = Marker(C.ATTR_TOGGLE_LAYOUT, "TOGGLE_LAYOUT")


def version():
    """The version of the loaded library, "1.MINOR.PATCH"."""
    return _lib.cli_print_version().decode("ascii")


# ---- Items to C texts -------------------------------------------------------

def _address(data):
    """The address of the bytes of `data`, valid while `data` lives."""
    return ctypes.cast(data, ctypes.c_void_p).value


def _refuse_nul(data, what):
    if b"\0" in data:
        raise ValueError(f"a {what} cannot hold a NUL byte (the library reads C strings)")


def _path_text(path):
    """A path as the library reads it: its bytes and their address."""
    if path is None:
        return None, None
    if isinstance(path, str):
        data = path.encode("utf-8", "surrogateescape")
    elif isinstance(path, bytes):
        data = path
    else:
        raise TypeError(f"a path is a str, bytes or None, not {type(path).__name__}")
    _refuse_nul(data, "path")
    return data, _address(data)


def _value_text(value):
    """A value as the library reads it: its bytes, their address and the
    JSON type its Python type gives (bool before int: True is an int)."""
    if isinstance(value, str):
        data, kind = value.encode("utf-8", "surrogateescape"), C.VALUE_STRING
    elif value is None:
        return None, None, C.VALUE_NULL
    elif isinstance(value, bool):
        data, kind = (b"true" if value else b"false"), C.VALUE_BOOLEAN
    elif isinstance(value, int):
        # int's own text, not that of a subclass's __str__ (an IntEnum).
        data, kind = int.__repr__(value).encode("ascii"), C.VALUE_NUMBER
    elif isinstance(value, float):
        data, kind = float.__repr__(value).encode("ascii"), C.VALUE_NUMBER
    elif isinstance(value, bytes):
        data, kind = value, C.VALUE_STRING
    else:
        raise TypeError("a value is a str, int, float, bool, bytes or None, "
                        f"not {type(value).__name__}")
    _refuse_nul(data, "value")
    return data, _address(data), kind


_END = object()


class _Call:
    """One cli_printer_show call: the items still to read, the current
    item's texts (kept alive for the library), where the output goes and
    the first exception raised in a callback."""
    __slots__ = ("items", "sink", "error", "count", "paths",
                 "path", "path_address", "is_key", "value", "value_address", "kind")

    def __init__(self, items, sink):
        self.items = iter(items)
        self.sink = sink
        self.error = None
        self.count = 0
        self.paths = {}
        self.path = self.value = None
        self.path_address = self.value_address = None
        self.is_key = 0
        self.kind = C.VALUE_NULL

    def fail(self, error):
        if self.error is None:
            self.error = error

    def advance(self):
        """Reads the next item: the id to give the library (a fresh one per
        attribute, never negative), a marker's id or CLI_ATTR_END."""
        item = next(self.items, _END)
        if item is _END:
            return C.ATTR_END
        if isinstance(item, Marker):
            # The table driver takes a marker for an attribute and reads
            # it: it gets no path and no value, as from the cliprn tool.
            self.path = self.value = self.path_address = self.value_address = None
            self.is_key, self.kind = 0, C.VALUE_NULL
            return item.id
        if isinstance(item, (str, bytes)):
            raise TypeError(f"an item is a (path, value, is_key) tuple or a marker, "
                            f"not {reprlib.repr(item)}")
        try:
            path, value, is_key = item
        except (TypeError, ValueError):
            raise TypeError(f"an item is a (path, value, is_key) tuple or a marker, "
                            f"not {reprlib.repr(item)}") from None
        self.path, self.path_address = self._path(path)
        self.value, self.value_address, self.kind = _value_text(value)
        self.is_key = 1 if is_key else 0
        self.count = (self.count + 1) & 0x7FFFFFFF
        return self.count

    def _path(self, path):
        if not isinstance(path, (str, bytes)):
            return _path_text(path)
        text = self.paths.get(path)
        if text is None:
            text = _path_text(path)
            if len(self.paths) < _PATH_CACHE_SIZE:
                self.paths[path] = text
        return text


# ---- The host and the writer the library calls ------------------------------

_calls = {}
_call_keys = itertools.count(1)  # 0 would reach the callbacks as None


def _fail(ctx, error):
    call = _calls.get(ctx)
    if call is not None:
        call.fail(error)


def _next(ctx, rsp, handle):
    try:
        call = _calls[ctx]
        if call.error is None:
            return call.advance()
    except BaseException as error:  # noqa: B902 - nothing may reach C
        _fail(ctx, error)
    return C.ATTR_CANCEL


def _path(ctx, attribute_id, is_key):
    try:
        call = _calls[ctx]
        is_key[0] = call.is_key
        return call.path_address
    except BaseException as error:  # noqa: B902
        _fail(ctx, error)
        return None


def _value(ctx, attribute_id, handle):
    try:
        return _calls[ctx].value_address
    except BaseException as error:  # noqa: B902
        _fail(ctx, error)
        return None


def _type(ctx, attribute_id, handle):
    try:
        return _calls[ctx].kind
    except BaseException as error:  # noqa: B902
        _fail(ctx, error)
        return C.VALUE_STRING


def _write(ctx, text, length):
    try:
        call = _calls[ctx]
        if call.error is not None:
            return errno.ECANCELED
        call.sink(ctypes.string_at(text, length))
        return 0
    except BaseException as error:  # noqa: B902
        _fail(ctx, error)
        if isinstance(error, OSError) and error.errno:
            return error.errno
        return errno.EIO


_HOST = C.Host(C.NEXT(_next), C.PATH(_path), C.VALUE(_value), C.TYPE(_type))
_WRITER = C.WRITE(_write)
_NO_WRITER = C.WRITE()


# ---- Where output goes ------------------------------------------------------

def _is_binary(file):
    if isinstance(file, io.TextIOBase):
        return False
    if isinstance(file, (io.RawIOBase, io.BufferedIOBase)):
        return True
    mode = getattr(file, "mode", "")
    return isinstance(mode, str) and "b" in mode


def _file_sink(file):
    """The sink that writes a call's output to `file`, and what to do once
    the call has succeeded."""
    if not _is_binary(file):
        decoder = codecs.getincrementaldecoder("utf-8")("surrogateescape")

        def write_text(data):
            text = decoder.decode(data)
            if text:
                file.write(text)

        def finish():
            rest = decoder.decode(b"", final=True)
            if rest:
                file.write(rest)
        return write_text, finish
    if isinstance(file, io.RawIOBase):
        def write_raw(data):
            # A raw file may take part of the bytes at a time.
            rest = memoryview(data)
            while rest:
                written = file.write(rest)
                if written is None:
                    raise BlockingIOError(errno.EAGAIN, "the file would block")
                rest = rest[written:]
        return write_raw, lambda: None
    return file.write, lambda: None


# ---- The printer ------------------------------------------------------------

def _flag(field, bit, setter, name):
    """A boolean setting: one bit of a library setting."""
    def get(self):
        return bool(getattr(self, field) & bit)

    def set(self, on):
        flags = getattr(self, field)
        flags = flags | bit if on else flags & ~bit
        if getattr(_lib, setter)(self._live(), flags) != 0:
            raise ValueError(f"the library refuses {name}={on!r}")
        setattr(self, field, flags)
    return property(get, set, doc=f"The {name} setting (a bool).")


class Printer:
    """A printer of the library with its own settings and mode flags.

    Printer(width=78, utf8=False, safe=False, whole=False, trim=False)

    width: the screen width, 20 to 1000 (0 restores 78).
    utf8: measure texts in terminal columns of UTF-8 instead of bytes.
    safe: write each control byte of a text as \\xHH.
    whole: keep every row and column of a table in one table.
    trim: end each table line with its last text (no padding).

    Each setting is also an attribute (p.width = 132).  The listing's mode
    flags (auto layout, path context), which the markers toggle, are the
    printer's own and last from one call to the next.  A printer may be
    used by one thread at a time; other threads wait.
    """

    def __init__(self, width=C.WIDTH_DEFAULT, utf8=False, safe=False, whole=False,
                 trim=False):
        self._handle = None
        handle = _lib.cli_printer_new()
        if not handle:
            raise MemoryError("cli_printer_new: out of memory")
        self._handle = handle
        self._lock = threading.RLock()
        self._writer_key = None  # the call the writer is set for
        self._width = C.WIDTH_DEFAULT
        self._text = 0
        self._table = 0
        self.width = width
        self.utf8 = utf8
        self.safe = safe
        self.whole = whole
        self.trim = trim

    # -- settings --

    @property
    def width(self):
        """The screen width, 20 to 1000; setting 0 restores 78."""
        return self._width

    @width.setter
    def width(self, columns):
        if isinstance(columns, bool) or not isinstance(columns, int):
            raise TypeError(f"width is an int, not {type(columns).__name__}")
        # Checked here too, as ctypes would cut an int too large for C.
        if not (columns == 0 or C.WIDTH_MIN <= columns <= C.WIDTH_MAX) or \
                _lib.cli_printer_set_width(self._live(), columns) != 0:
            raise ValueError(f"width is {C.WIDTH_MIN} to {C.WIDTH_MAX} (or 0 for "
                             f"{C.WIDTH_DEFAULT}), not {columns}")
        self._width = columns or C.WIDTH_DEFAULT

    utf8 = _flag("_text", C.TEXT_UTF8, "cli_printer_set_text", "utf8")
    safe = _flag("_text", C.TEXT_SAFE, "cli_printer_set_text", "safe")
    whole = _flag("_table", C.TABLE_WHOLE, "cli_printer_set_table", "whole")
    trim = _flag("_table", C.TABLE_TRIM, "cli_printer_set_table", "trim")

    # -- views --

    def listing(self, items):
        """The listing of `items` (a response that opens with a "brief" or
        "summary" keyword prints as tables), as a str."""
        return self._text_of(View.LISTING, items)

    def table(self, items):
        """The tables of `items`, as a str."""
        return self._text_of(View.TABLE, items)

    def json(self, items):
        """The JSON document of `items`, as a str."""
        return self._text_of(View.JSON, items)

    def write(self, view, items, file):
        """Writes `items` in `view` (LISTING, TABLE or JSON) to `file`, a
        text or a binary file, as the library hands the text over.  A text
        file gets the text decoded as UTF-8 (undecodable bytes as
        surrogate escapes); a binary file gets the exact bytes."""
        sink, finish = _file_sink(file)
        self._show(view, items, sink)
        finish()

    def _text_of(self, view, items):
        pieces = []
        self._show(view, items, pieces.append)
        return b"".join(pieces).decode("utf-8", "surrogateescape")

    def _show(self, view, items, sink):
        view = View(view)
        call = _Call(items, sink)
        key = next(_call_keys)
        with self._lock:
            handle = self._live()
            outer = self._writer_key
            _calls[key] = call
            try:
                self._set_writer(key)
                status = _lib.cli_printer_show(handle, view, ctypes.byref(_HOST), key, None)
            finally:
                # A call made from inside another call of this printer
                # gives the writer back to the outer call.
                self._set_writer(outer)
                del _calls[key]
        error, call.error = call.error, None
        if error is not None:
            try:
                raise error
            finally:
                error = None  # no cycle through the traceback
        if status != 0:
            raise OSError(status, f"libcliprn: {os.strerror(status)}")

    def _set_writer(self, key):
        self._writer_key = key
        if key is None:
            _lib.cli_printer_set_writer(self._handle, _NO_WRITER, None)
        else:
            _lib.cli_printer_set_writer(self._handle, _WRITER, key)

    # -- life --

    def _live(self):
        if self._handle is None:
            raise ValueError("the printer is closed")
        return self._handle

    def close(self):
        """Frees the library's printer; later calls raise ValueError."""
        with self._lock:
            if self._writer_key is not None:
                raise RuntimeError("a printer cannot be closed while it prints")
            handle, self._handle = self._handle, None
            if handle:
                _lib.cli_printer_free(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle and _lib is not None:
            _lib.cli_printer_free(handle)

    def __repr__(self):
        if self._handle is None:
            return "<cliprn.Printer closed>"
        return (f"cliprn.Printer(width={self.width}, utf8={self.utf8}, safe={self.safe}, "
                f"whole={self.whole}, trim={self.trim})")
