"""Finding and loading libcliprn.so.1, and the C declarations of the
printer API (cli_printer.h and the names of cli_common.h) that the package
calls through ctypes.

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
"""
import ctypes
import os

SONAME = "libcliprn.so.1"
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

# ---- cli_printer.h ----------------------------------------------------------
VALUE_STRING = 0
VALUE_NUMBER = 1
VALUE_BOOLEAN = 2
VALUE_NULL = 3

VIEW_LISTING = 0
VIEW_TABLE = 1
VIEW_JSON = 2

# The host's functions.  Texts go back to the library as addresses
# (c_void_p): a c_char_p result would make ctypes keep the bytes alive
# forever and warn of a leak.
NEXT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                        ctypes.POINTER(ctypes.c_int))
PATH = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                        ctypes.POINTER(ctypes.c_int))
VALUE = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
TYPE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
WRITE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)


class Host(ctypes.Structure):
    """struct cli_host."""
    _fields_ = [("next", NEXT), ("path", PATH), ("value", VALUE), ("type", TYPE)]


def _declare(lib):
    """Gives the functions the package calls their C signatures."""
    printer = ctypes.c_void_p
    lib.cli_print_version.argtypes = []
    lib.cli_print_version.restype = ctypes.c_char_p
    lib.cli_printer_new.argtypes = []
    lib.cli_printer_new.restype = printer
    lib.cli_printer_free.argtypes = [printer]
    lib.cli_printer_free.restype = None
    for setter in (lib.cli_printer_set_width, lib.cli_printer_set_text,
                   lib.cli_printer_set_table):
        setter.argtypes = [printer, ctypes.c_int]
        setter.restype = ctypes.c_int
    lib.cli_printer_set_writer.argtypes = [printer, WRITE, ctypes.c_void_p]
    lib.cli_printer_set_writer.restype = ctypes.c_int
    lib.cli_printer_show.argtypes = [printer, ctypes.c_int, ctypes.POINTER(Host),
                                     ctypes.c_void_p, ctypes.c_void_p]
    lib.cli_printer_show.restype = ctypes.c_int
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


def _load_first(candidates):
    """The first candidate (a description and a name for dlopen) that
    loads, with its name; OSError listing every failure when none does."""
    failures = []
    for where, name in candidates:
        try:
            return _declare(ctypes.CDLL(name)), name
        except OSError as error:
            failures.append(f"  {where}: {error}")
        except AttributeError as error:
            # A libcliprn from before the printer API.
            failures.append(f"  {where}: {name} lacks the printer API ({error})")
    raise OSError(f"cannot load {SONAME}; tried:\n" + "\n".join(failures))


def load():
    """The loaded library, its C functions declared, and the name it was
    loaded by."""
    requested = os.environ.get("CLIPRN_LIBRARY")
    if requested:
        candidates = [("$CLIPRN_LIBRARY", requested)]
    else:
        candidates = [("beside the package", _beside_package()),
                      ("the loader's search", SONAME)]
    return _load_first(candidates)
