#!/usr/bin/env python3
"""cliprn-shell through its real binary.

Commands go to the shell on standard input, or over telnet sessions for the
server.  Each show command's output is compared byte for byte with what
cliprn prints for the shell's own `debug response` of the same command, so
the shell must hand the library's lines to the client unchanged; the data
comes from a fixed tree of /sys and /proc files (root/), except in the test
of the live machine.

usage: shell_test.py SHELL CLIPRN ROOT [unittest arguments]
The environment variable SHELL_WRAPPER (words) runs the shell under a tool
such as valgrind.
"""
import fcntl
import json
import os
import pty
import re
import shlex
import shutil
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
TIMEOUT = 60
ANSWER_TIMEOUT = 10  # for a prompt that does not come
# "terminal width auto" falls back to $COLUMNS: the shell must not see the caller's.
SHELL_ENV = {name: value for name, value in os.environ.items() if name != "COLUMNS"}


def run_shell(commands, root=None):
    """Runs the shell on `commands` (one per line); returns its stdout."""
    args = WRAPPER + [SHELL] + (["--root", root] if root else [])
    done = subprocess.run(args, input="".join(c + "\n" for c in commands).encode(),
                          capture_output=True, timeout=TIMEOUT, env=SHELL_ENV)
    if done.returncode != 0 or done.stderr:
        raise AssertionError("shell status %d: %s" % (done.returncode, done.stderr.decode()))
    return done.stdout


def cliprn(response_file, *options):
    """What cliprn prints for a response file."""
    done = subprocess.run([CLIPRN, *options, "-"], input=response_file, capture_output=True,
                          timeout=TIMEOUT, check=True)
    return done.stdout


def expected_output(command, *options, root=None):
    """cliprn's output for the shell's `debug response COMMAND`."""
    response = run_shell(["debug response " + command], root=ROOT if root is None else root)
    return cliprn(response, *options)


class CommandsOnStdin(unittest.TestCase):
    # (commands run first, the show command, cliprn's options)
    CASES = [
        ([], "show interfaces", []),
        ([], "show interfaces brief", []),
        ([], "show interfaces json", ["--json"]),
        ([], "show ip route", []),
        ([], "show ip route brief", []),
        ([], "show ip route json", ["--json"]),
        (["terminal width 40"], "show interfaces", ["--width", "40"]),
        (["terminal width 40"], "show ip route brief", ["--width", "40"]),
        (["terminal width 132", "terminal text utf8"], "show interfaces", ["--width", "132", "--utf8"]),
        (["terminal width 40", "terminal width auto"], "show interfaces", []),
        (["terminal table trim"], "show interfaces brief", ["--trim"]),
        (["terminal table whole", "terminal table trim"], "show ip route brief",
         ["--whole-tables", "--trim"]),
        (["terminal table trim", "terminal table default"], "show interfaces brief", []),
    ]

    def test_each_command_prints_what_cliprn_prints_of_its_response(self):
        for setup, command, options in self.CASES:
            with self.subTest(setup=setup, command=command):
                output = run_shell(setup + [command], root=ROOT)
                self.assertEqual(output, expected_output(command, *options))
                self.assertIn(b"eth0", output)
                if "--json" in options:
                    json.loads(output)

    def test_abbreviated_commands(self):
        self.assertEqual(run_shell(["sh int br"], root=ROOT), expected_output("show interfaces brief"))
        self.assertEqual(run_shell(["debug resp sh ip ro"], root=ROOT),
                         run_shell(["debug response show ip route"], root=ROOT))

    def test_the_data_read_from_sys_and_proc(self):
        here = os.path.dirname(os.path.abspath(__file__))
        for command, kept in [("debug response show interfaces", "interfaces.rsp"),
                              ("show ip route brief", "routes-brief.out")]:
            with self.subTest(command=command), open(os.path.join(here, kept), "rb") as file:
                self.assertEqual(run_shell([command], root=ROOT), file.read())

    def test_errors_leave_the_settings_as_they_were(self):
        output = run_shell(["terminal width 5", "terminal width 40x", "show interfaces brief",
                            "debug response show nothing", "show interfaces extra"], root=ROOT)
        width_error = b"% terminal width takes a number from 20 to 1000, or auto\n"
        self.assertEqual(output, width_error * 2 + expected_output("show interfaces brief") +
                         b"% debug response needs one of the show commands\n"
                         b"% unexpected 'extra'\n")

    def test_the_live_machine(self):
        for command in ["show interfaces brief", "show ip route brief"]:
            with self.subTest(command=command):
                output = run_shell([command])
                self.assertEqual(output, expected_output(command, root=""))
                self.assertIn(b"lo ", output)  # every Linux machine has a loopback


class Filters(unittest.TestCase):
    def lines(self, command):
        return expected_output(command).decode().splitlines(keepends=True)

    def test_libcli_filters_act_on_the_librarys_lines(self):
        interfaces = self.lines("show interfaces")
        routes = self.lines("show ip route")
        first_default = next(i for i, line in enumerate(routes) if "default" in line)
        cases = [
            ("show interfaces | include mtu", [l for l in interfaces if "mtu" in l]),
            ("show interfaces | exclude rx_", [l for l in interfaces if "rx_" not in l]),
            # libcli's count leaves out empty lines
            ("show interfaces | count", ["%d\n" % sum(l != "\n" for l in interfaces)]),
            ("show ip route | begin default", routes[first_default:]),
            ("show ip route | include inet6 | count", ["%d\n" % sum("inet6" in l for l in routes)]),
        ]
        for command, expected in cases:
            with self.subTest(command=command):
                self.assertGreater(len(expected), 0)
                self.assertEqual(run_shell([command], root=ROOT).decode(), "".join(expected))


class Server:
    """The shell serving telnet sessions on a port of its choice; its log
    lines are kept with the time each arrived."""

    def __init__(self, test, sessions, root):
        self.process = subprocess.Popen(
            WRAPPER + [SHELL, "--port", "0", "--sessions", str(sessions), "--root", root],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=SHELL_ENV)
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

    def wait_for(self, pattern, timeout=TIMEOUT):
        """The first log line matching `pattern`, and when it came."""
        with self.changed:
            found = self.changed.wait_for(
                lambda: [entry for entry in self.log if re.search(pattern, entry[1])], timeout)
        if not found:
            raise AssertionError("no log line %r in %r" % (pattern, self.log))
        return found[0][1]

    def arrival(self, pattern):
        self.wait_for(pattern)
        return next(t for t, line in self.log if re.search(pattern, line))

    def finish(self):
        status = self.process.wait(timeout=TIMEOUT)
        self.reader.join(TIMEOUT)
        self.process.stderr.close()
        text = "".join(line for _, line in self.log)
        if status != 0 or "Sanitizer" in text:
            raise AssertionError("shell status %d: %s" % (status, text))


class CommandLine:
    """A client of an interactive session: reads a command's output up to
    the next prompt.  It answers no telnet negotiation: libcli then keeps
    echoing and ends a line at "\\r"."""

    NEGOTIATION = re.compile(rb"\xff[\xfb-\xfe].|\xff\xfa.*?\xff\xf0", re.S)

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

    def command(self, text):
        """The command's output, its "\\r\\n" line ends made "\\n"."""
        self.send(text.encode() + b"\r\n")
        end = b"\r\n" + self.prompt
        self.read_until(lambda data: data.endswith(end))
        echo = text.encode() + b"\r\n"
        output, self.data = self.data, b""
        assert output.startswith(echo), output[:200]
        return output[len(echo):-len(end)].replace(b"\r\n", b"\n")


class Telnet(CommandLine):
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=ANSWER_TIMEOUT)
        super().__init__(lambda: self.sock.recv(65536), self.sock.sendall)

    def quit(self):
        self.sock.sendall(b"quit\r\n")
        self.sock.close()


class Terminal(unittest.TestCase):
    def test_a_session_on_a_terminal_of_60_columns(self):
        pid, terminal = pty.fork()
        if pid == 0:
            os.execvp(WRAPPER[0] if WRAPPER else SHELL, WRAPPER + [SHELL, "--root", ROOT])
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 60, 0, 0))
        session = CommandLine(lambda: os.read(terminal, 65536), lambda data: os.write(terminal, data))
        self.assertEqual(session.command("show interfaces brief"), expected_output("show interfaces brief"))
        session.command("terminal width auto")
        self.assertEqual(session.command("show ip route brief"),
                         expected_output("show ip route brief", "--width", "60"))
        os.write(terminal, b"quit\r")
        self.assertEqual(os.waitpid(pid, 0)[1], 0)
        os.close(terminal)


class TelnetSessions(unittest.TestCase):
    def test_two_sessions_at_once_each_with_its_width(self):
        server = Server(self, 2, ROOT)
        plans = [(Telnet(server.port), 40, "show interfaces"),
                 (Telnet(server.port), 100, "show ip route brief")]
        results = {}

        def run(client, width, command):
            client.command("terminal width %d" % width)
            results[width] = [client.command(command) for _ in range(50)]
            client.quit()

        threads = [threading.Thread(target=run, args=plan) for plan in plans]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(TIMEOUT)
        server.finish()
        for _, width, command in plans:
            expected = expected_output(command, "--width", str(width))
            self.assertEqual(results[width], [expected] * 50, "width %d" % width)


class ClientGone(unittest.TestCase):
    """A client that closes its session during a 100,000-line response: the
    call ends within a second, the session is logged and ends, and the
    shell goes on serving."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        root = scratch.name
        shutil.copytree(os.path.join(ROOT, "sys"), os.path.join(root, "sys"))
        os.makedirs(os.path.join(root, "proc", "net"))
        with open(os.path.join(root, "proc", "net", "route"), "w") as routes:
            routes.write("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n")
            for n in range(33334):  # 10.n.n.0/24 (bytes in memory order), three lines each
                routes.write("eth0\t%08X\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
                             % (0x0A | (n & 0xFFFF) << 8))
        open(os.path.join(root, "proc", "net", "ipv6_route"), "w").close()
        self.expected = expected_output("show interfaces brief", root=root)
        self.server = Server(self, 2, root)

    def leave_during_show_ip_route(self):
        leaving = Telnet(self.server.port)
        leaving.sock.sendall(b"show ip route\r\n")
        leaving.read_until(lambda data: len(data) > 200000)
        leaving.sock.close()
        return time.monotonic()

    def assert_ended_promptly(self, session, closed):
        gone = self.server.arrival(r"session %d: client gone during 'show ip route'" % session)
        ended = self.server.arrival(r"session %d: ended" % session)
        self.assertLess(ended - closed, 1.0, "the call went on after the client had gone")
        self.assertLessEqual(gone, ended)

    def test_the_next_session_is_served(self):
        closed = self.leave_during_show_ip_route()
        self.assert_ended_promptly(1, closed)
        other = Telnet(self.server.port)
        self.assertEqual(other.command("show interfaces brief"), self.expected)
        other.quit()
        self.server.finish()

    def test_the_other_session_goes_on_meanwhile(self):
        other = Telnet(self.server.port)
        closed = self.leave_during_show_ip_route()
        self.assertEqual(other.command("show interfaces brief"), self.expected)
        self.assert_ended_promptly(2, closed)
        self.assertEqual(other.command("show interfaces brief"), self.expected)
        other.quit()
        self.server.finish()


if __name__ == "__main__":
    SHELL, CLIPRN, ROOT = sys.argv[1:4]
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
