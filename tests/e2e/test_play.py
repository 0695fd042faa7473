"""A game between two local players through the real door: both join game 1 and start it,
the first to move lays a real word with the arrow keys and the letters of the rack, the turn
ends with Q, the second reads the history and concedes, which ends the game with final
scores. The board, the scores and the files are checked at each step; the draws are
reproducible through LEXIDOOR_SEED. With LEXIDOOR_FULL_GAME=1 two players also play a
whole game, turn by turn through the door, until one of them plays out the last tiles.

Every check of a file reads its bytes at the offsets of the record layouts."""

import contextlib
import os
import re
import shutil
import struct
import tempfile
import unittest
from collections import Counter

import pyte

from doorfiles import DISTRIBUTION, game_file, index_record
from doorterm import (answer_pause, CONFIG_NAME, DoorTerm, RIGHT, SOURCE_DIR, join_game_one,
                      log_in, make_door_dir, quit_game_screen_and_door)
from remotecaller import RemoteCaller, free_port

VALUES = dict(zip("ABCDEFGHIJKLMNOPQRSTUVWXYZ?",
                  [1, 3, 3, 2, 1, 4, 2, 4, 1, 8, 5, 1, 3, 1, 1, 3, 10, 1, 1, 1, 1, 4, 4, 8, 4, 10, 0]))
# Letter premiums of row 8, by column: the centre (8,8) is a double word.
ROW8_LETTER_FACTOR = {4: 2, 12: 2}
SEED = "7"
# A remote caller's drop file (Dorinfo1.Def, as the sample configuration expects): Mary Jones
# at 2400 with colour.
DORINFO = "\r\n".join(["THE TEST BOARD", "JOE", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0",
                       "MARY", "JONES", "SPRINGFIELD, IL", "1", "100", "45"]) + "\r\n"


def dictionary_words():
    with open(os.path.join(SOURCE_DIR, "data", "words.txt"), encoding="ascii") as f:
        return [w.strip().upper() for w in f if 2 <= len(w.strip()) <= 7]


def best_word(rack):
    """The longest word the rack can lay (blanks standing in), first in order among equals,
    with the letters that blanks stand for."""
    held = Counter(rack)
    best = None
    for word in dictionary_words():
        need = Counter(word)
        missing = sum(max(0, n - held[ch]) for ch, n in need.items())
        if missing <= held["?"] and (best is None or len(word) > len(best[0])):
            best = (word, missing)
    assert best is not None, rack
    return best[0]


def blank_letters(word, rack):
    """Which positions of the word a blank fills: the door takes a held letter first, in the
    order the letters are typed, and a blank only when none is left."""
    held = Counter(rack)
    blanks = set()
    for i, ch in enumerate(word):
        if held[ch] > 0:
            held[ch] -= 1
        else:
            blanks.add(i)
    return blanks


def score_across_from_centre(word, blanks):
    points = 0
    for i, ch in enumerate(word):
        value = 0 if i in blanks else VALUES[ch]
        points += value * ROW8_LETTER_FACTOR.get(8 + i, 1)
    return points * 2  # the centre's double word


TRIPLE_WORD = [(1, 1), (1, 8), (1, 15), (8, 1), (8, 15), (15, 1), (15, 8), (15, 15)]
DOUBLE_WORD = [(2, 2), (2, 14), (3, 3), (3, 13), (4, 4), (4, 12), (5, 5), (5, 11), (8, 8),
               (11, 5), (11, 11), (12, 4), (12, 12), (13, 3), (13, 13), (14, 2), (14, 14)]
TRIPLE_LETTER = [(2, 6), (2, 10), (6, 2), (6, 6), (6, 10), (6, 14), (10, 2), (10, 6), (10, 10),
                 (10, 14), (14, 6), (14, 10)]
DOUBLE_LETTER = [(1, 4), (1, 12), (3, 7), (3, 9), (4, 1), (4, 8), (4, 15), (7, 3), (7, 7),
                 (7, 9), (7, 13), (8, 4), (8, 12), (9, 3), (9, 7), (9, 9), (9, 13), (12, 1),
                 (12, 8), (12, 15), (13, 7), (13, 9), (15, 4), (15, 12)]


def field(text, capacity):
    """A length-prefixed string of the given capacity, zeros after the text."""
    data = text.encode("cp437")
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def index_bytes(game, names, current):
    """The nine records of the index, game `game` started with the named players."""
    out = b""
    for g in range(1, 10):
        r = bytearray(226)
        r[188:190] = field(str(g), 1)
        if g == game:
            for i, name in enumerate(names):
                r[26 * i:26 * i + 26] = field(name, 25)
                r[221 + i] = 1
            r[190:216] = field(current, 25)
            r[216] = 1
        out += bytes(r)
    return out


def filler_squares():
    """Where the rest of the tile set lies in a test game: two-row bands at the bottom (rows
    15-14, then 13-12) and at the top (rows 1-2, then 3-4), column by column, so that the
    tiles of a band touch one another and no word of them reaches the play at the centre."""
    for first, second in ((15, 14), (13, 12), (1, 2), (3, 4)):
        for c in range(1, 16):
            yield first, c
            yield second, c


def game_bytes(players, bag):
    """A game's file at its first play: the players with their scores and racks, the bag,
    an empty history and play number 1. The rest of the tile set lies on the board as tiles
    of finished turns (a blank as an E worth nothing), as every game file a door writes holds
    the whole set; every other square keeps its premium."""
    rest = Counter(DISTRIBUTION) - Counter("".join(rack for _, _, rack in players) + bag)
    assert sum(rest.values()) + len(bag) + sum(len(r) for _, _, r in players) == 100, \
        "more tiles than the set has"
    filler = dict(zip(filler_squares(), sorted(rest.elements())))
    data = bytearray(7427)
    for r in range(1, 16):
        for c in range(1, 16):
            at = (r - 1) * 150 + (c - 1) * 10
            factor = 3 if (r, c) in TRIPLE_LETTER else 2 if (r, c) in DOUBLE_LETTER else 1
            struct.pack_into("<hhh", data, at + 2, factor, 1, 0)
            data[at + 8] = 1 if (r, c) in DOUBLE_WORD else 0
            data[at + 9] = 1 if (r, c) in TRIPLE_WORD else 0
            if (r, c) in filler:
                tile = filler[r, c]
                data[at:at + 2] = field("E" if tile == "?" else tile, 1)
                struct.pack_into("<h", data, at + 2, 0 if tile == "?" else 1)
                data[at + 8] = data[at + 9] = 0
    for k, (name, score, rack) in enumerate(players):
        at = 2250 + 42 * k
        data[at:at + 26] = field(name, 25)
        struct.pack_into("<h", data, at + 26, score)
        for s in range(7):
            data[at + 28 + 2 * s:at + 30 + 2 * s] = field(rack[s] if s < len(rack) else "", 1)
    struct.pack_into("<h", data, 2418, len(players))
    data[2420:2521] = field(bag, 100)
    struct.pack_into("<h", data, 7425, 1)
    return bytes(data)


class DoorPlayers(unittest.TestCase):
    """Players who log in at the console of a fresh door directory and join game 1."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-play-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door_dir = make_door_dir(self.tmp)
        self.env = {"LEXIDOOR_SEED": SEED}

    def open_door(self):
        return DoorTerm(["LOCAL"], cwd=self.door_dir, env=self.env)

    def join(self, name, starts):
        with self.open_door() as door:
            join_game_one(door, name, starts)
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1 if starts else 0)

    def open_game_screen(self, door):
        door.send("P")
        door.wait_for("Enter Game Number [1..9] (Q to Quit):")
        door.send("1")
        door.wait_for("min Remain) Your Command?")
        door.settle()


class PlayDoorTest(DoorPlayers):

    def test_a_seeded_game_from_the_first_word_to_the_final_scores(self):
        self.join("ann lee", starts=False)
        self.join("bo chan", starts=True)
        record = index_record(self.door_dir, 1)
        first = record["current"]
        seat = record["names"].index(first)
        second = record["names"][1 - seat]
        before = game_file(self.door_dir, 1)
        rack = before["players"][seat]["rack"]
        word = best_word(rack)
        blanks = blank_letters(word, rack)
        points = score_across_from_centre(word, blanks)
        bonus = 50 if len(word) == 7 else 0

        # The first player lays the word across from the centre and leaves with Q.
        with self.open_door() as door:
            log_in(door, first)
            self.open_game_screen(door)
            self.assertEqual(door.row(5 + seat)[50:], first)
            self.assertEqual(door.row(13)[70:], "86")
            self.assertEqual(door.row(16)[51:71].replace(" ", ""), rack)
            door.send("P")
            door.wait_for("Press [Enter] when Finished")
            door.send(RIGHT.join(ch.encode() for ch in word))
            door.send("\r")
            door.wait_for("min Remain) Your Command?")
            door.settle()
            # The redrawn board holds the word, blanks marked, and the new score.
            for i, ch in enumerate(word):
                cell = door.row(10)[22 + 3 * i:24 + 3 * i]
                self.assertEqual(cell, ch + ("\u25a0" if i in blanks else " "), (i, door.text()))
            self.assertEqual(door.row(5 + seat)[71:], str(points + bonus)[:3])
            door.send("Q")
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)

        after = game_file(self.door_dir, 1)
        record = index_record(self.door_dir, 1)
        for i, ch in enumerate(word):
            square = after["board"][8, 8 + i]
            self.assertEqual(square["letter"], ch)
            self.assertEqual(square["placed_by"], 0)
            self.assertEqual(square["factor"], 0 if i in blanks else 1)
        self.assertEqual(after["board"][8, 8]["double_word"], 0)
        self.assertEqual(after["players"][seat]["score"], points + bonus)
        self.assertEqual(after["history"][0], {"play": 1, "word": word, "points": points,
                                               "name": first})
        self.assertEqual(after["bonus_count"], 1 if bonus else 0)
        self.assertEqual(after["play_number"], 2)
        self.assertEqual(record["current"], second)
        self.assertEqual(record["passed"], [0, 0, 0, 0])
        self.assertEqual(len(after["players"][seat]["rack"]), 7)
        self.assertEqual(len(after["bag"]), 86 - len(word))
        on_board = "".join("?" if sq["factor"] == 0 else sq["letter"]
                           for sq in after["board"].values() if sq["letter"])
        tiles = on_board + after["bag"] + "".join(p["rack"] for p in after["players"])
        self.assertEqual(sorted(tiles), sorted(DISTRIBUTION))

        # The second player reads the history, then concedes, which ends the game.
        with self.open_door() as door:
            log_in(door, second)
            self.open_game_screen(door)
            door.send("L")
            door.wait_for("History of every Play in Game with Words and Point Values:")
            door.wait_for("Press Any Key")
            self.assertEqual(door.row(3), f"Play 1 {first}".ljust(29) + f"{word} - {points}"
                             + ("  50 Point Bonus" if bonus else ""))
            door.send(" ")
            door.wait_for("min Remain) Your Command?")
            door.send("C")
            door.wait_for("Do you really want to Concede this Game? [Y/N]:")
            door.send("y")
            door.wait_for("You have been removed from Game Number 1")
            door.send(" ")
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)

        final = game_file(self.door_dir, 1)
        record = index_record(self.door_dir, 1)
        self.assertEqual(record["completed"], 1)
        self.assertEqual(record["names"], [first, "", "", ""])
        self.assertEqual(final["count"], 1)
        winner = final["players"][0]
        self.assertEqual(winner["name"], first)
        # The winner's own rack is counted against the winner's score.
        left = sum(VALUES[t] for t in winner["rack"])
        self.assertEqual(winner["score"], points + bonus - left)
        self.assertEqual(final["history"][1]["word"], "^")
        self.assertEqual(final["history"][1]["name"], second)
        with open(os.path.join(self.door_dir, "Winners.Blt"), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(lines[6], first.encode().ljust(31) + str(winner["score"]).encode())

        # Once completed, the game screen says so and goes back to the menu.
        with self.open_door() as door:
            log_in(door, first)
            door.send("P")
            door.wait_for("Enter Game Number [1..9] (Q to Quit):")
            door.send("1")
            door.wait_for("This game has been completed!")
            answer_pause(door)
            door.wait_for("Your Command?")
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 0)

    def test_a_play_that_empties_bag_and_rack_ends_the_game(self):
        # Game 1, bag empty: Ann Lee holds C, A and T, Bo Chan a Q and a Z.
        door_dir = make_door_dir(self.tmp + "/end", files={
            "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
            "GameFil.1": game_bytes([("Ann Lee", 0, "CAT"), ("Bo Chan", 0, "QZ")], ""),
        })
        with DoorTerm(["LOCAL"], cwd=door_dir, env=self.env) as door:
            log_in(door, "ann lee")
            self.open_game_screen(door)
            self.assertEqual(door.row(13)[70:], "0")
            door.send("P")
            door.wait_for("Press [Enter] when Finished")
            door.send(b"C" + RIGHT + b"A" + RIGHT + b"T\r")
            door.wait_for("This game has been completed!")
            answer_pause(door)
            door.wait_for("min Remain) Your Command?")
            door.settle()
            self.assertEqual([door.row(10)[22 + 3 * i:24 + 3 * i] for i in range(3)],
                             ["C ", "A ", "T "])
            # CAT (3 + 1 + 1) x 2 = 10, and Bo's Q and Z (20) go over to Ann.
            self.assertEqual(door.row(5)[50:], "Ann Lee" + " " * 14 + "30")
            self.assertEqual(door.row(22), "This game has been completed!")
            with open(os.path.join(door_dir, "GameFil.1"), "rb") as f:
                ended = f.read()
            # The game is over: undo and pass are refused, and Q saves nothing more.
            for key in "US":
                door.send(key)
                door.wait_for("Sorry, This game has been completed!")
                answer_pause(door)
                door.wait_for("min Remain) Your Command?")
            quit_game_screen_and_door(door)
            self.assertEqual(door.wait_exit(15), 1)
        with open(os.path.join(door_dir, "GameFil.1"), "rb") as f:
            self.assertEqual(f.read(), ended)
        game = game_file(door_dir, 1)
        self.assertEqual([(p["name"], p["score"]) for p in game["players"][:2]],
                         [("Ann Lee", 30), ("Bo Chan", -20)])
        self.assertEqual(game["history"][0], {"play": 1, "word": "CAT", "points": 10,
                                              "name": "Ann Lee"})
        self.assertEqual(game["history"][1]["word"], "")
        self.assertEqual(game["play_number"], 1)
        self.assertEqual(index_record(door_dir, 1)["completed"], 1)
        with open(os.path.join(door_dir, "Winners.Blt"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[6], b"Ann Lee".ljust(31) + b"30")

    @contextlib.contextmanager
    def remote_editor(self, name, rack):
        """A remote caller, Mary Jones to move in game 1 with the given rack against Bo Chan, in
        the move editor of her game screen; yields the door's console, the caller and the door
        directory."""
        door_dir = make_door_dir(self.tmp + "/" + name, config={12: "NO"}, files={
            "Dorinfo1.Def": DORINFO,
            "Lexigam.Ndx": index_bytes(1, ["Mary Jones", "Bo Chan"], "Mary Jones"),
            "GameFil.1": game_bytes([("Mary Jones", 0, rack), ("Bo Chan", 0, "EEEEEEE")],
                                    "AEIOU" * 4),
        })
        port = free_port()
        with DoorTerm([os.path.join(door_dir, CONFIG_NAME)], cwd=door_dir,
                      env=dict(self.env, LEXIDOOR_COM1=f"listen:127.0.0.1:{port}")) as local:
            caller = RemoteCaller.connect(port)
            self.addCleanup(caller.hang_up)
            for _ in range(2):
                caller.wait_for("Press Any Key")
                caller.send("x")
            caller.wait_for("Your Command?")
            caller.send("P")
            caller.wait_for("Enter Game Number [1..9] (Q to Quit):")
            caller.send("1")
            caller.wait_for("min Remain) Your Command?")
            caller.send("P")
            caller.wait_for("Press [Enter] when Finished")
            yield local, caller, door_dir

    def test_a_remote_caller_moves_with_the_arrow_keys_of_the_terminal(self):
        with self.remote_editor("remote", "TACXYZQ") as (local, caller, door_dir):
            # Down and back up, X laid and taken back with Delete, then CAT across the centre.
            caller.send(b"\x1b[BX\x1b[3~\x1b[AC\x1b[CA\x1b[CT\r")
            caller.wait_for("min Remain) Your Command?")
            caller.wait_until(lambda c: c.screen.display[4][50:].startswith("Mary Jones"))
            self.assertEqual(caller.screen.display[4][71:74], "10 ")
            self.assertEqual([caller.screen.display[9][22 + 3 * i:24 + 3 * i] for i in range(3)],
                             ["C ", "A ", "T "])
            caller.send("Q")
            caller.wait_for("Your Command?")
            caller.send("Q")
            self.assertEqual(local.wait_exit(15), 1)
        game = game_file(door_dir, 1)
        self.assertEqual(game["players"][0]["score"], 10)
        self.assertEqual([game["board"][8, c]["letter"] for c in (8, 9, 10)], ["C", "A", "T"])
        self.assertEqual(game["board"][9, 8]["letter"], "")
        self.assertEqual(game["history"][0]["word"], "CAT")
        self.assertEqual(index_record(door_dir, 1)["current"], "Bo Chan")

    def test_keys_typed_ahead_of_a_refusal_run_no_command(self):
        # Letter, move, letter, move typed in one go: T leaves the row of C and A and is
        # refused; the rest (6 C 6 Y) would concede the game if it ran as commands.
        with self.remote_editor("typeahead", "CATYXEQ") as (local, caller, door_dir):
            caller.send("C6A2T6C6Y")
            caller.wait_for("Letters must ALL be placed in the same Column or Row!")
            caller.wait_for("Press Any Key")
            caller.pump(0.5)
            self.assertNotIn("want to Concede", caller.text())
            self.assertIn("Press Any Key", caller.text(), "the refusal still waits for its key")
            caller.send("x")
            caller.wait_for("min Remain) Your Command?")
            caller.send("Q")
            caller.wait_for("Your Command?")
            caller.send("Q")
            self.assertEqual(local.wait_exit(15), 0)
        self.assertFalse(os.path.exists(os.path.join(door_dir, "Removed.Dat")))
        self.assertEqual(index_record(door_dir, 1)["names"][:2], ["Mary Jones", "Bo Chan"])
        self.assertEqual(game_file(door_dir, 1)["players"][0]["rack"], "CATYXEQ")


# A whole game between two players who always make the best play of one simple kind: a word
# through one tile on the board, with no other tile beside it, so that it is the only word the
# play forms. Its points are worked out here from the premium layout, independently of the door.
LETTER_PREMIUM = {**{sq: 2 for sq in DOUBLE_LETTER}, **{sq: 3 for sq in TRIPLE_LETTER}}
WORD_PREMIUM = {**{sq: 2 for sq in DOUBLE_WORD}, **{sq: 3 for sq in TRIPLE_WORD}}


def held_letters_lacking(word, pool):
    return sum(max(0, n - pool[ch]) for ch, n in Counter(word).items())


def play_points(word, squares, board, rack, through):
    """The points of the word laid on squares, the letter at index `through` already there;
    the door takes a held letter first and a blank only for a letter not held."""
    held = Counter(rack)
    points, factor = 0, 1
    for i, (ch, sq) in enumerate(zip(word, squares)):
        if i == through:
            points += 0 if board[sq]["factor"] == 0 else VALUES[ch]
            continue
        if held[ch] > 0:
            held[ch] -= 1
            points += VALUES[ch] * LETTER_PREMIUM.get(sq, 1)
        factor *= WORD_PREMIUM.get(sq, 1)
    return points * factor


def best_simple_play(board, rack, words):
    """(points, word, squares, index of the board letter or None), or None."""
    pool = Counter(rack)
    blanks = pool["?"]
    free = lambda r, c: not (1 <= r <= 15 and 1 <= c <= 15) or not board[r, c]["letter"]
    tiles = [(rc, sq["letter"]) for rc, sq in board.items() if sq["letter"]]
    best = None
    if not tiles:
        for w in words:
            if len(w) <= 7 and held_letters_lacking(w, pool) <= blanks:
                squares = [(8, 8 + i) for i in range(len(w))]
                play = (play_points(w, squares, board, rack, None), w, squares, None)
                if best is None or play[0] > best[0]:
                    best = play
        return best
    near = [w for w in words if held_letters_lacking(w, pool) <= blanks + 1]
    for (r, c), letter in tiles:
        with_it = pool + Counter(letter)
        for w in near:
            if letter not in w or held_letters_lacking(w, with_it) > blanks:
                continue
            for i in (k for k, ch in enumerate(w) if ch == letter):
                for dr, dc in ((1, 0), (0, 1)):
                    squares = [(r + dr * (k - i), c + dc * (k - i)) for k in range(len(w))]
                    (r1, c1), (r2, c2) = squares[0], squares[-1]
                    if not (r1 >= 1 and c1 >= 1 and r2 <= 15 and c2 <= 15):
                        continue
                    if not (free(r1 - dr, c1 - dc) and free(r2 + dr, c2 + dc)):
                        continue
                    if all(free(rr, cc) and free(rr + dc, cc + dr) and free(rr - dc, cc - dr)
                           for k, (rr, cc) in enumerate(squares) if k != i):
                        play = (play_points(w, squares, board, rack, i), w, squares, i)
                        if best is None or play[0] > best[0]:
                            best = play
    return best


def play_keys(word, squares, through):
    """Keys that walk the cursor from the centre with 8, 2, 4, 6 and type the new letters."""
    keys, (row, col) = "", (8, 8)
    for i, (ch, (r, c)) in enumerate(zip(word, squares)):
        keys += ("8" * (row - r) + "2" * (r - row) + "4" * (col - c) + "6" * (c - col))
        row, col = r, c
        if i != through:
            keys += ch
    return keys


@unittest.skipUnless(os.environ.get("LEXIDOOR_FULL_GAME"), "a whole game takes minutes: "
                     "set LEXIDOOR_FULL_GAME=1")
class FullGameTest(DoorPlayers):

    def test_two_players_play_a_whole_game_to_its_end(self):
        with open(os.path.join(SOURCE_DIR, "data", "words.txt"), encoding="ascii") as f:
            words = [w.strip().upper() for w in f if 2 <= len(w.strip()) <= 8]
        self.join("ann lee", starts=False)
        self.join("bo chan", starts=True)
        passes = 0
        for turn in range(1, 200):
            record = index_record(self.door_dir, 1)
            if record["completed"]:
                break
            self.assertLess(passes, 4, "both players are stuck")
            game = game_file(self.door_dir, 1)
            name = record["current"]
            seat = record["names"].index(name)
            others = [p for p in game["players"][:2] if p["name"] != name]
            rack, bag = game["players"][seat]["rack"], len(game["bag"])
            play = best_simple_play(game["board"], rack, words)
            with self.open_door() as door:
                log_in(door, name)
                self.open_game_screen(door)
                self.assertEqual(door.row(13)[70:], str(bag))
                self.assertEqual(door.row(16)[51:71].replace(" ", ""), rack)
                if play:
                    door.send("P")
                    door.wait_for("Press [Enter] when Finished")
                    door.send(play_keys(*play[1:]) + "\r")
                    passes = 0
                elif bag >= 7:
                    door.send("D")
                    door.wait_for("[Q to Abort]")
                    door.send("H")
                else:
                    door.send("S")
                    door.wait_for("[Y/n]")
                    door.send("Y")
                    passes += 1
                door.wait_for(re.compile(r"min Remain\) Your Command\?|"
                                         r"This game has been completed!"), timeout=30)
                if "This game has been completed!" in door.text():
                    door.send(" ")  # the play that ended the game: its end is told at once
                    door.wait_for("min Remain) Your Command?")
                door.settle()
                door.send("Q")
                door.wait_for("Your Command?")
                door.send("Q")
                self.assertEqual(door.wait_exit(15), 1)
            after = game_file(self.door_dir, 1)
            gained = after["players"][seat]["score"] - game["players"][seat]["score"]
            if not play:
                self.assertEqual(gained, 0)
                continue
            points, word, squares, through = play
            self.assertEqual("".join(after["board"][sq]["letter"] for sq in squares), word)
            laid = len(word) - (through is not None)
            bonus = 50 if laid == 7 and bag >= 7 else 0
            if index_record(self.door_dir, 1)["completed"]:
                # Played out: the other racks' values go over to this player.
                bonus += sum(VALUES[t] for p in others for t in p["rack"])
            self.assertEqual(gained, points + bonus, (turn, word))
            on_board = "".join("?" if sq["factor"] == 0 else sq["letter"]
                               for sq in after["board"].values() if sq["letter"])
            tiles = on_board + after["bag"] + "".join(p["rack"] for p in after["players"])
            if not index_record(self.door_dir, 1)["completed"]:
                self.assertEqual(sorted(tiles), sorted(DISTRIBUTION), turn)
        self.assertEqual(index_record(self.door_dir, 1)["completed"], 1)
        winner = max(game_file(self.door_dir, 1)["players"][:2], key=lambda p: p["score"])
        with open(os.path.join(self.door_dir, "Winners.Blt"), "rb") as f:
            self.assertEqual(f.read().split(b"\r\n")[6],
                             winner["name"].encode().ljust(31) + str(winner["score"]).encode())


def live_places():
    """The cells the door writes into the game screen: (row, column, width), 1-based."""
    places = [(r + 2, 3 * c - 1, 2) for r in range(1, 16) for c in range(1, 16)]
    places += [(4 + i, 51, 21) for i in range(1, 5)]      # names, up to the score column
    places += [(4 + i, 72, 3) for i in range(1, 5)]       # scores
    places += [(9, 65, 1), (11, 51, 25), (13, 71, 3)]     # game, current player, bag
    places += [(row, 3 * s + 49, 2) for row in (16, 17) for s in range(1, 8)]  # rack
    places += [(row, 1, 80) for row in range(22, 26)]    # messages, prompt, status line
    return places


class DoorFilesTest(unittest.TestCase):

    def data(self, name):
        with open(os.path.join(SOURCE_DIR, "data", name), "rb") as f:
            return f.read()

    def test_board_pictures_leave_the_live_places_free(self):
        shown = {}
        for name in ("gamebrd.ans", "gamebrd.asc"):
            data = self.data(name)
            self.assertTrue(data.endswith(b"\r\n") or data.endswith(b"m"), name)
            self.assertNotIn(b"\n", data.replace(b"\r\n", b""), name)
            screen = pyte.Screen(80, 25)
            pyte.Stream(screen).feed("\x1b[2J\x1b[H" + data.decode("cp437"))
            for row, column, width in live_places():
                cells = screen.display[row - 1][column - 1:column - 1 + width]
                self.assertEqual(cells, " " * width, (name, row, column))
            shown[name] = screen.display
        self.assertNotIn(b"\x1b", self.data("gamebrd.asc"))
        # Both pictures show the same board: the colour one only adds colour and line art.
        art = str.maketrans("\u00b7\u2500\u2502\u2510\u2518", ".-|++")
        self.assertEqual([row.translate(art) for row in shown["gamebrd.ans"]], shown["gamebrd.asc"])
        # Every square shows its premium of the game's layout beside it, the centre as "*",
        # and a plain square as ".".
        marks = {**{sq: "T" for sq in TRIPLE_WORD}, **{sq: "D" for sq in DOUBLE_WORD},
                 **{sq: "t" for sq in TRIPLE_LETTER}, **{sq: "d" for sq in DOUBLE_LETTER},
                 (8, 8): "*"}
        for r in range(1, 16):
            for c in range(1, 16):
                self.assertEqual(shown["gamebrd.asc"][r + 1][3 * c - 3], marks.get((r, c), "."),
                                 (r, c))

    def test_bonus_is_told_with_its_condition_of_the_bag(self):
        # The 50 points come only while seven or more tiles remain in the bag: the legend of
        # both pictures and the help text say so, not just "all 7 tiles".
        for name in ("gamebrd.ans", "gamebrd.asc"):
            screen = pyte.Screen(80, 25)
            pyte.Stream(screen).feed("\x1b[2J\x1b[H" + self.data(name).decode("cp437"))
            legend = [row for row in screen.display if "50 point bonus" in row]
            self.assertEqual(len(legend), 1, name)
            self.assertIn("All 7 tiles, 7 or more in bag: 50 point bonus", legend[0], name)
        help_text = " ".join(self.data("lexicade.hlp").decode("cp437").split())
        self.assertIn("Use all seven tiles in one play while seven or more tiles remain in the "
                      "bag and you earn a 50 point bonus.", help_text)

    def test_help_file_pages_and_keeps_to_the_screen(self):
        data = self.data("lexicade.hlp")
        self.assertTrue(data.endswith(b"\r\n"))
        lines = data[:-2].split(b"\r\n")
        self.assertGreater(len(lines), 23)
        self.assertNotIn(b"\n", b"".join(lines))
        for line in lines:
            self.assertLessEqual(len(line), 79, line)
        text = data.decode("cp437")
        keys = text[text.index("GAME SCREEN KEYS"):]
        for key in "CDGHLPQSU":
            self.assertRegex(keys, rf" {key}  [A-Z]", key)
        for topic in ("50 point bonus", "Double Word", "Triple Letter", "passes", "iscard",
                      "oncede", "vote", "blank"):
            self.assertIn(topic, text)


if __name__ == "__main__":
    unittest.main()
