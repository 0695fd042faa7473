"""A door killed in the middle of a save, and a save that meets a full disk.

The real door runs under strace, which kills it with SIGKILL at one fsync, rename, unlink or
journal write of a command's save (each of them in turn, counted from a traced run of the same
command): a pass at the end of a turn, the last play of a game (its winner line, then the
turn), and the join that starts a game. Then the next caller logs in, and the door directory
must hold the state before one of the command's saves or after it, never a mix of the two, and
nothing stray: no journal, no temporary file. A full disk (ENOSPC injected) ends the door with
run-time error 101, the old files whole, the error logged and the sysop told.
"""

import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from doorterm import DOOR_BINARY, DoorExited, DoorTerm, log_in, make_door_dir
from test_play import game_bytes, index_bytes

def usable_strace():
    """strace, if it is installed and may trace here (a container can forbid ptrace)."""
    path = shutil.which("strace")
    if path is None:
        return None
    probe = subprocess.run([path, "-qq", "-o", "/dev/null", "true"], capture_output=True,
                           timeout=30)
    return path if probe.returncode == 0 else None


STRACE = usable_strace()
JOURNAL = "Lexicade.Jnl"
SYSCALLS = ("fsync", "rename", "renameat", "renameat2", "unlink", "unlinkat")
# The files that hold the games; the rest of the door directory is never written by a save.
DATA_FILE = re.compile(r"^(Lexigam\.Ndx|GameFil\.\d|Winners\.Blt|Removed\.Dat)$", re.I)
TEMPORARY = re.compile(r"^\..+\.lxt\d+\.[A-Za-z0-9]{6}$")


def masked_index(data):
    """The index with the last-played times blanked: they are the clock's, not the save's."""
    out = bytearray(data)
    for g in range(len(out) // 226):
        out[226 * g + 104:226 * g + 188] = bytes(84)
    return bytes(out)


def snapshot(door_dir):
    """What a save may change: the data files' bytes, and every name that is not shipped."""
    files = {}
    for name in sorted(os.listdir(door_dir)):
        if DATA_FILE.match(name):
            with open(os.path.join(door_dir, name), "rb") as f:
                data = f.read()
            files[name] = masked_index(data) if name.lower() == "lexigam.ndx" else data
    return files


def describe(state):
    """A state in a line: each file's name, size and digest."""
    return ", ".join(f"{n} {len(d)} {hashlib.sha1(d).hexdigest()[:8]}" for n, d in state.items())


def leftovers(door_dir):
    return sorted(n for n in os.listdir(door_dir) if n == JOURNAL or TEMPORARY.match(n))


def at_menu(door):
    door.wait_until(lambda d: "<P>lay your Hand" in d.text() and "Your Command?" in d.text(),
                    what="the main menu")


def pass_turn(door):
    log_in(door, "ann lee")
    door.send("P")
    door.wait_for("Enter Game Number [1..9] (Q to Quit):")
    door.send("1")
    door.wait_for("min Remain) Your Command?")
    door.send("S")
    door.wait_for("Do You Really Want to Pass your Turn?")
    door.send("Y")
    door.settle(0.2)
    door.send("Q")
    at_menu(door)


def last_play(door):
    log_in(door, "ann lee")
    door.send("P")
    door.wait_for("Enter Game Number [1..9] (Q to Quit):")
    door.send("1")
    door.wait_for("min Remain) Your Command?")
    door.send("P")
    door.wait_for("Press [Enter] when Finished")
    door.send(b"C\x1b[CA\x1b[CT\r")
    door.wait_for("This game has been completed!")
    door.send(" ")
    door.wait_for("min Remain) Your Command?")
    door.settle(0.2)
    door.send("Q")
    at_menu(door)


def starting_join(door):
    log_in(door, "bo chan")
    door.send("J")
    door.wait_for("What game # would you like to join? [Q to Quit]")
    door.send("1")
    door.wait_for("Your Vote [Y/N]?")
    door.send("Y")
    door.wait_for("The Game is now ready to begin!")
    door.send(" ")
    door.wait_for("The game will proceed in the following order:")
    door.wait_for("Press Any Key")
    door.send(" ")
    at_menu(door)


def first_join(door):
    log_in(door, "ann lee")
    door.send("J")
    door.wait_for("What game # would you like to join? [Q to Quit]")
    door.send("1")
    door.wait_for("Your Vote [Y/N]?")
    door.send("Y")
    at_menu(door)


ENV = {"LEXIDOOR_SEED": "4242"}


def run_door(door_dir, strace_args, drive):
    """The door under strace with these options, driven by drive; True if it came through."""
    args = ["-qq"] + strace_args + [DOOR_BINARY, "LOCAL"]
    with DoorTerm(args, cwd=door_dir, env=ENV, program=STRACE) as door:
        try:
            drive(door)
        except DoorExited:
            return False
        return True


def next_call(door_dir):
    """The next caller's door, up to the list of games on the way in, then gone."""
    with DoorTerm(["LOCAL"], cwd=door_dir, env=ENV) as door:
        door.wait_for("Please Log-In")
        door.send("someone else\r")
        door.wait_for("Press Any Key")
        door.send(" ")
        door.wait_for("Games needing another player:")


def save_events(door_dir, drive):
    """The traced syscalls of the command's saves, in order: (syscall, its count so far, the
    path it works on). A journal write is counted before the journal's fsync."""
    log = os.path.join(os.path.dirname(door_dir), "trace.log")
    ok = run_door(door_dir, ["-o", log, "-y", "-e", "trace=" + ",".join(SYSCALLS)], drive)
    assert ok, "the traced run did not come through"
    counts, events = {}, []
    with open(log) as f:
        for line in f:
            m = re.match(r"(?:\d+\s+)?(\w+)\((.*)", line)
            if not m or m.group(1) not in SYSCALLS:
                continue
            name, rest = m.group(1), m.group(2)
            path = re.search(r'<([^>]*)>|"([^"]*)"', rest)
            path = (path.group(1) or path.group(2)) if path else ""
            if name == "fsync" and os.path.basename(path) == JOURNAL:
                counts["journal-write"] = counts.get("journal-write", 0) + 1
                events.append(("journal-write", counts["journal-write"], path))
            counts[name] = counts.get(name, 0) + 1
            events.append((name, counts[name], path))
    return events


def kill_options(event, door_dir):
    name, n, _ = event
    if name == "journal-write":
        return ["-o", "/dev/null", "-P", os.path.join(door_dir, JOURNAL),
                "-e", "trace=write", "-e", f"inject=write:signal=SIGKILL:when={n}"]
    return ["-o", "/dev/null", "-e", f"trace={name}", "-e", f"inject={name}:signal=SIGKILL:when={n}"]


def is_group_start(events, i):
    """The first event of a save: the fsync of a temporary file not preceded by another."""
    def temp_fsync(k):
        return events[k][0] == "fsync" and TEMPORARY.match(os.path.basename(events[k][2]))
    return temp_fsync(i) and (i == 0 or not temp_fsync(i - 1))


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class CrashTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-crash-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def base(self, name, files=None, before=None):
        door_dir = make_door_dir(os.path.join(self.tmp, name, "base"), files=files)
        if before:
            with DoorTerm(["LOCAL"], cwd=door_dir, env=ENV) as door:
                before(door)
        return door_dir

    def copy(self, base, name):
        target = os.path.join(self.tmp, name, "door")
        shutil.copytree(base, target)
        return target

    def check_kills(self, name, base, drive):
        events = save_events(self.copy(base, name + "-traced"), drive)
        traced_end = snapshot(os.path.join(self.tmp, name + "-traced", "door"))
        self.assertTrue(events, "the command saved nothing")
        self.assertTrue(is_group_start(events, 0), events[0])

        def killed_at(i):
            door_dir = self.copy(base, f"{name}-{i}")
            came_through = run_door(door_dir, kill_options(events[i], door_dir), drive)
            next_call(door_dir)
            return came_through, snapshot(door_dir), leftovers(door_dir)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(killed_at, range(len(events))))

        # The states at the start of each save, and the state after the last one.
        starts = [i for i in range(len(events)) if is_group_start(events, i)]
        states = [results[i][1] for i in starts] + [traced_end]
        self.assertTrue(states[0] != states[-1], "the command changed nothing")
        group = 0
        for i, (came_through, state, left) in enumerate(results):
            if group + 1 < len(starts) and i == starts[group + 1]:
                group += 1
            with self.subTest(kill=events[i][:2], path=os.path.basename(events[i][2])):
                self.assertFalse(came_through, "the door was not stopped there")
                self.assertEqual(left, [])
                self.assertTrue(state in (states[group], states[group + 1]),
                                f"a mix of the old files and the new: {describe(state)}")
                # Once a kill gives the new state, every later point of that save does too.
                later = [results[k][1] for k in range(i, len(results))
                         if k < (starts[group + 1] if group + 1 < len(starts) else len(results))]
                if state == states[group + 1]:
                    self.assertTrue(all(s == states[group + 1] for s in later),
                                    "a later point of the same save lost it again")
        return events, states

    def test_killed_at_each_step_of_a_turn_save(self):
        base = self.base("turn", files={
            "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
            "GameFil.1": game_bytes([("Ann Lee", 0, "CATSDOG"), ("Bo Chan", 0, "QZEEAAI")],
                                    "BCDEFGHIJKLMNOP"),
        })
        events, states = self.check_kills("turn", base, pass_turn)
        self.assertEqual(len(states), 2)  # one save: game file and index together
        self.assertIn(("journal-write", 1), [e[:2] for e in events])

    def test_killed_at_each_step_of_a_finishing_play(self):
        base = self.base("finish", files={
            "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
            "GameFil.1": game_bytes([("Ann Lee", 0, "CAT"), ("Bo Chan", 0, "QZ")], ""),
        })
        events, states = self.check_kills("finish", base, last_play)
        # The finished game and its winner line land together, before the turn's save.
        self.assertEqual(len(states), 3)
        self.assertNotIn("Winners.Blt", states[0])
        self.assertEqual(states[1]["Winners.Blt"].split(b"\r\n")[6], b"Ann Lee".ljust(31) + b"30")
        self.assertEqual(states[1]["GameFil.1"][2250 + 26:2250 + 28], (30).to_bytes(2, "little"))

    def test_killed_at_each_step_of_a_join_that_starts_the_game(self):
        base = self.base("join", before=first_join)
        events, states = self.check_kills("join", base, starting_join)
        # Not started before; started with both players seated after.
        self.assertEqual(states[0]["Lexigam.Ndx"][216], 0)
        self.assertEqual(states[-1]["Lexigam.Ndx"][216], 1)
        self.assertEqual(states[-1]["GameFil.1"][2418:2420], (2).to_bytes(2, "little"))


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class FullDiskTest(unittest.TestCase):

    def test_a_full_disk_leaves_the_old_files_and_says_so(self):
        tmp = tempfile.mkdtemp(prefix="lexidoor-full-")
        self.addCleanup(shutil.rmtree, tmp, True)
        files = {
            "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
            "GameFil.1": game_bytes([("Ann Lee", 0, "CATSDOG"), ("Bo Chan", 0, "QZEEAAI")],
                                    "BCDEFGHIJKLMNOP"),
        }
        cases = [
            ("the game file's data", ["-e", "trace=fsync", "-e", "inject=fsync:error=ENOSPC:when=1"]),
            ("the journal", ["-P", JOURNAL, "-e", "trace=write",
                             "-e", "inject=write:error=ENOSPC:when=1"]),
        ]
        for i, (what, options) in enumerate(cases):
            with self.subTest(what):
                door_dir = make_door_dir(os.path.join(tmp, str(i)), files=files,)
                # A log that an earlier full disk left empty gets its header now.
                open(os.path.join(door_dir, "Errors.Dat"), "wb").close()
                before = snapshot(door_dir)
                if options[0] == "-P":
                    options = ["-P", os.path.join(door_dir, JOURNAL)] + options[2:]
                args = ["-qq", "-o", "/dev/null"] + options + [DOOR_BINARY, "LOCAL"]
                with DoorTerm(args, cwd=door_dir, env=ENV, program=STRACE) as door:
                    with self.assertRaises(DoorExited):
                        pass_turn(door)
                    self.assertEqual(door.wait_exit(), 101)
                    self.assertIn("Disk full or write error: the game files were not changed.",
                                  door.output_text())
                self.assertTrue(snapshot(door_dir) == before, describe(snapshot(door_dir)))
                self.assertEqual(leftovers(door_dir), [])
                with open(os.path.join(door_dir, "Errors.Dat"), "rb") as f:
                    log = f.read()
                self.assertRegex(log, rb"\AThe following Error Codes and Addresses were generated!"
                                      rb"\r\nPlease notify your Sysop\r\n\r\n"
                                      rb"Error Code Generated: 101 Address: [0-9A-F]{4}:[0-9A-F]{4}"
                                      rb"\r\n\Z")


if __name__ == "__main__":
    unittest.main()
