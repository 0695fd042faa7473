"""The options of a caller's line: ",utf8" serves a terminal that speaks UTF-8 (the CP437 screens
converted, typed characters mapped back), and ",nocarrier" lets a pseudo-terminal or a virtual
serial port without modem lines carry a call until it is closed."""

import errno
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import CONFIG_NAME, DOOR_BINARY, F10, DoorTerm, dorinfo, make_door_dir, to_menu  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402
from test_crash import usable_strace  # noqa: E402

STRACE = usable_strace()

# An opening screen with every character of the upper half of the code page, 32 a row.
UPPER_HALF = b"".join(bytes(range(row, row + 32)) + b"\r\n" for row in range(0x80, 0x100, 32))
OPENING = b"\x1b[2J\x1b[1;33mLexicade\r\n" + UPPER_HALF + b"\x1b[0m"


class PtyMaster:
    """The far end of a pseudo-terminal, with the few socket calls RemoteCaller makes; the
    door's end closing reads as the connection closing. The test's own copy of the door's end
    is held until the door has written (and so opened it): until then a read would fail."""

    def __init__(self, fd, slave):
        self.fd = fd
        self.slave = slave
        os.set_blocking(fd, False)

    def fileno(self):
        return self.fd

    def recv(self, size):
        try:
            data = os.read(self.fd, size)
            if data and self.slave is not None:
                os.close(self.slave)
                self.slave = None
            return data
        except OSError as e:
            if e.errno == errno.EIO:
                return b""
            raise

    def sendall(self, data):
        while data:
            try:
                data = data[os.write(self.fd, data):]
            except BlockingIOError:
                time.sleep(0.01)

    def close(self):
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


class LineOptionsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-lineopt-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, config={12: "NO"},
                                  files={"Dorinfo1.Def": dorinfo(), "openscr.ans": OPENING})
        self.cfg = os.path.join(self.door, CONFIG_NAME)

    def start(self, line, on_command_line=False):
        if on_command_line:
            local = DoorTerm(["--line", line, self.cfg], cwd=self.door)
        else:
            local = DoorTerm([self.cfg], cwd=self.door, env={"LEXIDOOR_COM1": line})
        local.start()
        self.addCleanup(local.close)
        return local

    def call(self, options="", encoding="cp437", on_command_line=False):
        port = free_port()
        local = self.start(f"listen:127.0.0.1:{port}" + options, on_command_line)
        caller = RemoteCaller.connect(port, telnet="telnet" in options.lower(),
                                      encoding=encoding)
        self.addCleanup(caller.hang_up)
        return local, caller

    def pty_call(self, options, encoding="cp437"):
        master, slave = os.openpty()
        # the door opens the device by its path, as a bridge such as socat hands it out
        local = self.start(os.ttyname(slave) + options)
        caller = RemoteCaller(PtyMaster(master, slave), encoding=encoding)
        self.addCleanup(caller.hang_up)
        return local, caller

    def screens_to_menu(self, caller):
        """The caller's screen at the opening screen's prompt and at the main menu."""
        caller.wait_for("Press Any Key...")
        opening = caller.text()
        to_menu(caller)
        return opening, caller.text()

    def assert_carrier_lost(self, local):
        self.assertEqual(local.wait_exit(), 0)
        self.assertIn("Loss of Carrier (Com1) Detected!", local.text())

    # --- ,utf8 ----------------------------------------------------------------------

    def test_a_utf8_caller_sees_the_screens_a_cp437_caller_sees(self):
        local, caller = self.call()
        cp437_screens = self.screens_to_menu(caller)
        caller.hang_up()
        self.assert_carrier_lost(local)
        for options, on_command_line in ((",utf8", False), (",UTF8,telnet", False),
                                         (",telnet,utf-8", True)):
            with self.subTest(options=options, on_command_line=on_command_line):
                local, caller = self.call(options, "utf-8", on_command_line)
                self.assertEqual(self.screens_to_menu(caller), cp437_screens)
                self.assertIn("░▒▓│┤", cp437_screens[0])
                # every byte of the upper half went out as its character's UTF-8 form
                self.assertIn(UPPER_HALF.decode("cp437").encode("utf-8"), bytes(caller.data))
                caller.send("Q")
                caller.wait_for("Thank you for playing Lexicade (TM) Door v3.0f")
                caller.wait_closed()
                self.assertEqual(local.wait_exit(), 0)
                local.close()

    def test_what_a_utf8_caller_types_arrives_as_the_code_page_has_it(self):
        local, caller = self.call(",utf8", encoding="utf-8")
        to_menu(caller)
        local.wait_for("Your Command?")
        local.send(F10)
        local.wait_for("Chat Mode Active - Press <ESC> to Quit")
        caller.wait_for("Hello, this is Joe")
        mark = len(caller.data)
        # In the chat the door sends each key it got back to the caller.
        typed = [
            b"x",
            "é".encode(),        # a character with a CP437 form
            "€".encode(),        # none: ignored
            "😀".encode(),       # none, four bytes: ignored
            b"\xa9",             # a continuation byte on its own: ignored
            b"\xc0\xaf",         # an overlong form: ignored
            b"\xc3",             # the first half of ü ...
            b"\xbc",             # ... and the second, in a read of its own
            b"\xc3z",            # a character cut short: dropped, the z counts
            "╬".encode(),        # three bytes, box drawing
            b"y",
        ]
        for keys in typed:
            caller.send(keys)
            time.sleep(0.05)
        caller.wait_until(lambda c: b"y" in c.data[mark:], what="the chat's echo")
        self.assertEqual(bytes(caller.data[mark:]).decode("utf-8"), "xéüz╬y")
        local.wait_for("xéüz╬y")  # the sysop's UTF-8 screen shows the same characters
        caller.hang_up()
        self.assert_carrier_lost(local)

    # --- ,nocarrier ------------------------------------------------------------------

    def test_a_pseudo_terminal_with_nocarrier_serves_a_call_to_its_end(self):
        local, caller = self.pty_call(",nocarrier")
        to_menu(caller)
        caller.send("Y")
        caller.wait_for("Games you are involved in")
        caller.wait_for("Press Any Key...")
        caller.send(" ")
        caller.wait_for("Your Command?")
        caller.send("Q")
        caller.wait_for("Thank you for playing Lexicade (TM) Door v3.0f")
        self.assertEqual(local.wait_exit(), 0)
        self.assertNotIn("Loss of Carrier", local.text())

    def test_closing_the_far_end_of_a_nocarrier_line_is_a_lost_carrier(self):
        local, caller = self.pty_call(",UTF8,NoCarrier", encoding="utf-8")
        opening, _ = self.screens_to_menu(caller)
        self.assertIn("░▒▓│┤", opening)
        caller.hang_up()
        self.assert_carrier_lost(local)

    @unittest.skipUnless(shutil.which("socat"), "socat is not installed")
    def test_a_caller_who_leaves_a_socat_pair_is_a_lost_carrier(self):
        # A serial-like pair as socat hands it out: the door on one pseudo-terminal, the
        # caller's program (a terminal emulator) on the other. wait-slave makes socat end
        # when that program closes its side; the door's device then reports the hang-up.
        door_side, caller_side = (os.path.join(self.tmp, name) for name in ("door-tty", "caller-tty"))
        socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={door_side}",
                                  f"pty,raw,echo=0,link={caller_side},wait-slave"],
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: socat.poll() is None and socat.kill())
        deadline = time.monotonic() + 10
        while not (os.path.exists(door_side) and os.path.exists(caller_side)):
            self.assertLess(time.monotonic(), deadline, "socat made no pair")
            time.sleep(0.02)
        fd = os.open(caller_side, os.O_RDWR | os.O_NOCTTY)
        local = self.start(door_side + ",nocarrier")
        caller = RemoteCaller(PtyMaster(fd, None))
        self.addCleanup(caller.hang_up)
        to_menu(caller)
        caller.hang_up()
        self.assert_carrier_lost(local)
        self.assertEqual(socat.wait(timeout=10), 0)

    @unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
    def test_a_terminal_handed_over_as_standard_io_gets_each_burst_in_one_write(self):
        # As telnetd or a forkpty launcher hands the caller over: the pty stays blocking for
        # them, and the door writes through a non-blocking descriptor of its own, a burst at
        # a time rather than in 512-byte pieces.
        os.makedirs(os.path.join(self.tmp, "stdio"))
        door = make_door_dir(os.path.join(self.tmp, "stdio"), config={12: "NO"},
                             files={"Dorinfo1.Def": dorinfo()})
        opening = os.path.getsize(os.path.join(door, "openscr.ans"))
        trace = os.path.join(self.tmp, "writes")
        master, slave = os.openpty()
        proc = subprocess.Popen(
            [STRACE, "-f", "-qq", "-o", trace, "-e", "trace=openat,write", DOOR_BINARY,
             os.path.join(door, CONFIG_NAME)],
            cwd=door, env=dict(os.environ, LEXIDOOR_COM1="stdio"), stdin=slave, stdout=slave,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        caller = RemoteCaller(PtyMaster(master, slave))
        self.addCleanup(caller.hang_up)
        to_menu(caller)
        caller.send("Q")
        caller.wait_for("Thank you for playing Lexicade (TM) Door v3.0f")
        self.assertEqual(proc.wait(timeout=20), 0)
        with open(trace) as f:
            calls = [c.split(" ", 1)[1].strip() for c in f if " " in c]
        # The line: standard output, or a descriptor the door opened again for it.
        line = {"1"} | {m.group(1) for m in (re.match(r'openat\(.*"/proc/self/fd/1", O_WRONLY'
                                                  r'.*\) = (\d+)$', c) for c in calls) if m}
        writes = [int(m.group(2)) for m in (re.match(r"write\((\d+), .*, \d+\) = (\d+)$", c)
                                            for c in calls) if m and m.group(1) in line]
        self.assertTrue(writes, "nothing written to the line")
        self.assertGreaterEqual(writes[0], opening, "the opening screen in one write")

    def test_without_nocarrier_a_pseudo_terminal_has_no_carrier(self):
        local, caller = self.pty_call("")
        self.assert_carrier_lost(local)
        self.assertNotIn(b"Press Any Key", bytes(caller.data))


if __name__ == "__main__":
    unittest.main()
