"""The nightly event as cron runs it: the real door with --event on a door directory from
another working directory, the games' dates set in the files (no test waits for days), what
it prints and logs, what the passed player is told at the next call, its dry run and its
refusals, and the event passing a turn while that player is on the game screen on another
line, which loses nothing.

Every check of a file reads its bytes at the offsets of the record layouts."""

import os
import shutil
import subprocess
import tempfile
import unittest

from doorfiles import DISTRIBUTION, game_file, index_record
from doorterm import CONFIG_NAME, DOOR_BINARY, DoorTerm, field, make_door_dir
from nodeline import CHANGED, NodeLine
from test_play import game_bytes, index_bytes

LONG_AGO = "01/05/26  1:00 PM"  # months before any day these tests run on
TIMEOUT = 30


def stalled_game(door_dir, game=3, dates=(LONG_AGO, LONG_AGO)):
    """A game under way: Ann Lee to play, Bo Chan next, their last turns long ago."""
    index = bytearray(index_bytes(game, ["Ann Lee", "Bo Chan"], "Ann Lee"))
    for i, date in enumerate(dates):
        at = 226 * (game - 1) + 104 + 21 * i
        index[at:at + 21] = field(date, 20)
    with open(os.path.join(door_dir, "Lexigam.Ndx"), "wb") as f:
        f.write(bytes(index))
    with open(os.path.join(door_dir, f"GameFil.{game}"), "wb") as f:
        f.write(game_bytes([("Ann Lee", 0, DISTRIBUTION[:7]), ("Bo Chan", 0, DISTRIBUTION[7:14])],
                           DISTRIBUTION[14:]))


def snapshot(door_dir):
    files = {}
    for name in sorted(os.listdir(door_dir)):
        with open(os.path.join(door_dir, name), "rb") as f:
            files[name] = f.read()
    return files


class EventTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-event-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door_dir = make_door_dir(self.tmp)
        self.config = os.path.join(self.door_dir, CONFIG_NAME)

    def event(self, *options, config=None):
        """lexidoor --event as cron starts it: elsewhere, with no terminal and no input."""
        return subprocess.run([DOOR_BINARY, "--event", *options, config or self.config],
                              cwd=self.tmp, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT, start_new_session=True)

    def test_a_stalled_turn_is_passed_and_its_player_told_once(self):
        stalled_game(self.door_dir)
        run = self.event("--pass-after", "7")
        out = run.stdout.decode()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertRegex(out, r"Game 3: the turn of Ann Lee was passed after \d+ days\n")
        self.assertTrue(out.endswith("Event done: 1 action\n"), out)
        record = index_record(self.door_dir, 3)
        self.assertEqual(record["current"], "Bo Chan")
        self.assertNotEqual(record["dates"][0], LONG_AGO)
        self.assertEqual(record["dates"][1], LONG_AGO)
        game = game_file(self.door_dir, 3)
        self.assertEqual(game["history"][0], {"play": 1, "word": "$", "points": 0, "name": "Ann Lee"})
        self.assertEqual(game["players"][0]["rack"], DISTRIBUTION[:7])
        with open(os.path.join(self.door_dir, "Lexicade.Log"), encoding="utf-8") as f:
            log = f.read().splitlines()
        self.assertRegex(log[0], r"\| node event \| Ann Lee \| Game 3: the turn of Ann Lee was "
                                 r"passed after \d+ days \| games 3$")
        self.assertRegex(log[1], r"\| node event \| - \| event done: 1 action \| games 3$")
        self.assertTrue(os.path.exists(os.path.join(self.door_dir, "lexiblt.asc")))
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "Lexigam.Ndx")))

        for told in (True, False):
            term = DoorTerm(["LOCAL"], cwd=self.door_dir)
            self.addCleanup(term.close)
            term.start()
            term.wait_for("Please Log-In:")
            term.send("ann lee\r")
            term.wait_for("Press Any Key...")
            term.send(" ")
            if told:
                term.wait_for("While you were away:")
                self.assertRegex(term.text(), r"Your turn in Game 3 was passed after \d+ days")
                term.wait_for("Press Any Key...")
                term.send(" ")
            term.wait_for("Games needing another player:")
            self.assertNotIn("While you were away:", term.text())
            term.close()

    def test_nothing_changes_without_options_nor_in_a_dry_run(self):
        stalled_game(self.door_dir)
        before = snapshot(self.door_dir)
        run = self.event()
        self.assertEqual((run.returncode, run.stdout), (0, b"Event done: 0 actions\n"))
        after = snapshot(self.door_dir)
        self.assertEqual(set(after) - set(before), {"Lexicade.Log", "Lexicade.Lck"})
        self.assertEqual({n: after[n] for n in before}, before)
        before = after
        run = self.event("--pass-after", "7", "--remove-after", "1", "--dry-run")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn(b"(dry run) Game 3: Ann Lee would be removed after 1 missed turns\n", run.stdout)
        self.assertEqual(snapshot(self.door_dir), before)

    def test_a_wrong_command_line_ends_with_2_and_changes_nothing(self):
        stalled_game(self.door_dir)
        before = snapshot(self.door_dir)
        for options, says in [(["--remove-after", "3"], b"give both"),
                              (["--pass-after", "0"], b"from 1 to 3650, not 0"),
                              (["--clear-after", "two"], b"not two"),
                              (["--pass-after", "7", "--bogus"], b"Unknown option: --bogus")]:
            with self.subTest(options=options):
                run = self.event(*options)
                self.assertEqual(run.returncode, 2)
                self.assertIn(says, run.stderr)
        run = self.event("--pass-after", "7", config=os.path.join(self.tmp, "nowhere", "X.Cfg"))
        self.assertEqual(run.returncode, 2)
        self.assertEqual(snapshot(self.door_dir), before)

    def test_a_turn_passed_while_its_player_is_on_the_game_screen_is_not_played_twice(self):
        stalled_game(self.door_dir)
        ann = NodeLine(self.door_dir, "ann lee")
        self.addCleanup(ann.close)
        ann.start()
        self.assertEqual(ann.step("P"), "game#")
        self.assertEqual(ann.step("3"), "game")
        self.assertEqual(ann.step("S"), "pass?")
        self.assertEqual(ann.step("Y"), "game")

        run = self.event("--pass-after", "7")
        self.assertEqual(run.returncode, 0, run.stderr)
        ann.step("Q")
        self.assertTrue(all(ann.shows(row) for row in CHANGED), ann.text())

        game = game_file(self.door_dir, 3)
        self.assertEqual([h["word"] for h in game["history"] if h["word"]], ["$"])
        self.assertEqual(game["play_number"], 2)
        self.assertEqual(index_record(self.door_dir, 3)["current"], "Bo Chan")


if __name__ == "__main__":
    unittest.main()
