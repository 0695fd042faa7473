"""How games end and what a damaged game does, through the real door: the player who plays
out the last tiles gains what the others hold (a blank on another rack puts nobody else
out), the sysop's F asks before it finishes a game, and a game whose file is gone while the
index lists it is refused until the sysop's K clears it.

Every check of a file reads its bytes at the offsets of the record layouts."""

import os
import shutil
import tempfile
import unittest

from doorfiles import game_file, index_record
from doorterm import (answer_pause, RIGHT, DoorTerm, log_in, make_door_dir,
                      open_move_editor_on_game_one, quit_game_screen_and_door)
from test_play import game_bytes, index_bytes


def read(door_dir, name):
    with open(os.path.join(door_dir, name), "rb") as f:
        return f.read()


class EndingsDoorTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-endings-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def door_with_game_one(self, name, players, with_file=True):
        """A door directory where game 1 has started with the (name, score, rack) players in
        order of play, the first to move, and an empty bag."""
        files = {"Lexigam.Ndx": index_bytes(1, [p[0] for p in players], players[0][0])}
        if with_file:
            files["GameFil.1"] = game_bytes(players, "")
        return make_door_dir(os.path.join(self.tmp, name), files=files)

    def test_the_player_who_plays_out_gains_while_a_blank_elsewhere_earns_nothing(self):
        door_dir = self.door_with_game_one("out", [
            ("Ann Lee", 0, "CAT"), ("Bo Chan", 0, "?"), ("Cy Dunn", 0, "QZ")])
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "ann lee")
            open_move_editor_on_game_one(door)
            door.send(b"C" + RIGHT + b"A" + RIGHT + b"T\r")
            # The mover is told of the end at once, the final scores on the board.
            door.wait_for("This game has been completed!")
            self.assertEqual(door.row(22),
                             "This game has been completed! Ann Lee won with 30 points.")
            self.assertEqual(door.row(5)[50:], "Ann Lee" + " " * 14 + "30")
            answer_pause(door)
            door.wait_for("min Remain) Your Command?")
            quit_game_screen_and_door(door)
            self.assertEqual(door.wait_exit(15), 1)
        # CAT (3 + 1 + 1) x 2 = 10, and Cy's Q and Z (20) go over to Ann; Bo's blank is
        # worth nothing either way.
        game = game_file(door_dir, 1)
        self.assertEqual([(p["name"], p["score"]) for p in game["players"][:3]],
                         [("Ann Lee", 30), ("Bo Chan", 0), ("Cy Dunn", -20)])
        self.assertEqual(index_record(door_dir, 1)["completed"], 1)
        self.assertEqual(read(door_dir, "Winners.Blt").split(b"\r\n")[6:],
                         [b"Ann Lee".ljust(31) + b"30", b""])

    def test_final_score_asks_first_and_n_changes_nothing(self):
        door_dir = self.door_with_game_one("final", [("Ann Lee", 12, "Z"), ("Bo Chan", 5, "E")])
        index, game = read(door_dir, "Lexigam.Ndx"), read(door_dir, "GameFil.1")
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "joe sysop")
            for answer in ("N", "Y"):
                door.send("F")
                door.wait_for("Enter Game Number [1..9] (Q to Quit):")
                door.send("1")
                door.wait_for("Are you Sure? [Y/N]")
                self.assertEqual(door.row(22), "Finish Game # 1  Are you Sure? [Y/N]")
                if answer == "N":
                    door.send("x")  # no answer: the question stays
                    door.settle(0.2)
                    self.assertEqual(door.row(22), "Finish Game # 1  Are you Sure? [Y/N]")
                door.send(answer)
                if answer == "Y":
                    # F says what it did: Ann 12 - 10, Bo 5 - 1.
                    door.wait_for("has been Finished!")
                    self.assertEqual(door.row(22), "Game #1 has been Finished! Bo Chan won with"
                                     " 4 points.  Press Any Key...")
                    door.send(" ")
                door.wait_for("Your Command?")
                if answer == "N":
                    self.assertEqual(read(door_dir, "Lexigam.Ndx"), index)
                    self.assertEqual(read(door_dir, "GameFil.1"), game)
                    self.assertFalse(os.path.exists(os.path.join(door_dir, "Winners.Blt")))
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)
        # Nobody went out: Ann 12 - 10, Bo 5 - 1.
        self.assertEqual(read(door_dir, "Winners.Blt").split(b"\r\n")[6:],
                         [b"Bo Chan".ljust(31) + b"4", b""])
        self.assertEqual(index_record(door_dir, 1)["completed"], 1)

    def test_a_game_without_its_file_is_refused_until_the_sysop_kills_it(self):
        door_dir = self.door_with_game_one("damaged", [("Ann Lee", 0, ""), ("Bo Chan", 0, "")],
                                           with_file=False)
        index = read(door_dir, "Lexigam.Ndx")
        message = "Game #1 cannot be opened; the sysop has been told."
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "ann lee")
            for keys in ("P1", "C1Y"):
                door.send(keys[0])
                door.wait_for("Enter Game Number [1..9] (Q to Quit):")
                door.send(keys[1:])
                door.wait_for(message)
                self.assertEqual(door.row(22), message + "  Press Any Key...")
                door.send(" ")
                door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 0)  # no game changed
        self.assertEqual(read(door_dir, "Lexigam.Ndx"), index)
        for name in ("GameFil.1", "Removed.Dat", "Winners.Blt"):
            self.assertFalse(os.path.exists(os.path.join(door_dir, name)), name)

        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "joe sysop")
            door.send("K")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("1")
            door.wait_for("Are you Sure? [Y/N]")
            door.send("Y")
            door.wait_for("Game #1 has been Deleted!")
            door.send(" ")
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)
        record = index_record(door_dir, 1)
        self.assertEqual((record["names"], record["current"], record["started"]),
                         (["", "", "", ""], "", 0))
        self.assertEqual(read(door_dir, "Lexigam.Ndx")[226:], index[226:])


if __name__ == "__main__":
    unittest.main()
