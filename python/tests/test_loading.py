"""Where the package finds libcliprn.so.1: $CLIPRN_LIBRARY, beside the
package, the loader's search, and the OSError that names all it tried
(each case imports a copy of the package in a fresh interpreter); where
it finds its companion libcliprn-python.so, beside the library; and the
package's copies of the headers' constants."""
import os
import re
import shutil
import subprocess
import sys

import pytest

import cliprn
from conftest import environment

PACKAGE = os.path.dirname(cliprn.__file__)
COMPANION = "libcliprn-python.so"


@pytest.fixture
def package_copy(tmp_path):
    shutil.copytree(PACKAGE, tmp_path / "cliprn", ignore=shutil.ignore_patterns("__pycache__"))
    return tmp_path


def import_copy(where, name="LIBRARY_NAME", **env):
    """Imports the copy in `where`; the status, and the library's name (or
    the companion's, name="COMPANION_NAME") or the error."""
    clean = {k: v for k, v in os.environ.items()
             if k not in ("PYTHONPATH", "CLIPRN_LIBRARY", "LD_LIBRARY_PATH")}
    done = subprocess.run(
        [sys.executable, "-c", f"import cliprn._printer as p; print(p.{name}, end='')"],
        env={**clean, "PYTHONPATH": str(where), **env}, cwd=where,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return done.returncode, done.stdout or done.stderr


def companion_of(library):
    """The companion the build put beside `library`."""
    return os.path.join(os.path.dirname(library), COMPANION)


def test_library_from_the_environment(package_copy):
    library = environment("CLIPRN_LIBRARY")
    assert import_copy(package_copy, CLIPRN_LIBRARY=library) == (0, library)


def test_library_beside_the_package(package_copy):
    beside = package_copy / "cliprn" / "libcliprn.so.1"
    beside.symlink_to(environment("CLIPRN_LIBRARY"))
    assert import_copy(package_copy) == (0, str(beside))


def test_library_by_the_loaders_search(package_copy):
    library = environment("CLIPRN_LIBRARY")
    (package_copy / "lib").mkdir()
    (package_copy / "lib" / "libcliprn.so.1").symlink_to(library)
    (package_copy / "lib" / COMPANION).symlink_to(companion_of(library))
    assert import_copy(package_copy, LD_LIBRARY_PATH=str(package_copy / "lib")) == \
        (0, "libcliprn.so.1")


def test_companion_beside_the_library_as_named_then_as_resolved(tmp_path, package_copy):
    # A link to the library finds the companion beside the link first,
    # then beside the file it resolves to.
    library = environment("CLIPRN_LIBRARY")
    (tmp_path / "linked").mkdir()
    link = tmp_path / "linked" / "libcliprn.so.1"
    link.symlink_to(library)
    assert import_copy(package_copy, "COMPANION_NAME", CLIPRN_LIBRARY=str(link)) == \
        (0, os.path.join(os.path.dirname(os.path.realpath(library)), COMPANION))
    (tmp_path / "linked" / COMPANION).symlink_to(companion_of(library))
    assert import_copy(package_copy, "COMPANION_NAME", CLIPRN_LIBRARY=str(link)) == \
        (0, str(tmp_path / "linked" / COMPANION))


def test_the_companion_exports_its_functions_only():
    # Its JSON reader and standard library stay local (the version script).
    companion = companion_of(environment("CLIPRN_LIBRARY"))
    done = subprocess.run(["nm", "-D", "--defined-only", companion], stdout=subprocess.PIPE,
                          text=True, check=True)
    names = [line.split()[-1] for line in done.stdout.splitlines()]
    assert "cliprn_python_host" in names and "cliprn_python_read_json" in names
    assert [name for name in names if not name.startswith("cliprn_python_")] == []


def test_no_companion_names_every_place_tried(tmp_path, package_copy):
    (tmp_path / "alone").mkdir()
    library = tmp_path / "alone" / "libcliprn.so.1"
    shutil.copy(environment("CLIPRN_LIBRARY"), library)
    status, error = import_copy(package_copy, CLIPRN_LIBRARY=str(library))
    assert status != 0
    assert f"OSError: cannot load {COMPANION}; tried:\n" \
        f"  beside the library: {tmp_path / 'alone' / COMPANION}: cannot open shared object file" \
        in error
    assert f"\n  the loader's search: {COMPANION}: cannot open shared object file" in error


def test_a_library_named_in_the_environment_must_load(package_copy):
    # Even with one beside the package, which would load.
    (package_copy / "cliprn" / "libcliprn.so.1").symlink_to(environment("CLIPRN_LIBRARY"))
    missing = package_copy / "missing.so"
    status, error = import_copy(package_copy, CLIPRN_LIBRARY=str(missing))
    assert status != 0
    assert f"OSError: cannot load libcliprn.so.1; tried:\n  $CLIPRN_LIBRARY: {missing}" in error
    status, error = import_copy(package_copy, CLIPRN_LIBRARY="libc.so.6")
    assert "$CLIPRN_LIBRARY: libc.so.6 lacks the printer API" in error


def test_no_library_found_names_every_place_tried(package_copy):
    status, error = import_copy(package_copy)
    if status == 0:
        pytest.skip("libcliprn.so.1 is installed where the loader finds it")
    beside = package_copy / "cliprn" / "libcliprn.so.1"
    assert "OSError: cannot load libcliprn.so.1; tried:\n" \
        f"  beside the package: {beside}: cannot open shared object file" in error
    assert "\n  the loader's search: libcliprn.so.1: cannot open shared object file" in error


def test_the_constants_are_the_headers():
    from cliprn import _library
    from conftest import SOURCE_DIR
    defines = {}
    for header, prefix in ((SOURCE_DIR / "include" / "cli_common.h", "CLI"),
                           (SOURCE_DIR / "include" / "cli_printer.h", "CLI"),
                           (SOURCE_DIR / "python" / "companion" / "cliprn_python.h", "CLIPRN")):
        for name, value in re.findall(rf"^#define {prefix}_(\w+) ([-+ ()0-9a-fx]+?)\s*(?:/\*|$)",
                                      header.read_text(), re.M):
            defines[name] = eval(value)  # integer arithmetic on literals only
    names = [name for name in dir(_library)
             if name.isupper() and isinstance(getattr(_library, name), int)]
    assert names and {name: getattr(_library, name) for name in names} == \
        {name: defines[name] for name in names}
