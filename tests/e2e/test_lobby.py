"""The lobby through the real door: two local log-ins join game 1 and start it, the sysop
finishes a game, a concession in a finished game, and a bulletin path that cannot be written.

Every check of a file reads its bytes at the offsets of the record layouts."""

import os
import re
import shutil
import tempfile
import unittest

from doorfiles import DISTRIBUTION, game_file, index_record
from doorterm import DoorTerm, log_in, make_door_dir
from test_play import game_bytes, index_bytes

class LobbyDoorTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-lobby-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def make_door(self, config=None):
        return make_door_dir(self.tmp, config=config)

    def quit(self, door, code):
        door.send("Q")
        self.assertEqual(door.wait_exit(15), code)

    def join(self, door_dir, name, game, vote, starts):
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, name)
            door.send("J")
            door.wait_for("What game # would you like to join? [Q to Quit]")
            door.send(str(game))
            door.wait_for("Your Vote [Y/N]?")
            self.assertEqual(door.row(1), f"Your name has been added to Game: {game}")
            door.send(vote)
            if starts:
                door.wait_for("The Game is now ready to begin!")
                self.assertEqual(door.row(22), "The Game is now ready to begin!")
                door.send(" ")
                door.wait_for("The game will proceed in the following order:")
                door.wait_for("Press Any Key")
                order = [door.row(4), door.row(5)]
                door.send(" ")
            else:
                order = None
            door.wait_for("Your Command?")
            self.quit(door, 1 if starts else 0)
            return order

    def two_players_start_game_one(self, door_dir):
        self.assertIsNone(self.join(door_dir, "ann lee", 1, "y", starts=False))
        record = index_record(door_dir, 1)
        self.assertEqual(record["names"], ["Ann Lee", "", "", ""])
        self.assertEqual(record["votes"][0], 1)
        self.assertEqual(record["started"], 0)
        self.assertEqual(game_file(door_dir, 1)["count"], 1)
        # Joining alone changed no game for the bulletin: the door ended with 0 and wrote none.
        self.assertFalse(os.path.exists(os.path.join(door_dir, "lexiblt.asc")))
        return self.join(door_dir, "bo chan", 1, "Y", starts=True)

    def test_two_players_join_and_start_game_one(self):
        door_dir = self.make_door()
        order = self.two_players_start_game_one(door_dir)

        record = index_record(door_dir, 1)
        first, second = record["names"][0], record["names"][1]
        self.assertEqual(sorted([first, second]), ["Ann Lee", "Bo Chan"])
        self.assertEqual(record["names"][2:], ["", ""])
        self.assertEqual(record["current"], first)
        self.assertEqual(record["started"], 1)
        self.assertEqual(record["completed"], 0)
        self.assertEqual(record["votes"], [1, 1, 0, 0])
        self.assertEqual(record["number"], "1")
        for g in range(2, 10):
            other = index_record(door_dir, g)
            self.assertEqual((other["names"], other["number"], other["started"]),
                             (["", "", "", ""], str(g), 0))

        # The order screen named the same players in the same order, each with a tile.
        self.assertTrue(order[0].startswith("Player 1 - " + first), order)
        self.assertTrue(order[1].startswith("Player 2 - " + second), order)
        for row in order:
            self.assertRegex(row[39:], r"^You picked  -  [A-Z?]$")

        game = game_file(door_dir, 1)
        self.assertEqual(game["count"], 2)
        self.assertEqual([p["name"] for p in game["players"]], [first, second, "", ""])
        self.assertEqual([len(p["rack"]) for p in game["players"][:2]], [7, 7])
        self.assertEqual(len(game["bag"]), 86)
        tiles = game["bag"] + "".join(p["rack"] for p in game["players"])
        self.assertEqual(sorted(tiles), sorted(DISTRIBUTION))
        self.assertEqual(game["play_number"], 1)

        # The start changed a game, so the call ended with 1 and wrote both bulletins.
        with open(os.path.join(door_dir, "lexiblt.asc"), "rb") as f:
            plain = f.read().split(b"\r\n")
        self.assertEqual(plain[1], b"Lexicade Door Bulletin!")
        self.assertEqual(plain[5], b"  1" + b" " * 14 + first.encode())
        self.assertEqual(plain[6], b"  2" + b" " * 14)
        with open(os.path.join(door_dir, "lexiblt.ans"), "rb") as f:
            colour = f.read()
        self.assertIn(b"\x1b[0m\x1b[1m\x1b[33m  1" + b" " * 14 + first.encode() + b"\r\n", colour)

    def test_concession_in_a_finished_game_does_not_finish_it_again(self):
        door_dir = self.make_door()
        self.two_players_start_game_one(door_dir)

        with DoorTerm(["LOCAL"], cwd=door_dir) as door:  # the sysop finishes game 1
            log_in(door, "joe sysop")
            door.send("F")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("1")
            door.wait_for("Finish Game # 1  Are you Sure? [Y/N]")
            door.send("Y")
            door.wait_for("Game #1 has been Finished!")
            door.send(" ")
            door.wait_for("Your Command?")
            self.quit(door, 1)
        finished = game_file(door_dir, 1)
        self.assertEqual(index_record(door_dir, 1)["completed"], 1)
        with open(os.path.join(door_dir, "Winners.Blt"), "rb") as f:
            winners = f.read()
        self.assertEqual(winners.count(b"\r\n"), 7)  # the heading and one winner
        # The sample's title of line 4 is a title of its own under the fixed first line.
        heading = winners.split(b"\r\n")
        self.assertEqual(heading[0], b"Lexicade High Scorers")
        self.assertNotIn(heading[2], (b"", heading[0]))

        with DoorTerm(["LOCAL"], cwd=door_dir) as door:  # Ann Lee concedes the finished game
            log_in(door, "ann lee")
            door.send("C")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("1")
            door.wait_for("Do you really want to Concede this Game? [Y/N]:")
            door.send("y")
            door.wait_for("You have been removed from Game Number 1")
            door.send(" ")
            door.wait_for("Your Command?")
            self.quit(door, 1)

        record = index_record(door_dir, 1)
        self.assertEqual(record["names"], ["Bo Chan", "", "", ""])
        self.assertEqual(record["completed"], 1)
        game = game_file(door_dir, 1)
        self.assertEqual(game["count"], 1)
        bo = [p for p in finished["players"] if p["name"] == "Bo Chan"][0]
        self.assertEqual(game["players"][0]["score"], bo["score"])  # racks not settled again
        self.assertIn("^", [entry["word"] for entry in game["history"]])
        with open(os.path.join(door_dir, "Winners.Blt"), "rb") as f:
            self.assertEqual(f.read(), winners)  # no second winner's line

    def test_a_bulletin_in_a_missing_directory_is_a_logged_run_time_error(self):
        door_dir = self.make_door({8: "nodir/lexiblt.asc"})
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "joe sysop")
            door.send("J")  # joining game 5 and conceding it again changes a game
            door.wait_for("What game # would you like to join? [Q to Quit]")
            door.send("5")
            door.wait_for("Your Vote [Y/N]?")
            door.send("N")
            door.wait_for("Your Command?")
            door.send("C")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("5")
            door.wait_for("Do you really want to Concede this Game? [Y/N]:")
            door.send("Y")
            door.wait_for("You have been removed from Game Number 5")
            door.send(" ")
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 3)
        with open(os.path.join(door_dir, "Errors.Dat"), "rb") as f:
            self.assertIn(b"Error Code Generated: 3 Address: ", f.read())
        # The game that never started left no winner and an empty slot behind.
        self.assertFalse(os.path.exists(os.path.join(door_dir, "Winners.Blt")))
        self.assertFalse(os.path.exists(os.path.join(door_dir, "GameFil.5")))
        record = index_record(door_dir, 5)
        self.assertEqual((record["names"], record["started"], record["completed"]),
                         (["", "", "", ""], 0, 0))

    def test_games_a_short_index_does_not_cover_keep_their_numbers(self):
        door_dir = self.make_door()
        # Two empty records numbered by hand: games 3 to 9 are not in the file.
        record = bytearray(226)
        with open(os.path.join(door_dir, "Lexigam.Ndx"), "wb") as f:
            for game in (1, 2):
                record[188:190] = bytes([1, ord(str(game))])
                f.write(record)
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            door.wait_for("Please Log-In")
            door.send("ann lee\r")
            door.wait_for("Press Any Key")
            door.send(" ")
            door.wait_for("Games needing another player:")
            door.wait_for("Press Any Key")
            self.assertEqual(door.row(17).rstrip(), "1 2 3 4 5 6 7 8 9")
            door.send(" ")
            door.wait_for("Your Command?")
            door.send("L")
            door.wait_for("Press Any Key")
            self.assertEqual([door.row(r)[:1] for r in range(6, 15)], list("123456789"))
            door.send(" ")
            door.wait_for("Your Command?")
            door.send("J")
            door.wait_for("What game # would you like to join? [Q to Quit]")
            door.send("5")
            door.wait_for("Your Vote [Y/N]?")
            door.send("N")
            door.wait_for("Your Command?")
            self.quit(door, 0)
        self.assertEqual([index_record(door_dir, g)["number"] for g in range(1, 10)],
                         list("123456789"))
        self.assertEqual(index_record(door_dir, 5)["names"], ["Ann Lee", "", "", ""])

    def test_the_list_of_games_moves_the_cursor_only_to_the_names_it_shows(self):
        door_dir = make_door_dir(self.tmp, files={
            "Lexigam.Ndx": index_bytes(2, ["Ann Lee", "Bo Chan"], "Ann Lee"),
            "GameFil.2": game_bytes([("Ann Lee", 0, "CAT"), ("Bo Chan", 0, "DOG")], ""),
        })
        with DoorTerm(["LOCAL"], cwd=door_dir) as door:
            log_in(door, "cy dunn")
            mark = len(door.output)
            door.send("L")
            door.wait_for("Press Any Key")
            # What a terminal shows: each game on its row, the names in their columns.
            self.assertEqual([door.row(r) for r in range(6, 15)],
                             ["1", "2 Ann Lee             Bo Chan"] + list("3456789"))
            listing = bytes(door.output[mark:])
            moves = [(int(r), int(c)) for r, c in re.findall(rb"\x1b\[(\d+);(\d+)H", listing)]
            moves = [m for m in moves if m[0] < 24]  # rows 24 and 25 are the sysop's status line
            # A move for each row's number and one for each name; none for an empty seat.
            self.assertEqual(moves, [(6, 1), (7, 1), (7, 3), (7, 23)]
                             + [(r, 1) for r in range(8, 15)])
            door.send(" ")
            door.wait_for("Your Command?")
            self.quit(door, 0)


if __name__ == "__main__":
    unittest.main()
