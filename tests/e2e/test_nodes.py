"""Several doors on one door directory at once, as on a BBS with several nodes: every line sees
the others' changes, a turn is never saved over another line's change, many callers joining
at the same moment all get their seats, and a lock whose holder was killed blocks nobody.

Every check of a file reads its bytes at the offsets of the record layouts."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from doorfiles import DISTRIBUTION, game_file, index_record, whose_turn_problem, whose_turn_problems
from doorterm import (CONFIG_NAME, DoorTerm, config_bytes, dorinfo, make_door_dir,
                      read_config_lines, to_menu)
from nodeline import BUSY, BUSY_SAVING, CHANGED, WAITING, NodeLine
from remotecaller import RemoteCaller, free_port
from test_play import game_bytes, index_bytes

LOCK_FILE = "Lexicade.Lck"


def started_game_three(door_dir):
    """Game 3 under way: Ann Lee to play, Bo Chan next, racks and bag from a full set."""
    with open(os.path.join(door_dir, "Lexigam.Ndx"), "wb") as f:
        f.write(index_bytes(3, ["Ann Lee", "Bo Chan"], "Ann Lee"))
    with open(os.path.join(door_dir, "GameFil.3"), "wb") as f:
        f.write(game_bytes([("Ann Lee", 0, DISTRIBUTION[:7]), ("Bo Chan", 0, DISTRIBUTION[7:14])],
                           DISTRIBUTION[14:]))


def seated(door_dir, game):
    return [n for n in index_record(door_dir, game)["names"] if n]


def game_tiles(game):
    """Bag, racks and board of a read game file, as one sorted string (a blank on the board,
    letter factor 0, counts as '?')."""
    tiles = game["bag"] + "".join(p["rack"] for p in game["players"])
    for square in game["board"].values():
        if square["letter"]:
            tiles += "?" if square["factor"] == 0 else square["letter"]
    return "".join(sorted(tiles))


class NodesTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-nodes-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door_dir = make_door_dir(self.tmp, config={9: "9"})
        # Runs after the lines are closed (cleanups run last first): whatever the lines did,
        # every game's turn is where its file and the index both put it.
        self.addCleanup(self.check_whose_turn)

    def check_whose_turn(self):
        self.assertEqual(whose_turn_problems(self.door_dir), [])

    def line(self, name):
        line = NodeLine(self.door_dir, name)
        self.addCleanup(line.close)
        return line.start()

    def join(self, line, game, vote="N"):
        self.assertEqual(line.step("J"), "join#")
        self.assertEqual(line.step(str(game)), "vote")
        return line.step(vote)

    # --- the four cases of two and more lines ---------------------------------------------

    def test_two_lines_at_the_menu_join_one_game_and_both_are_seated(self):
        ann, bob = self.line("ann lee"), self.line("bob ray")
        self.assertEqual(self.join(ann, 1), "menu")
        self.assertIn(ann.quit(), (0, 1))
        self.assertEqual(bob.step("J"), "join#")
        self.assertEqual(bob.step("1"), "vote")
        self.assertTrue(bob.term.row(5).startswith("Ann Lee"), bob.text())  # seen from the disk
        self.assertEqual(bob.step("N"), "menu")
        self.assertIn(bob.quit(), (0, 1))

        self.assertEqual(index_record(self.door_dir, 1)["names"], ["Ann Lee", "Bob Ray", "", ""])
        game = game_file(self.door_dir, 1)
        self.assertEqual(game["count"], 2)
        self.assertEqual([p["name"] for p in game["players"]], ["Ann Lee", "Bob Ray", "", ""])

    def test_a_listing_shows_the_join_of_another_line(self):
        ann, bob = self.line("ann lee"), self.line("bob ray")
        self.assertEqual(self.join(ann, 4), "menu")
        self.assertEqual(bob.step("L"), "pak")
        self.assertEqual(bob.term.row(9), "4 Ann Lee")
        self.assertEqual(bob.step(" "), "menu")
        self.assertEqual(bob.step("S"), "status#")
        self.assertEqual(bob.step("4"), "pak")
        self.assertTrue(bob.term.row(5).startswith("Ann Lee"), bob.text())

    def test_a_turn_is_not_saved_over_a_kill_on_another_line(self):
        started_game_three(self.door_dir)
        ann, sysop = self.line("ann lee"), self.line("joe sysop")
        self.assertEqual(ann.step("P"), "game#")
        self.assertEqual(ann.step("3"), "game")

        self.assertEqual(sysop.step("K"), "game#")
        self.assertEqual(sysop.step("3"), "sure?")
        self.assertEqual(sysop.step("Y"), "pak")
        self.assertTrue(sysop.shows("Game #3 has been Deleted!"), sysop.text())
        sysop.to_menu("pak")

        self.assertEqual(ann.step("S"), "pass?")
        self.assertEqual(ann.step("Y"), "game")
        self.assertEqual(ann.step("Q"), "pak")
        self.assertEqual((ann.term.row(22), ann.term.row(23)), CHANGED)
        ann.to_menu(ann.step(" "))
        self.assertEqual(ann.quit(), 0)  # nothing of this call was saved
        self.assertFalse(os.path.exists(os.path.join(self.door_dir, "GameFil.3")))
        record = index_record(self.door_dir, 3)
        self.assertEqual((record["names"], record["current"], record["started"]),
                         (["", "", "", ""], "", 0))

    def test_the_same_caller_on_two_lines_moves_once(self):
        started_game_three(self.door_dir)
        first, second = self.line("ann lee"), self.line("ann lee")
        for line in (first, second):
            self.assertEqual(line.step("P"), "game#")
            self.assertEqual(line.step("3"), "game")
            self.assertEqual(line.step("S"), "pass?")
            self.assertEqual(line.step("Y"), "game")
        self.assertEqual(first.step("Q"), "menu")
        saved = game_file(self.door_dir, 3)
        record = index_record(self.door_dir, 3)
        self.assertEqual(record["current"], "Bo Chan")
        self.assertEqual(second.step("Q"), "pak")
        self.assertEqual((second.term.row(22), second.term.row(23)), CHANGED)
        second.to_menu(second.step(" "))
        # The first line's turn stands whole: Bo Chan is still to play, once.
        self.assertEqual(index_record(self.door_dir, 3), record)
        self.assertEqual(game_file(self.door_dir, 3), saved)
        self.assertEqual([e["word"] for e in saved["history"] if e["word"]], ["$"])

    def test_eight_callers_join_two_games_at_the_same_moment(self):
        names = ["ann lee", "bob ray", "cy dunn", "di eve", "ed fox", "flo gay", "gus hay",
                 "ida ivy"]
        lines = [self.line(n) for n in names]
        for k, line in enumerate(lines):
            self.assertEqual(line.step("J"), "join#")
            self.assertEqual(line.step(str(1 + k % 2)), "vote")
        for line in lines:  # every vote typed before any door has answered one
            line.term.send("N")
        starts = 0
        for line in lines:
            state = line.step("", timeout=20)
            if state == "pak" and line.shows("The Game is now ready to begin!"):
                starts += 1
            line.to_menu(state)
        self.assertEqual(starts, 2)  # the fourth player of each game started it

        for game in (1, 2):
            names_in = [n for k, n in enumerate(names) if k % 2 == game - 1]
            record = index_record(self.door_dir, game)
            self.assertEqual(sorted(seated(self.door_dir, game)),
                             sorted(n.title() for n in names_in))
            self.assertEqual(record["started"], 1)
            self.assertIn(record["current"], record["names"])
            data = game_file(self.door_dir, game)
            self.assertEqual(data["count"], 4)
            self.assertEqual([p["name"] for p in data["players"]], record["names"])
            self.assertEqual(game_tiles(data), "".join(sorted(DISTRIBUTION)))

    def test_two_nodes_with_their_own_configuration_and_the_console_play_at_once(self):
        lines = read_config_lines(os.path.join(self.door_dir, CONFIG_NAME))
        callers = []
        for node, (first, last) in ((1, ("MARY", "JONES")), (2, ("TOM", "WEST"))):
            os.makedirs(os.path.join(self.door_dir, f"node{node}"))
            with open(os.path.join(self.door_dir, f"node{node}", "Dorinfo1.Def"), "w",
                      newline="") as f:
                f.write(dorinfo(first, last))
            cfg = os.path.join(self.door_dir, f"Node{node}.Cfg")
            with open(cfg, "wb") as f:
                f.write(config_bytes(lines[:4] + [f"./node{node}/QBBS"] + lines[5:]))
            port = free_port()
            door = DoorTerm([cfg], cwd=self.door_dir,
                            env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}).start()
            self.addCleanup(door.close)
            caller = RemoteCaller.connect(port)
            self.addCleanup(caller.hang_up)
            to_menu(caller)
            callers.append((door, caller))
        sysop = self.line("joe sysop")
        for _, caller in callers:
            caller.send("J")
            caller.wait_for("What game # would you like to join? [Q to Quit]")
            caller.send("1")
            caller.wait_for("Your Vote [Y/N]?")
        self.assertEqual(self.join(sysop, 1), "menu")
        for _, caller in callers:
            caller.send("N")
        for _, caller in callers:
            caller.wait_for("Your Command?")
        self.assertEqual(sysop.step("L"), "pak")
        listed = [name.strip() for name in sysop.term.row(6)[2:].split("  ") if name.strip()]
        # Seated in the order they joined: each caller's seat was saved before the vote.
        self.assertEqual(listed, ["Mary Jones", "Tom West", "Joe Sysop"])
        for door, caller in callers:
            caller.send("Q")
            self.assertEqual(door.wait_exit(15), 0)
        self.assertEqual(sorted(seated(self.door_dir, 1)), ["Joe Sysop", "Mary Jones", "Tom West"])
        self.assertEqual(game_file(self.door_dir, 1)["count"], 3)

    # --- a lock whose holder died -----------------------------------------------------------

    def hold_lock(self):
        """Another process holding the door lock until it is killed."""
        holder = subprocess.Popen(
            [sys.executable, "-c",
             "import fcntl, sys, time\n"
             f"f = open({LOCK_FILE!r}, 'a+')\n"
             "fcntl.lockf(f, fcntl.LOCK_EX)\n"
             "print('held', flush=True)\n"
             "time.sleep(60)\n"],
            cwd=self.door_dir, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(lambda: holder.poll() is None and holder.kill())
        self.assertEqual(holder.stdout.readline().strip(), "held")
        return holder

    def test_a_lock_held_by_a_killed_process_does_not_block_the_next_door(self):
        ann = self.line("ann lee")
        holder = self.hold_lock()

        # While another process holds the lock, a join is refused whole after the bounded wait,
        # which the caller is told of after its first moment.
        self.assertEqual(ann.step("J"), "join#")
        mark = len(ann.term.output)
        self.assertEqual(ann.step("2"), "pak")
        self.assertEqual(ann.term.row(22), BUSY + "  Press Any Key...")
        told = bytes(ann.term.output[mark:])
        self.assertLess(told.find(WAITING.encode()), told.find(BUSY.encode()))
        self.assertGreaterEqual(told.find(WAITING.encode()), 0)
        ann.to_menu(ann.step(" "))
        self.assertFalse(os.path.exists(os.path.join(self.door_dir, "GameFil.2")))

        holder.send_signal(signal.SIGKILL)
        holder.wait()
        self.assertEqual(self.join(ann, 2), "menu")
        self.assertEqual(seated(self.door_dir, 2), ["Ann Lee"])
        later = self.line("bob ray")  # a new door starts and reads on at once
        self.assertEqual(self.join(later, 2), "menu")
        self.assertEqual(seated(self.door_dir, 2), ["Ann Lee", "Bob Ray"])

    def test_a_turn_ended_while_the_files_are_busy_is_saved_once_they_are_free(self):
        started_game_three(self.door_dir)
        ann = self.line("ann lee")
        self.assertEqual(ann.step("P"), "game#")
        self.assertEqual(ann.step("3"), "game")
        self.assertEqual(ann.step("S"), "pass?")
        self.assertEqual(ann.step("Y"), "game")
        holder = self.hold_lock()
        mark = len(ann.term.output)
        self.assertEqual(ann.step("Q"), "pak")
        # The caller is told that the turn is not lost, and the door saves it after the key.
        self.assertEqual(ann.term.row(22), BUSY_SAVING + "  Press Any Key...")
        told = bytes(ann.term.output[mark:])
        self.assertLess(told.find(WAITING.encode()), told.find(BUSY_SAVING.encode()))
        self.assertGreaterEqual(told.find(WAITING.encode()), 0)
        self.assertEqual(ann.step(" "), "pak")  # still busy: asked again, the turn still held
        self.assertEqual(index_record(self.door_dir, 3)["current"], "Ann Lee")
        holder.send_signal(signal.SIGKILL)
        holder.wait()
        self.assertEqual(ann.step(" "), "menu")
        record = index_record(self.door_dir, 3)
        self.assertEqual(record["current"], "Bo Chan")
        self.assertEqual(game_file(self.door_dir, 3)["history"][0]["word"], "$")
        self.assertEqual(ann.quit(), 1)


if __name__ == "__main__":
    unittest.main()
