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
