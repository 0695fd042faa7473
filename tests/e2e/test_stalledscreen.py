"""A sysop's screen that stops reading (a stalled remote session of the sysop) never holds up
the caller: the door keeps answering, drops what the screen cannot take, draws the screen
again whole once it reads again, and ends when the caller hangs up."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import CONFIG_NAME, DoorTerm, dorinfo, make_door_dir, to_menu  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402

# Each W sends the whole bulletin: far more, over the rounds, than a terminal buffers.
WINNERS = b"".join(b"%04d Lexicade High Scorer with a long line of points\r\n" % i
                   for i in range(300))
ROUNDS = 20
DEADLINE = 20.0  # generous: a stalled door would never answer at all


class StalledSysopScreen(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-stalled-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, config={12: "NO"},
                                  files={"Dorinfo1.Def": dorinfo(), "Winners.Blt": WINNERS})

    def page_through(self, caller):
        """L, Y and W from the menu, each answered; the caller must get every screen."""
        for _ in range(ROUNDS):
            for key, shows in (("L", "Press Any Key"), ("Y", "Press Any Key"),
                               ("W", "Press Any Key")):
                mark = len(caller.data)
                caller.send(key)
                caller.wait_until(lambda c: shows.encode() in c.data[mark:], DEADLINE,
                                  f"the answer to {key}")
                while b"Your Command?" not in caller.data[mark:]:
                    seen = len(caller.data)
                    caller.send(" ")
                    caller.wait_until(lambda c: len(c.data) > seen, DEADLINE, "the next page")
                    caller.pump(0.05)
                caller.wait_until(lambda c: c.text().rstrip().endswith("Your Command?"),
                                  DEADLINE, "the menu")

    def test_the_caller_is_served_while_the_sysops_screen_reads_nothing(self):
        port = free_port()
        # Nobody reads the door's terminal from here on: the test pumps it only later.
        local = DoorTerm([os.path.join(self.door, CONFIG_NAME)], cwd=self.door,
                         env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"})
        local.start()
        self.addCleanup(local.close)
        caller = RemoteCaller.connect(port)
        self.addCleanup(caller.hang_up)
        to_menu(caller)
        self.page_through(caller)

        # Read again, the sysop's screen shows the caller's screen whole, and the status line.
        def shows_the_callers_screen(d):
            return (d.rows_text()[:23] == caller.text().split("\n")[:23]
                    and "Mary Jones" in d.row(24))

        local.wait_until(shows_the_callers_screen, DEADLINE, "the caller's screen repainted")
        self.assertIn(b"\x18\x1b[0m\x1b[r\x1b[2J", bytes(local.output), "a whole repaint")

        # Stalled again, the caller's hang-up still ends the door.
        self.page_through(caller)
        caller.hang_up()
        self.assertEqual(local.proc.wait(timeout=DEADLINE), 0)


if __name__ == "__main__":
    unittest.main()
