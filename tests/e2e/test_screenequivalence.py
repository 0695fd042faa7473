"""The game screen looks the same whether the door sends whole redraws or only what changes.

Two doors run side by side on the same seeded game, one with LEXIDOOR_WHOLE_REDRAW=1 and one
without, each with a remote caller on loopback and the sysop's screen in a pty. Both get the
same keys: plays, a refused word, tiles off the line, take-backs, a letter not on the rack,
undo, the history, the help, a discard, the colour switch, a refused pass, and the view of a
game with its history. After every step
each caller's screen and each sysop's screen are read through pyte, and every cell (character
and attributes), the cursor and the current attributes must be alike in the two runs. The
same again for a caller without colour. The difference run must also send far fewer bytes."""

import os
import shutil
import tempfile
import time
import unittest

from doorterm import CONFIG_NAME, DELETE, DoorTerm, DOWN, LEFT, RIGHT, UP, make_door_dir
from remotecaller import RemoteCaller, free_port
from test_play import DORINFO, game_bytes, index_bytes

QUIET = 0.15   # seconds without output that end a step
STEP_DEADLINE = 10.0

# (what the step is, keys, a text that must be on the caller's screen afterwards or None)
STEPS = [
    ("open the game", b"P1", "min Remain) Your Command?"),
    ("start a play", b"P", "Press [Enter] when Finished"),
    ("cursor down", DOWN, None),
    ("cursor right", RIGHT, None),
    ("cursor up", UP, None),
    ("cursor left", LEFT, None),
    ("lay X", b"X", None),
    ("take X back with Delete", DELETE, None),
    ("a letter not on the rack", b"E", None),
    ("lay C", b"C", None),
    ("right", RIGHT, None),
    ("lay A", b"A", None),
    ("right", RIGHT, None),
    ("lay T", b"T", None),
    ("take T back with -", b"-", None),
    ("lay T again", b"T", None),
    ("commit CAT", b"\r", "min Remain) Your Command?"),
    ("play again", b"P", "Sorry, You already made your move!"),
    ("past the apology", b" ", "min Remain) Your Command?"),
    ("undo", b"U", "min Remain) Your Command?"),
    ("a word not in the dictionary", b"PX" + RIGHT + b"Y" + RIGHT + b"Z\r", "was not found in the Dictionary"),
    ("back from the refusal", b" ", "min Remain) Your Command?"),
    ("tiles off the line", b"PX" + DOWN + RIGHT + b"Y", "Letters must ALL be placed"),
    ("back from the line refusal", b" ", "min Remain) Your Command?"),
    ("the history", b"L", "Press Any Key"),
    ("back from the history", b" ", "min Remain) Your Command?"),
    ("the help", b"H", "More?"),
    ("help to its end", b"YYYYYYYY", "min Remain) Your Command?"),
    ("colour switched", b"G", "min Remain) Your Command?"),
    ("colour switched back", b"G", "min Remain) Your Command?"),
    ("discard letters", b"DL", "Enter Letter of Tile to Discard"),
    ("discard Z", b"Z", None),
    ("discard done", b"\r", "min Remain) Your Command?"),
    ("undo the discard", b"U", "min Remain) Your Command?"),
    ("pass refused", b"SN", "min Remain) Your Command?"),
    ("leave the game screen", b"Q", None),
    ("view game 1", b"V1", "Your Command? [L/Q]:"),
    ("history of the viewed game", b"L", "Press Any Key"),
    ("back to the viewed game", b" ", "Your Command? [L/Q]:"),
    ("leave the view", b"Q", None),
]


def seen(char):
    """A cell as it looks: a blank that is not underlined, struck through or reversed shows
    only its background (and pyte leaves cells never drawn out of an erase)."""
    data, fg, bg, bold, italics, underscore, strikethrough, reverse = tuple(char)[:8]
    if data == " " and not (underscore or strikethrough or reverse):
        return (" ", bg)
    return tuple(char)


def snapshot(screen):
    """Every cell as it looks, the cursor and the current attributes of a pyte screen."""
    cells = tuple(tuple(seen(screen.buffer[y][x]) for x in range(screen.columns))
                  for y in range(screen.lines))
    c = screen.cursor
    return cells, (c.x, c.y), tuple(c.attrs)[1:]


def first_difference(a, b):
    (cells_a, cur_a, pen_a), (cells_b, cur_b, pen_b) = a, b
    for y, (row_a, row_b) in enumerate(zip(cells_a, cells_b)):
        for x, (ca, cb) in enumerate(zip(row_a, row_b)):
            if ca != cb:
                return f"row {y + 1} column {x + 1}: {ca} against {cb}"
    if cur_a != cur_b:
        return f"cursor {cur_a} against {cur_b}"
    return f"attributes {pen_a} against {pen_b}"


class Run:
    """One door with its remote caller."""

    def __init__(self, test, name, whole, graphics):
        dorinfo = DORINFO.replace("\r\n1\r\n100", "\r\n%d\r\n100" % (1 if graphics else 0))
        door_dir = make_door_dir(os.path.join(test.tmp, name), config={12: "NO"}, files={
            "Dorinfo1.Def": dorinfo,
            "Lexigam.Ndx": index_bytes(1, ["Mary Jones", "Bo Chan"], "Mary Jones"),
            "GameFil.1": game_bytes([("Mary Jones", 0, "CATSXYZ"), ("Bo Chan", 0, "EEEEEEE")],
                                    "AEIOU" * 4),
        })
        port = free_port()
        env = {"LEXIDOOR_SEED": "7", "LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}
        if whole:
            env["LEXIDOOR_WHOLE_REDRAW"] = "1"
        self.sysop = DoorTerm([os.path.join(door_dir, CONFIG_NAME)], cwd=door_dir, env=env)
        self.sysop.__enter__()
        test.addCleanup(self.sysop.close)
        self.caller = RemoteCaller.connect(port)
        test.addCleanup(self.caller.hang_up)

    def pump(self):
        got = self.caller.pump(0.0)
        return self.sysop.pump(0.0) or got


def settle(runs, text):
    """Reads both doors until the text is on each caller's screen and nothing has come for
    QUIET seconds."""
    deadline = time.monotonic() + STEP_DEADLINE
    quiet_since = time.monotonic()
    while True:
        if any(run.pump() for run in runs):
            quiet_since = time.monotonic()
        shown = text is None or all(text in run.caller.text() for run in runs)
        if shown and time.monotonic() - quiet_since >= QUIET:
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"step did not settle waiting for {text!r}\n" +
                                 "\n---\n".join(run.caller.text() for run in runs))
        time.sleep(0.01)


class ScreenEquivalenceTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-screens-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def replay(self, graphics):
        whole = Run(self, "whole", True, graphics)
        changes = Run(self, "changes", False, graphics)
        runs = [whole, changes]
        for text in ("Press Any Key", "Games needing another player:"):
            settle(runs, text)
            for run in runs:
                run.caller.send(b"x")
        settle(runs, "Your Command?")
        for name, keys, text in STEPS:
            for run in runs:
                run.caller.send(keys)
            settle(runs, text)
            for side in ("caller", "sysop"):
                a = snapshot(getattr(whole, side).screen)
                b = snapshot(getattr(changes, side).screen)
                self.assertTrue(a == b, f"after {name!r}, {side}'s screen: {first_difference(a, b)}")
        for run in runs:
            run.caller.send(b"Q")
            self.assertEqual(run.sysop.wait_exit(15), 0)
        sent_whole, sent_changes = len(whole.caller.data), len(changes.caller.data)
        self.assertLess(sent_changes, sent_whole * 0.7, (sent_changes, sent_whole))

    def test_a_colour_caller_sees_the_same_screens(self):
        self.replay(graphics=True)

    def test_a_plain_caller_sees_the_same_screens(self):
        self.replay(graphics=False)


if __name__ == "__main__":
    unittest.main()
