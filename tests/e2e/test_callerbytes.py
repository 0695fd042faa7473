"""Where one caller's bytes reach someone else, through the real door: a name that would set a
window title or reset a terminal reaches every screen, bulletin and the winners file as
question marks; the chat passes no control character and leaves neither terminal inside an
escape sequence; a DOOR32.SYS caller is the handle, and the sysop commands can be kept to the
console; a telnet caller who starts compression the door never offered is cut off."""

import os
import re
import shutil
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorfiles import index_record  # noqa: E402
from doorterm import (CONFIG_NAME, ESC, F10, DoorTerm, dorinfo, join_game_one_to_wait, log_in,  # noqa: E402
                      make_door_dir, to_menu)
from remotecaller import IAC, SB, SE, RemoteCaller, free_port  # noqa: E402
from test_play import game_bytes, index_bytes  # noqa: E402

# A first name that sets the window title (OSC 2 ... BEL) and a last name that resets the
# terminal (ESC c), as a BBS user may type them; and a name that ends inside a sequence.
TITLE_FIRST = "\x1b]2;pwned\x07eve"
RESET_LAST = "\x1bc"
SHOWN = "?]2;pwned?eve ?c"
ENDS_IN_ESC = "Eve\x1b"

TELOPT_COMPRESS2 = 86

# The main menu's prompt, and the ways to look at game 1 that show its players' names: the
# keys, what the screen then shows, and the key that leaves it.
MENU = re.compile(r"min Remain\) Your Command\? *$", re.M)
LOOKS = (("L", "Current Lexicade Games and Players:", " "), ("S1", "Players in Game:", " "),
         ("V1", "Your Command? [L/Q]", "Q"))


def read(door_dir, name):
    with open(os.path.join(door_dir, name), "rb") as f:
        return f.read()


class Screens(unittest.TestCase):
    """Checks of what a terminal was sent and what it shows."""

    def assert_untouched(self, screen, sent, who):
        """No title was set, no reset or OSC sequence was sent, and the question marks show."""
        self.assertEqual(screen.title, "", f"{who}: window title")
        self.assertNotIn(b"\x1b]", sent, who)
        self.assertNotIn(b"\x1bc", sent, who)
        self.assertNotIn(b"\x07", sent, who)


class HostileNames(Screens):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-names-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_a_drop_file_name_reaches_callers_sysop_and_bulletins_as_question_marks(self):
        door = make_door_dir(self.tmp, files={"Dorinfo1.Def": dorinfo(TITLE_FIRST, RESET_LAST)})
        port = free_port()
        with DoorTerm([CONFIG_NAME], cwd=door,
                      env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as sysop:
            with RemoteCaller.connect(port) as caller:
                to_menu(caller)
                sysop.wait_for("Your Command?")
                self.assertTrue(sysop.row(24).startswith(SHOWN + "  Springfield, Il"),
                                sysop.row(24))
                caller.send("J")
                caller.wait_for("What game # would you like to join?")
                caller.send("1")
                caller.wait_for("Your Vote [Y/N]?")
                caller.send("Y")
                caller.wait_for("Your Command?")
                caller.send("L")
                caller.wait_for("Current Lexicade Games and Players:")
                caller.wait_for(SHOWN)
                caller.send(" ")
                caller.wait_for("Your Command?")
                caller.send("Q")
                caller.wait_for("Please Wait!")
                self.assertEqual(sysop.wait_exit(15), 0)
            self.assert_untouched(caller.screen, bytes(caller.raw), "the caller")
            self.assert_untouched(sysop.screen, bytes(sysop.output), "the sysop")
        self.assertEqual(index_record(door, 1)["names"][0], SHOWN)

        # A second caller joins and starts the game, then looks at it every way there is.
        with DoorTerm(["LOCAL"], cwd=door) as other:
            log_in(other, "ann lee")
            other.send("J")
            other.wait_for("What game # would you like to join?")
            other.send("1")
            other.wait_for("Your Vote [Y/N]?")
            self.assertIn(SHOWN, other.text())
            other.send("Y")
            other.wait_for("Press Any Key")
            other.send(" ")
            other.wait_for("The game will proceed in the following order:")
            self.assertIn(SHOWN, other.text())
            other.wait_for("Press Any Key")
            other.send(" ")
            other.wait_for("Your Command?")
            for keys, shown, leave in LOOKS:
                other.send(keys)
                other.wait_for(shown)
                other.settle(0.2)
                self.assertIn(SHOWN, other.text(), keys)
                other.send(leave)
                other.wait_for(MENU)
            other.send("Q")
            self.assertEqual(other.wait_exit(15), 1)
            self.assert_untouched(other.screen, bytes(other.output), "the second caller")
        for name in ("lexiblt.ans", "lexiblt.asc"):
            bulletin = read(door, name)
            self.assertNotIn(b"\x1b]", bulletin, name)
            self.assertNotIn(b"\x1bc", bulletin, name)
        self.assertNotIn(b"\x1b", read(door, "lexiblt.asc"))
        current = index_record(door, 1)["current"]
        self.assertIn(current, (SHOWN, "Ann Lee"))
        self.assertIn(current.encode("cp437"), read(door, "lexiblt.asc"))

    def test_names_the_door_files_already_hold_reach_nobody_raw(self):
        players = [(TITLE_FIRST + " " + RESET_LAST, 30, "Z"), ("Ann Lee", 5, "E"),
                   (ENDS_IN_ESC, 0, "A")]
        door = make_door_dir(self.tmp, files={
            "Lexigam.Ndx": index_bytes(1, [p[0] for p in players], players[0][0]),
            "GameFil.1": game_bytes(players, "")})
        with DoorTerm(["LOCAL"], cwd=door) as sysop:
            log_in(sysop, "joe sysop")
            for keys, shown, leave in LOOKS:
                sysop.send(keys)
                sysop.wait_for(shown)
                sysop.settle(0.2)
                self.assertIn(SHOWN, sysop.text(), keys)
                self.assertIn("Eve?", sysop.text(), keys)
                sysop.send(leave)
                sysop.wait_for(MENU)
            sysop.send("F1")
            sysop.wait_for("Are you Sure? [Y/N]")
            sysop.send("Y")
            sysop.wait_for("has been Finished!")  # F says what it did, and who won
            sysop.send(" ")
            sysop.wait_for("Your Command?")
            sysop.send("W")
            sysop.wait_for("Winning Score")
            # Z (10) comes off 30: the winner's line as the file and the screen have it.
            self.assertIn(SHOWN.ljust(31) + "20", sysop.text())
            sysop.send(" ")
            sysop.wait_for("Your Command?")
            sysop.send("Q")
            self.assertEqual(sysop.wait_exit(15), 1)
            self.assert_untouched(sysop.screen, bytes(sysop.output), "the sysop")
        winners = read(door, "Winners.Blt")
        self.assertIn(SHOWN.encode().ljust(31) + b"20\r\n", winners)
        self.assertNotIn(b"\x1b", winners)
        self.assertNotIn(b"\x1b", read(door, "lexiblt.asc"))
        self.assertNotIn(b"\x1b]", read(door, "lexiblt.ans"))


class ChatWithARemoteCaller(Screens):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-chat-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, files={"Dorinfo1.Def": dorinfo()})

    def test_the_chat_passes_no_control_and_an_escape_leaves_both_screens_right(self):
        port = free_port()
        with DoorTerm([CONFIG_NAME], cwd=self.door,
                      env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as sysop:
            with RemoteCaller.connect(port) as caller:
                to_menu(caller)
                sysop.wait_for("Your Command?")
                sysop.send(F10)
                sysop.wait_for("Chat Mode Active - Press <ESC> to Quit")
                caller.wait_for("Hello, this is Joe")
                mark = len(caller.raw)
                # SO would switch the terminals to line drawing; ENQ and BEL are no talk.
                caller.send(b"a\x0eb\x05c\x07d\r")
                caller.wait_until(lambda c: b"abcd" in c.raw[mark:], what="the caller's echo")
                sysop.wait_for("abcd")
                for sent, who in ((bytes(caller.raw[mark:]), "the caller"),
                                  (bytes(sysop.output), "the sysop")):
                    for control in (b"\x0e", b"\x05", b"\x07"):
                        self.assertNotIn(control, sent, who)
                caller.send(ESC)
                caller.wait_until(lambda c: "Chat" not in c.text() and "Your Command?" in c.text(),
                                  what="the menu again")
                sysop.wait_until(lambda t: "Chat Mode Active" not in t.text()
                                 and "Your Command?" in t.text(), what="the sysop's menu")
                sysop.settle(0.2)
                # Neither terminal took the start of the menu's redraw as the rest of an ESC.
                self.assertNotIn("[2J", caller.text())
                self.assertNotIn("[2J", sysop.text())
                self.assertIn(sysop.screen.margins, (None, (0, 24)))
                # A later screen lands where the caller's does on the sysop's screen too.
                caller.send("L")
                caller.wait_for("Current Lexicade Games and Players:")
                sysop.wait_for("Current Lexicade Games and Players:")
                sysop.settle(0.2)
                self.assertEqual(sysop.rows_text()[:22], caller.text().split("\n")[:22])
                caller.send(" ")
                caller.wait_for("Your Command?")
                caller.send("Q")
                caller.wait_for("Please Wait!")
                self.assertEqual(sysop.wait_exit(15), 0)


def door32(real, handle, comm=0):
    """A DOOR32.SYS of a call at the BBS's console (comm type 0): the real name on line 6, the
    handle on line 7."""
    return "\r\n".join([str(comm), "0", "38400", "Test BBS 1.0", "7", real, handle, "20", "40",
                        "1", "1"]) + "\r\n"


class WhoTheCallerIs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-who-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, config={5: "./DOOR32"})

    def call(self, args, real, handle, keys=""):
        """A DOOR32.SYS call to the menu; returns the menu screen, with keys typed after it."""
        with open(os.path.join(self.door, "Door32.Sys"), "w", encoding="cp437") as f:
            f.write(door32(real, handle))
        with DoorTerm(args, cwd=self.door) as door:
            if "LOCAL" in args:
                log_in(door, handle)
            else:
                to_menu(door)
            menu = door.text()
            for key in keys:
                door.send(key)
                door.wait_for("Your Command?")
            door.send("Q")
            door.wait_exit(15)
            return menu, door.text()

    def test_a_real_name_that_reads_as_the_sysops_gets_no_sysop_command(self):
        menu, _ = self.call([CONFIG_NAME], "Joe Sysop", "mallory")
        self.assertNotIn("Sysop Commands", menu)
        self.assertIn("Mallory  Test Bbs 1.0", menu)
        # K at the menu is no command for him: no game number is asked.
        menu, after = self.call([CONFIG_NAME], "Joe Sysop", "mallory", keys="K")
        self.assertNotIn("Enter Game Number", after)

    def test_two_accounts_with_one_real_name_are_two_players(self):
        for handle in ("jsmith", "john_s"):
            with open(os.path.join(self.door, "Door32.Sys"), "w", encoding="cp437") as f:
                f.write(door32("John Smith", handle))
            with DoorTerm([CONFIG_NAME], cwd=self.door) as door:
                to_menu(door)
                join_game_one_to_wait(door)
                door.send("Q")
                self.assertEqual(door.wait_exit(15), 0)
        self.assertEqual(index_record(self.door, 1)["names"], ["Jsmith", "John_s", "", ""])

    def test_sysop_commands_can_be_kept_to_the_local_log_in(self):
        cases = [([CONFIG_NAME], True), (["--sysop-local-only", CONFIG_NAME], False),
                 (["--sysop-local-only", "LOCAL"], True)]
        for args, sysop in cases:
            with self.subTest(args=args):
                menu, _ = self.call(args, "Joseph Public", "joe sysop")
                self.assertEqual("Sysop Commands" in menu, sysop, menu)


class TelnetCompression(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-compress-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, files={"Dorinfo1.Def": dorinfo()})

    def test_a_caller_who_starts_compression_is_cut_off_and_nothing_is_inflated(self):
        # Ten megabytes of Q in about ten kilobytes: taken as keys, the first Q would end the
        # call with the closing texts.
        bomb = zlib.compress(b"Q" * (10 * 1024 * 1024), 9)
        cases = [("compression", bytes([IAC, SB, TELOPT_COMPRESS2, IAC, SE]) + bomb),
                 ("a subnegotiation that never ends", bytes([IAC, SB, 24]) + b"x" * 70000)]
        for what, attack in cases:
            with self.subTest(what=what):
                port = free_port()
                with DoorTerm([CONFIG_NAME], cwd=self.door,
                              env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port},telnet"}) as sysop:
                    with RemoteCaller.connect(port, telnet=True) as caller:
                        to_menu(caller)
                        mark = len(caller.data)
                        caller.send_raw(attack)
                        caller.wait_closed(timeout=15)
                        self.assertNotIn(b"Thank you for playing", caller.data[mark:])
                    self.assertEqual(sysop.wait_exit(15), 0)
                    self.assertIn("Loss of Carrier (Com1) Detected!", sysop.text())
                    self.assertRegex(sysop.text(), re.compile(r"Com1: the caller's telnet sent "))
                    self.assertNotIn("Thank you for playing", sysop.text())
                log = read(self.door, "Lexicade.Log").decode("cp437").splitlines()
                self.assertRegex(log[-1], r"\| carrier loss \|")


if __name__ == "__main__":
    unittest.main()
