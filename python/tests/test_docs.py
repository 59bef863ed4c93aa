"""The example of docs/python.md: the script that prints `ip -j link` as a
table, run on a fixed document (examples/json/ip-link-stats.json, which
`ip -j -s link` printed) by an `ip` of the test's own on the PATH."""
import os
import re
import subprocess
import sys

from conftest import EXAMPLES, HERE, SOURCE_DIR


def script(name):
    """The code block of docs/python.md that follows <!-- NAME -->."""
    doc = (SOURCE_DIR / "docs" / "python.md").read_text()
    return re.search(rf"<!-- {re.escape(name)} -->\n```python\n(.*?)```\n", doc, re.S).group(1)


def test_ip_link_example(tmp_path):
    ip = tmp_path / "ip"
    document = EXAMPLES / "json" / "ip-link-stats.json"
    ip.write_text(f"#!/bin/sh\n[ \"$*\" = \"-j link\" ] && exec cat '{document}'\nexit 2\n")
    ip.chmod(0o755)
    (tmp_path / "ip_link.py").write_text(script("ip_link.py"))
    done = subprocess.run([sys.executable, str(tmp_path / "ip_link.py")],
                          env={**os.environ, "PATH": f"{tmp_path}:{os.environ['PATH']}"},
                          stdout=subprocess.PIPE, check=True)
    assert done.stdout == (HERE / "ip-link.out").read_bytes()
