#!/usr/bin/env python3
"""The XML and JSON Lines views agree with the JSON view.

Usage: document_views.py CLIPRN SOURCE_ROOT
           (--rsp FILE | --json FILE | --command CMD... | --share | --long)
                         [-- CLIPRN_OPTION...]

Prints one response through cliprn in the JSON, XML and JSON Lines views
(a response file, a JSON document read with --from-json, the JSON a
command prints, skipped with status 77 when the command is absent or
fails, every JSON object or array under /usr/share with --share, or,
with --long, a response long enough that the JSON and XML
views write their documents in parts) and checks that:
  - xmllint and Python's parser read the XML, and the XML turned back into
    a document by the rules of docs/formats.md is the JSON view's
    document, members in the same order;
  - jq reads every line of the JSON Lines as one object, and the lines
    merged with the jq command of docs/formats.md are the JSON view's
    document (jq -S equal).
Nothing is written to disk: the texts go through pipes.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIP = 77


def run(cmd, data=None):
    done = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)}: status {done.returncode}\n{done.stderr.decode(errors='replace')}")
    return done.stdout


def unescaped(text, element):
    """A text of `element` with the backslash escapes of escaped="true" undone."""
    if element.get("escaped") != "true":
        return text
    return re.sub(r"\\(\\|u[0-9a-fA-F]{4})",
                  lambda m: "\\" if m.group(1) == "\\" else chr(int(m.group(1)[1:], 16)), text)


def name_of(element):
    if element.tag == "_":
        return unescaped(element.get("name"), element)
    return element.tag


def is_entry(element):
    """A list entry: no type, and a first child of the element's own name."""
    children = list(element)
    return element.get("type") is None and children and name_of(children[0]) == name_of(element)


def value_of(element):
    kind = element.get("type")
    if kind == "array":
        return [value_of(child) for child in element]
    if kind == "null":
        return None
    if kind in ("number", "boolean"):
        return json.loads(element.text)
    if kind == "object" or len(element):
        return members_of(element)
    return unescaped(element.text or "", element)


def members_of(element):
    groups = {}
    for child in element:
        groups.setdefault(name_of(child), []).append(child)
    members = {}
    for name, children in groups.items():
        if len(children) > 1 or is_entry(children[0]):
            members[name] = [value_of(child) for child in children]
        else:
            members[name] = value_of(children[0])
    return members


def merge_command(source_root):
    """The jq merge, exactly as docs/formats.md gives it."""
    with open(f"{source_root}/docs/formats.md", encoding="utf-8") as f:
        for line in f:
            if line.startswith("jq -s '"):
                return line.strip()[len("jq -s '"):-1]
    sys.exit("docs/formats.md gives no jq merge")


def long_response():
    """Nested lists past the views' budget of held document: instances of
    neighbors with a name given twice in each entry and a member after the
    inner list, then one instance far longer than the rest."""
    base = "/show/routing/instances/instance"
    lines = ["attr /show/routing/version 1"]
    for k, count in [(k, 500) for k in range(40)] + [(40, 40000)]:
        lines.append(f"key {base} vrf-{k}")
        for i in range(count):
            lines += [f"key {base}/neighbors/neighbor 10.{k}.{i}",
                      f"attr {base}/neighbors/neighbor/state {'established' if i % 3 else 'idle'}",
                      f"attr {base}/neighbors/neighbor/flags a",
                      f"attr {base}/neighbors/neighbor/flags b"]
        lines.append(f"attr {base}/count {count}")
    lines.append("attr /show/routing/total 60000")
    return ("\n".join(lines) + "\n").encode()


def check_views(cliprn, root, options, inputs, stdin):
    """Checks the three views of one response; exits with the fault."""
    def view(option):
        return run([cliprn, option] + options + inputs, stdin)

    document = json.loads(view("--json"))

    xml = view("--xml")
    run(["xmllint", "--noout", "-"], xml)
    root_element = ET.fromstring(xml)
    if root_element.tag != "response":
        sys.exit(f"the root element is <{root_element.tag}>")
    from_xml = members_of(root_element)
    if json.dumps(from_xml) != json.dumps(document):
        sys.exit("the XML reads as another document:\n" + json.dumps(from_xml, indent=1)[:4000])

    lines = view("--json-lines")
    if lines and not lines.endswith(b"\n"):
        sys.exit("the JSON Lines do not end with a newline")
    for line in lines.splitlines():
        if not isinstance(json.loads(line), dict):
            sys.exit(f"a line is not one object: {line[:200]!r}")
    if run(["jq", "-c", "type"], lines) != b'"object"\n' * len(lines.splitlines()):
        sys.exit("jq does not read one object a line")
    merged = run(["jq", "-S", "."], run(["jq", "-s", merge_command(root)], lines))
    expected = run(["jq", "-S", "."], json.dumps(document).encode())
    if merged != expected:
        sys.exit("the JSON Lines merge into another document:\n" + merged.decode()[:4000])
    return 0


def share_documents(cliprn, root, options):
    """Every *.json file under /usr/share that is a JSON object or array,
    read with --from-json; skipped when there is none."""
    checked = 0
    for dirpath, _, names in sorted(os.walk("/usr/share")):
        for name in sorted(names):
            path = os.path.join(dirpath, name)
            if not name.endswith(".json") or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    text = f.read()
                if not isinstance(json.loads(text), (dict, list)):
                    continue
            except (OSError, ValueError):
                continue
            print(f"checking {path}", flush=True)
            check_views(cliprn, root, options, ["--from-json", "-"], text)
            checked += 1
    print(f"{checked} documents under /usr/share agree")
    return 0 if checked else SKIP


def main():
    args = sys.argv[1:]
    cliprn, root, how = args[0], args[1], args[2]
    options = args[args.index("--") + 1:] if "--" in args else []
    what = args[3:args.index("--")] if "--" in args else args[3:]
    stdin = None
    if how == "--rsp":
        inputs = what
    elif how == "--json":
        inputs = ["--from-json"] + what
    elif how == "--share":
        return share_documents(cliprn, root, options)
    elif how == "--long":
        stdin = long_response()
        inputs = ["-"]
    else:  # --command: its JSON on standard input
        if shutil.which(what[0]) is None:
            print(f"{what[0]}: not found")
            return SKIP
        done = subprocess.run(what, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if done.returncode != 0 or not done.stdout.strip():
            print(f"{' '.join(what)}: no document")
            return SKIP
        stdin = done.stdout
        inputs = ["--from-json", "-"]

    return check_views(cliprn, root, options, inputs, stdin)


if __name__ == "__main__":
    sys.exit(main())
