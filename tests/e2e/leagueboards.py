"""Three door directories of one league (the host HUB and the members EAST and WEST) in a
temporary folder, each with its League.Cfg in outbox mode: a board's outbox and inbound are
plain directories, and the tests move the mail between them by hand, the way a mailer would
(or would fail to)."""

import os
import re
import shutil
import subprocess

from doorterm import CONFIG_NAME, DOOR_BINARY, make_door_dir

BOARDS = {"HUB": "21:3/100", "EAST": "21:3/110", "WEST": "21:4/7"}
TIMEOUT = 30


class League:

    def __init__(self, tmp):
        self.tmp = tmp
        secret = os.path.join(tmp, "words.key")
        with open(secret, "wb") as f:
            f.write(b"the league's secret, long enough to sign with")
        os.chmod(secret, 0o600)
        self.doors = {}
        for board, address in BOARDS.items():
            base = os.path.join(tmp, board)
            os.makedirs(os.path.join(base, "out"))
            os.makedirs(os.path.join(base, "in"))
            door = make_door_dir(base)
            lines = ["; the league of the tests", "League   WORDS",
                     f"Board    {address}  {board}", f"Host     {BOARDS['HUB']}"]
            lines += [f"Member   {a}  {b}" for b, a in BOARDS.items()]
            lines += [f"Outbox   {os.path.join(base, 'out')}", f"Inbound  {os.path.join(base, 'in')}",
                      f"Secret   {secret}"]
            with open(os.path.join(door, "League.Cfg"), "w") as f:
                f.write("\n".join(lines) + "\n")
            self.doors[board] = door

    def outbox(self, board):
        return os.path.join(self.tmp, board, "out")

    def inbound(self, board):
        return os.path.join(self.tmp, board, "in")

    def waiting(self, board):
        """The packets in the board's outbox, oldest first."""
        out = self.outbox(board)
        names = [n for n in os.listdir(out) if n.endswith(".lxp")]
        return sorted(names, key=lambda n: os.stat(os.path.join(out, n)).st_mtime_ns)

    @staticmethod
    def addressee(path):
        with open(path, "rb") as f:
            head = f.read(1024)
        address = re.search(rb"\r\nTo: ([^\r]*)\r\n", head).group(1).decode()
        return next(b for b, a in BOARDS.items() if a == address)

    def deliver(self, board=None):
        """The mail moved: every packet of the board's outbox (or of every outbox) into the
        inbound of the board it is addressed to."""
        for source in [board] if board else list(BOARDS):
            for name in self.waiting(source):
                path = os.path.join(self.outbox(source), name)
                shutil.move(path, os.path.join(self.inbound(self.addressee(path)), name))

    def run(self, board, option="--league"):
        """lexidoor --league as the BBS's event starts it: elsewhere, no terminal."""
        return subprocess.run([DOOR_BINARY, option, os.path.join(self.doors[board], CONFIG_NAME)],
                              cwd=self.tmp, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT, start_new_session=True, text=True)

    def files(self, board, games=range(1, 10)):
        """The index and the game files of the board, as bytes."""
        door = self.doors[board]
        names = ["Lexigam.Ndx"] + [f"GameFil.{g}" for g in games]
        found = {}
        for name in names:
            path = os.path.join(door, name)
            found[name] = None
            if os.path.exists(path):
                with open(path, "rb") as f:
                    found[name] = f.read()
        return found
