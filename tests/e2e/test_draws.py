"""Tile draws that nobody can foresee: a door given no LEXIDOOR_SEED takes its seed from the
system's random source, not from the time of day. Under strace, every getrandom call is made
to return without writing anything, so the door's seed comes out the same at every run: two
such games started at different moments deal the same racks, where the time of day would have
dealt others; a door left alone deals others again."""

import os
import shutil
import tempfile
import unittest

from doorfiles import game_file, index_record
from doorterm import DOOR_BINARY, DoorTerm, join_game_one, make_door_dir
from test_crash import STRACE

NO_SEED = {"LEXIDOOR_SEED": ""}
SAME_RANDOM = ["-f", "-qq", "-o", "/dev/null", "-e", "trace=getrandom",
               "-e", "inject=getrandom:retval=4", DOOR_BINARY, "LOCAL"]


def join(door_dir, name, starts, program=None):
    """One call of a local player who joins game 1 and votes to start it."""
    options = dict(args=SAME_RANDOM, program=program) if program else {}
    with DoorTerm(cwd=door_dir, env=NO_SEED, **options) as door:
        join_game_one(door, name, starts)
        door.wait_for("Your Command?")
        door.send("Q")
        door.wait_exit(15)


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class UnseededDrawsTest(unittest.TestCase):

    def deal(self, name, program=None):
        """The racks and the order of play of a game that two players start."""
        door_dir = make_door_dir(os.path.join(self.tmp, name))
        join(door_dir, "ann lee", starts=False)
        join(door_dir, "bo chan", starts=True, program=program)
        game = game_file(door_dir, 1)
        self.assertEqual(index_record(door_dir, 1)["started"], 1)
        return [p["rack"] for p in game["players"][:2]], game["bag"]

    def test_the_seed_comes_from_the_system_random_source(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-draws-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        first = self.deal("first", program=STRACE)
        second = self.deal("second", program=STRACE)
        self.assertEqual([len(r) for r in first[0]], [7, 7])
        self.assertEqual(first, second)
        self.assertNotEqual(self.deal("alone"), first)


if __name__ == "__main__":
    unittest.main()
