"""A league game played to its end through the real door: game 1 of players of all three
boards, its bag empty, stands confirmed on every board; the caller of a member plays out the
last tiles, lexidoor --league carries the change to the host and the host's result to both
members, and then every board holds the same completed game, byte for byte, and its
Winners.Blt names the winner once.

Every check of a file reads its bytes at the offsets of the record layouts."""

import hashlib
import os
import shutil
import tempfile
import unittest

from doorfiles import game_file, index_record
from doorterm import (answer_pause, RIGHT, DoorTerm, log_in, open_move_editor_on_game_one,
                      quit_game_screen_and_door)
from leagueboards import BOARDS, League
from test_play import game_bytes, index_bytes

PLAYERS = [("Ann Lee@EAST", 0, "CAT"), ("Bo Chan@WEST", 0, "?"), ("Cy Dee@HUB", 0, "QZ")]


class LeagueEndTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-league-end-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.league = League(self.tmp)
        index = index_bytes(1, [p[0] for p in PLAYERS], PLAYERS[0][0])
        game = game_bytes(PLAYERS, "")
        # The state every board agrees on: game 1's index record, its file, its removed points.
        state = index[:226] + b"\x01" + game + b"\x00\x00"
        confirmed = hashlib.sha256(state).hexdigest()
        for door in self.league.doors.values():
            for name, data in (("Lexigam.Ndx", index), ("GameFil.1", game),
                               ("League.Dat", f"SERIAL\t0\r\nGAME\t1\t12\t{confirmed}\t{confirmed}\r\n".encode())):
                with open(os.path.join(door, name), "wb") as f:
                    f.write(data)

    def import_on(self, board):
        run = self.league.run(board)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout.splitlines()

    def winners(self, board):
        path = os.path.join(self.league.doors[board], "Winners.Blt")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return f.read().split(b"\r\n")[6:]

    def test_the_last_tiles_played_on_a_member_end_the_game_on_every_board(self):
        with DoorTerm(["LOCAL"], cwd=self.league.doors["EAST"]) as door:
            log_in(door, "ann lee")
            open_move_editor_on_game_one(door)
            door.send(b"C" + RIGHT + b"A" + RIGHT + b"T\r")
            door.wait_for("This game has been completed!")
            self.assertEqual(door.row(22),
                             "This game has been completed! Ann Lee@EAST won with 30 points.")
            answer_pause(door)
            door.wait_for("min Remain) Your Command?")
            quit_game_screen_and_door(door)
            self.assertEqual(door.wait_exit(15), 1)
        # Nothing is confirmed until the host has the change: no other board has the end yet,
        # and no board, not even the mover's, names a winner the host has not confirmed.
        for board in ("HUB", "WEST"):
            self.assertEqual(index_record(self.league.doors[board], 1)["completed"], 0)
        for board in BOARDS:
            self.assertEqual(self.winners(board), [], board)

        self.league.deliver()
        hub = self.import_on("HUB")
        self.assertEqual(len(hub), 1, hub)
        self.assertRegex(hub[0], r": accepted: .* of game 1 by Ann Lee@EAST$")
        self.league.deliver()
        members = self.import_on("EAST") + self.import_on("WEST")
        self.assertEqual(len(members), 2, members)
        for line in members:
            self.assertRegex(line, r": accepted: game 1 sequence 13$")
        self.assertEqual(sum(len(self.league.waiting(b)) for b in BOARDS), 0)

        hub_files = self.league.files("HUB", games=[1])
        winner = [b"Ann Lee@EAST".ljust(31) + b"30", b""]
        for board in BOARDS:
            self.assertEqual(self.league.files(board, games=[1]), hub_files, board)
            self.assertEqual(index_record(self.league.doors[board], 1)["completed"], 1, board)
            self.assertEqual([(p["name"], p["score"]) for p in game_file(self.league.doors[board], 1)["players"][:3]],
                             [("Ann Lee@EAST", 30), ("Bo Chan@WEST", 0), ("Cy Dee@HUB", -20)], board)
            self.assertEqual(self.winners(board), winner, board)

        # Later runs with no mail name nobody twice.
        for board in BOARDS:
            self.import_on(board)
        for board in BOARDS:
            self.assertEqual(self.winners(board), winner, board)


if __name__ == "__main__":
    unittest.main()
