"""The package installed: by pip into a virtual environment (offline, with
the interpreter's own setuptools), and by `cmake --install` into a prefix,
where it finds the library installed beside it.  CTest gives the build in
the environment: CLIPRN_CMAKE, CLIPRN_BUILD_DIR, CLIPRN_PYTHON_DIR (where
the package is installed under the prefix), CLIPRN_LIBDIR, CLIPRN_WORK_DIR
(scratch space) and CLIPRN_VERSION."""
import os
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, environment

README_LISTING = ("\ninterface eth0\n  speed is 100, description is uplink\n\n"
                  "interface eth1\n  speed is 10\n\n")
DOCUMENT_TABLE = "Name   Mtu    \n----   ----   \neth0   1500   \n\n"
CHECK = """
import importlib.metadata, cliprn, cliprn._printer
items = [("/show/interfaces/interface", "eth0", True),
         ("/show/interfaces/interface/speed", 100, False),
         ("/show/interfaces/interface/description", "uplink", False),
         ("/show/interfaces/interface", "eth1", True),
         ("/show/interfaces/interface/speed", 10, False)]
print(cliprn.__file__)
print(cliprn._printer.LIBRARY_NAME)
print(cliprn._printer.COMPANION_NAME)
try:
    print(cliprn.version(), importlib.metadata.version("cliprn"))
except importlib.metadata.PackageNotFoundError:  # not installed by pip
    print(cliprn.version(), cliprn.version())
print(cliprn.Printer().listing(items), end="")
print(cliprn.Printer().document('{"interfaces": [{"name": "eth0", "mtu": 1500}]}', 1), end="")
"""


@pytest.fixture
def work():
    """An empty scratch directory of its own for each test."""
    def fresh(name):
        path = os.path.join(environment("CLIPRN_WORK_DIR"), name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        return path
    return fresh


def run(*command, **env):
    """Runs a command outside this source tree's PYTHONPATH; its stdout."""
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "CLIPRN_LIBRARY")}
    done = subprocess.run(command, env={**clean, "PIP_NO_INDEX": "1",
                                        "PIP_DISABLE_PIP_VERSION_CHECK": "1", **env},
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout


def check_import(python, expected_package_dir, expected_library, cwd, **env):
    version = environment("CLIPRN_VERSION")
    lines = run(python, "-c", f"import os; os.chdir({cwd!r})\n" + CHECK, **env).split("\n", 4)
    package, library, companion, versions, output = lines
    assert os.path.dirname(os.path.realpath(package)) == os.path.realpath(expected_package_dir)
    assert os.path.realpath(library) == os.path.realpath(expected_library)
    assert os.path.realpath(companion) == \
        os.path.join(os.path.dirname(os.path.realpath(expected_library)), "libcliprn-python.so")
    assert versions == f"{version} {version}"
    assert output == README_LISTING + DOCUMENT_TABLE


def test_pip_installs_into_a_virtual_environment_offline(work):
    library = environment("CLIPRN_LIBRARY")
    scratch = work("venv")
    # pip builds in the source directory: give it a copy.
    source = os.path.join(scratch, "source")
    shutil.copytree(SOURCE_DIR / "python", source,
                    ignore=shutil.ignore_patterns("__pycache__", "tests", "*.egg-info", "build"))
    venv = os.path.join(scratch, "venv")
    run(sys.executable, "-m", "venv", "--system-site-packages", venv)
    python = os.path.join(venv, "bin", "python")
    run(python, "-m", "pip", "install", "--no-build-isolation", "--no-deps", source)
    site = run(python, "-c", "import sysconfig; print(sysconfig.get_path('purelib'), end='')")
    assert os.path.realpath(site).startswith(os.path.realpath(venv) + os.sep)
    shutil.rmtree(source)  # the installed package is all there is
    check_import(python, os.path.join(site, "cliprn"), library, scratch,
                 CLIPRN_LIBRARY=library)


def test_cmake_install_puts_the_package_beside_the_library(work):
    scratch = work("prefix")
    stage, moved = os.path.join(scratch, "stage"), os.path.join(scratch, "moved")
    run(environment("CLIPRN_CMAKE"), "--install", environment("CLIPRN_BUILD_DIR"),
        "--prefix", stage)
    os.rename(stage, moved)  # the installed tree must not depend on where it was put
    python_dir = os.path.join(moved, environment("CLIPRN_PYTHON_DIR"))
    library = os.path.join(moved, environment("CLIPRN_LIBDIR"), "libcliprn.so.1")
    check_import(sys.executable, os.path.join(python_dir, "cliprn"), library, scratch,
                 PYTHONPATH=python_dir)
    # The package files name the companion where it is.
    pkgconfig = os.path.join(moved, environment("CLIPRN_LIBDIR"), "pkgconfig")
    named = run("pkg-config", "--variable=pythonlib", "cliprn", PKG_CONFIG_PATH=pkgconfig)
    assert os.path.realpath(named.strip()) == \
        os.path.join(os.path.dirname(os.path.realpath(library)), "libcliprn-python.so")
