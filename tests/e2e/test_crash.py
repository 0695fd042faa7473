"""A door killed in the middle of a save, and a save that meets a full disk.

The real door runs under strace, which kills it with SIGKILL at one fsync, rename, unlink or
journal write of a command's save (each of them in turn, counted from a traced run of the same
command): a pass at the end of a turn, the last play of a game (its winner line, then the
turn), and the join that starts a game. Then the next caller logs in, and the door directory
must hold the state before one of the command's saves or after it, never a mix of the two, and
nothing stray: no journal, no temporary file; and whose turn it is must agree between the game
file and the index. The same save replayed on a strict crash model (a name is on disk only once
its directory is synced) must give the same. A full disk (ENOSPC injected) ends the door with
run-time error 101, the old files whole, the error logged and the sysop told; an I/O error at
each directory sync and rename is a write error too, told as what it left. A journal that
cannot be read, names files that are not the door's, or cannot be completed stops the next
door with its entry named, and leaves everything for the door after it.
"""

import concurrent.futures
import hashlib
import os
import re
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

from doorfiles import index_record, whose_turn_problems
from doorterm import answer_pause, DOOR_BINARY, DoorExited, DoorTerm, log_in, make_door_dir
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
    answer_pause(door)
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
            return came_through, snapshot(door_dir), leftovers(door_dir), whose_turn_problems(door_dir)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(killed_at, range(len(events))))

        # The states at the start of each save, and the state after the last one.
        starts = [i for i in range(len(events)) if is_group_start(events, i)]
        states = [results[i][1] for i in starts] + [traced_end]
        self.assertTrue(states[0] != states[-1], "the command changed nothing")
        group = 0
        for i, (came_through, state, left, turn) in enumerate(results):
            if group + 1 < len(starts) and i == starts[group + 1]:
                group += 1
            with self.subTest(kill=events[i][:2], path=os.path.basename(events[i][2])):
                self.assertFalse(came_through, "the door was not stopped there")
                self.assertEqual(left, [])
                self.assertEqual(turn, [])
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
        # The finished game and its winner line land together, and Q saves nothing after them.
        self.assertEqual(len(states), 2)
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


def turn_files():
    return {
        "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
        "GameFil.1": game_bytes([("Ann Lee", 0, "CATSDOG"), ("Bo Chan", 0, "QZEEAAI")],
                                "BCDEFGHIJKLMNOP"),
    }


def word(value):
    return struct.pack("<I", value)


def journal_bytes(entries):
    """A journal as the door writes it: "LXJNL2" CR LF, the entry count, each entry's kind, its
    temporary and target (length-prefixed), a rename's new size and CRC-32, then the CRC-32 of
    all that."""
    data = b"LXJNL2\r\n" + word(len(entries))
    for kind, temporary, target, contents in entries:
        data += kind + word(len(temporary)) + temporary + word(len(target)) + target
        if kind == b"R":
            data += word(len(contents)) + word(zlib.crc32(contents))
    return data + word(zlib.crc32(data))


def failing_call(door_dir, strace_args=None):
    """A caller's door that stops with a run-time error before the menu (under strace with
    these options, if any): its exit code and its console output."""
    args = ["LOCAL"]
    program = DOOR_BINARY
    if strace_args is not None:
        args = ["-qq", "-o", "/dev/null"] + strace_args + [DOOR_BINARY, "LOCAL"]
        program = STRACE
    with DoorTerm(args, cwd=door_dir, env=ENV, program=program) as door:
        try:
            door.wait_for("Please Log-In")
            door.send("someone else\r")
            door.wait_for("Press Any Key")
            door.send(" ")
            door.wait_for("Games needing another player:")
        except DoorExited:
            pass
        return door.wait_exit(), door.output_text()


def error_log(door_dir):
    path = os.path.join(door_dir, "Errors.Dat")
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as f:
        return f.read()


def call_log(door_dir):
    with open(os.path.join(door_dir, "Lexicade.Log"), "rb") as f:
        return f.read()


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class JournalFaultTest(unittest.TestCase):
    """What a door meets in a journal a dead door left, and the I/O errors of a save."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-journal-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def door_dir(self, name):
        return make_door_dir(os.path.join(self.tmp, name), files=turn_files())

    def killed_between_the_renames(self, name):
        """A turn's save stopped after the game file's rename, before the index's."""
        door_dir = self.door_dir(name)
        renames = "rename,renameat,renameat2"
        options = ["-o", "/dev/null", "-e", "trace=" + renames,
                   "-e", f"inject={renames}:signal=SIGKILL:when=2"]
        self.assertFalse(run_door(door_dir, options, pass_turn))
        self.assertIn(JOURNAL, os.listdir(door_dir))
        self.assertTrue(whose_turn_problems(door_dir), "the kill left no half-made save")
        return door_dir

    def test_a_journal_that_cannot_be_read_waits_for_the_next_door(self):
        cases = [
            ("EACCES at its open", "openat", "EACCES", 5),
            ("EMFILE at its open", "openat", "EMFILE", 5),
            ("EIO at its read", "read", "EIO", 100),
        ]
        for what, syscall, error, code in cases:
            with self.subTest(what):
                door_dir = self.killed_between_the_renames(syscall + error)
                left = leftovers(door_dir)
                journal = os.path.join(door_dir, JOURNAL)
                # The door opens it by its name in the door directory; a read names its file.
                options = ["-P", JOURNAL, "-P", journal, "-e", f"trace={syscall}",
                           "-e", f"inject={syscall}:error={error}:when=1"]
                status, output = failing_call(door_dir, options)
                self.assertEqual(status, code)
                self.assertEqual(leftovers(door_dir), left)  # the journal and its temporary
                told = "Lexicade.Jnl: it cannot be read, and the game files need the next door"
                self.assertIn(told, output)
                self.assertIn(told.encode(), error_log(door_dir))
                self.assertIn(f"run-time error {code}".encode(), call_log(door_dir))
                # The next door, meeting no fault, completes the turn.
                next_call(door_dir)
                self.assertEqual(leftovers(door_dir), [])
                self.assertEqual(whose_turn_problems(door_dir), [])
                self.assertEqual(index_record(door_dir, 1)["current"], "Bo Chan")

    def test_a_journal_naming_other_files_is_refused_and_kept(self):
        cases = [
            ("the configuration", b"Lexicade.Cfg"),
            ("the lock file", b"Lexicade.Lck"),
            ("a file up the tree", b"../outside.txt"),
        ]
        for what, target in cases:
            with self.subTest(what):
                door_dir = self.door_dir(what.replace(" ", "-"))
                with open(os.path.join(door_dir, "..", "outside.txt"), "wb") as f:
                    f.write(b"someone else's")
                with open(os.path.join(door_dir, "Lexicade.Lck"), "wb"):
                    pass
                temporary = b"./.Lexicade.Cfg.lxt1.aaaaaa"
                with open(os.path.join(door_dir, temporary.decode()), "wb") as f:
                    f.write(b"planted")
                journal = journal_bytes([(b"R", b"./.GameFil.1.lxt1.bbbbbb", b"GameFil.1", b"x"),
                                         (b"D", b"", target, b"")])
                with open(os.path.join(door_dir, JOURNAL), "wb") as f:
                    f.write(journal)
                before = {n: open(os.path.join(door_dir, n), "rb").read()
                          for n in os.listdir(door_dir) if os.path.isfile(os.path.join(door_dir, n))}
                status, output = failing_call(door_dir)
                self.assertEqual(status, 5)
                told = "at Lexicade.Jnl entry 2, delete " + target.decode()
                self.assertIn(told, output)
                log = error_log(door_dir)
                self.assertIn(told.encode(), log)
                self.assertIn(b"the journal is kept, nothing was changed", log)
                after = {n: open(os.path.join(door_dir, n), "rb").read()
                         for n in before}
                for name in before:
                    if name not in ("Errors.Dat", "Lexicade.Log"):
                        self.assertEqual(after[name], before[name], name)
                with open(os.path.join(door_dir, "..", "outside.txt"), "rb") as f:
                    self.assertEqual(f.read(), b"someone else's")

    def test_a_journal_that_cannot_be_completed_names_its_entry(self):
        door_dir = self.killed_between_the_renames("blocked")
        os.remove(os.path.join(door_dir, "Lexigam.Ndx"))
        os.mkdir(os.path.join(door_dir, "Lexigam.Ndx"))
        for call in range(2):  # call after call, the same plain words
            status, output = failing_call(door_dir)
            self.assertEqual(status, 5)
            self.assertRegex(output, r"File access denied at Lexicade\.Jnl entry 2, "
                                     r"\./\.Lexigam\.Ndx\.lxt\d+\.\w{6} over Lexigam\.Ndx: it "
                                     r"cannot be completed, and the game files need the sysop")
        self.assertEqual(error_log(door_dir).count(b"at Lexicade.Jnl entry 2"), 2)
        # Those calls saved nothing, and the call log says so.
        self.assertEqual(len(re.findall(rb"\| run-time error 5 \| games -\r\n", call_log(door_dir))), 2)
        self.assertIn(JOURNAL, os.listdir(door_dir))
        # Once the sysop clears the way, the next door completes the turn.
        os.rmdir(os.path.join(door_dir, "Lexigam.Ndx"))
        next_call(door_dir)
        self.assertEqual(leftovers(door_dir), [])
        self.assertEqual(whose_turn_problems(door_dir), [])

    def test_an_io_error_at_each_directory_fsync_and_rename_of_a_save_is_a_write_error(self):
        base = self.door_dir("base")
        traced = os.path.join(self.tmp, "traced")
        shutil.copytree(base, traced)
        events = save_events(traced, pass_turn)
        points = [e for e in events
                  if e[0] in ("rename", "renameat", "renameat2")
                  or (e[0] == "fsync" and os.path.isdir(e[2]))]
        self.assertGreaterEqual(len([e for e in points if e[0] == "fsync"]), 3)
        journal_at = next(i for i, e in enumerate(events) if e[0] == "journal-write")
        old = snapshot(base)

        def failed_at(event):
            name, n, _ = event
            door_dir = os.path.join(self.tmp, f"{name}-{n}")
            shutil.copytree(base, door_dir)
            options = ["-o", "/dev/null", "-e", f"trace={name}",
                       "-e", f"inject={name}:error=EIO:when={n}"]
            args = ["-qq"] + options + [DOOR_BINARY, "LOCAL"]
            with DoorTerm(args, cwd=door_dir, env=ENV, program=STRACE) as door:
                try:
                    pass_turn(door)
                except DoorExited:
                    pass
                status, output = door.wait_exit(), door.output_text()
            logged, calls = error_log(door_dir), call_log(door_dir)
            next_call(door_dir)
            return status, output, logged, calls, snapshot(door_dir), leftovers(door_dir), \
                whose_turn_problems(door_dir)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(failed_at, points))
        for event, (status, output, logged, calls, state, left, turn) in zip(points, results):
            with self.subTest(fault=event[:2], path=os.path.basename(event[2])):
                self.assertEqual(status, 101)
                self.assertIn(b"Error Code Generated: 101 Address: ", logged)
                self.assertRegex(calls, rb"\| run-time error 101 \| games -\r\n\Z")
                if events.index(event) < journal_at:
                    self.assertIn("the game files were not changed", output)
                    self.assertTrue(state == old, describe(state))
                else:
                    self.assertRegex(output, "the change is (kept and will be completed by the "
                                             "next door|made, and the next door finishes)")
                    self.assertNotIn("the game files were not changed", output)
                    self.assertTrue(state != old, "the next door lost the kept change")
                self.assertEqual(left, [])
                self.assertEqual(turn, [])


HEX = r"(?:\\x[0-9a-f]{2})*"
# Files of the door directory that no save writes, left out of the model.
UNMODELLED = {"Lexicade.Log", "Errors.Dat", "Lexicade.Lck"}


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def traced_file_steps(door_dir, drive):
    """The steps the door took on the files of its directory, in order, from a trace: ("create",
    name), ("write", name, bytes), ("sync", name or "." for the directory), ("rename", old,
    new), ("unlink", name)."""
    log = os.path.join(os.path.dirname(door_dir), "steps.log")
    calls = "openat,write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"
    assert run_door(door_dir, ["-o", log, "-y", "-xx", "-s", "1000000", "-e", "trace=" + calls],
                    drive), "the traced run did not come through"
    real = os.path.realpath(door_dir)

    def local(raw):
        path = os.path.normpath(os.path.join(real, os.fsdecode(unhex(raw))))
        if path == real:
            return "."
        name = os.path.basename(path)
        return name if os.path.dirname(path) == real and name not in UNMODELLED else None

    steps = []
    with open(log) as f:
        for line in f:
            m = re.match(rf"(\w+)\((.*)\)\s+=\s+(-?\d+)(?:<({HEX})>)?", line)
            if not m or int(m.group(3)) < 0:
                continue
            call, args = m.group(1), m.group(2)
            strings = re.findall(rf'"({HEX})"', args)
            fd = re.match(rf"\d+<({HEX})>", args)
            on = local(fd.group(1)) if fd else None
            if call == "openat" and "O_CREAT" in args and m.group(4) is not None:
                name = local(m.group(4))
                if name not in (None, "."):
                    steps.append(("create", name))
            elif call == "write" and on not in (None, "."):
                steps.append(("write", on, unhex(strings[0])))
            elif call in ("fsync", "fdatasync") and on is not None:
                steps.append(("sync", on))
            elif call.startswith("rename"):
                old, new = local(strings[0]), local(strings[1])
                if old and new:
                    steps.append(("rename", old, new))
            elif call.startswith("unlink") and local(strings[-1]):
                steps.append(("unlink", local(strings[-1])))
    return steps


class StrictCrashModel:
    """A directory under a strict crash model: a file's bytes are on disk once it is synced (an
    unsynced file comes back empty), and a name made, renamed or removed once its directory is
    synced; until then each such change may be on disk or not, whatever the others did."""

    def __init__(self, base_dir):
        self.now, self.kept = [], []  # by file: bytes written, bytes on disk
        self.names, self.synced = {}, {}  # name -> file: as the door sees it, as on disk
        self.pending = []  # changes of names since the directory was last synced
        for name in os.listdir(base_dir):
            path = os.path.join(base_dir, name)
            if name not in UNMODELLED and os.path.isfile(path):
                with open(path, "rb") as f:
                    data = f.read()
                self.names[name] = self.synced[name] = self.new_file(data)

    def new_file(self, data=b""):
        self.now.append(data)
        self.kept.append(data)
        return len(self.now) - 1

    @staticmethod
    def change(names, step):
        if step[0] == "create":
            names.setdefault(step[1], step[2])
        elif step[0] == "rename" and step[1] in names:
            names[step[2]] = names.pop(step[1])
        elif step[0] == "unlink":
            names.pop(step[1], None)

    def take(self, step):
        if step[0] == "create":
            if step[1] in self.names:
                return
            step = ("create", step[1], self.new_file())
        if step[0] in ("create", "rename", "unlink"):
            self.pending.append(step)
            self.change(self.names, step)
        elif step[0] == "write":
            self.now[self.names[step[1]]] += step[2]
        elif step[1] == ".":
            self.synced, self.pending = dict(self.names), []
        elif step[1] in self.names:
            self.kept[self.names[step[1]]] = self.now[self.names[step[1]]]

    def crash_states(self):
        """Every directory a crash now may leave: name -> bytes."""
        for chosen in range(2 ** len(self.pending)):
            names = dict(self.synced)
            for k, step in enumerate(self.pending):
                if chosen >> k & 1:
                    self.change(names, step)
            yield {name: self.kept[file] for name, file in names.items()}


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class StrictCrashTest(unittest.TestCase):
    """A turn's save replayed on the strict crash model, at each of its steps: whichever of its
    unsynced changes the disk kept, the next door finds the old files or the new ones."""

    def test_every_crash_state_of_a_turn_save_gives_the_old_files_or_the_new(self):
        tmp = tempfile.mkdtemp(prefix="lexidoor-strict-")
        self.addCleanup(shutil.rmtree, tmp, True)
        base = make_door_dir(os.path.join(tmp, "base"), files=turn_files())
        traced = os.path.join(tmp, "traced")
        shutil.copytree(base, traced)
        steps = traced_file_steps(traced, pass_turn)
        first = next(i for i, s in enumerate(steps) if s[0] == "create" and TEMPORARY.match(s[1]))
        old, new = snapshot(base), snapshot(traced)
        self.assertTrue(old != new, "the save changed nothing")
        # The temporaries of a door still running are no strays: the states are for after it.
        door_pid = int(re.search(r"\.lxt(\d+)\.", steps[first][1]).group(1))
        deadline = time.monotonic() + 30
        while os.path.exists(f"/proc/{door_pid}") and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(os.path.exists(f"/proc/{door_pid}"), "the traced door did not end")

        model = StrictCrashModel(base)
        states = {}
        for k, step in enumerate(steps):
            model.take(step)
            if k >= first:
                for state in model.crash_states():
                    states.setdefault(tuple(sorted(state.items())), k)
        # The model gives the states on both sides of the renames with the journal on disk.
        journalled = [dict(state) for state in states if JOURNAL in dict(state)]
        self.assertIn(old["GameFil.1"], [state["GameFil.1"] for state in journalled])
        self.assertIn(new["GameFil.1"], [state["GameFil.1"] for state in journalled])

        def next_door_on(numbered):
            number, state = numbered
            door_dir = os.path.join(tmp, f"state-{number}")
            shutil.copytree(base, door_dir)
            for name in os.listdir(door_dir):
                if name not in UNMODELLED and os.path.isfile(os.path.join(door_dir, name)):
                    os.remove(os.path.join(door_dir, name))
            for name, data in state:
                with open(os.path.join(door_dir, name), "wb") as f:
                    f.write(data)
            try:
                next_call(door_dir)
            except DoorExited as stopped:
                return str(stopped).splitlines()[0], None, None, None
            return None, snapshot(door_dir), leftovers(door_dir), whose_turn_problems(door_dir)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = list(pool.map(next_door_on, enumerate(states)))
        for (state, k), (stopped, after, left, turn) in zip(states.items(), results):
            with self.subTest(step=steps[k][:2], names=[n for n, _ in state]):
                self.assertIsNone(stopped)
                self.assertTrue(after in (old, new), f"a mix of the old files and the new: "
                                                     f"{describe(after)}")
                self.assertEqual(left, [])
                self.assertEqual(turn, [])


if __name__ == "__main__":
    unittest.main()
