"""System calls of the real door under strace: wake-ups at an idle remote prompt, and the
writes of one game-screen redraw to the caller's line and to the sysop's screen.

The door runs in a pty (the sysop's screen) with a remote caller on loopback, as in the
end-to-end tests, traced with strace -f -ttt. The caller opens a game and sits at the game
screen's prompt for IDLE seconds; the poll calls in that time are the wake-ups. Then G twice
(colour off and on again: two redraws) and the writes between the first key and the settled
screen are counted per descriptor.

Usage: python3 bench/door_syscalls.py BUILD   (strace must be installed)"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build"))
os.environ["LEXIDOOR_BUILD"] = BUILD
os.environ["LEXIDOOR_SOURCE"] = SOURCE
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

from doorterm import CONFIG_NAME, DoorTerm, make_door_dir  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402
from test_play import DORINFO, game_bytes, index_bytes  # noqa: E402

IDLE = 10.0
LINE = re.compile(r"^(\d+)\s+(\d+\.\d+)\s+(\w+)\((\d+)?")


def settle(caller, sysop, text, quiet=0.3, deadline=10.0):
    end = time.monotonic() + deadline
    last = time.monotonic()
    while time.monotonic() < end:
        got = caller.pump(0.02)
        got = sysop.pump(0.0) or got
        if got:
            last = time.monotonic()
        elif text in caller.text() and time.monotonic() - last > quiet:
            return
    raise SystemExit(f"the door did not show {text!r}:\n{caller.text()}")


def main():
    if not shutil.which("strace"):
        print("strace is not installed; skipped")
        return
    tmp = tempfile.mkdtemp(prefix="lexidoor-syscalls-")
    try:
        door = make_door_dir(tmp, config={12: "NO"}, files={
            "Dorinfo1.Def": DORINFO,
            "Lexigam.Ndx": index_bytes(1, ["Mary Jones", "Bo Chan"], "Mary Jones"),
            "GameFil.1": game_bytes([("Mary Jones", 0, "CATSXYZ"), ("Bo Chan", 0, "EEEEEEE")],
                                    "AEIOU" * 4),
        })
        log = os.path.join(tmp, "trace")
        port = free_port()
        strace = shutil.which("strace")
        with DoorTerm(["-f", "-ttt", "-e", "trace=poll,ppoll,write,sendto", "-o", log,
                       os.path.join(BUILD, "lexidoor"), os.path.join(door, CONFIG_NAME)],
                      cwd=door, program=strace,
                      env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as sysop:
            caller = RemoteCaller.connect(port, timeout=20)
            settle(caller, sysop, "Press Any Key")
            caller.send("x")
            settle(caller, sysop, "Games needing another player:")
            caller.send("x")
            settle(caller, sysop, "Your Command?")
            caller.send("P1")
            settle(caller, sysop, "min Remain) Your Command?")
            idle_from = time.time()
            time.sleep(IDLE)
            idle_to = time.time()
            caller.send("G")
            settle(caller, sysop, "min Remain) Your Command?")
            caller.send("G")
            settle(caller, sysop, "min Remain) Your Command?")
            redraw_to = time.time()
            caller.send("QQ")
            sysop.wait_exit(20)
        polls, writes = 0, {}
        with open(log) as f:
            for line in f:
                m = LINE.match(line)
                if not m:
                    continue
                t, call, fd = float(m.group(2)), m.group(3), m.group(4)
                if call in ("poll", "ppoll") and idle_from <= t <= idle_to:
                    polls += 1
                if call in ("write", "sendto") and idle_to <= t <= redraw_to:
                    writes[int(fd)] = writes.get(int(fd), 0) + 1
        print(f"poll calls at an idle remote prompt: {polls} in {IDLE:.0f} s "
              f"({polls / IDLE:.2f} a second)")
        print("write and send calls for two redraws (G twice), by descriptor:",
              ", ".join(f"fd {fd}: {n}" for fd, n in sorted(writes.items())) or "none")
    finally:
        shutil.rmtree(tmp, True)


if __name__ == "__main__":
    main()
