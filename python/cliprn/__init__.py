"""cliprn: libcliprn's printer for Python.

A show response is any iterable of items, read lazily as the library asks
for them: each item a tuple (path, value, is_key), or one of the markers
NEWLINE, TOGGLE_CONTEXT and TOGGLE_LAYOUT.  A Printer prints it as an
indented listing, as tables or as a JSON document:

    import cliprn
    p = cliprn.Printer(width=100, trim=True)
    items = [("/show/interfaces/interface", "eth0", True),
             ("/show/interfaces/interface/speed", 100, False)]
    print(p.table(items), end="")

Printer.document prints a JSON document as `cliprn --from-json` does,
read by cliprn's own reader:

    print(p.document('{"interfaces": [{"name": "eth0", "mtu": 1500}]}'), end="")

The package loads libcliprn.so.1 through ctypes when it is imported: from
$CLIPRN_LIBRARY, else from beside the package, else by the dynamic
loader's search (OSError names every place tried); and its companion
libcliprn-python.so from beside the library, else by the loader's search.
"""
from ._printer import (NEWLINE, TOGGLE_CONTEXT, TOGGLE_LAYOUT, DocumentWarning, Marker, Printer,
                       View, version)

LISTING = View.LISTING
TABLE = View.TABLE
JSON = View.JSON
XML = View.XML
JSON_LINES = View.JSON_LINES
CSV = View.CSV

__all__ = ["Printer", "View", "LISTING", "TABLE", "JSON", "XML", "CSV", "JSON_LINES", "Marker",
           "NEWLINE", "TOGGLE_CONTEXT", "TOGGLE_LAYOUT", "DocumentWarning", "version"]
