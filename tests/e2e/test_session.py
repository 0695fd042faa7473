"""A local call through the real door in a terminal: the log-in, the opening screen, the main
menu with its status line, the graphics toggle, the sysop line, the chat window and the
closing; and every way the start-up stops, with its message and exit code."""

import os
import re
import shutil
import tempfile
import termios
import unittest

import pyte

import doorterm
from doorterm import CONFIG_NAME, DOWN, ESC, F10, LEFT, DoorTerm, dorinfo, make_door_dir, to_menu
from remotecaller import RemoteCaller, free_port

PROMPT = "(60 min Remain) Your Command?"
SYSOP_LINE = "Sysop Commands:  <F>inal Score    <K>ill Game    <R>emove InActive Players"
ERROR_LINE = re.compile(rb"Error Code Generated: 106 Address: [0-9A-F]{4}:[0-9A-F]{4}\r\n")
ERROR_HEADER = (b"The following Error Codes and Addresses were generated!\r\n"
                b"Please notify your Sysop\r\n"
                b"\r\n")


class DoorCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-session-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def door_dir(self, **kw):
        return make_door_dir(self.tmp, **kw)

    def start(self, args=("LOCAL",), cwd=None):
        term = DoorTerm(list(args), cwd=cwd or self.door_dir())
        self.addCleanup(term.close)
        term.start()
        return term

    def log_in(self, term, name):
        """From the log-in prompt to the main menu, whose prompt shows the caller's minutes."""
        doorterm.log_in(term, name)
        term.wait_for(PROMPT)

    def assert_restored(self, term):
        modes = term.tty_attrs()
        self.assertEqual(modes[3] & (termios.ICANON | termios.ECHO | termios.ISIG),
                         term.initial_attrs[3] & (termios.ICANON | termios.ECHO | termios.ISIG))
        self.assertEqual(modes[:6], term.initial_attrs[:6])


class LocalCall(DoorCase):
    def test_sysop_sees_menu_status_line_and_sysop_commands(self):
        term = self.start()
        term.wait_for("Please Log-In:")
        self.assertEqual(term.row(1), "Welcome to Lexicade Door v3.0f!")
        self.assertEqual(term.row(3), "Local Playing Mode - Please enter your Full Name below!")
        term.send("joe sysop\r")
        term.wait_for("Press Any Key...")
        # The colour title screen, its box drawn from CP437 line characters.
        self.assertIn("╔═", term.text())
        self.assertIn("L   E   X   I   C   A   D   E", term.text())
        term.send(" ")
        term.wait_for("Games needing another player:")
        term.wait_for("Press Any Key...")
        term.send(" ")
        term.wait_for(PROMPT)
        self.assertEqual(term.row(1), "              Welcome to Lexicade Door v3.0f")
        self.assertEqual(term.row(3), "     <C>oncede (Resign)            <S>tatus of Game")
        self.assertEqual(term.row(11), "     <P>lay your Hand              <Q>uit to BBS")
        self.assertEqual(term.row(13), SYSOP_LINE)
        self.assertEqual(term.row(22), "(60 min Remain) Your Command?")
        self.assertEqual(term.cursor(), (22, 31))
        self.assertEqual(term.row(24), "Joe Sysop  (Local Mode)   Time=60 Baud=Local")
        self.assertEqual(term.row(25), "[F10]=Chat Mode" + " " * 49 + "Lexicade v3.0f")
        # The status bar is black on light grey.
        status = term.screen.buffer[23][0]
        self.assertEqual((status.fg, status.bg), ("black", "white"))

        term.send("q")
        term.wait_for("Please Wait!")
        self.assertEqual(term.wait_exit(), 0)
        rows = term.rows_text()
        self.assertEqual(rows[0], "Thank you for playing Lexicade (TM) Door v3.0f")
        self.assertEqual(rows[2:4], ["Returning to Board!", "Please Wait!"])
        self.assert_restored(term)

    def test_player_has_no_sysop_line_and_sysop_keys_do_nothing(self):
        term = self.start()
        self.log_in(term, "ann lee")
        self.assertNotIn("Sysop Commands", term.text())
        self.assertEqual(term.row(24), "Ann Lee  (Local Mode)   Time=60 Baud=Local")
        before = term.text()
        term.send("fkrd")
        term.settle(0.5)
        self.assertEqual(term.text(), before)
        term.send("Q")
        self.assertEqual(term.wait_exit(), 0)
        self.assertIn("Thank you for playing Lexicade (TM) Door v3.0f", term.text())

    def test_graphics_toggle_switches_colour_off_and_on(self):
        term = self.start()
        self.log_in(term, "Ann Lee")
        title = lambda: term.screen.buffer[0][14]  # the W of Welcome
        self.assertEqual((title().data, title().fg), ("W", "green"))
        term.send("g")
        term.wait_until(lambda t: t.screen.buffer[0][14].fg != "green" and PROMPT in t.text(),
                        what="the plain menu")
        self.assertEqual(term.row(1), "              Welcome to Lexicade Door v3.0f")
        self.assertEqual(term.row(22), PROMPT)
        term.send("G")
        term.wait_until(lambda t: t.screen.buffer[0][14].fg == "green" and PROMPT in t.text(),
                        what="the colour menu")
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_f10_opens_chat_window_and_escape_returns_to_menu(self):
        term = self.start()
        self.log_in(term, "joe sysop")
        term.send(F10)
        term.wait_for("Chat Mode Active - Press <ESC> to Quit")
        self.assertEqual(term.row(19), "Chat Mode Active - Press <ESC> to Quit")
        term.wait_for("Hello, this is Joe")
        term.send("hi there\r")
        term.wait_for("hi there")
        self.assertEqual(term.row(1), "              Welcome to Lexicade Door v3.0f")  # above the window
        term.send(ESC)
        term.wait_until(lambda t: "Chat Mode Active" not in t.text() and PROMPT in t.text(),
                        what="the menu again")
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_arrow_keys_run_no_command(self):
        # Down arrow and Left arrow read as 0 with the codes of P and K.
        term = self.start()
        self.log_in(term, "joe sysop")
        term.send(DOWN + LEFT)
        term.settle(0.5)
        self.assertNotIn("Game Number", term.text())
        self.assertEqual(term.row(22), PROMPT)
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)

    def test_files_found_whatever_their_case(self):
        door = self.door_dir()
        os.rename(os.path.join(door, "Lexicade.Cfg"), os.path.join(door, "LEXICADE.CFG"))
        os.rename(os.path.join(door, "openscr.ans"), os.path.join(door, "OpenScr.Ans"))
        term = self.start(cwd=door)
        self.log_in(term, "ann lee")
        term.send("q")
        self.assertEqual(term.wait_exit(), 0)


class StartUpStops(DoorCase):
    def run_to_end(self, args, cwd=None, name=None):
        term = self.start(args, cwd)
        if name is not None:
            term.wait_for("Please Log-In:")
            term.send(name + "\r")
        code = term.wait_exit()
        self.assert_restored(term)
        return code, term.text()

    def test_messages_and_exit_codes(self):
        cases = [
            # (what, args, config lines, files removed, typed name, message, exit code)
            ("no argument", [], None, (), None,
             "Syntax:  LexiDoor [Lexicade.Cfg | Local]", 0),
            ("two arguments", ["LOCAL", "x"], None, (), None,
             "Syntax:  LexiDoor [Lexicade.Cfg | Local]", 0),
            ("no configuration", ["local"], None, ("Lexicade.Cfg",), None,
             "local file not found!  Halting...", 0),
            ("configuration path", ["/no/such/Door.Cfg"], None, (), None,
             "/no/such/Door.Cfg file not found!  Halting...", 0),
            ("no BBS keyword", ["Local"], {5: "C:\\BBS\\NODE1\\"}, (), None,
             "Invalid Door Type in Lexicade.Cfg File!", 1),
            ("empty name", ["LOCAL"], None, (), "",
             "Local Play Aborted!", 0),
            ("no opening screen", ["LOCAL"], None, ("openscr.ans",), "ann lee",
             "The file: openscr.ans was not found!", 0),
        ]
        for what, args, config, remove, name, message, code in cases:
            with self.subTest(what):
                door = make_door_dir(tempfile.mkdtemp(dir=self.tmp), config=config, remove=remove)
                got, screen = self.run_to_end(args, door, name)
                self.assertIn(message, screen)
                self.assertEqual(got, code)
                self.assertFalse(os.path.exists(os.path.join(door, "Errors.Dat")))

    def test_malformed_number_is_logged_with_its_code(self):
        door = self.door_dir(config={10: "ten"})
        code, screen = self.run_to_end(["LOCAL"], door)
        self.assertEqual(code, 106)
        # Said where the sysop sees it, whether or not the error log could take it.
        self.assertRegex(screen, r"Run-time error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        with open(os.path.join(door, "Errors.Dat"), "rb") as f:
            log = f.read()
        self.assertTrue(log.startswith(ERROR_HEADER), log)
        self.assertRegex(log[len(ERROR_HEADER):], b"^" + ERROR_LINE.pattern + b"$")

        code, _ = self.run_to_end(["LOCAL"], door)
        self.assertEqual(code, 106)
        with open(os.path.join(door, "Errors.Dat"), "rb") as f:
            log = f.read()
        self.assertEqual(len(ERROR_LINE.findall(log)), 2)
        self.assertEqual(log.count(ERROR_HEADER), 1)


class BbsCallEnds(DoorCase):
    """A BBS caller (the sysop, by the drop file's name) kills a game, then quits or hangs up:
    only the quit rewrites the bulletins and tells the batch file so."""

    DORINFO = dorinfo("JOE", "SYSOP")

    def test_a_changed_game_rewrites_the_bulletin_only_on_an_orderly_end(self):
        for hang_up, code in ((False, 1), (True, 0)):
            with self.subTest(hang_up=hang_up):
                door = make_door_dir(tempfile.mkdtemp(dir=self.tmp),
                                     files={"Dorinfo1.Def": self.DORINFO, "GameFil.1": b"\0" * 64})
                port = free_port()
                local = DoorTerm([os.path.join(door, CONFIG_NAME)], cwd=door,
                                 env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"})
                self.addCleanup(local.close)
                local.start()
                caller = RemoteCaller.connect(port)
                self.addCleanup(caller.hang_up)
                to_menu(caller)
                self.assertIn("Sysop Commands:", caller.text())
                caller.send("K")
                caller.wait_for("Enter Game Number [1..9] (Q to Quit):")
                caller.send("1")
                caller.wait_for("[Y/N]")
                caller.send("Y")
                caller.wait_for("Game #1 has been Deleted!")
                self.assertFalse(os.path.exists(os.path.join(door, "GameFil.1")))
                if hang_up:
                    caller.hang_up()
                else:
                    caller.send("x")
                    caller.wait_for("Your Command?")
                    caller.send("Q")
                    caller.wait_for("Please Wait!")
                self.assertEqual(local.wait_exit(), code)
                for name in ("lexiblt.ans", "lexiblt.asc"):
                    self.assertEqual(os.path.exists(os.path.join(door, name)), not hang_up, name)
                self.assertEqual("Loss of Carrier (Com1) Detected!" in local.text(), hang_up)


class OpeningScreens(unittest.TestCase):
    """The two shipped opening screens, as a terminal shows them."""

    def shown(self, name):
        with open(os.path.join(doorterm.SOURCE_DIR, "data", name), "rb") as f:
            data = f.read()
        screen = pyte.Screen(doorterm.COLS, doorterm.ROWS)
        pyte.Stream(screen).feed(data.decode("cp437"))
        return data, [row.rstrip() for row in screen.display]

    def test_plain_screen_shows_the_colour_screen_in_plain_characters(self):
        colour_bytes, colour = self.shown("openscr.ans")
        plain_bytes, plain = self.shown("openscr.asc")
        # A caller without colour may have no PC character set either: plain 7-bit text only.
        self.assertTrue(all(32 <= b < 127 or b in (10, 13) for b in plain_bytes))
        for data in (colour_bytes, plain_bytes):
            self.assertTrue(data.endswith(b"\r\n"))
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""))
        box = str.maketrans({"\u2554": "+", "\u2557": "+", "\u255a": "+", "\u255d": "+",
                             "\u2550": "=", "\u2551": "|"})
        self.assertIn("L   E   X   I   C   A   D   E", "\n".join(colour))
        self.assertEqual([row.translate(box) for row in colour], plain)


if __name__ == "__main__":
    unittest.main()
