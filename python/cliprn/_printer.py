"""The Printer: a show response given as a Python iterable, printed by the
library's printer API as a listing, as tables or as a JSON document; and a
JSON document printed as cliprn --from-json prints it.

How a call runs.  Printer._show makes a _Call, whose state (a struct
cliprn_python_call of the companion library) is both the host's context
and the writer's, and calls cli_printer_show with the companion's host.
The library pulls the response an item at a time: the companion's `next`
calls _read_item, which takes the next item from the iterator, turns it
into the bytes the library reads and puts their addresses in the state;
the companion's `path`, `value` and `type` answer from the state, which
the _Call keeps alive until the following item.  The writer passes each
piece of output to the call's sink.  Nothing is read ahead, so a
generator of any length is never held whole, and a callback that starts
another call (of this printer or another) gets a _Call of its own.

Exceptions.  Nothing may be raised into C, and no Python function hands
the library a value: each answers through the state, which the companion
sets to "no answer" before calling it, so a function that fails before
its first line (Python raises a pending signal's exception or a
RecursionError on entering it) leaves a defined answer that cancels the
call.  Each callback catches whatever is raised in it, keeps the first
exception in the _Call and stops the library: the item is CLI_ATTR_CANCEL
and the writer's answer an errno.  An exception raised on entering a
callback never reaches its code; ctypes reports it to sys.unraisablehook,
where the package takes it for the call (_Unraisable).  Once
cli_printer_show has returned, the kept exception is raised again,
unchanged.  A failure of the library itself raises OSError with the errno
it returned.

^C.  While a call runs on the main thread, SIGINT (when Python's own
handler has it) only notes the interrupt (_Interrupts): the next item the
library asks for cancels the call, and KeyboardInterrupt is raised once
the call has returned and the printer is ready again.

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
import os
import reprlib
import signal
import sys
import threading
import warnings

from . import _library as C

_lib, LIBRARY_NAME, _companion, COMPANION_NAME = C.load()
_HOST = _companion.cliprn_python_host()
_DOCUMENT_HOST = _companion.cliprn_python_document_host()

# Paths of one call kept encoded, so that a path repeated by every entry
# of a list is encoded once and reaches the library at the same address.
_PATH_CACHE_SIZE = 4096


class View(enum.IntEnum):
    """The views of Printer.write."""
    LISTING = C.VIEW_LISTING
    TABLE = C.VIEW_TABLE
    JSON = C.VIEW_JSON
    XML = C.VIEW_XML
    CSV = C.VIEW_CSV
    JSON_LINES = C.VIEW_JSON_LINES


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


class DocumentWarning(UserWarning):
    """What cliprn --from-json says on standard error about a document it
    prints: a --key name that keys no entry, tables asked of a document
    without keys."""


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


def _member_texts(values):
    """The texts of a list value, each member typed as a value is and
    marked a list member; an empty list is one text, of the empty list."""
    if not values:
        return [(None, None, C.VALUE_EMPTY_LIST)]
    texts = []
    for value in values:
        if isinstance(value, (list, tuple)):
            raise TypeError("a list member is a str, int, float, bool, bytes or None, "
                            f"not {type(value).__name__}")
        data, address, kind = _value_text(value)
        texts.append((data, address, kind | C.VALUE_ARRAY))
    return texts


def _shape_error(index, item):
    return TypeError(f"item {index}: an item is a (path, value, is_key) tuple or a marker, "
                     f"not {reprlib.repr(item)}")


# ---- ^C and exceptions on entering a callback ------------------------------

class _Interrupts:
    """SIGINT noted instead of raised while calls run on the main thread,
    so that it is never raised on entering a callback (where nothing can
    catch it) and the call ends through CLI_ATTR_CANCEL instead.  Python's
    own handler (default_int_handler) is put back when the outermost call
    ends; a handler of the program's own is left alone."""

    def __init__(self):
        self.depth = 0      # calls running on the main thread under the note
        self.noted = False  # a SIGINT arrived while they ran

    def note(self, signum, frame):
        self.noted = True

    def enter(self):
        """Starts a call; whether its interrupts are noted.  A SIGINT that
        arrived before is raised here, by signal.signal."""
        if threading.current_thread() is not threading.main_thread():
            return False
        if self.depth == 0:
            # The note itself may be left from a call that another
            # signal's exception cut short before it could put Python's
            # handler back: it is taken as Python's.
            handler = signal.getsignal(signal.SIGINT)
            if handler is not signal.default_int_handler and handler != self.note:
                return False
            # Cleared first: the note may run as soon as signal.signal
            # returns.
            self.noted = False
            signal.signal(signal.SIGINT, self.note)
        self.depth += 1
        return True

    def leave(self, watched):
        """Ends a call; whether a SIGINT arrived while it ran."""
        if not watched:
            return False
        self.depth -= 1
        if self.depth > 0:
            return self.noted
        # signal.signal runs a SIGINT still pending (through note) first.
        if signal.getsignal(signal.SIGINT) == self.note:
            signal.signal(signal.SIGINT, signal.default_int_handler)
        noted, self.noted = self.noted, False
        return noted


_interrupts = _Interrupts()


class _Unraisable:
    """Takes for the running call an exception Python raised on entering
    one of the package's callbacks, which ctypes can only report to
    sys.unraisablehook.  The hook is the package's while calls run (in any
    thread); other reports go to the hook it replaced."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = 0
        self.replaced = None
        self.local = threading.local()  # .calls: this thread's running calls
        self.installed = self.hook  # one bound method, to know it again

    def enter(self, call):
        calls = getattr(self.local, "calls", None)
        if calls is None:
            calls = self.local.calls = []
        calls.append(call)
        with self.lock:
            self.running += 1
            call.hooked = True
            if sys.unraisablehook is not self.installed:
                self.replaced = sys.unraisablehook
                sys.unraisablehook = self.installed

    def leave(self, call):
        """Ends what enter began for `call`, also when an exception cut
        enter short."""
        with self.lock:
            if call.hooked:
                call.hooked = False
                self.running -= 1
                if self.running == 0 and sys.unraisablehook is self.installed:
                    sys.unraisablehook = self.replaced
                    self.replaced = None
        calls = getattr(self.local, "calls", [])
        if call in calls:
            calls.remove(call)

    def hook(self, unraisable):
        calls = getattr(self.local, "calls", None)
        if calls and unraisable.object in _CALLBACKS:
            # The innermost call is the one whose callback was entered.
            calls[-1].fail(unraisable.exc_value)
            return
        (self.replaced or sys.__unraisablehook__)(unraisable)


_unraisable = _Unraisable()


# ---- Calls ------------------------------------------------------------------

_END = object()
_calls = {}  # the running calls by the address of their state (and serving)


class _Call:
    """One cli_printer_show call: the items still to read, the current
    item's texts (kept alive for the library), where the output and the
    messages go, and the first exception raised in a callback."""
    __slots__ = ("items", "sink", "messages", "error", "count", "index", "paths", "watched",
                 "state", "serving", "stream", "texts", "hooked", "members")

    def __init__(self, items, sink, messages, watched):
        self.items = iter(items) if items is not None else None
        self.sink = sink
        self.messages = messages
        self.error = None
        self.count = 0
        self.index = 0
        self.paths = {}
        self.watched = watched
        self.state = C.Call(_READ_ITEM, _WRITE_TEXT, _WRITE_MESSAGE)
        self.serving = None
        self.stream = None  # the messages stream of the call, when it has one
        self.texts = None
        self.hooked = False  # counted by _unraisable
        self.members = []  # the rest of a list value's members, last first

    def fail(self, error):
        if self.error is None:
            self.error = error

    def stopped(self):
        """Whether the call is to end: a callback failed, or ^C."""
        return self.error is not None or (self.watched and _interrupts.noted)

    def read_item(self):
        """Puts the next item in the state; its id last: a fresh one per
        attribute (never negative), a marker's id or CLI_ATTR_END."""
        state = self.state
        if self.members:
            path, path_address, text = self.members.pop()
            self._serve(path, path_address, text, False)
            return
        item = next(self.items, _END)
        if item is _END:
            state.id = C.ATTR_END
            return
        index, self.index = self.index, self.index + 1
        if isinstance(item, Marker):
            # The table driver takes a marker for an attribute and reads
            # it: it gets no path and no value, as from the cliprn tool.
            self.texts = None
            state.path = state.value = None
            state.is_key, state.type = 0, C.VALUE_NULL
            state.id = item.id
            return
        if not isinstance(item, (tuple, list)):
            raise _shape_error(index, item)
        try:
            path, value, is_key = item
        except ValueError:
            raise _shape_error(index, item) from None
        try:
            path, path_address = self._path(path)
            if not isinstance(value, (list, tuple)):
                texts = [_value_text(value)]
            elif is_key:
                raise TypeError("a key's value is one value, not a list")
            else:
                texts = _member_texts(value)  # served one attribute each
        except (TypeError, ValueError) as error:
            raise type(error)(f"item {index}: {error}") from None
        self.members = [(path, path_address, text) for text in reversed(texts[1:])]
        self._serve(path, path_address, texts[0], is_key)

    def _serve(self, path, path_address, text, is_key):
        """Puts one attribute in the state, its id last."""
        state = self.state
        value, value_address, kind = text
        self.texts = (path, value)
        state.path, state.value, state.type = path_address, value_address, kind
        state.is_key = 1 if is_key else 0
        self.count = (self.count + 1) & 0x7FFFFFFF
        state.id = self.count

    def _path(self, path):
        if not isinstance(path, (str, bytes)):
            return _path_text(path)
        text = self.paths.get(path)
        if text is None:
            text = _path_text(path)
            if len(self.paths) < _PATH_CACHE_SIZE:
                self.paths[path] = text
        return text


# ---- The functions the companion calls --------------------------------------

def _read_item(address):
    call = _calls[address]
    try:
        if not call.stopped():
            call.read_item()
            return
    except BaseException as error:  # noqa: B902 - nothing may reach C
        call.fail(error)
    call.state.id = C.ATTR_CANCEL


def _written(call, sink, text, length):
    """The writer's answer for one piece: 0, or an errno."""
    try:
        if call.stopped():
            return errno.ECANCELED
        sink(ctypes.string_at(text, length))
        return 0
    except BaseException as error:  # noqa: B902
        call.fail(error)
        if isinstance(error, OSError) and error.errno:
            return error.errno
        return errno.EIO


def _write_text(address, text, length):
    call = _calls[address]
    call.state.status = _written(call, call.sink, text, length)


def _write_message(address, text, length):
    call = _calls[address]
    call.state.status = _written(call, call.messages, text, length)


def _poll(address):
    call = _calls[address]
    call.serving.cancel = 1 if call.stopped() else 0


_CALLBACKS = (_read_item, _write_text, _write_message, _poll)
_READ_ITEM = C.READ_ITEM(_read_item)
_WRITE_TEXT = C.WRITE_TEXT(_write_text)
_WRITE_MESSAGE = C.WRITE_TEXT(_write_message)
_POLL = C.POLL(_poll)


# ---- Where output goes ------------------------------------------------------

def _is_binary(file):
    if isinstance(file, io.TextIOBase):
        return False
    if isinstance(file, (io.RawIOBase, io.BufferedIOBase)):
        return True
    mode = getattr(file, "mode", "")
    return isinstance(mode, str) and "b" in mode


def _write_all(file, data, raw):
    """Writes all of `data` (bytes or str) to `file`, again after a short
    write; None from a raw file is "would block", from any other "all"."""
    written = file.write(data)
    while written is not None and written != len(data):
        if isinstance(written, bool) or not isinstance(written, int) or \
                not 0 < written < len(data):
            raise OSError(errno.EIO, f"{type(file).__name__}.write took {written!r} of "
                          f"{len(data)} {'bytes' if isinstance(data, bytes) else 'characters'}")
        data = data[written:]
        written = file.write(data)
    if written is None and raw:
        raise BlockingIOError(errno.EAGAIN, "the file would block")


def _file_sink(file):
    """The sink that writes a call's output to `file`, and what to do once
    the call has succeeded."""
    if not _is_binary(file):
        decoder = codecs.getincrementaldecoder("utf-8")("surrogateescape")

        def write_text(data):
            text = decoder.decode(data)
            if text:
                _write_all(file, text, False)

        def finish():
            rest = decoder.decode(b"", final=True)
            if rest:
                _write_all(file, rest, False)
        return write_text, finish
    if isinstance(file, io.RawIOBase):
        # A raw file may take part of the bytes at a time: the rest is
        # handed over as a view, not copied.
        return (lambda data: _write_all(file, memoryview(data), True)), lambda: None
    return (lambda data: _write_all(file, data, False)), lambda: None


def _messages_sink(file):
    """The sink of the messages stream: each message line whole, to a text
    or a binary file."""
    if file is None:
        return None
    write, _ = _file_sink(file)
    return write


# The library's note on a chosen or sort column that no table of a call
# has: a document's calls leave it out, as cliprn gives its own notes
# over the whole document.
_COLUMN_NOTE = b"No table has a column"


def _without_column_notes(write):
    """A messages sink that passes on every line but the library's column
    notes (the printer writes each message line whole)."""
    def without(data):
        kept = b"".join(line for line in data.splitlines(keepends=True)
                        if not line.startswith(_COLUMN_NOTE))
        if kept:
            write(kept)
    return without


def _document_bytes(document):
    if isinstance(document, str):
        return document.encode("utf-8", "surrogateescape")
    if isinstance(document, (bytes, bytearray, memoryview)):
        return bytes(document)
    raise TypeError(f"a document is a JSON text (str or bytes), not {type(document).__name__} "
                    "(json.dumps makes one)")


def _text_arg(name, text):
    """A name setting as the library takes it: bytes, or None for none."""
    if text is None or text == "":
        return None
    if not isinstance(text, str):
        raise TypeError(f"{name} is a str or None, not {type(text).__name__}")
    data = text.encode("utf-8", "surrogateescape")
    _refuse_nul(data, name)
    return data


def _require_int(name, value):
    """A number setting must be an int (a bool is not one here)."""
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} is an int, not {type(value).__name__}")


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

    Printer(width=78, utf8=False, safe=False, whole=False, trim=False, *,
            wrap=False, columns=None, sort=None, descending=False,
            key_columns=1, whole_lines=False, messages=None, filter=None)

    width: the screen width, 20 to 1000 (0 restores 78).
    utf8: measure texts in terminal columns of UTF-8 instead of bytes.
    safe: write each control byte of a text as \\xHH.
    whole: keep every row and column of a table in one table.
    trim: end each table line with its last text (no padding).
    wrap: continue a long cell on the next lines of its row.
    columns: the columns the tables print after the key column, by
        heading: "a,b" or a list of names; None for every column.
    sort: the column each table's rows are sorted by (None: none);
        descending: largest first.
    key_columns: the first 1 to 5 columns every segment of a table repeats.
    whole_lines: write every listing line whole (never cut at 999 bytes).
    messages: the file the limit messages and check lines go to (text or
        binary), each line whole; None: the library's place for them.
    filter: print only the list entries for which this expression holds,
        in every view ("type == disk and size > 100G"; docs/filter.md);
        None for every entry.  A bad expression raises ValueError with
        the library's message (where it stops, what it expected).

    Each setting is also an attribute (p.width = 132).  The listing's mode
    flags (auto layout, path context), which the markers toggle, are the
    printer's own and last from one call to the next.  A printer may be
    used by one thread at a time; other threads wait.
    """

    def __init__(self, width=C.WIDTH_DEFAULT, utf8=False, safe=False, whole=False,
                 trim=False, *, wrap=False, columns=None, sort=None, descending=False,
                 key_columns=1, whole_lines=False, messages=None, filter=None):
        self._handle = None
        handle = _lib.cli_printer_new()
        if not handle:
            raise MemoryError("cli_printer_new: out of memory")
        self._handle = handle
        self._lock = threading.RLock()
        self._current = None  # the call running on this printer
        self._width = C.WIDTH_DEFAULT
        self._text = 0
        self._table = 0
        self._listing = 0
        self._columns = None
        self._sort = None
        self._descending = False
        self._key_columns = 1
        self._messages = None
        self._filter = None
        self.width = width
        self.utf8 = utf8
        self.safe = safe
        self.whole = whole
        self.trim = trim
        self.wrap = wrap
        self.columns = columns
        self.sort = sort
        self.descending = descending
        self.key_columns = key_columns
        self.whole_lines = whole_lines
        self.messages = messages
        self.filter = filter

    # -- settings --

    @property
    def width(self):
        """The screen width, 20 to 1000; setting 0 restores 78."""
        return self._width

    @width.setter
    def width(self, columns):
        _require_int("width", columns)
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
    wrap = _flag("_table", C.TABLE_WRAP, "cli_printer_set_table", "wrap")
    whole_lines = _flag("_listing", C.LISTING_WHOLE, "cli_printer_set_listing", "whole_lines")

    @property
    def columns(self):
        """The columns the tables print, as "a,b"; None for every column."""
        return self._columns

    @columns.setter
    def columns(self, names):
        if names is not None and not isinstance(names, str):
            try:
                names = list(names)
            except TypeError:
                raise TypeError("columns is a str, a list of str or None, "
                                f"not {type(names).__name__}") from None
            if not all(isinstance(name, str) for name in names):
                raise TypeError("columns is a str, a list of str or None")
            if any("," in name or not name for name in names):
                raise ValueError(f"a column name is not empty and holds no comma: {names!r}")
            names = ",".join(names)
        data = _text_arg("columns", names)
        if _lib.cli_printer_set_columns(self._live(), data) != 0:
            raise MemoryError("cli_printer_set_columns: out of memory")
        self._columns = names or None

    @property
    def sort(self):
        """The column each table's rows are sorted by; None for none."""
        return self._sort

    @sort.setter
    def sort(self, name):
        self._set_sort(name, self._descending)

    @property
    def descending(self):
        """Whether the sort puts the largest first (a bool)."""
        return self._descending

    @descending.setter
    def descending(self, on):
        self._set_sort(self._sort, bool(on))

    def _set_sort(self, name, descending):
        data = _text_arg("sort", name)
        if _lib.cli_printer_set_sort(self._live(), data, 1 if descending else 0) != 0:
            raise MemoryError("cli_printer_set_sort: out of memory")
        self._sort, self._descending = name or None, descending

    @property
    def filter(self):
        """The expression that chooses the entries printed; None for all."""
        return self._filter

    @filter.setter
    def filter(self, expression):
        data = _text_arg("filter", expression)
        handle = self._live()
        if _lib.cli_printer_set_filter(handle, data) != 0:
            why = _lib.cli_printer_filter_error(handle).decode("utf-8", "replace")
            if why == "out of memory":
                raise MemoryError("cli_printer_set_filter: out of memory")
            raise ValueError(f"filter {expression!r}: {why}")
        self._filter = expression or None

    @property
    def key_columns(self):
        """The first columns (1 to 5) every segment of a table repeats."""
        return self._key_columns

    @key_columns.setter
    def key_columns(self, n):
        _require_int("key_columns", n)
        if not 1 <= n <= C.KEY_COLUMNS_MAX or \
                _lib.cli_printer_set_key_columns(self._live(), n) != 0:
            raise ValueError(f"key_columns is 1 to {C.KEY_COLUMNS_MAX}, not {n}")
        self._key_columns = n

    @property
    def messages(self):
        """The file the limit messages, check lines and notes go to; None:
        the library's place for them (a document's: sys.stderr)."""
        return self._messages

    @messages.setter
    def messages(self, file):
        if file is not None and not callable(getattr(file, "write", None)):
            raise TypeError(f"messages is a file or None, not {type(file).__name__}")
        self._live()
        self._messages = file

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

    def xml(self, items):
        """The XML document of `items` (the JSON view's tree), as a str."""
        return self._text_of(View.XML, items)

    def json_lines(self, items):
        """The JSON Lines of `items`: a JSON object a line for each entry of
        each outermost list, and one for the items outside the lists, as a
        str."""
        return self._text_of(View.JSON_LINES, items)

    def csv(self, items):
        """The tables of `items`, whole, as CSV (a heading record, one
        record a row, "\n" after each, an empty line between tables), as a
        str: csv.reader(io.StringIO(text)) reads it back."""
        return self._text_of(View.CSV, items)

    def write(self, view, items, file):
        """Writes `items` in `view` (LISTING, TABLE, JSON, XML, CSV or JSON_LINES) to `file`, a
        text or a binary file, as the library hands the text over.  A text
        file gets the text decoded as UTF-8 (undecodable bytes as
        surrogate escapes); a binary file gets the exact bytes."""
        sink, finish = _file_sink(file)
        self._show(View(view), items, sink)
        finish()

    def _text_of(self, view, items):
        pieces = []
        self._show(view, items, pieces.append)
        return b"".join(pieces).decode("utf-8", "surrogateescape")

    # -- JSON documents --

    def document(self, document, view=View.LISTING, *, list_name=None, keys=(),
                 name="<document>"):
        """The JSON text `document` (str or bytes) in `view`, as a str,
        read as `cliprn --from-json` reads it; see write_document."""
        pieces = []
        self._show_document(View(view), document, pieces.append, list_name, keys, name)
        return b"".join(pieces).decode("utf-8", "surrogateescape")

    def write_document(self, view, document, file, *, list_name=None, keys=(),
                       name="<document>"):
        """Writes the JSON text `document` in `view` to `file`, read by
        cliprn's own reader as `cliprn --from-json` reads it: `list_name`
        is --list (the list a root array is), `keys` --key (member names,
        the first an entry has keying it), `name` the file name its
        messages give.  A document the reader refuses raises ValueError
        ("NAME:LINE:COL: what"); cliprn's notes are DocumentWarnings."""
        sink, finish = _file_sink(file)
        self._show_document(View(view), document, sink, list_name, keys, name)
        finish()

    def _show_document(self, view, document, sink, list_name, keys, name):
        text = _document_bytes(document)
        columns = self._column_names() if view in (View.TABLE, View.CSV) else []
        # A document's messages go apart from its output, as cliprn's do:
        # to the messages file, else to standard error.
        target = _messages_sink(self._messages or sys.stderr) or (lambda data: None)
        messages = _without_column_notes(target)
        # ^C is noted from the reading on: it ends the printing, and no
        # document read is left unfreed.
        watched = _interrupts.enter()
        try:
            document = self._read_document(text, view, list_name, keys, columns, name)
            try:
                self._note_reading(document, columns)
                self._print_document(view, document, sink, messages, name)
            finally:
                _companion.cliprn_python_free_document(document)
        finally:
            interrupted = _interrupts.leave(watched)
        if interrupted:
            raise KeyboardInterrupt

    def _column_names(self):
        """The names of the columns and the sort setting, as cliprn takes
        them from -o and -x: blanks around a name and empty names left
        out, the sort's last."""
        names = [name.strip(" \t") for name in (self._columns or "").split(",")]
        names = [name for name in names if name]
        sort = (self._sort or "").strip(" \t")
        return [(name, "-o") for name in names] + ([(sort, "-x")] if sort else [])

    def _read_document(self, text, view, list_name, keys, columns, name):
        if isinstance(keys, str):
            keys = keys.split(",")
        keys = [_text_arg("a key name", key) for key in keys]
        if not all(keys):
            raise ValueError("a key name is not empty")
        key_array = (ctypes.c_char_p * max(len(keys), 1))(*keys)
        column_array = (ctypes.c_char_p * max(len(columns), 1))(
            *(_text_arg("a column name", column) for column, _ in columns))
        error = ctypes.c_void_p()
        document = _companion.cliprn_python_read_json(
            text, len(text), _text_arg("name", name) or b"", _text_arg("list_name", list_name),
            key_array, len(keys), column_array, len(columns), view, ctypes.byref(error))
        if not document:
            if not error.value:
                raise MemoryError("the JSON reader ran out of memory")
            message = ctypes.string_at(error.value).decode("utf-8", "surrogateescape")
            _companion.cliprn_python_free_message(error)
            raise ValueError(message)
        return document

    def _note_reading(self, document, columns):
        """cliprn's notes of the reading, as DocumentWarnings: each --key
        name that keys no entry, then each column name (of the columns or
        the sort) that no column of the tables has."""
        notes = []
        for n in range(_companion.cliprn_python_document_notes(document)):
            notes.append(_companion.cliprn_python_document_note(document, n).decode(
                "utf-8", "surrogateescape"))
        count = ctypes.c_size_t()
        for i, (column, option) in enumerate(columns):
            found = _companion.cliprn_python_document_column_found(document, i,
                                                                   ctypes.byref(count))
            if found or column in (earlier for earlier, _ in columns[:i]):
                continue
            note = f"cliprn: {option} {column} matches no column of any table"
            near = [_companion.cliprn_python_document_column_ending(document, i, n).decode(
                "utf-8", "surrogateescape") for n in range(count.value)]
            if near:
                note += f" ({', '.join(near)} {'ends' if len(near) == 1 else 'end'} with it)"
            notes.append(note)
        for note in notes:
            warnings.warn(note, DocumentWarning, stacklevel=4)

    def _print_document(self, view, document, sink, messages, name):
        runs = _companion.cliprn_python_document_runs(document)
        if view == View.TABLE and _companion.cliprn_python_document_lacks_key(document):
            warnings.warn(f"{name}: no key attribute; printed as a listing", DocumentWarning,
                          stacklevel=4)
            view = View.LISTING
        if view == View.CSV and _companion.cliprn_python_document_lacks_key(document):
            # A listing is no CSV: the document has no table to print.
            warnings.warn(f"{name}: no key attribute; no table to print as CSV",
                          DocumentWarning, stacklevel=4)
            return
        if view != View.TABLE or runs == 0:
            size = _companion.cliprn_python_document_size(document)
            serving = C.Serving(document, 0, size, _POLL, 0, 0)
            try:
                self._show(view, None, sink, serving, messages=messages)
            finally:
                if view == View.LISTING and serving.toggles % 2:
                    # Cut short between the document's two path-context
                    # toggles: the printer's flag is put back as it was.
                    # A ^C already noted must not cancel this one.
                    self._show(View.LISTING, [TOGGLE_CONTEXT], lambda text: None,
                               interruptible=False)
            return
        # One call a run of tables with its own key columns, as cliprn
        # prints it, an empty line between two; the setting is the
        # printer's again afterwards.
        first, end, key_columns = ctypes.c_size_t(), ctypes.c_size_t(), ctypes.c_int()
        own = self._key_columns
        try:
            for run in range(runs):
                _companion.cliprn_python_document_run(document, run, ctypes.byref(first),
                                                      ctypes.byref(end),
                                                      ctypes.byref(key_columns))
                self.key_columns = key_columns.value
                if run > 0:
                    sink(b"\n")
                self._show(view, None, sink,
                           C.Serving(document, first.value, end.value, _POLL, 0, 0),
                           messages=messages)
        finally:
            self.key_columns = own

    # -- calls --

    def _show(self, view, items, sink, serving=None, interruptible=True, messages=None):
        """One call of cli_printer_show: the items, or what `serving` (a
        C.Serving) serves of a document, its messages to `messages` (a
        sink) if given, else to the printer's; one that is not
        interruptible does not look at ^C."""
        view = View(view)
        watched = interruptible and _interrupts.enter()
        try:
            call = _Call(items, sink, messages or _messages_sink(self._messages), watched)
            status = self._run(view, call, serving)
        finally:
            interrupted = _interrupts.leave(watched)
        error, call.error = call.error, None
        if error is not None:
            try:
                raise error
            finally:
                error = None  # no cycle through the traceback
        if interrupted:
            raise KeyboardInterrupt
        if call.state.failed:
            raise RuntimeError("a callback of the call failed before it could run "
                               "(its exception went to sys.unraisablehook)")
        if status != 0:
            raise OSError(status, f"libcliprn: {os.strerror(status)}")

    def _run(self, view, call, serving):
        state = call.state
        address = ctypes.addressof(state)
        host = _HOST
        context = address
        if serving is not None:
            call.serving = serving
            context = ctypes.addressof(serving)
            host = _DOCUMENT_HOST
        with self._lock:
            handle = self._live()
            outer = self._current
            try:
                _calls[address] = _calls[context] = call
                _unraisable.enter(call)
                if call.messages is not None:
                    call.stream = _companion.cliprn_python_open_messages(address)
                    if not call.stream:
                        raise MemoryError("cannot open the messages stream")
                self._attach(call)
                return _lib.cli_printer_show(handle, view, host, context, context)
            finally:
                # A call made from inside another call of this printer
                # gives the writer and the messages back to the outer call.
                self._attach(outer)
                if call.stream:
                    _companion.cliprn_python_close_messages(call.stream)
                _unraisable.leave(call)
                _calls.pop(context, None)
                _calls.pop(address, None)

    def _attach(self, call):
        """Points the printer's writer and messages stream at `call`'s (or
        at none)."""
        self._current = call
        if call is None:
            _lib.cli_printer_set_writer(self._handle, None, None)
            _lib.cli_printer_set_messages(self._handle, None)
        else:
            _lib.cli_printer_set_writer(self._handle, _companion.writer,
                                        ctypes.addressof(call.state))
            _lib.cli_printer_set_messages(self._handle, call.stream)

    # -- life --

    def _live(self):
        if self._handle is None:
            raise ValueError("the printer is closed")
        return self._handle

    def close(self):
        """Frees the library's printer; later calls raise ValueError."""
        with self._lock:
            if self._current is not None:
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
        settings = [f"width={self.width}"]
        for name in ("utf8", "safe", "whole", "trim"):
            settings.append(f"{name}={getattr(self, name)}")
        defaults = {"wrap": False, "columns": None, "sort": None, "descending": False,
                    "key_columns": 1, "whole_lines": False, "messages": None}
        for name, default in defaults.items():
            value = getattr(self, name)
            if value != default:
                settings.append(f"{name}={value!r}")
        return f"cliprn.Printer({', '.join(settings)})"
