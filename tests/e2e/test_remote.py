"""A remote caller plays the door over a loopback TCP socket (raw and telnet) or an inherited
socket, the local console echoing the call; hanging up, SIGHUP and the closing texts end it."""

import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import CONFIG_NAME, DOOR_BINARY, F10, DoorTerm, config_bytes, dorinfo, make_door_dir, read_config_lines, to_menu  # noqa: E402
from remotecaller import DO, DONT, IAC, WILL, RemoteCaller, free_port  # noqa: E402
from test_crash import usable_strace  # noqa: E402

STRACE = usable_strace()

TELOPT_ECHO, TELOPT_SGA, TELOPT_NAWS = 1, 3, 31

# An opening screen whose bytes must reach the caller exactly: escapes, box drawing, 255.
OPENING = b"\x1b[2J\x1b[1;33m\xc9\xcd\xcd\xbb Lexicade \xff\xb0\xb1\xb2\r\n\x1b[0m"


def answer_until(caller, marker, timeout=15.0):
    """Press a key at each new "Press Any Key..." until marker (bytes) arrives."""
    start = len(caller.data)
    answered = 0

    def progress(c):
        nonlocal answered
        seen = bytes(c.data[start:])
        if marker in seen:
            return True
        prompts = seen.count(b"Press Any Key...")
        if prompts > answered:
            answered = prompts
            c.send("x")
        return False

    caller.wait_until(progress, timeout, repr(marker))


class RemoteCall(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-remote-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        # Flow control NO: the driver honours XON/XOFF from the caller.
        self.door = make_door_dir(self.tmp, config={12: "NO"},
                                  files={"Dorinfo1.Def": dorinfo(), "openscr.ans": OPENING})
        self.cfg = os.path.join(self.door, CONFIG_NAME)

    def start(self, line, pass_fds=()):
        local = DoorTerm([self.cfg], cwd=self.door, env={"LEXIDOOR_COM1": line},
                         pass_fds=pass_fds)
        local.start()
        self.addCleanup(local.close)
        return local

    def listen_and_call(self, telnet=False):
        """The door listening on a free loopback port and a caller connected to it; the call
        ends with the test."""
        port = free_port()
        local = self.start(f"listen:127.0.0.1:{port}" + (",telnet" if telnet else ""))
        caller = RemoteCaller.connect(port, telnet=telnet)
        self.addCleanup(caller.hang_up)
        return local, caller

    def assert_carrier_lost(self, local):
        self.assertEqual(local.wait_exit(), 0)
        self.assertIn("Loss of Carrier (Com1) Detected!", local.text())
        for name in ("lexiblt.ans", "lexiblt.asc", "Errors.Dat"):
            self.assertFalse(os.path.exists(os.path.join(self.door, name)), name)

    def test_the_sysop_sees_the_door_wait_for_its_caller(self):
        # Before anyone connects: the message must not sit in the console's output buffer
        # until the caller comes, which would leave the sysop a blank screen.
        port = free_port()
        local = self.start(f"listen:127.0.0.1:{port}")
        local.wait_for(f"Com1: waiting for a caller on 127.0.0.1:{port}")
        caller = RemoteCaller.connect(port)
        self.addCleanup(caller.hang_up)
        caller.wait_for("Press Any Key")
        caller.hang_up()
        self.assert_carrier_lost(local)

    def test_raw_caller_plays_the_menu_and_hangs_up_mid_screen(self):
        local, caller = self.listen_and_call()
        caller.wait_for("Press Any Key")
        self.assertTrue(caller.raw.startswith(OPENING), "the screen file goes out as it is")
        to_menu(caller)
        self.assertIn("Mary Jones", caller.text() + local.settle(0.2))
        local.wait_for("Your Command?")  # the sysop sees what the caller sees
        caller.send("S")
        caller.wait_for("What game # [1..9] Q to Quit?")
        caller.send("1")
        caller.wait_for("Status of Game: 1")
        caller.wait_for("Press Any Key")
        caller.hang_up()
        self.assert_carrier_lost(local)

    def test_telnet_caller_negotiates_and_quits(self):
        # With CTS flow control, as the sample configuration has it: a stream's CTS is on.
        lines = read_config_lines(self.cfg)
        lines[11] = "YES"
        with open(self.cfg, "wb") as f:
            f.write(config_bytes(lines))
        local, caller = self.listen_and_call(telnet=True)
        caller.wait_for("Press Any Key")
        self.assertIn((WILL, TELOPT_ECHO), caller.commands)
        self.assertIn((WILL, TELOPT_SGA), caller.commands)
        self.assertIn(OPENING.replace(b"\xff", b"\xff\xff"), bytes(caller.raw),
                      "255 is doubled on the wire")
        self.assertTrue(caller.data.startswith(OPENING))
        # An option the door does not support is refused.
        caller.send_raw(bytes([IAC, WILL, TELOPT_NAWS]))
        caller.wait_until(lambda c: (DONT, TELOPT_NAWS) in c.commands, what="DONT NAWS")
        # Enter as a telnet client sends it, then a byte with the high bit set.
        caller.send(b"\r\x00")
        caller.wait_for("Games you are involved in")
        caller.wait_for("Press Any Key")
        caller.send(b"\r\n")
        caller.wait_for("Your Command?")
        caller.send(b"\xe9\r\n")
        caller.send("Q")
        caller.wait_for("Thank you for playing Lexicade (TM) Door v3.0f")
        caller.wait_closed()
        self.assertEqual(local.wait_exit(), 0)
        self.assertNotIn("Loss of Carrier", local.text())

    def test_lone_escape_leaves_the_next_key_its_command(self):
        # ESC alone, the next key a moment later, as a caller who presses Escape then Q:
        # the door quits; an arrow key sent as ESC [ C at once still runs no command.
        local, caller = self.listen_and_call()
        to_menu(caller)
        caller.send(b"\x1b[C")
        caller.send(b"\x1b")
        caller.pump(0.2)
        caller.send("Q")
        caller.wait_for("Thank you for playing")
        caller.wait_closed()
        self.assertEqual(local.wait_exit(), 0)
        self.assertNotIn(b"Enter Game Number", bytes(caller.data))

    def test_xoff_from_the_caller_holds_output_until_xon(self):
        local, caller = self.listen_and_call()
        caller.wait_for("Press Any Key")
        caller.send(b"\x13")
        caller.send("x")
        # The door has sent the listing; the caller has it not.
        local.wait_for("Games you are involved in")
        caller.pump(0.3)
        self.assertNotIn("Games you are involved in", caller.text())
        caller.send(b"\x11")
        caller.wait_for("Games you are involved in")
        caller.wait_for("Press Any Key")
        # Held again, the menu waits in the door's rings when the caller hangs up.
        caller.send(b"\x13x")
        local.wait_for("Your Command?")
        caller.hang_up()
        self.assert_carrier_lost(local)

    def test_a_flood_beyond_the_input_ring_is_dropped_and_the_door_goes_on(self):
        local, caller = self.listen_and_call()
        to_menu(caller)
        mark = len(caller.data)
        # Digits are no command at the menu; far more of them than the 128-byte ring holds,
        # sent while the caller keeps reading, as a terminal does.
        flood = b"0123456789" * 4000
        for start in range(0, len(flood), 4096):
            caller.send(flood[start:start + 4096])
            caller.pump(0.0)
        caller.wait_until(lambda c: b"\x13" in c.data[mark:] and b"\x11" in c.data[mark:],
                          what="XOFF at the high-water mark, then XON once drained")
        # A key typed into the flood may be lost with it: type S until the door answers.
        last = [0.0]

        def answered(c):
            if b"What game #" in c.data[mark:]:
                return True
            if time.monotonic() - last[0] > 0.5:
                last[0] = time.monotonic()
                c.send("S")
            return False

        caller.wait_until(answered, what="the game-number prompt")
        mark = len(caller.data)
        caller.send("Q")
        caller.wait_until(lambda c: b"Your Command?" in c.data[mark:], what="the menu")
        caller.send("Q")
        caller.wait_closed(timeout=15)
        self.assertEqual(local.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.door, "Errors.Dat")))

    def test_caller_without_minutes_is_shown_out(self):
        with open(os.path.join(self.door, "Dorinfo1.Def"), "w", newline="") as f:
            f.write(dorinfo(minutes=0))
        local, caller = self.listen_and_call()
        caller.wait_for("Your Time is Up!  You will be able to play again tomorrow.")
        caller.wait_closed(timeout=15)
        self.assertIn(b"Thank you for playing Lexicade (TM) Door v3.0f", caller.data)
        self.assertEqual(local.wait_exit(), 0)
        self.assertNotIn("Loss of Carrier", local.text())

    def call(self, first, last):
        with open(os.path.join(self.door, "Dorinfo1.Def"), "w", newline="") as f:
            f.write(dorinfo(first, last))
        local, caller = self.listen_and_call()
        to_menu(caller)
        return local, caller

    def join_game_one(self, first, last, code):
        local, caller = self.call(first, last)
        caller.send("J")
        caller.wait_for("What game # would you like to join? [Q to Quit]")
        caller.send("1")
        caller.wait_for("Your Vote [Y/N]?")
        caller.send("Y")
        answer_until(caller, b"Your Command?")
        text = bytes(caller.data).decode("cp437")
        caller.send("Q")
        caller.wait_closed(timeout=15)
        self.assertEqual(local.wait_exit(), code)
        return text

    def test_an_unfinished_turn_is_not_saved_when_the_caller_hangs_up(self):
        self.join_game_one("ANN", "LEE", 0)
        started = self.join_game_one("MARY", "JONES", 1)  # starting the game changed it
        self.assertIn("The Game is now ready to begin!", started)
        first = "Mary Jones" if "Player 1 - Mary Jones" in started else "Ann Lee"
        saved = {}
        for name in os.listdir(self.door):
            if name.lower() in ("gamefil.1", "lexigam.ndx"):
                with open(os.path.join(self.door, name), "rb") as f:
                    saved[name] = f.read()
        self.assertEqual(len(saved), 2, sorted(os.listdir(self.door)))

        local, caller = self.call(*first.upper().split())
        caller.send("P")
        caller.wait_for("Enter Game Number [1..9] (Q to Quit):")
        caller.send("1")
        caller.wait_for("Your Command?")
        caller.send("S")
        caller.wait_for("Do You Really Want to Pass your Turn?")
        caller.send("Y")
        answer_until(caller, b"Your Command?")
        caller.hang_up()  # the pass was made but the turn not ended with Q
        self.assertEqual(local.wait_exit(), 0)
        self.assertIn("Loss of Carrier (Com1) Detected!", local.text())
        for name, data in saved.items():
            with open(os.path.join(self.door, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_hangup_signal_drops_the_carrier(self):
        local, caller = self.listen_and_call()
        caller.wait_for("Press Any Key")
        local.signal(signal.SIGHUP)
        self.assert_carrier_lost(local)

    @unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
    def test_a_hangup_signal_while_the_screen_goes_out_ends_the_call_at_once(self):
        # The SIGHUP comes as the opening screen is written to the caller, just before the
        # key wait sleeps: it must end the call now, not at the wait's time-out (30 s).
        port = free_port()
        local = DoorTerm(["-f", "-qq", "-o", os.devnull, "-e", "trace=sendto",
                          "-e", "inject=sendto:signal=SIGHUP:when=1", DOOR_BINARY, self.cfg],
                         cwd=self.door, program=STRACE,
                         env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"})
        local.start()
        self.addCleanup(local.close)
        caller = RemoteCaller.connect(port)
        self.addCleanup(caller.hang_up)
        self.assert_carrier_lost(local)

    def test_sysop_chats_with_the_caller(self):
        local, caller = self.listen_and_call()
        to_menu(caller)
        local.wait_for("Your Command?")
        mark = len(caller.data)
        local.send(F10)
        local.wait_for("Chat Mode Active - Press <ESC> to Quit")
        caller.wait_until(lambda c: b"Hello, this is Joe" in c.data[mark:], what="the greeting")
        local.send("hello")
        caller.wait_until(lambda c: b"hello" in c.data[mark:], what="the sysop's typing")
        caller.send("hi there")
        caller.wait_until(lambda c: b"hi there" in c.data[mark:], what="the caller's own echo")
        local.wait_for("hi there")
        caller.send(b"\x1b")
        answer_until(caller, b"Your Command?")
        caller.hang_up()
        self.assert_carrier_lost(local)

    def test_caller_who_hangs_up_during_the_chat_ends_it(self):
        local, caller = self.listen_and_call()
        to_menu(caller)
        local.wait_for("Your Command?")
        local.send(F10)
        local.wait_for("Chat Mode Active - Press <ESC> to Quit")
        caller.wait_for("Hello, this is Joe")
        caller.hang_up()  # no ESC from either side
        self.assert_carrier_lost(local)

    def test_a_line_that_cannot_be_set_up_is_named_and_the_door_ends(self):
        cases = [("listen:99999", "listen:99999: expected [HOST:]PORT"),
                 ("listen:127.0.0.1:0", "listen:127.0.0.1:0: expected [HOST:]PORT"),
                 ("connect:127.0.0.1:65536", "connect:127.0.0.1:65536: expected HOST:PORT"),
                 ("fd:", "fd: names no line"),
                 ("fd:77", "fd:77: Bad file descriptor")]
        for line, reason in cases:
            with self.subTest(line=line):
                local = self.start(line)
                self.assertEqual(local.wait_exit(), 0)
                # No caller ever connected: the port is reported, with the reason, and no
                # carrier is said to be lost.
                self.assertIn("Unable to initialize Com1\n" + reason + "\n", local.text())
                self.assertNotIn("Loss of Carrier", local.text())
                local.close()

    def test_door_calls_out_to_its_caller(self):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            listener.settimeout(10)
            local = self.start(f"connect:127.0.0.1:{listener.getsockname()[1]}")
            conn, _ = listener.accept()
        self.addCleanup(conn.close)
        conn.setblocking(False)
        caller = RemoteCaller(conn)
        to_menu(caller)
        caller.hang_up()
        self.assert_carrier_lost(local)

    def test_standard_input_and_output_are_the_line_of_a_headless_door(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        env = dict(os.environ, LEXIDOOR_COM1="stdio")
        door = subprocess.Popen([DOOR_BINARY, self.cfg], cwd=self.door, env=env, stdin=theirs,
                                stdout=theirs, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: door.poll() is None and door.kill())
        theirs.close()
        ours.setblocking(False)
        caller = RemoteCaller(ours)
        to_menu(caller)
        caller.send("Q")
        caller.wait_for("Thank you for playing Lexicade (TM) Door v3.0f")
        caller.wait_closed(timeout=15)
        self.assertEqual(door.wait(timeout=10), 0)

    @unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
    def test_a_caller_who_hangs_up_during_a_save_is_let_go_at_once(self):
        # Each fsync of the save held up a little, and the caller's connection reset while
        # the door sits in one: the next write finds the caller gone, and the door must end
        # now, not after its key wait's whole time-out (25 s and more).
        trace = os.path.join(self.tmp, "fsyncs")
        port = free_port()
        local = DoorTerm(["-f", "-qq", "-o", trace, "-e", "trace=fsync,fdatasync",
                          "-e", "inject=fsync,fdatasync:delay_enter=300000",
                          DOOR_BINARY, self.cfg],
                         cwd=self.door, program=STRACE,
                         env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"})
        local.start()
        self.addCleanup(local.close)
        caller = RemoteCaller.connect(port, timeout=20)
        self.addCleanup(caller.hang_up)
        to_menu(caller)
        caller.send("J")
        caller.wait_for("What game # would you like to join? [Q to Quit]")
        caller.send("1")
        caller.wait_for("Your Vote [Y/N]?")

        def fsyncs():
            with open(trace) as f:
                return f.read().count("fsync(")

        before = fsyncs()
        caller.send("Y")  # the join is saved
        deadline = time.monotonic() + 20
        while fsyncs() == before:  # strace writes the call's name as it starts
            self.assertLess(time.monotonic(), deadline, "the save never began")
            time.sleep(0.01)
        caller.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        caller.hang_up()
        self.assertEqual(local.wait_exit(10), 0)
        self.assertIn("Loss of Carrier (Com1) Detected!", local.text())

    def test_a_door_sys_of_com0_is_a_remote_call_on_the_named_line(self):
        # As Unix BBS packages write it for a door that serves its caller itself.
        door_sys = ["COM0:", "38400"] + ["x"] * 7 + ["ANN LEE", "SPRINGFIELD, IL"] + \
            ["x"] * 7 + ["45", "GR"]
        with open(os.path.join(self.door, "Door.Sys"), "w", newline="") as f:
            f.write("\r\n".join(door_sys) + "\r\n")
        port = free_port()
        local = DoorTerm(["--dropfile", os.path.join(self.door, "Door.Sys"), self.cfg],
                         cwd=self.door, env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"})
        local.start()
        self.addCleanup(local.close)
        caller = RemoteCaller.connect(port)
        self.addCleanup(caller.hang_up)
        to_menu(caller)
        local.wait_for("Ann Lee")  # the status line names the caller
        caller.hang_up()
        self.assert_carrier_lost(local)

    @unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
    def test_every_tcp_line_sends_without_delay_and_each_burst_whole(self):
        # TCP_NODELAY on the caller's socket, however it came, so that a screen's last packet
        # is not held for the caller's delayed ACK; and the opening screen, one burst, in one
        # send, not in 512-byte pieces.
        send = re.compile(r"sendto\((\d+), .*, (\d+), [A-Z_|]+, NULL, 0\) = (\d+)$")
        nodelay = re.compile(r"setsockopt\((\d+), SOL_TCP, TCP_NODELAY, \[1\], 4\) = 0$")
        for kind in ("fd", "stdio", "listen", "connect"):
            with self.subTest(kind=kind):
                os.makedirs(os.path.join(self.tmp, kind))
                door = make_door_dir(os.path.join(self.tmp, kind), config={12: "NO"},
                                     files={"Dorinfo1.Def": dorinfo()})
                opening = os.path.getsize(os.path.join(door, "openscr.ans"))  # the shipped one
                trace = os.path.join(self.tmp, kind + ".trace")
                listener = socket.create_server(("127.0.0.1", 0))
                self.addCleanup(listener.close)
                ours = theirs = None
                line, stdio, pass_fds = None, None, ()
                if kind in ("fd", "stdio"):
                    ours = socket.create_connection(listener.getsockname())
                    theirs, _ = listener.accept()
                    self.addCleanup(theirs.close)
                    if kind == "fd":
                        line, pass_fds = f"fd:{theirs.fileno()}", (theirs.fileno(),)
                    else:
                        line, stdio = "stdio", theirs
                elif kind == "listen":
                    port = free_port()
                    line = f"listen:127.0.0.1:{port}"
                else:
                    line = f"connect:127.0.0.1:{listener.getsockname()[1]}"
                door_proc = subprocess.Popen(
                    [STRACE, "-f", "-qq", "-o", trace, "-e", "trace=setsockopt,sendto",
                     DOOR_BINARY, os.path.join(door, CONFIG_NAME)],
                    cwd=door, env=dict(os.environ, LEXIDOOR_COM1=line),
                    stdin=stdio or subprocess.DEVNULL, stdout=stdio or subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, pass_fds=pass_fds, start_new_session=True)
                self.addCleanup(lambda p=door_proc: p.poll() is None and p.kill())
                if kind == "listen":
                    caller = RemoteCaller.connect(port, timeout=20)
                else:
                    if kind == "connect":
                        listener.settimeout(20)
                        ours, _ = listener.accept()
                    ours.setblocking(False)
                    caller = RemoteCaller(ours)
                self.addCleanup(caller.hang_up)
                to_menu(caller)
                caller.hang_up()
                self.assertEqual(door_proc.wait(timeout=20), 0)
                with open(trace) as f:
                    calls = [c.split(" ", 1)[1].strip() for c in f if " " in c]
                quick = {int(m.group(1)) for m in map(nodelay.match, calls) if m}
                sends = [m for m in map(send.match, calls) if m]
                self.assertTrue(sends, "the door sent nothing")
                self.assertIn(int(sends[0].group(1)), quick, "no TCP_NODELAY on the line")
                self.assertGreaterEqual(int(sends[0].group(3)), opening, sends[0].group(0)[-60:])

    def test_inherited_socket_is_the_line(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        local = self.start(f"fd:{theirs.fileno()}", pass_fds=(theirs.fileno(),))
        theirs.close()
        ours.setblocking(False)
        caller = RemoteCaller(ours)
        to_menu(caller)
        ours.shutdown(socket.SHUT_WR)  # the caller's side ends: end of file for the door
        self.assert_carrier_lost(local)


if __name__ == "__main__":
    unittest.main()
