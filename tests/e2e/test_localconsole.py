"""The local console: raw mode while the door runs and restored after, typed keys with
Backspace editing, the code page shown as UTF-8, and the signals that end the door."""

import os
import signal
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorterm  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402


@unittest.skipUnless(os.path.exists(doorterm.DOOR_BINARY), "door not built")
class LocalConsoleTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.door_dir = doorterm.make_door_dir(self.tmp.name)

    def assertCooked(self, door):
        lflag = door.tty_attrs()[3]
        self.assertTrue(lflag & termios.ECHO, "echo not restored")
        self.assertTrue(lflag & termios.ICANON, "line editing not restored")
        self.assertTrue(lflag & termios.ISIG, "signal keys not restored")

    def test_raw_while_running_and_restored_on_each_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig=sig.name):
                with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as door:
                    door.wait_for("Please Log-In:")
                    lflag = door.tty_attrs()[3]
                    self.assertFalse(lflag & (termios.ECHO | termios.ICANON | termios.ISIG))
                    door.signal(sig)
                    self.assertEqual(door.wait_exit(), 128 + sig)
                    self.assertCooked(door)

    def test_restored_when_another_signal_ends_the_door(self):
        # Signals whose default ends the program, with or without a core dump.
        for sig in (signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM):
            with self.subTest(sig=sig.name):
                with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as door:
                    door.wait_for("Please Log-In:")
                    door.signal(sig)
                    self.assertEqual(door.wait_exit(), -sig)
                    self.assertCooked(door)

    def test_typed_line_is_edited_and_echoed(self):
        with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as door:
            door.wait_for("Please Log-In:")
            door.send(b"jox" + doorterm.BACKSPACE + b"hn" + doorterm.LEFT + b" smith")
            door.wait_for("Please Log-In: john smith")
            self.assertNotIn("jox", door.text())
            door.signal(signal.SIGTERM)
            self.assertEqual(door.wait_exit(), 128 + signal.SIGTERM)

    def test_opening_screen_shows_box_characters(self):
        with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as door:
            door.wait_for("Please Log-In:")
            door.send(b"Ann Lee\r")
            door.wait_until(lambda d: "\u2550" in d.text(), what="the double line of the screen")
            self.assertNotIn("\ufffd", door.output_text())  # every byte valid UTF-8
            door.signal(signal.SIGTERM)
            door.wait_exit()
            self.assertCooked(door)

    def test_clear_screen_puts_the_cursor_home_as_the_dos_console_did(self):
        with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as door:
            door.wait_for("Please Log-In:")
            door.send(b"Ann Lee\r")
            door.wait_for("Press Any Key")
            door.send(b" ")
            door.wait_for("Games you are involved in:")
            self.assertEqual(door.row(1), "Games you are involved in:")
            door.signal(signal.SIGTERM)
            door.wait_exit()

    def test_headless_door_shows_nothing_and_a_local_login_ends(self):
        # No terminal anywhere: no standard terminal and no controlling one.
        result = subprocess.run([doorterm.DOOR_BINARY, "LOCAL"], cwd=self.door_dir,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True, timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")

    def test_a_door_outside_the_terminals_foreground_leaves_it_alone(self):
        # A second door on the same terminal, started by a launcher that gave it no session
        # of its own: the terminal belongs to the first, so the second shows nothing there,
        # says what it has to say on standard error, and never touches the terminal's modes.
        # Whichever ends first, the terminal is left as it was found.
        parent = os.path.join(self.tmp.name, "remote")
        os.makedirs(parent)
        self.door_dir = doorterm.make_door_dir(parent, config={12: "NO"},
                                               files={"Dorinfo1.Def": doorterm.dorinfo()})
        cfg = os.path.join(self.door_dir, doorterm.CONFIG_NAME)
        for first_ends in ("foreground", "background"):
            with self.subTest(first_ends=first_ends):
                with doorterm.DoorTerm(["LOCAL"], cwd=self.door_dir) as owner:
                    owner.wait_for("Please Log-In:")
                    port = free_port()
                    env = dict(owner.env, LEXIDOOR_COM1=f"listen:127.0.0.1:{port}")
                    other = subprocess.Popen(
                        [doorterm.DOOR_BINARY, cfg], cwd=self.door_dir, env=env,
                        stdin=owner.slave, stdout=owner.slave, stderr=subprocess.PIPE,
                        preexec_fn=os.setpgrp)
                    self.addCleanup(lambda p=other: p.poll() is None and p.kill())
                    with RemoteCaller.connect(port) as caller:
                        doorterm.to_menu(caller)
                        if first_ends == "foreground":
                            owner.signal(signal.SIGTERM)
                            owner.wait_exit()
                        caller.send("Q")
                        caller.wait_closed()
                    self.assertEqual(other.wait(timeout=10), 0)
                    if first_ends == "background":
                        owner.signal(signal.SIGTERM)
                        owner.wait_exit()
                    self.assertEqual(owner.tty_attrs(), owner.initial_attrs)
                    errors = other.stderr.read().decode()
                    other.stderr.close()
                    self.assertIn(f"Com1: waiting for a caller on 127.0.0.1:{port}", errors)
                    owner.pump(0.1)
                    self.assertNotIn("waiting for a caller", owner.output_text())
                    self.assertNotIn("Games you are involved in", owner.output_text())

    def test_orderly_end_restores_the_terminal(self):
        with doorterm.DoorTerm([], cwd=self.door_dir) as door:
            door.wait_for("Syntax:")
            self.assertEqual(door.wait_exit(), 0)
            self.assertCooked(door)


if __name__ == "__main__":
    unittest.main()
