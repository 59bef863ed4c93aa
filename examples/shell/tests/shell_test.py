#!/usr/bin/env python3
"""cliprn-shell through its real binary.

Commands go to the shell on standard input, on a pseudo-terminal, or over
telnet sessions for the server.  Each show command's output is compared byte
for byte with what cliprn prints for the shell's own `debug response` of the
same command, so the shell must hand the library's lines to the client
unchanged; the data comes from a fixed tree of /sys and /proc files (root/),
except in the test of the live machine.

usage: shell_test.py SHELL CLIPRN ROOT [unittest arguments]
The environment variable SHELL_WRAPPER (words) runs the shell under a tool
such as valgrind; SHELL_SANITIZED=1 says the shell is built with a sanitizer
(it runs slower).
"""
import csv
import fcntl
import io
import json
import os
import pty
import re
import resource
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

SHELL = CLIPRN = ROOT = None
WRAPPER = shlex.split(os.environ.get("SHELL_WRAPPER", ""))
SANITIZED = os.environ.get("SHELL_SANITIZED") == "1"
SLOWER = 10 if SANITIZED or WRAPPER else 1  # time bounds scale with the build
TIMEOUT = 60
ANSWER_TIMEOUT = 10  # for a prompt that does not come
# "terminal width auto" falls back to $COLUMNS: the shell must not see the caller's.
SHELL_ENV = {name: value for name, value in os.environ.items() if name != "COLUMNS"}
HERE = os.path.dirname(os.path.abspath(__file__))
VERSION = None  # the shell's and the library's, from --version


def run_shell_process(commands, root=None, options=(), wrapped=True):
    """Runs the shell on `commands` (one per line), under SHELL_WRAPPER
    unless not `wrapped`."""
    args = (WRAPPER if wrapped else []) + [SHELL, *options] + (["--root", root] if root else [])
    return subprocess.run(args, input="".join(c + "\n" for c in commands).encode(),
                          capture_output=True, timeout=TIMEOUT, env=SHELL_ENV)


def run_shell(commands, root=None, wrapped=True):
    """The shell's stdout for `commands`, which must all succeed."""
    done = run_shell_process(commands, root, wrapped=wrapped)
    if done.returncode != 0 or done.stderr:
        raise AssertionError("shell status %d: %s" % (done.returncode, done.stderr.decode()))
    return done.stdout


def cliprn(response_file, *options):
    """What cliprn prints for a response file."""
    done = subprocess.run([CLIPRN, *options, "-"], input=response_file, capture_output=True,
                          timeout=TIMEOUT, check=True)
    return done.stdout


def expected_output(command, *options, root=None):
    """cliprn's output for the shell's `debug response COMMAND` (the
    reference: the shell is not run under the wrapper for it)."""
    response = run_shell(["debug response " + command], root=ROOT if root is None else root,
                         wrapped=False)
    return cliprn(response, *options)


def kept_under_headings(lines, keep):
    """The lines of a listing that `keep` keeps, as include and grep write
    them: a line inside an entry after the entry's heading and ": "."""
    heading, kept = None, []
    for line in lines:
        if line[:1] not in (" ", "\n", ""):
            heading = line.rstrip("\n")
            if keep(line):
                kept.append(line)
        elif keep(line):
            kept.append(heading + ": " + line.lstrip(" ") if heading and line != "\n" else line)
    return kept


def big_route_tree(test, routes=33334):
    """A scratch copy of the fixed tree with `routes` IPv4 routes (three
    listing lines each) and no IPv6 route."""
    scratch = tempfile.TemporaryDirectory()
    test.addCleanup(scratch.cleanup)
    root = scratch.name
    shutil.copytree(os.path.join(ROOT, "sys"), os.path.join(root, "sys"))
    os.makedirs(os.path.join(root, "proc", "net"))
    with open(os.path.join(root, "proc", "net", "route"), "w") as table:
        table.write("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n")
        for n in range(routes):  # 10.n.n.0/24, bytes in memory order
            table.write("eth0\t%08X\t00000000\t0001\t0\t0\t0\t00FFFFFF\n" % (0x0A | (n & 0xFFFF) << 8))
    open(os.path.join(root, "proc", "net", "ipv6_route"), "w").close()
    return root


ROUTE_HEADING = b"Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"


def endless_route_tree(test):
    """A scratch copy of the fixed tree whose /proc/net/route is a pipe that
    a thread fills with routes for as long as a reader reads it: a command
    over it runs until it is stopped, however fast the machine."""
    scratch = tempfile.TemporaryDirectory()
    root = scratch.name
    shutil.copytree(os.path.join(ROOT, "sys"), os.path.join(root, "sys"))
    os.makedirs(os.path.join(root, "proc", "net"))
    open(os.path.join(root, "proc", "net", "ipv6_route"), "w").close()
    routes = os.path.join(root, "proc", "net", "route")
    os.mkfifo(routes)
    block = b"".join(b"eth0\t%08X\t00000000\t0001\t0\t0\t0\t00FFFFFF\n" % (0x0A | (n & 0xFFFF) << 8)
                     for n in range(1000))
    done = threading.Event()

    def feed():
        while True:
            out = os.open(routes, os.O_WRONLY)  # waits for a reader
            try:
                if done.is_set():
                    return
                os.write(out, ROUTE_HEADING)
                while not done.is_set():
                    os.write(out, block)
                return
            except BrokenPipeError:  # the reader stopped; wait for the next
                pass
            finally:
                os.close(out)

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()

    def finish():
        """Ends the feeder wherever it is: waiting for a reader (this one),
        or writing (to this one, which drains the pipe until it has gone)."""
        done.set()
        drain = os.open(routes, os.O_RDONLY | os.O_NONBLOCK)
        deadline = time.monotonic() + TIMEOUT
        while feeder.is_alive() and time.monotonic() < deadline:
            if select.select([drain], [], [], 0.1)[0]:
                os.read(drain, 1 << 16)
        os.close(drain)
        scratch.cleanup()

    test.addCleanup(finish)
    return root


class CommandsOnStdin(unittest.TestCase):
    # (commands run first, the show command, cliprn's options)
    CASES = [
        ([], "show interfaces", []),
        ([], "show interfaces brief", []),
        ([], "show interfaces json", ["--json"]),
        ([], "show interfaces eth0", []),
        ([], "show interfaces lo brief", []),
        ([], "show interfaces eth1 json", ["--json"]),
        ([], "show ip route", []),
        ([], "show ip route brief", []),
        ([], "show ip route json", ["--json"]),
        ([], "show ip route 192.0.2.0/24", []),
        ([], "show ip route 192.0.2.77 brief", []),  # the longest prefix that holds it
        ([], "show ip route default json", ["--json"]),
        ([], "show ipv6 route", []),
        ([], "show ipv6 route brief", []),
        ([], "show ipv6 route json", ["--json"]),
        ([], "show ip route csv", ["--csv"]),
        ([], "show interfaces xml", ["--xml"]),
        ([], "show ip route default xml", ["--xml"]),
        ([], "show ipv6 route 2001:db8:0:10::5", []),
        (["terminal width 40"], "show interfaces", ["--width", "40"]),
        (["terminal width 40"], "show ip route brief", ["--width", "40"]),
        (["terminal width 132", "terminal text utf8"], "show interfaces", ["--width", "132", "--utf8"]),
        (["terminal text safe", "terminal text utf8", "terminal text raw"], "show interfaces",
         ["--utf8"]),
        (["terminal width 40", "terminal width auto"], "show interfaces", []),
        (["terminal table trim"], "show interfaces brief", ["--trim"]),
        (["terminal table whole", "terminal table trim"], "show ip route brief",
         ["--whole-tables", "--trim"]),
        (["terminal table trim", "terminal table default"], "show interfaces brief", []),
        (["terminal length 3"], "show interfaces", []),  # no paging in pipe mode
        ([], "show interfaces brief columns mtu,admin sort mtu desc",
         ["--output", "mtu,admin", "--sort", "mtu", "--desc"]),
        ([], "show ip route brief sort metric", ["--sort", "metric"]),
        (["terminal width 24", "terminal table wrap"], "show interfaces brief", ["--width", "24", "--wrap"]),
        (["terminal table wrap", "terminal table trim", "terminal width 30"], "show ipv6 route brief",
         ["--wrap", "--trim", "--width", "30"]),
    ]

    def test_each_command_prints_what_cliprn_prints_of_its_response(self):
        for setup, command, options in self.CASES:
            with self.subTest(setup=setup, command=command):
                output = run_shell(setup + [command], root=ROOT)
                self.assertEqual(output, expected_output(command, *options))
                self.assertRegex(output, rb"eth[01]|lo|::1")
                if "--json" in options:
                    json.loads(output)

    def test_display_prints_the_response_in_another_view(self):
        for command, view, options in [("show interfaces brief", "csv", ["--csv"]),
                                       ("show ip route brief columns metric sort metric desc", "csv",
                                        ["--csv", "-o", "metric", "-x", "metric", "--desc"]),
                                       ("show interfaces eth0", "json", ["--json"]),
                                       ("show ipv6 route brief", "json", ["--json"]),
                                       ("show interfaces eth0", "xml", ["--xml"]),
                                       ("show ip route", "json-lines", ["--json-lines"])]:
            with self.subTest(command=command, view=view):
                self.assertEqual(run_shell([command + " | display " + view], root=ROOT),
                                 expected_output(command, *options))
        records = list(csv.reader(io.StringIO(
            run_shell(["show interfaces brief | display csv | include eth"], root=ROOT).decode())))
        self.assertEqual([r[0] for r in records], ["eth0", "eth1"])
        # Each refusal is one message, and the next command runs as usual.
        done = run_shell_process(["show interfaces | display js", "show interfaces | display csv | display json",
                                  "show version | display json", "show interfaces lo brief"], ROOT)
        self.assertEqual((done.returncode, done.stdout), (1, expected_output("show interfaces lo brief")))
        self.assertEqual(done.stderr.decode(),
                         "cliprn-shell: line 1: display takes json, xml, csv or json-lines, not 'js'\n"
                         "cliprn-shell: line 2: display goes once on a command line\n"
                         "cliprn-shell: line 3: | display goes after a show command of a response\n")

    def test_columns_and_sort_are_the_commands_only(self):
        self.assertEqual(run_shell(["sh int br col Mtu so Mtu desc", "show interfaces brief"], root=ROOT),
                         expected_output("show interfaces brief", "-o", "Mtu", "-x", "Mtu", "--desc") +
                         expected_output("show interfaces brief"))

    def test_columns_and_sort_that_match_no_column_give_a_note(self):
        # lo has no speed: the printer's own note, after the table
        commands = ["show interfaces brief columns bogus,MTU,nope,bogus", "show ip route brief sort Bogus desc",
                    "show interfaces brief columns mac-address sort speed", "show interfaces lo brief col speed"]
        done = run_shell_process(commands, ROOT)
        self.assertEqual((done.returncode, done.stdout),
                         (0, expected_output("show interfaces brief", "-o", "bogus,MTU,nope") +
                          expected_output("show ip route brief", "-x", "Bogus", "--desc") +
                          expected_output("show interfaces brief", "-o", "mac-address", "-x", "speed") +
                          expected_output("show interfaces lo brief", "-o", "speed")))
        self.assertEqual(done.stderr.decode(),
                         "cliprn-shell: line 1: columns: no column 'bogus' or 'nope' (the columns are "
                         "Interface, Admin, Oper, Mtu, Speed, Mac-address)\n"
                         "cliprn-shell: line 2: sort: no column 'Bogus' (the columns are Route, Gateway, "
                         "Interface, Metric, Flags); the rows keep their order\n"
                         "cliprn-shell: line 4: No table has a column named: speed!\n")

    def test_whole_listing_lines(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        shutil.copytree(ROOT, scratch.name, dirs_exist_ok=True)
        long_state = "x" * 1200
        with open(os.path.join(scratch.name, "sys", "class", "net", "eth0", "operstate"), "w") as state:
            state.write(long_state + "\n")
        item = b"oper-status is " + long_state.encode()
        cut = run_shell(["show interfaces eth0"], root=scratch.name)
        whole = run_shell(["terminal listing whole", "show interfaces eth0", "terminal listing default",
                           "show interfaces eth0"], root=scratch.name)
        self.assertNotIn(item, cut)
        self.assertEqual(whole.count(item), 1)
        self.assertTrue(whole.endswith(cut))

    def test_abbreviated_commands(self):
        for short, full in [("sh int br", "show interfaces brief"), ("sh ip ro", "show ip route"),
                            ("sh ipv ro b", "show ipv6 route brief"), ("sh int eth0 b", "show interfaces eth0 brief")]:
            with self.subTest(short=short):
                self.assertEqual(run_shell([short], root=ROOT), run_shell([full], root=ROOT))
        self.assertEqual(run_shell(["debug resp sh ip ro"], root=ROOT),
                         run_shell(["debug response show ip route"], root=ROOT))

    def test_the_data_read_from_sys_and_proc(self):
        for command, kept in [("debug response show interfaces", "interfaces.rsp"),
                              ("show ip route brief", "routes-brief.out"),
                              ("show ipv6 route brief", "ipv6-routes-brief.out")]:
            with self.subTest(command=command), open(os.path.join(HERE, kept), "rb") as file:
                self.assertEqual(run_shell([command], root=ROOT), file.read())

    def test_headings_name_the_entry(self):
        self.assertTrue(run_shell(["show interfaces"], root=ROOT).startswith(b"\ninterface eth0\n  admin-status"))

    def test_values_keep_their_types_in_json(self):
        document = json.loads(run_shell(["show interfaces eth0 json"], root=ROOT))
        eth0 = document["interfaces"]["interface"][0]
        self.assertEqual((eth0["mtu"], eth0["statistics"]["rx_errors"], eth0["speed"]),
                         (9000, 0, "10000 Mbit/s"))
        self.assertIn(b"attr:number /show/interfaces/interface/mtu 9000\n",
                      run_shell(["debug response show interfaces eth0"], root=ROOT))
        # Address lists are arrays, of one address as of several.
        document = json.loads(run_shell(["show interfaces json"], root=ROOT))
        addresses = {entry["interface"]: entry.get("ipv6-address")
                     for entry in document["interfaces"]["interface"]}
        self.assertEqual(addresses, {"eth0": ["2001:db8:0:10::2/64", "fe80::5054:ff:fe1a:2b3c/64"],
                                     "eth1": None, "lo": ["::1/128"]})

    def test_the_live_machine(self):
        for command in ["show interfaces brief", "show ip route brief", "show ipv6 route brief"]:
            with self.subTest(command=command):
                output = run_shell([command])
                self.assertEqual(output, expected_output(command, root=""))
        self.assertIn(b"lo ", run_shell(["show interfaces brief"]))  # every Linux machine has one
        self.assertIn(b"ipv4-address is 127.0.0.1/8", run_shell(["show interfaces lo"]))
        lo = json.loads(run_shell(["show interfaces lo json"]))["interfaces"]["interface"][0]
        self.assertEqual(lo["ipv4-address"], ["127.0.0.1/8"])


class PipeMode(unittest.TestCase):
    def test_a_failing_command_goes_to_stderr_and_the_status_is_1(self):
        brief = expected_output("show interfaces brief")
        cases = [
            # (commands, options, stdout, stderr)
            (["show interfaces brief", "bogus", "show interfaces brief"], [], brief * 2,
             'cliprn-shell: line 2: Invalid command "bogus"\n'),
            (["terminal width 5", "show interfaces brief"], [], brief,
             "cliprn-shell: line 1: terminal width takes a number from 20 to 1000, or auto\n"),
            (["show interfaces eth9", "# a comment", "show ip route 10.9.9.9/32"], [], b"",
             "cliprn-shell: line 1: no interface 'eth9'\n"
             "cliprn-shell: line 3: no route matches 10.9.9.9/32\n"),
            (["show ip route nonsense"], [], b"",
             "cliprn-shell: line 1: 'nonsense' is not an IPv4 address or prefix\n"),
            (["show interfaces extra words"], [], b"", "cliprn-shell: line 1: unexpected 'words'\n"),
            (["debug response show nothing"], [], b"",
             "cliprn-shell: line 1: debug response needs one of the show commands\n"),
            (["bogus", "show interfaces brief"], ["--stop-on-error"], b"",
             'cliprn-shell: line 1: Invalid command "bogus"\n'),
            (["show interfaces | include"], [], b"", "cliprn-shell: line 1: include needs a text\n"),
            (["show interfaces | e x", "sh i"], [], b"",
             'cliprn-shell: line 1: Ambiguous filter "e": exclude, egrep\n'
             'cliprn-shell: line 2: Ambiguous command "sh i": interfaces, ip, ipv6\n'),
            # an overlong line is refused whole, not kept
            (["show " + "x" * 100000, "show interfaces brief"], [], brief,
             "cliprn-shell: line 1: line longer than 4095 bytes: ignored\n"),
        ]
        for commands, options, stdout, stderr in cases:
            with self.subTest(commands=commands):
                done = run_shell_process(commands, ROOT, options)
                self.assertEqual((done.returncode, done.stdout, done.stderr.decode()), (1, stdout, stderr))

    def test_options(self):
        for options, status, start in [(["--version"], 0, b"cliprn-shell "), (["-V"], 0, b"cliprn-shell "),
                                       (["--help"], 0, b"usage: cliprn-shell")]:
            with self.subTest(options=options):
                done = run_shell_process([], options=options)
                self.assertEqual(done.returncode, status)
                self.assertTrue(done.stdout.startswith(start), done.stdout)
        for options in [["--bogus"], ["--port", "x"], ["--max-sessions", "0"], ["extra"]]:
            with self.subTest(options=options):
                done = run_shell_process([], options=options)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertIn(b"Try 'cliprn-shell --help'", done.stderr)

    def test_a_closed_standard_output_gives_status_1(self):
        args = WRAPPER + [SHELL, "--root", ROOT]
        reader, writer = os.pipe()
        os.close(reader)
        done = subprocess.run(args, input=b"show interfaces\n", stdout=writer, stderr=subprocess.PIPE,
                              timeout=TIMEOUT, env=SHELL_ENV)
        os.close(writer)
        self.assertEqual(done.returncode, 1)


class Filters(unittest.TestCase):
    def lines(self, command):
        return expected_output(command).decode().splitlines(keepends=True)

    def test_filters_act_on_the_librarys_lines(self):
        interfaces = self.lines("show interfaces")
        routes = self.lines("show ipv6 route")
        first_default = next(i for i, line in enumerate(routes) if "default" in line)
        cases = [
            # a kept line of an entry says which entry
            ("show interfaces | include mtu", kept_under_headings(interfaces, lambda l: "mtu" in l)),
            ("show interfaces | include rx_bytes | include eth1",
             [l for l in kept_under_headings(interfaces, lambda l: "rx_bytes" in l) if "eth1" in l]),
            ("show ipv6 route | include eth0", kept_under_headings(routes, lambda l: "eth0" in l)),
            ("show interfaces json | include rx_bytes",
             [l for l in expected_output("show interfaces json", "--json").decode().splitlines(True)
              if "rx_bytes" in l]),
            ("show interfaces | exclude rx_", [l for l in interfaces if "rx_" not in l]),
            # empty lines are not counted
            ("show interfaces | count", ["%d\n" % sum(l != "\n" for l in interfaces)]),
            ("show ipv6 route | begin default", routes[first_default:]),
            ("show ipv6 route | include eth0 | count", ["%d\n" % sum("eth0" in l for l in routes)]),
            ("show interfaces | grep -v -i MTU", [l for l in interfaces if "mtu" not in l]),
            ("show interfaces | egrep \"tx_(bytes|errors)\"",
             kept_under_headings(interfaces, lambda l: re.search("tx_(bytes|errors)", l))),
        ]
        for command, expected in cases:
            with self.subTest(command=command):
                self.assertGreater(len(expected), 0)
                self.assertEqual(run_shell([command], root=ROOT).decode(), "".join(expected))

    def test_where_keeps_entries_as_cliprns_filter_does(self):
        cases = [
            # command, its filter, the other filters after it, cliprn's view option
            ("show interfaces", "mtu > 1500", "", ()),
            ("show interfaces brief", "oper-status == up or mtu >= 65536", "", ()),
            ("show ip route", "interface == eth0 and metric < 100", "", ()),
            ("show interfaces json", "mac-address =~ ':3d$'", "", ("--json",)),
            ("show interfaces", "mtu > 1500", " | include rx_bytes", ()),
        ]
        for command, expression, after, options in cases:
            with self.subTest(command=command, expression=expression):
                entries = expected_output(command, *options, "--filter", expression)
                expected = entries
                if after:
                    lines = entries.decode().splitlines(keepends=True)
                    expected = "".join(kept_under_headings(lines, lambda l: "rx_bytes" in l)).encode()
                self.assertGreater(len(expected), 0)
                shown = run_shell([command + " | where " + expression + after], root=ROOT)
                self.assertEqual(shown, expected)
                # The filter lasts for its command only.
                self.assertEqual(run_shell([command + " | where " + expression, command], root=ROOT),
                                 entries + expected_output(command, *options))

    def test_where_refuses_a_bad_expression_with_its_position(self):
        done = run_shell_process(["show interfaces | where mtu >", "show interfaces | where"], root=ROOT)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr.decode(),
                         "cliprn-shell: line 1: where: at character 6: expected a value after >, "
                         "found the end\n"
                         "cliprn-shell: line 2: where needs an expression, such as: where mtu > 1500\n")

    def test_abbreviated_filters_are_the_filters(self):
        for short, full in [("in mtu", "include mtu"), ("i mtu", "include mtu"), ("ex rx_", "exclude rx_"),
                            ("gr -v mtu", "grep -v mtu"), ("eg r.?x_b", "egrep r.?x_b"), ("co", "count"),
                            ("beg eth1", "begin eth1")]:
            with self.subTest(short=short):
                output = run_shell(["show interfaces | " + short], root=ROOT)
                self.assertGreater(len(output), 0)
                self.assertEqual(output, run_shell(["show interfaces | " + full], root=ROOT))


class Server:
    """The shell serving telnet sessions on a port of its choice; its log
    lines are kept with the time each arrived."""

    def __init__(self, test, root, *options, limits=None):
        def limit():
            if resource.RLIMIT_NPROC in (limits or {}):
                # The limit of threads binds no root: the shell runs as nobody.
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            for which, value in (limits or {}).items():
                resource.setrlimit(which, (value, value))

        self.process = subprocess.Popen(
            WRAPPER + [SHELL, "--port", "0", "--root", root, *options],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=SHELL_ENV, preexec_fn=limit)
        test.addCleanup(self.process.kill)  # a failed test leaves no server behind
        self.log = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read_log, daemon=True)
        self.reader.start()
        line = self.wait_for(r"listening on 127\.0\.0\.1 port (\d+)")
        self.port = int(re.search(r"port (\d+)", line).group(1))

    def _read_log(self):
        for line in self.process.stderr:
            with self.changed:
                self.log.append((time.monotonic(), line.decode()))
                self.changed.notify_all()

    def wait_for(self, pattern, timeout=TIMEOUT, count=1):
        """The first log line matching `pattern` once `count` have come."""
        with self.changed:
            found = self.changed.wait_for(
                lambda: len([e for e in self.log if re.search(pattern, e[1])]) >= count and
                [e for e in self.log if re.search(pattern, e[1])], timeout)
        if not found:
            raise AssertionError("no log line %r in %r" % (pattern, self.log))
        return found[0][1]

    def arrival(self, pattern):
        self.wait_for(pattern)
        return next(t for t, line in self.log if re.search(pattern, line))

    def count(self, pattern):
        with self.changed:
            return len([e for e in self.log if re.search(pattern, e[1])])

    def finish(self):
        """Waits for the shell to end (after its --sessions): status 0 and
        no sanitizer report."""
        status = self.process.wait(timeout=TIMEOUT)
        self.check_log(status)

    def stop(self):
        """Stops a server that runs until stopped."""
        self.process.send_signal(signal.SIGINT)
        status = self.process.wait(timeout=TIMEOUT)
        self.check_log(0 if status == -signal.SIGINT else status)

    def check_log(self, status):
        self.reader.join(TIMEOUT)
        self.process.stderr.close()
        text = "".join(line for _, line in self.log)
        if status != 0 or "Sanitizer" in text:
            raise AssertionError("shell status %d: %s" % (status, text))


class CommandLine:
    """A client of an interactive session: reads a command's output up to
    the next prompt.  It answers no telnet negotiation: libcli then keeps
    echoing and ends a line at "\\r"."""

    NEGOTIATION = re.compile(rb"\xff[\xfb-\xfe].|\xff[\xf1-\xf9]|\xff\xfa.*?\xff\xf0", re.S)

    def __init__(self, receive, send):
        self.receive, self.send = receive, send
        self.data = b""
        self.read_until(lambda data: data.endswith(b"> "))
        self.prompt = self.data.rsplit(b"\r\n", 1)[-1]
        self.data = b""

    def read_until(self, done):
        while not done(self.data):
            chunk = self.receive()
            if not chunk:
                raise AssertionError("session closed after %r" % self.data[-200:])
            self.data = self.NEGOTIATION.sub(b"", self.data + chunk)

    def take(self):
        data, self.data = self.data, b""
        return data

    def command(self, text):
        """The command's output, its "\\r\\n" line ends made "\\n"."""
        self.send(text.encode() + b"\r\n")
        end = b"\r\n" + self.prompt
        self.read_until(lambda data: data.endswith(end))
        echo = text.encode() + b"\r\n"
        output = self.take()
        assert output.startswith(echo), output[:200]
        return output[len(echo):-len(end)].replace(b"\r\n", b"\n")


class Telnet(CommandLine):
    def __init__(self, port, length=0, receive_buffer=None):
        self.sock = socket.socket()
        if receive_buffer:  # before connecting, so that the window stays that small
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.sock.settimeout(ANSWER_TIMEOUT * SLOWER)
        self.sock.connect(("127.0.0.1", port))
        super().__init__(lambda: self.sock.recv(65536), self.sock.sendall)
        if length is not None:
            self.command("terminal length %d" % length)

    def quit(self):
        self.sock.sendall(b"quit\r\n")
        self.sock.close()

    def reset(self):
        """Closes the connection with a reset, as a client that has gone."""
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()
        return time.monotonic()


NOBODY = 65534


def threads_of(uid):
    """The threads that run as `uid`: the limit of threads counts them all."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/status" % pid) as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        if int(fields["Uid"].split()[0]) == uid:
            count += int(fields["Threads"])
    return count


def connect_raw(port):
    """A client that connects and sends nothing."""
    return socket.create_connection(("127.0.0.1", port), timeout=ANSWER_TIMEOUT * SLOWER)


class Terminal(unittest.TestCase):
    def start(self, root, rows=24, columns=60):
        pid, terminal = pty.fork()
        if pid == 0:  # the size is set before the shell starts and reads it
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
            os.environ.pop("COLUMNS", None)
            os.environ["LC_ALL"] = "C.UTF-8"
            os.execvp(WRAPPER[0] if WRAPPER else SHELL, WRAPPER + [SHELL, "--root", root])
        self.addCleanup(os.close, terminal)

        def receive():
            if not select.select([terminal], [], [], ANSWER_TIMEOUT * SLOWER)[0]:
                raise AssertionError("no answer on the terminal after %r" % session.data[-300:])
            return os.read(terminal, 65536)

        session = CommandLine(receive, lambda data: os.write(terminal, data))
        return pid, terminal, session

    def end(self, pid, terminal):
        os.write(terminal, b"quit\r")
        self.assertEqual(os.waitpid(pid, 0)[1], 0)

    def test_a_terminal_has_cliprns_terminal_defaults(self):
        pid, terminal, session = self.start(ROOT)
        terminal_options = ["--width", "60", "--utf8", "--safe", "--trim", "--wrap"]
        self.assertEqual(session.command("show interfaces brief"),
                         expected_output("show interfaces brief", *terminal_options))
        session.command("terminal width 100")
        session.command("terminal width auto")
        self.assertEqual(session.command("show ip route brief"),
                         expected_output("show ip route brief", *terminal_options))
        self.end(pid, terminal)

    def test_interrupt_and_pages_on_a_terminal(self):
        root = big_route_tree(self)
        pid, terminal, session = self.start(root, rows=10)
        # A page is the terminal's height less the --More-- line.
        os.write(terminal, b"show ip route\r")
        session.read_until(lambda data: b"--More--" in data)
        expected = expected_output("show ip route", "--width", "60", "--safe", "--utf8", root=root)
        self.assertEqual(session.take().split(b"\r\n")[1:], expected.split(b"\n")[:9] + [b"--More--"])
        os.write(terminal, b"q")
        session.read_until(lambda data: data.endswith(session.prompt))
        session.take()
        session.command("terminal length 0")
        # ^C while the command runs (a ^C before it starts is the line
        # editor's): the output stops, the prompt comes back.
        # The terminal holds a few KiB that the test does not read, so the
        # command is still writing when the ^C comes.
        os.write(terminal, b"show ip route\r")
        session.read_until(lambda data: len(data) > 20000)
        os.write(terminal, b"\x03")
        session.read_until(lambda data: data.endswith(session.prompt))
        self.assertLess(len(session.take()), len(expected) // 2)
        self.assertIn(b"eth0", session.command("show interfaces brief"))
        self.end(pid, terminal)


class TelnetSessions(unittest.TestCase):
    def test_sessions_at_once_each_with_its_settings(self):
        """Three sessions with different settings, one of them printing a
        response that turns the path context on and off: each printer's
        settings and modes are its own."""
        server = Server(self, ROOT, "--sessions", "3")
        plans = [(["terminal width 40"], "show interfaces", ["--width", "40"]),
                 (["terminal width 100", "terminal table trim"], "show ip route brief",
                  ["--width", "100", "--trim"]),
                 (["terminal text utf8", "terminal text raw"], "show ipv6 route", ["--utf8"])]
        clients = [Telnet(server.port) for _ in plans]
        results = {}

        def run(client, number, setup, command):
            for line in setup:
                client.command(line)
            results[number] = [client.command(command) for _ in range(30)]
            client.quit()

        threads = [threading.Thread(target=run, args=(client, n, *plan[:2]))
                   for n, (client, plan) in enumerate(zip(clients, plans))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(TIMEOUT)
        server.finish()
        for number, (_, command, options) in enumerate(plans):
            expected = expected_output(command, *options)
            self.assertEqual(results[number], [expected] * 30, command)

    def test_help_completion_ambiguity_and_version(self):
        server = Server(self, ROOT, "--sessions", "1")
        client = Telnet(server.port)
        client.sock.sendall(b"show interfaces ?")
        client.read_until(lambda data: data.endswith(client.prompt + b"show interfaces "))
        listed = [line.split()[0] for line in client.take().split(b"\r\n")[1:] if line.startswith(b"  ")]
        self.assertEqual(listed, [b"brief", b"json", b"xml", b"csv", b"NAME", b"eth0", b"eth1", b"lo"])
        client.sock.sendall(b"l\t")  # Tab completes a name
        client.read_until(lambda data: data.endswith(b"lo "))
        client.sock.sendall(b"brief\r\n")
        client.read_until(lambda data: data.endswith(client.prompt))
        self.assertIn(b"\r\nlo   ", client.take())
        for line, answer in [("show interfaces | e x", b'Ambiguous filter "e": exclude, egrep\n'),
                             ("sh i", b'Ambiguous command "sh i": interfaces, ip, ipv6\n'),
                             ("show version", b"cliprn-shell %s\nlibcliprn %s\n" % (VERSION, VERSION)),
                             ("show ip route brief columns bogus | include %",  # one line before the output
                              b"% columns: no column 'bogus' (the columns are Route, Gateway, Interface, "
                              b"Metric, Flags)\n")]:
            with self.subTest(line=line):
                self.assertEqual(client.command(line), answer)
        client.quit()
        server.finish()

    def test_quit_and_exit_close_cleanly(self):
        server = Server(self, ROOT, "--sessions", "2")
        for word in [b"quit", b"exit"]:
            with self.subTest(word=word):
                client = Telnet(server.port)
                client.sock.sendall(word + b"\r\n")  # as telnet sends a line
                while client.sock.recv(65536):  # a reset would raise here
                    pass
                client.sock.close()
        server.finish()

    def test_telnet_defaults_and_a_crafted_name(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        shutil.copytree(ROOT, scratch.name, dirs_exist_ok=True)
        os.rename(os.path.join(scratch.name, "sys", "class", "net", "eth1"),
                  os.path.join(scratch.name, "sys", "class", "net", "eth1\x1b[2J\nfake"))
        server = Server(self, scratch.name, "--sessions", "1")
        client = Telnet(server.port, length=None)
        output = client.command("show interfaces brief")
        self.assertIn(b"eth1\\x1b[2J\\x0afake", output)
        self.assertNotIn(b"\x1b", output)
        client.quit()
        server.finish()


class Paging(unittest.TestCase):
    def test_more_space_return_and_q(self):
        server = Server(self, ROOT, "--sessions", "1")
        client = Telnet(server.port, length=None)  # 24 lines a page by default
        lines = expected_output("show interfaces", "--safe").split(b"\n")
        self.assertEqual(client.command("show interfaces | count"), b"%d\n" % sum(l != b"" for l in lines[:-1]))
        client.command("terminal length 5")
        client.sock.sendall(b"show interfaces\r\n")
        client.read_until(lambda data: data.endswith(b"--More--"))
        shown = client.take().split(b"\r\n")
        self.assertEqual(shown[1:], lines[:5] + [b"--More--"])
        client.sock.sendall(b" ")
        client.read_until(lambda data: data.endswith(b"--More--"))
        self.assertEqual(client.take(), b"\r        \r" + b"\r\n".join(lines[5:10]) + b"\r\n--More--")
        client.sock.sendall(b"\r\n")
        client.read_until(lambda data: data.endswith(b"--More--"))
        self.assertEqual(client.take(), b"\r        \r" + lines[10] + b"\r\n--More--")
        client.sock.sendall(b"q")
        client.read_until(lambda data: data.endswith(client.prompt))
        self.assertEqual(client.take(), b"\r        \r\r\n" + client.prompt)
        # Quitting stopped the command only: the session goes on, filters page too.
        self.assertEqual(client.command("show interfaces | include mtu").decode(),
                         "".join(kept_under_headings((l.decode() + "\n" for l in lines), lambda l: "mtu" in l)))
        client.quit()
        server.finish()


class ClientGone(unittest.TestCase):
    """A client that leaves while its command runs: the call stops, the
    session ends and is logged, whatever the filter (one that prints
    nothing included), and the shell goes on serving.  The commands are
    made to be running when the client leaves, whatever the machine's
    speed: a response over the endless route table runs until it is
    stopped, and a client that has read part of a 100,000-line response
    through a small window leaves the rest unsent.  How soon a session ends
    is a figure of bench/shell-latency, not a bound here."""

    def setUp(self):
        self.root = big_route_tree(self)
        self.endless = endless_route_tree(self)
        self.expected = expected_output("show interfaces brief", "--safe", "--trim", root=self.root)

    @staticmethod
    def start_command(client, command):
        """Sends `command` and waits for its echo: libcli has read the line
        and runs the command.  The output may come in the same read as the
        echo: what follows the echo is kept."""
        echo = command.encode() + b"\r\n"
        client.sock.sendall(echo)
        client.read_until(lambda data: echo in data)
        client.data = client.data.split(echo, 1)[1]

    def leave_during(self, port, command):
        leaving = Telnet(port, receive_buffer=4096)
        self.start_command(leaving, command)
        if command == "show ip route":  # the big tree: part of its output read
            leaving.read_until(lambda data: len(data) > 200000)
        leaving.reset()

    def assert_ended(self, server, session):
        """The session's call stopped for the client that had gone, and then
        the session ended, in that order in the log."""
        gone = r"session %d: client gone during '(show ip route|debug response)" % session
        ended = r"session %d: ended" % session
        server.wait_for(ended)
        lines = [line for _, line in server.log]
        first = lambda pattern: next((i for i, l in enumerate(lines) if re.search(pattern, l)), None)
        self.assertIsNotNone(first(gone), lines)
        self.assertLess(first(gone), first(ended), lines)

    def test_the_session_ends_whatever_the_filter(self):
        commands = [(self.root, "show ip route"),
                    (self.endless, "show ip route | include nomatch"),
                    (self.endless, "show ip route | count"),
                    (self.endless, "show ip route json | begin nomatch"),
                    (self.endless, "debug response show ip route | count")]
        for root, command in commands:
            with self.subTest(command=command):
                server = Server(self, root, "--sessions", "1")
                self.leave_during(server.port, command)
                self.assert_ended(server, 1)
                server.finish()

    def test_the_other_session_goes_on_meanwhile(self):
        server = Server(self, self.root, "--sessions", "3")
        other = Telnet(server.port)
        self.leave_during(server.port, "show ip route")
        self.assertEqual(other.command("show interfaces brief"), self.expected)
        self.assert_ended(server, 2)
        self.assertEqual(other.command("show interfaces brief"), self.expected)
        other.quit()
        after = Telnet(server.port)
        self.assertEqual(after.command("show interfaces brief"), self.expected)
        after.quit()
        server.finish()

    def test_interrupt_stops_the_command_only(self):
        server = Server(self, self.endless, "--sessions", "1")
        client = Telnet(server.port)
        expected = expected_output("show interfaces brief", "--safe", "--trim", root=self.endless)
        for interrupt in [b"\x03", b"\xff\xf4"]:  # ^C, telnet's Interrupt Process
            with self.subTest(interrupt=interrupt):
                self.start_command(client, "show ip route | include nomatch")
                client.sock.sendall(interrupt)
                client.read_until(lambda data: data.endswith(client.prompt))
                self.assertEqual(client.take(), b"\r\n" + client.prompt)
                self.assertEqual(client.command("show interfaces brief"), expected)
        client.quit()
        server.finish()


class Floods(unittest.TestCase):
    """Clients the server cannot take are refused with a line and closed; the
    sessions in use go on, and the server serves new ones afterwards."""

    def assert_serves(self, client, root=ROOT):
        self.assertEqual(client.command("show interfaces brief"),
                         expected_output("show interfaces brief", "--safe", "--trim", root=root))

    def flood(self, server, count, refusal):
        clients = [connect_raw(server.port) for _ in range(count)]
        server.wait_for("refused a client: " + refusal)
        # Some clients are never taken (no descriptor to accept them): the
        # first answers are read as they come until a refusal is among them.
        refused, waiting = 0, list(clients)
        deadline = time.monotonic() + TIMEOUT
        while not refused and waiting:
            self.assertLess(time.monotonic(), deadline, "no refusal line came")
            for client in select.select(waiting, [], [], 1)[0]:
                waiting.remove(client)
                first = client.recv(200)
                if first.startswith(b"% "):
                    refused += 1
                    self.assertRegex(first, rb"^% .*\r\n$")
        self.assertGreater(refused, 0)
        return clients

    def test_descriptors_threads_and_the_cap(self):
        cases = [  # (refusal logged, server options, its limits)
            ("no descriptor for a session", [], {resource.RLIMIT_NOFILE: 48}),
            ("too many sessions \\(5 at most\\)", ["--max-sessions", "5"], {}),
        ]
        if os.getuid() == 0 and not threads_of(NOBODY):
            cases.append(("cannot start a session", [], {resource.RLIMIT_NPROC: 12}))
        for refusal, options, limits in cases:
            with self.subTest(refusal=refusal):
                server = Server(self, ROOT, *options, limits=limits)
                in_use = Telnet(server.port)
                clients = self.flood(server, 60, refusal)
                for client in clients:
                    client.close()
                flooding = server.count(r"session \d+: connected") - 1
                server.wait_for(r"session \d+: ended", count=flooding)
                self.assert_serves(in_use)
                in_use.quit()
                after = Telnet(server.port)
                self.assert_serves(after)
                after.quit()
                server.stop()

    def test_idle_clients_and_a_reader_that_stalls_are_dropped(self):
        root = big_route_tree(self)
        server = Server(self, root, "--idle-timeout", "1")
        in_use = Telnet(server.port)
        idle = [connect_raw(server.port) for _ in range(10)]
        stalled = Telnet(server.port, receive_buffer=4096)
        stalled.sock.sendall(b"show ip route\r\n")  # 4 MB that it never reads
        deadline = time.monotonic() + 10 * SLOWER
        # The session in use goes on meanwhile, a command every 0.3 s.
        while (server.count(r"session \d+: idle for 1 s") < 10 or
               not server.count(r"client gone during 'show ip route' \(Connection timed out\)")):
            self.assertLess(time.monotonic(), deadline, server.log)
            self.assert_serves(in_use, root)
            time.sleep(0.3)
        for client in idle:
            client.settimeout(ANSWER_TIMEOUT)
            data = b""
            while chunk := client.recv(4096):
                data += chunk
            self.assertIn(b"% idle for 1 s: session ended\r\n", data)
        self.assert_serves(in_use, root)
        in_use.quit()
        server.stop()


class SessionBounds(unittest.TestCase):
    """A client that reads nothing costs the server a bounded time and
    memory, whatever the command."""

    IDLE = 2  # seconds of --idle-timeout
    COMMANDS = ["show ip route", "show ip route json", "show ip route brief",
                "debug response show ip route", "show ip route | include route"]

    def stall(self, server, command, setup=()):
        """A client that asks for `command` and reads nothing; the time it asked."""
        client = Telnet(server.port, receive_buffer=4096)
        self.addCleanup(client.sock.close)
        for line in setup:
            client.command(line)
        client.sock.sendall(command.encode() + b"\r\n")
        return time.monotonic()

    def test_a_client_that_reads_nothing_is_dropped_at_the_idle_timeout(self):
        server = Server(self, big_route_tree(self), "--idle-timeout", str(self.IDLE))
        for session, command in enumerate(self.COMMANDS, 1):
            with self.subTest(command=command):
                asked = self.stall(server, command)
                gone = server.arrival(r"session %d: client gone during .* \(Connection timed out\)" %
                                      session)
                # The deadline runs from the first send that had to wait:
                # the idle timeout and a second, with room for a slow build.
                self.assertLess(gone - asked, self.IDLE + 1 + 2 * SLOWER)
                server.wait_for(r"session %d: ended" % session)
        server.stop()

    def test_twenty_stalled_clients_hold_little_of_the_servers_memory(self):
        server = Server(self, big_route_tree(self, routes=100000), "--idle-timeout", str(self.IDLE))
        # A whole table is refused past its rows, and the session then idles.
        commands = [([], command) for command in self.COMMANDS] + [(["terminal table whole"],
                                                                   "show ip route brief")]
        for n in range(20):
            setup, command = commands[n % len(commands)]
            self.stall(server, command, setup)
        server.wait_for(r"session \d+: ended", count=20)
        with open("/proc/%d/status" % server.process.pid) as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
        if not (SANITIZED or WRAPPER):  # a sanitizer's shadow memory counts too
            self.assertLessEqual(peak, 64 * 1024, "peak RSS %d KiB" % peak)
        server.stop()


if __name__ == "__main__":
    SHELL, CLIPRN, ROOT = sys.argv[1:4]
    VERSION = subprocess.run([SHELL, "--version"], capture_output=True, check=True).stdout.split()[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
