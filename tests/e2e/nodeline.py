"""One caller's line of a door directory that several doors share: the real door in its own
pseudo-terminal (a local session), driven key by key, with the state the door waits in read
from the screen: which prompt the cursor stands after.

    line = NodeLine(door_dir, "ann lee").start()
    state = line.step("J")          # -> "join#"
    state = line.step("1")          # -> "vote"

Every wait has a deadline; a line whose door ended or hung fails with its screen.
"""

import re
import time

from doorterm import DoorTerm, log_in

# The prompts the door waits at, by the text the cursor stands after on its row.
PROMPTS = [
    ("view", "Your Command? [L/Q]:"),
    ("command", "Your Command?"),
    ("pak", "Press Any Key..."),
    ("vote", "Your Vote [Y/N]?"),
    ("concede?", "Do you really want to Concede this Game? [Y/N]:"),
    ("pass?", "Do You Really Want to Pass your Turn? [Y/n]"),
    ("revote?", "Do you wish to change your Vote to Start? [Y/N]:"),
    ("sure?", "Are you Sure? [Y/N]"),  # K and F
    ("join#", "What game # would you like to join? [Q to Quit]"),
    ("game#", "Enter Game Number [1..9] (Q to Quit):"),
    ("status#", "What game # [1..9] Q to Quit?"),
    ("view#", "Enter Game # to View (Q to Abort):"),
]
BUSY = "The game files are busy, please try again."
BUSY_SAVING = "The game files are busy; your turn will be saved in a moment."
WAITING = "Please wait..."
# The two rows that tell of a game changed meanwhile.
CHANGED = ("This game was changed meanwhile, by another player or the sysop:",
           "your turn was not saved.  Press Any Key...")
WAIT = 15.0  # the door may wait its few seconds for the lock first
QUIET = 0.04


class NodeLine:
    def __init__(self, door_dir, name, env=None):
        self.name = name
        self.term = DoorTerm(["LOCAL"], cwd=door_dir, env=env)

    def start(self):
        self.term.start()
        log_in(self.term, self.name)
        self.term.settle(QUIET)
        return self

    def close(self):
        self.term.close()

    def text(self):
        return self.term.text()

    def state(self):
        """The prompt the door waits at now, or None; "command" is split into "menu" (the
        main menu) and "game" (the game screen)."""
        row, col = self.term.cursor()
        before = self.term.row(row)[:col - 1].rstrip()
        for name, tail in PROMPTS:
            if before.endswith(tail):
                if name == "command":
                    return "menu" if "Welcome to Lexicade Door" in self.text() else "game"
                return name
        return None

    def step(self, keys, timeout=WAIT):
        """Type keys; wait until the door wrote something, went quiet and waits at a prompt
        it shows; returns that prompt's name."""
        mark = len(self.term.output)
        self.term.send(keys)
        deadline = time.monotonic() + timeout
        while True:
            self.term.pump(0.02)
            if len(self.term.output) > mark and not self.term.pump(QUIET):
                found = self.state()
                if found is not None:
                    return found
            if not self.term.running():
                raise AssertionError(f"{self.name}: the door ended after {keys!r}\n{self.text()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"{self.name}: no prompt after {keys!r}\n{self.text()}")

    def shows(self, text):
        return text in self.text()

    def to_menu(self, state):
        """Answers pauses until the main menu."""
        for _ in range(10):
            if state == "menu":
                return
            if state != "pak":
                raise AssertionError(f"{self.name}: at {state}, not a pause\n{self.text()}")
            state = self.step(" ")
        raise AssertionError(f"{self.name}: never back at the menu\n{self.text()}")

    def quit(self, timeout=WAIT):
        self.term.send("Q")
        return self.term.wait_exit(timeout)


def screen_game_number(text, prefix):
    m = re.search(re.escape(prefix) + r"(\d)", text)
    return int(m.group(1)) if m else None
