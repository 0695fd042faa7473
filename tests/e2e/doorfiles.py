"""Readers of the files the door writes, field by field at the offsets of their record layouts,
shared by the end-to-end tests: the game index "Lexigam.Ndx" and the game files "GameFil.n"."""

import os

from doorterm import int16, text_field

# The 100 tiles of a new bag.
DISTRIBUTION = ("AAAAAAAAABBCCDDDDEEEEEEEEEEEEFFGGGHHIIIIIIIIIJKLLLLMMNNNNNN"
                "OOOOOOOOPPQRRRRRRSSSSTTTTTTUUUUVVWWXYYZ??")


def index_record(door_dir, game):
    with open(os.path.join(door_dir, "Lexigam.Ndx"), "rb") as f:
        data = f.read()
    assert len(data) == 2034, len(data)
    r = data[226 * (game - 1):226 * game]
    return {
        "names": [text_field(r, 26 * i, 25) for i in range(4)],
        "dates": [text_field(r, 104 + 21 * i, 20) for i in range(4)],
        "number": text_field(r, 188, 1),
        "current": text_field(r, 190, 25),
        "started": r[216],
        "passed": list(r[217:221]),
        "votes": list(r[221:225]),
        "completed": r[225],
    }


def game_file(door_dir, game):
    with open(os.path.join(door_dir, f"GameFil.{game}"), "rb") as f:
        data = f.read()
    assert len(data) == 7427, len(data)
    board = {}
    for r in range(1, 16):
        for c in range(1, 16):
            at = (r - 1) * 150 + (c - 1) * 10
            board[r, c] = {
                "letter": text_field(data, at, 1),
                "factor": int16(data, at + 2),
                "placed_by": int16(data, at + 6),
                "double_word": data[at + 8],
            }
    players = []
    for k in range(4):
        at = 2250 + 42 * k
        players.append({
            "name": text_field(data, at, 25),
            "score": int16(data, at + 26),
            "rack": "".join(text_field(data, at + 28 + 2 * s, 1) for s in range(7)),
        })
    history = []
    for i in range(100):
        at = 2525 + 49 * i
        history.append({"play": data[at], "word": text_field(data, at + 1, 15),
                        "points": int16(data, at + 17), "name": text_field(data, at + 19, 25)})
    return {
        "board": board,
        "players": players,
        "count": int16(data, 2418),
        "bag": text_field(data, 2420, 100),
        "bonus_count": int16(data, 2523),
        "history": history,
        "play_number": int16(data, 7425),
    }


def whose_turn_problem(door_dir, game):
    """What is wrong with whose turn it is in game `game`, or None. In a started game that is
    not over, the play number follows the last history entry, and the index's current player
    is the seated player after that entry's mover (the first seated before any play; any
    seated player once the mover has left). A game file new beside an index old, or the
    reverse, fails this."""
    record = index_record(door_dir, game)
    path = os.path.join(door_dir, f"GameFil.{game}")
    if not record["started"] or record["completed"] or not os.path.exists(path):
        return None
    data = game_file(door_dir, game)
    seated = [n for n in record["names"][:max(data["count"], 0)] if n]
    entries = [h for h in data["history"] if h["word"]]
    if not entries:
        play, mover = 0, None
    else:
        play, mover = entries[-1]["play"], entries[-1]["name"]
    if data["play_number"] & 0xFF != (play + 1) & 0xFF:
        return (f"game {game}: play number {data['play_number']} after history entry "
                f"{play} ({mover})")
    if mover is None:
        expected = seated[:1]
    elif mover in seated:
        expected = [seated[(seated.index(mover) + 1) % len(seated)]]
    else:
        expected = seated
    if record["current"] not in expected:
        return (f"game {game}: the index names {record['current']!r} to play, the game file's "
                f"last play ({play}, {mover!r}) gives {expected}")
    return None


def whose_turn_problems(door_dir):
    """whose_turn_problem for every game of the door directory."""
    if not os.path.exists(os.path.join(door_dir, "Lexigam.Ndx")):
        return []
    return [p for p in (whose_turn_problem(door_dir, g) for g in range(1, 10)) if p]
