#!/usr/bin/env python3
"""The CSV view agrees with the table view: for every example response,
every JSON document of examples/json and the real documents of this
machine (`lsblk -J -O`, `ip -j`, `lscpu -J`, `findmnt -J`, `lsns -J` and the
JSON files under /usr/share, each skipped when absent), the records
that Python's csv module reads from `cliprn --csv` are, table by table,
the rows of `cliprn --table --whole-tables`, cell by cell.

The table view is read back by its layout, in bytes (--bytes, --no-safe,
--no-trim, --no-wrap, the widest screen): a table is blocks separated by
one empty line (its segments), two empty lines end it; in a segment the
rule line's runs of dashes give each column's first byte and width, so a
cell is its row's bytes from there up to the next column, less the padding.
Every segment repeats the table's first key columns (one, or a document's
--key run of up to five): of those counts, the one whose merged headings
are the CSV's heading record is taken.  A table's placeholder "-" stands
for a missing cell, which CSV writes as an empty field; a text's trailing
blanks are padding to the table, so both sides are compared without them.

Usage: csv_agreement.py CLIPRN SOURCE_DIR
"""
import csv
import io
import json
import pathlib
import shutil
import subprocess
import sys
import unittest

CLIPRN = SOURCE = None
LAYOUT = ["--bytes", "--no-safe", "--no-trim", "--no-wrap", "--width", "1000"]
MAX_KEY_COLUMNS = 5


def run(*args, stdin=None):
    done = subprocess.run([CLIPRN, *LAYOUT, *args], input=stdin, capture_output=True,
                          timeout=120, check=True)
    return done.stdout


def csv_tables(text):
    """The CSV's tables, each a list of records (the heading first)."""
    tables, table = [], []
    for record in csv.reader(io.StringIO(text.decode("utf-8", "surrogateescape"), newline="")):
        if record:
            table.append(record)
        elif table:
            tables.append(table)
            table = []
    if table:
        tables.append(table)
    return tables


def segment_columns(lines):
    """A segment's columns: its headings and rows cut at the rule line's runs."""
    rule = lines[1]
    starts = [i for i, c in enumerate(rule) if c == "-" and (i == 0 or rule[i - 1] == " ")]
    bounds = starts[1:] + [None]
    # The table is laid out in bytes (--bytes): its lines are cut as bytes
    # (read one char a byte), each cell then read as UTF-8.
    cut = lambda line: [line[a:b].rstrip(" ").encode("latin-1").decode("utf-8", "surrogateescape")
                        for a, b in zip(starts, bounds)]
    return [cut(lines[0])] + [cut(line) for line in lines[2:]]


def table_view_tables(text):
    """The table view's tables, each a list of segments, each a list of
    rows (the headings first)."""
    tables, segments, block = [], [], []
    empty_run = 0
    for line in text.decode("latin-1").split("\n"):
        if line:
            if empty_run >= 2 and segments:
                tables.append(segments)
                segments = []
            empty_run = 0
            block.append(line)
            continue
        empty_run += 1
        if block:
            segments.append(segment_columns(block))
            block = []
    if block:
        segments.append(segment_columns(block))
    if segments:
        tables.append(segments)
    return tables


def merged(segments, keys):
    """The rows of a table's segments side by side, the repeated key columns once."""
    rows = [list(row) for row in segments[0]]
    for segment in segments[1:]:
        if len(segment) != len(rows):
            return None
        for row, part in zip(rows, segment):
            row.extend(part[keys:])
    return rows


def same_cell(table_cell, csv_field):
    field = csv_field.rstrip(" ")
    return table_cell == field or (table_cell == "-" and field == "")


class Agreement(unittest.TestCase):
    def check(self, csv_text, table_text):
        csv_side = csv_tables(csv_text)
        table_side = table_view_tables(table_text)
        self.assertEqual(len(csv_side), len(table_side), "the number of tables")
        for number, (records, segments) in enumerate(zip(csv_side, table_side)):
            widths = {len(record) for record in records}
            self.assertEqual(len(widths), 1, f"table {number}: records of {widths} fields")
            headings = [r.rstrip(" ") for r in records[0]]
            candidates = [merged(segments, keys) for keys in range(1, MAX_KEY_COLUMNS + 1)]
            rows = next((rows for rows in candidates if rows and rows[0] == headings), None)
            self.assertIsNotNone(rows, f"table {number}: headings {headings}")
            self.assertEqual(len(rows), len(records), f"table {number}: the number of rows")
            for row, record in zip(rows[1:], records[1:]):
                self.assertEqual(len(row), len(record))
                for cell, field in zip(row, record):
                    self.assertTrue(same_cell(cell, field), f"table {number}: {cell!r} / {field!r}")

    def test_every_example_response(self):
        responses = sorted((SOURCE / "examples").glob("*.rsp"))
        self.assertTrue(responses)
        for response in responses:
            with self.subTest(response=response.name):
                self.check(run("--csv", str(response)),
                           run("--table", "--whole-tables", str(response)))

    def test_every_example_document(self):
        documents = sorted((SOURCE / "examples" / "json").glob("*.json"))
        self.assertTrue(documents)
        for document in documents:
            with self.subTest(document=document.name):
                self.check(run("--from-json", "--csv", str(document)),
                           run("--from-json", "--table", str(document)))

    def test_real_documents(self):
        documents = []
        for command in (["lsblk", "-J", "-O"], ["ip", "-j", "addr"], ["ip", "-j", "route"],
                        ["ip", "-j", "-s", "link"], ["lscpu", "-J"], ["findmnt", "-J"],
                        ["lsns", "-J"]):
            if shutil.which(command[0]) is None:
                continue
            done = subprocess.run(command, capture_output=True, timeout=60)
            if done.returncode == 0 and done.stdout.strip():
                documents.append((" ".join(command), done.stdout))
        for path in sorted(pathlib.Path("/usr/share").rglob("*.json")):
            try:
                text = path.read_bytes()
                # A text with a line break breaks the table view's lines,
                # which this test reads back by their layout.
                if isinstance(json.loads(text), (dict, list)) and b"\\n" not in text and \
                        b"\\r" not in text:
                    documents.append((str(path), text))
            except (OSError, ValueError):
                continue
        if not documents:
            self.skipTest("no command or file gives a document here")
        for name, text in documents:
            with self.subTest(document=name):
                self.check(run("--from-json", "--csv", "-", stdin=text),
                           run("--from-json", "--table", "-", stdin=text))

if __name__ == "__main__":
    CLIPRN = sys.argv[1]
    SOURCE = pathlib.Path(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
