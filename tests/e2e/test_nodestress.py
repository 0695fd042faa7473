"""Eight doors on one door directory, driven at once with random lobby and play commands for
a bounded time (seeded), then every invariant of the files checked: index and game files agree
on seats and counts, every game holds its 100 tiles, every seat the door confirmed to a caller
is in the files and no other, one winner's line per finished game, nothing stray left.

LEXIDOOR_STRESS_SECONDS and LEXIDOOR_STRESS_SEED change the run's length and its seed."""

import os
import random
import re
import shutil
import tempfile
import threading
import time
import unittest

from doorfiles import DISTRIBUTION, game_file, index_record, whose_turn_problem
from doorterm import make_door_dir, shipped_files
from nodeline import NodeLine
from test_nodes import LOCK_FILE, game_tiles

STRESS_SECONDS = float(os.environ.get("LEXIDOOR_STRESS_SECONDS", "15"))
STRESS_SEED = int(os.environ.get("LEXIDOOR_STRESS_SEED", "8"))
STRESS_GAMES = 4  # few games, so that the lines meet in them
CALLERS = ["ann lee", "bob ray", "cy dunn", "di eve", "ed fox", "flo gay", "gus hay", "joe sysop"]


class Caller:
    """One line of the stress: random commands until the time is up, and what the door
    confirmed to the caller (joins and concessions)."""

    def __init__(self, door_dir, name, seed, deadline):
        self.line = NodeLine(door_dir, name)
        self.name = name.title()
        self.rng = random.Random(seed)
        self.deadline = deadline
        self.seats = set()  # games the door seated the caller in and that it did not leave
        self.commands = 0
        self.code = None
        self.failure = None

    def run(self):
        try:
            self.line.start()
            while time.monotonic() < self.deadline:
                self.command()
                self.commands += 1
            self.code = self.line.quit()
        except BaseException as e:  # reported by the test's thread
            self.failure = e

    def game(self, own=False):
        """A game number: with own, mostly one of the caller's games."""
        if own and self.seats and self.rng.random() < 0.8:
            return self.rng.choice(sorted(self.seats))
        return self.rng.randint(1, STRESS_GAMES)

    def command(self):
        key = self.rng.choice("JJJPPPPPPCLYSVW")
        if self.name == "Joe Sysop" and self.rng.random() < 0.05:
            key = "F"  # now and then the sysop finishes a game
        line = self.line
        state = line.step(key)
        if key == "J" and state == "join#":
            game = self.game()
            state = line.step(str(game))
            if state == "vote":
                # The seat was saved before the caller read of it; nothing after takes it back.
                self.seats.add(game)
                state = line.step("Y" if self.rng.random() < 0.3 else "N")
        elif key == "C" and state == "game#":
            state = self.concede(line.step(str(self.game(own=True))))
        elif key == "P" and state == "game#":
            game = self.game(own=True)
            state = line.step(str(game))
            if state == "game":
                state = self.play(game)
        elif key in "SF" and state in ("status#", "game#"):
            state = line.step(str(self.game()))
            if state == "sure?":
                state = line.step("Y")
        elif key == "V" and state == "view#":
            state = line.step(str(self.game()))
            if state == "view":
                state = line.step("Q")
        line.to_menu(state)

    def concede(self, state, game=None):
        if state != "concede?":
            return state
        state = self.line.step("Y")
        text = self.line.text()
        for g in range(1, STRESS_GAMES + 1):
            if f"You have been removed from Game Number {g}" in text:
                self.seats.discard(g)
        return state

    def play(self, game):
        """The game screen: a vote, a pass, a concession or just a look; Q at the end."""
        line = self.line
        state = "game"
        passed = False
        for _ in range(6):
            if state != "game":
                return state
            if line.shows("Note: This game has not been Started yet!"):
                state = line.step("S")
                if state == "revote?":
                    state = line.step(self.rng.choice("YN"))
                return state
            choice = self.rng.random()
            if passed or choice < 0.2:
                return line.step("Q")
            if choice < 0.3:
                state = line.step("C")
                if state == "concede?":
                    return self.concede(state, game)
                continue
            state = line.step("S")
            if state == "pass?":
                state = line.step("Y")
                passed = True
            elif state == "pak":
                state = line.step(" ")  # not the caller's turn
        return line.step("Q") if state == "game" else state


class StressTest(unittest.TestCase):

    def test_eight_lines_of_random_commands_keep_the_files_in_step(self):
        tmp = tempfile.mkdtemp(prefix="lexidoor-stress-")
        self.addCleanup(shutil.rmtree, tmp, True)
        door_dir = make_door_dir(tmp, config={9: "9"})
        deadline = time.monotonic() + STRESS_SECONDS
        callers = [Caller(door_dir, name, STRESS_SEED * 100 + k, deadline)
                   for k, name in enumerate(CALLERS)]
        threads = [threading.Thread(target=c.run) for c in callers]
        for c in callers:
            self.addCleanup(c.line.close)
        for t in threads:
            t.start()
        for t in threads:
            t.join(STRESS_SECONDS + 120)
        for c in callers:
            if c.failure is not None:
                raise c.failure
            self.assertIn(c.code, (0, 1), c.name)
            self.assertGreater(c.commands, 0, c.name)

        completed = 0
        for game in range(1, 10):
            record = index_record(door_dir, game)
            names = [n for n in record["names"] if n]
            # Every seat the door confirmed is in the files, and no other.
            self.assertEqual(sorted(names), sorted(c.name for c in callers if game in c.seats),
                             f"game {game}")
            path = os.path.join(door_dir, f"GameFil.{game}")
            if not os.path.exists(path):
                self.assertEqual(names, [], f"game {game}")
                continue
            data = game_file(door_dir, game)
            self.assertEqual(data["count"], len(names), f"game {game}")
            self.assertEqual([p["name"] for p in data["players"][:len(names)]], names)
            self.assertEqual(game_tiles(data), "".join(sorted(DISTRIBUTION)), f"game {game}")
            if record["started"] and not record["completed"] and names:
                self.assertIn(record["current"], names, f"game {game}")
            self.assertIsNone(whose_turn_problem(door_dir, game))
            # A game finished before it started has no winner.
            completed += record["completed"] and record["started"]

        # One winner's line for every game finished after its start, never a second.
        winners = os.path.join(door_dir, "Winners.Blt")
        lines = []
        if os.path.exists(winners):
            with open(winners, "rb") as f:
                lines = f.read().split(b"\r\n")[6:-1]
        self.assertEqual(len(lines), completed)

        # One whole line in the call log for every call, however the doors' appends met.
        with open(os.path.join(door_dir, "Lexicade.Log"), "rb") as f:
            log = f.read().decode("ascii").split("\r\n")
        self.assertEqual(log.pop(), "")
        entry = re.compile(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| node \S+ \| ([A-Za-z ]+) \| quit"
                           r" \| games( -|( [1-9])+)$")
        for line in log:
            self.assertRegex(line, entry)
        self.assertEqual(sorted(entry.match(line).group(1) for line in log),
                         sorted(c.name for c in callers))

        expected = set(shipped_files()) | {"Lexigam.Ndx", "Removed.Dat", "Winners.Blt",
                                           "lexiblt.ans", "lexiblt.asc", LOCK_FILE,
                                           "Lexicade.Log"}
        expected |= {f"GameFil.{g}" for g in range(1, 10)}
        self.assertEqual(set(os.listdir(door_dir)) - expected, set())  # no temporary, no Errors.Dat


if __name__ == "__main__":
    unittest.main()
