"""Finding and loading libcliprn.so.1 and its companion
libcliprn-python.so, and the C declarations of the printer API
(cli_printer.h and the names of cli_common.h) and of the companion
(python/companion/cliprn_python.h) that the package calls through ctypes.

The library is looked for in three places, in order:

1. the file named by $CLIPRN_LIBRARY, when that variable is set (and then
   nowhere else: a library asked for by name that fails to load is an
   error, not a reason to load another one);
2. beside the package: the library directory that ``cmake --install``
   recorded in ``_location.py`` (relative to this directory, so an
   installed tree can be moved), or else this directory itself;
3. the dynamic loader's own search for the soname (LD_LIBRARY_PATH, the
   ld.so cache, the system directories).

When none loads, OSError names every place tried and why each failed.
The companion is looked for beside the library that loaded (in the
directory it was named in, then in that of the file it resolves to), then
by the loader's search; OSError likewise when none loads.
"""
import ctypes
import os

SONAME = "libcliprn.so.1"
COMPANION = "libcliprn-python.so"
_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

# ---- cli_common.h -----------------------------------------------------------
ATTR_END = -1
ATTR_NEWLINE = -0x80000000 + 0x3
ATTR_TOGGLE_CONTEXT = -0x80000000 + 0x5
ATTR_TOGGLE_LAYOUT = -0x80000000 + 0x6
ATTR_CANCEL = -0x80000000 + 0x7

WIDTH_MIN = 20
WIDTH_MAX = 1000
WIDTH_DEFAULT = 78

TEXT_UTF8 = 1
TEXT_SAFE = 2
TABLE_WHOLE = 1
TABLE_TRIM = 2
TABLE_WRAP = 4

KEY_COLUMNS_MAX = 5

LISTING_WHOLE = 1

# ---- cli_printer.h ----------------------------------------------------------
VALUE_STRING = 0
VALUE_NUMBER = 1
VALUE_BOOLEAN = 2
VALUE_NULL = 3
VALUE_EMPTY_LIST = 4
VALUE_EMPTY_OBJECT = 5
VALUE_ARRAY = 0x100

VIEW_LISTING = 0
VIEW_TABLE = 1
VIEW_JSON = 2
VIEW_XML = 3
VIEW_CSV = 4
VIEW_JSON_LINES = 5

# ---- cliprn_python.h (the companion) -----------------------------------------
PYTHON_ABI = 1
PYTHON_NO_ANSWER = -0x80000000

# The package's functions the companion calls.  Each answers through the
# call's state, never by a return value (see the companion's header).
READ_ITEM = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
WRITE_TEXT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
POLL = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


class Call(ctypes.Structure):
    """struct cliprn_python_call."""
    _fields_ = [("read_item", READ_ITEM), ("write_text", WRITE_TEXT),
                ("write_message", WRITE_TEXT),
                ("id", ctypes.c_int), ("is_key", ctypes.c_int), ("type", ctypes.c_int),
                ("path", ctypes.c_void_p), ("value", ctypes.c_void_p),
                ("status", ctypes.c_int), ("failed", ctypes.c_int)]


class Serving(ctypes.Structure):
    """struct cliprn_python_serving."""
    _fields_ = [("document", ctypes.c_void_p), ("next", ctypes.c_size_t),
                ("end", ctypes.c_size_t), ("poll", POLL), ("cancel", ctypes.c_int),
                ("toggles", ctypes.c_int)]


def _declare(lib):
    """Gives the library's functions the package calls their C signatures."""
    printer = ctypes.c_void_p
    lib.cli_print_version.argtypes = []
    lib.cli_print_version.restype = ctypes.c_char_p
    lib.cli_printer_new.argtypes = []
    lib.cli_printer_new.restype = printer
    lib.cli_printer_free.argtypes = [printer]
    lib.cli_printer_free.restype = None
    for setter in (lib.cli_printer_set_width, lib.cli_printer_set_text,
                   lib.cli_printer_set_table, lib.cli_printer_set_key_columns,
                   lib.cli_printer_set_listing):
        setter.argtypes = [printer, ctypes.c_int]
        setter.restype = ctypes.c_int
    lib.cli_printer_set_columns.argtypes = [printer, ctypes.c_char_p]
    lib.cli_printer_set_columns.restype = ctypes.c_int
    lib.cli_printer_set_sort.argtypes = [printer, ctypes.c_char_p, ctypes.c_int]
    lib.cli_printer_set_sort.restype = ctypes.c_int
    lib.cli_printer_set_filter.argtypes = [printer, ctypes.c_char_p]
    lib.cli_printer_set_filter.restype = ctypes.c_int
    lib.cli_printer_filter_error.argtypes = [printer]
    lib.cli_printer_filter_error.restype = ctypes.c_char_p
    # The writer and the host are the companion's functions, by address.
    lib.cli_printer_set_writer.argtypes = [printer, ctypes.c_void_p, ctypes.c_void_p]
    lib.cli_printer_set_writer.restype = ctypes.c_int
    lib.cli_printer_set_messages.argtypes = [printer, ctypes.c_void_p]
    lib.cli_printer_set_messages.restype = ctypes.c_int
    lib.cli_printer_show.argtypes = [printer, ctypes.c_int, ctypes.c_void_p,
                                     ctypes.c_void_p, ctypes.c_void_p]
    lib.cli_printer_show.restype = ctypes.c_int
    return lib


def _declare_companion(lib):
    """Gives the companion's functions their C signatures; AttributeError
    for a companion of another layout."""
    document = ctypes.c_void_p
    size = ctypes.c_size_t
    signatures = {
        "cliprn_python_abi": ([], ctypes.c_int),
        "cliprn_python_host": ([], ctypes.c_void_p),
        "cliprn_python_open_messages": ([ctypes.c_void_p], ctypes.c_void_p),
        "cliprn_python_close_messages": ([ctypes.c_void_p], ctypes.c_int),
        "cliprn_python_read_json": ([ctypes.c_char_p, size, ctypes.c_char_p, ctypes.c_char_p,
                                     ctypes.POINTER(ctypes.c_char_p), size,
                                     ctypes.POINTER(ctypes.c_char_p), size, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_void_p)], document),
        "cliprn_python_document_column_found": ([document, size, ctypes.POINTER(size)],
                                                ctypes.c_int),
        "cliprn_python_document_column_ending": ([document, size, size], ctypes.c_char_p),
        "cliprn_python_free_document": ([document], None),
        "cliprn_python_free_message": ([ctypes.c_void_p], None),
        "cliprn_python_document_notes": ([document], size),
        "cliprn_python_document_note": ([document, size], ctypes.c_char_p),
        "cliprn_python_document_lacks_key": ([document], ctypes.c_int),
        "cliprn_python_document_runs": ([document], size),
        "cliprn_python_document_run": ([document, size, ctypes.POINTER(size),
                                        ctypes.POINTER(size), ctypes.POINTER(ctypes.c_int)],
                                       None),
        "cliprn_python_document_size": ([document], size),
        "cliprn_python_document_host": ([], ctypes.c_void_p),
    }
    for name, (argtypes, restype) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = restype
    if lib.cliprn_python_abi() != PYTHON_ABI:
        raise AttributeError(f"its layout is {lib.cliprn_python_abi()}, not {PYTHON_ABI}")
    # The companion's writer, by address, for cli_printer_set_writer.
    lib.writer = ctypes.cast(lib.cliprn_python_write, ctypes.c_void_p).value
    return lib


def _beside_package():
    """Where the library should be beside the package: the directory that
    the install recorded, else the package's own directory."""
    try:
        from . import _location
        directory = os.path.join(_PACKAGE_DIR, _location.LIBRARY_DIR)
    except ImportError:
        directory = _PACKAGE_DIR
    return os.path.normpath(os.path.join(directory, SONAME))


def _load_first(file, candidates, what, declare):
    """The first candidate (a description and a name for dlopen) of `file`
    that loads, with its name; OSError listing every failure when none
    does."""
    failures = []
    for where, name in candidates:
        try:
            return declare(ctypes.CDLL(name)), name
        except OSError as error:
            failures.append(f"  {where}: {error}")
        except AttributeError as error:
            # A libcliprn from before the printer API, or another companion.
            failures.append(f"  {where}: {name} lacks {what} ({error})")
    raise OSError(f"cannot load {file}; tried:\n" + "\n".join(failures))


def _companion_candidates(library_name):
    """Where the companion may be: beside the library, named as it was
    loaded and as the file that name resolves to, then by the loader."""
    candidates = []
    if os.sep in library_name:
        for directory in (os.path.dirname(library_name),
                          os.path.dirname(os.path.realpath(library_name))):
            name = os.path.join(directory, COMPANION)
            if name not in (candidate for _, candidate in candidates):
                candidates.append(("beside the library", name))
    candidates.append(("the loader's search", COMPANION))
    return candidates


def load():
    """The loaded library, its C functions declared, the name it was loaded
    by, and the same of the companion."""
    requested = os.environ.get("CLIPRN_LIBRARY")
    if requested:
        candidates = [("$CLIPRN_LIBRARY", requested)]
    else:
        candidates = [("beside the package", _beside_package()),
                      ("the loader's search", SONAME)]
    lib, name = _load_first(SONAME, candidates, "the printer API", _declare)
    companion, companion_name = _load_first(COMPANION, _companion_candidates(name),
                                            "the package's functions", _declare_companion)
    return lib, name, companion, companion_name
