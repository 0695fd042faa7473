"""A league of three boards through the real door: callers of the host and of both members
join one game by local log-ins, lexidoor --league carries each change to the host and the
host's result to every member, and after each round every board's Lexigam.Ndx and GameFil.n
are equal byte for byte. Also the last seat joined on two boards at once (the host takes the
change that reached it first, the other caller is told at the next call), a forged and a
replayed packet (refused, moved to bad, nothing changed), and --league-status.

Every check of a file reads its bytes at the offsets of the record layouts."""

import os
import shutil
import tempfile
import unittest

from doorfiles import game_file, index_record
from doorterm import RIGHT, DoorTerm, log_in
from leagueboards import BOARDS, League
from test_play import best_word

LOG_INS = {"Ann Lee@EAST": "ann lee", "Bo Chan@WEST": "bo chan", "Cy Dee@HUB": "cy dee",
           "Di Fox@EAST": "di fox"}


class LeagueTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-league-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.league = League(self.tmp)

    def join(self, board, name, game=1, status_says=None):
        """A local caller of the board joins the game, voting no, and quits."""
        with DoorTerm(["LOCAL"], cwd=self.league.doors[board]) as door:
            log_in(door, name)
            door.send("J")
            door.wait_for("What game # would you like to join? [Q to Quit]")
            door.send(str(game))
            door.wait_for("Your Vote [Y/N]?")
            door.send("N")
            door.wait_until(lambda d: "Your Command?" in d.text() or "ready to begin" in d.text(),
                            what="the menu or the game's start")
            started = "ready to begin" in door.text()
            if started:  # the last seat taken starts the game
                door.send(" ")
                door.wait_for("The game will proceed in the following order:")
                door.wait_for("Press Any Key")
                door.send(" ")
                door.wait_for("Your Command?")
            if status_says is not None:
                door.send("Y")
                door.wait_for("Games needing another player:")
                self.assertIn(status_says, door.text())
                door.send(" ")
                door.wait_for("Your Command?")
                door.send("S")
                door.wait_for("What game # [1..9] Q to Quit?")
                door.send(str(game))
                door.wait_for("Status of Game: ")
                self.assertEqual(door.row(1), f"Status of Game: {game}  (a change sent to the league's host)")
                door.send(" ")
                door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1 if started else 0)

    def turn(self, first_word):
        """The current player, on their own board, lays a word across from the centre (the
        game's first turn) or passes."""
        current = index_record(self.league.doors["HUB"], 1)["current"]
        board = current.split("@")[1]
        with DoorTerm(["LOCAL"], cwd=self.league.doors[board]) as door:
            log_in(door, LOG_INS[current])
            door.send("P")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("1")
            door.wait_for("min Remain) Your Command?")
            door.settle()
            if first_word:
                seat = index_record(self.league.doors[board], 1)["names"].index(current)
                rack = game_file(self.league.doors[board], 1)["players"][seat]["rack"]
                try:
                    word = best_word(rack)
                except AssertionError:  # a drawn rack that spells nothing: the turn is a pass
                    first_word = False
            if first_word:
                door.send("P")
                door.wait_for("Press [Enter] when Finished")
                door.send(RIGHT.join(ch.encode() for ch in word) + b"\r")
            else:
                door.send("S")
                door.wait_for("[Y/n]")
                door.send("Y")
            door.wait_for("min Remain) Your Command?", timeout=30)
            door.settle()
            door.send("Q")
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)
        return current, first_word

    def import_on(self, board, expect_code=0):
        run = self.league.run(board)
        self.assertEqual(run.returncode, expect_code, run.stdout + run.stderr)
        return run.stdout.splitlines()

    def round(self):
        """The mail of a round: the members' changes to the host, its results to them."""
        self.league.deliver()
        hub = self.import_on("HUB")
        self.league.deliver()
        members = self.import_on("EAST") + self.import_on("WEST")
        self.assertEqual(self.league.waiting("EAST") + self.league.waiting("WEST"), [])
        return hub, members

    def assert_boards_agree(self):
        hub = self.league.files("HUB")
        for board in ("EAST", "WEST"):
            files = self.league.files(board)
            for name, data in hub.items():
                self.assertTrue(files[name] == data, f"{name} of {board} differs from the host's")

    def test_callers_of_three_boards_share_one_game(self):
        self.join("EAST", "ann lee", status_says="You are a player in Game 1  (sent to the league's host)")
        # Nothing is confirmed yet: the host has not seen the change.
        self.assertFalse(os.path.exists(os.path.join(self.league.doors["HUB"], "GameFil.1")))
        hub, members = self.round()
        self.assertEqual(len(hub), 1)
        self.assertRegex(hub[0], r"^lx[0-9a-f]{8}_[0-9a-f]{8}\.lxp: accepted: join of game 1 by Ann Lee@EAST$")
        self.assertEqual(len(members), 2)
        for line in members:
            self.assertRegex(line, r": accepted: game 1 sequence 1$")
        self.assert_boards_agree()

        self.join("WEST", "bo chan")
        self.round()
        # The host's own caller's change is confirmed at once and sent to both members.
        self.join("HUB", "cy dee")
        self.assertEqual(len(self.league.waiting("HUB")), 2)
        self.round()
        self.assert_boards_agree()
        for board in BOARDS:
            self.assertEqual(index_record(self.league.doors[board], 1)["names"],
                             ["Ann Lee@EAST", "Bo Chan@WEST", "Cy Dee@HUB", ""])

        # The last seat, taken on two boards before either change reached the host.
        self.join("EAST", "di fox")
        self.join("WEST", "ed gray")
        self.league.deliver("EAST")
        self.league.deliver("WEST")
        hub, _ = self.round()
        # A join is saved as the seat and then the vote: Di's both reach the host first and
        # are taken; Ed's come too late: good packets, but their changes are refused.
        raced = ", but the change was refused: the game changed before your change reached the league's host"
        taken = [line for line in hub if raced not in line]
        refused = [line for line in hub if raced in line]
        self.assertTrue(taken and refused, hub)
        for line in taken:
            self.assertRegex(line, r": accepted: join of game 1 by Di Fox@EAST$")
        for line in refused:
            self.assertIn(": accepted: join of game 1 by Ed Gray@WEST" + raced, line)
        self.assert_boards_agree()
        # The full game started on Di's board; its start puts the seats in the order of play.
        record = index_record(self.league.doors["WEST"], 1)
        self.assertEqual(record["started"], 1)
        self.assertEqual(sorted(record["names"]),
                         ["Ann Lee@EAST", "Bo Chan@WEST", "Cy Dee@HUB", "Di Fox@EAST"])
        # Ed is told at his next call, once.
        with DoorTerm(["LOCAL"], cwd=self.league.doors["WEST"]) as door:
            door.wait_for("Please Log-In:")
            door.send("ed gray\r")
            door.wait_for("Press Any Key...")
            door.send(" ")
            door.wait_for("refused by the league's host")
            self.assertIn("Your join of Game 1 was refused by the league's host", door.text())
            door.send(" ")
            door.wait_for("Press Any Key...")

        # Turns of players of the boards, each carried to every board before the next.
        played = []
        for first_word in (True, False, False):
            player, word = self.turn(first_word)
            played.append(word)
            self.round()
            self.assert_boards_agree()
            record = index_record(self.league.doors["EAST"], 1)
            self.assertNotEqual(record["current"], player)
        history = game_file(self.league.doors["WEST"], 1)["history"]
        # The word (with a bonus entry "%" when it took all seven tiles), then two passes.
        used = [h["word"] for h in history if h["word"]]
        if played[0]:
            self.assertNotIn(used[0], ("$", "%"))
            self.assertIn(len(used), (3, 4))
        else:
            self.assertEqual(used, ["$", "$", "$"])
        self.assertEqual(used[-2:], ["$", "$"])

        status = self.league.run("WEST", "--league-status")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("League WORDS: this board WEST 21:4/7, host 21:3/100", status.stdout)
        self.assertIn("Changes waiting for the host: 0", status.stdout)
        self.assertRegex(status.stdout, r"\nGame 1: sequence 8, (\S+ \S+@\w+(, )?){4}\n")
        self.assertIn("Game 2: sequence 0, no players", status.stdout)

    def test_a_forged_or_replayed_packet_changes_nothing(self):
        self.join("EAST", "ann lee")
        name = self.league.waiting("EAST")[0]
        with open(os.path.join(self.league.outbox("EAST"), name), "rb") as f:
            good = f.read()
        forged = good.replace(b"Ann Lee@EAST", b"Ann Lea@EAST")
        with open(os.path.join(self.league.inbound("HUB"), name), "wb") as f:
            f.write(forged)
        os.remove(os.path.join(self.league.outbox("EAST"), name))
        lines = self.import_on("HUB", expect_code=1)
        self.assertEqual(lines, [name + ": refused: forged"])
        self.assertFalse(os.path.exists(os.path.join(self.league.doors["HUB"], "GameFil.1")))
        bad = os.path.join(self.league.inbound("HUB"), "bad")
        with open(os.path.join(bad, name), "rb") as f:
            self.assertEqual(f.read(), forged)

        for expected, code in (("accepted: join of game 1 by Ann Lee@EAST", 0),
                               ("refused: replayed: serial 1 was taken before", 1)):
            with open(os.path.join(self.league.inbound("HUB"), name), "wb") as f:
                f.write(good)
            before = self.league.files("HUB")
            self.assertEqual(self.import_on("HUB", expect_code=code), [name + ": " + expected])
        self.assertEqual(self.league.files("HUB"), before, "the replay changed nothing")
        with open(os.path.join(self.league.doors["HUB"], "Lexicade.Log"), encoding="utf-8") as f:
            log = f.read()
        self.assertIn("| node league | - | " + name + ": refused: replayed", log)

    def test_the_nightly_event_acts_on_the_league_only_at_its_host(self):
        self.join("EAST", "ann lee")
        self.round()
        before = self.league.files("EAST")
        run = self.league.run("EAST", "--event")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, "Event done: the league's games are looked after by the league's host\n")
        self.assertEqual(self.league.files("EAST"), before)
        run = self.league.run("HUB", "--event")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(run.stdout.endswith("Event done: 0 actions\n"), run.stdout)

    def test_a_wrong_league_file_ends_the_run_with_two(self):
        with open(os.path.join(self.league.doors["EAST"], "League.Cfg"), "a") as f:
            f.write("Flavour sideways\n")
        run = self.league.run("EAST")
        self.assertEqual(run.returncode, 2)
        self.assertIn("League.Cfg line 11", run.stderr)
        self.assertEqual(run.stdout, "")


if __name__ == "__main__":
    unittest.main()
