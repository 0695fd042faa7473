"""The host's import of a member's change, and a member's import of the host's result, killed
at each step of its save: the real door runs lexidoor --league
under strace, which kills it with SIGKILL at one fsync, rename or unlink (each in turn, counted
from a traced run of the same import). The next run must complete what the dead one left: the
member's change taken exactly once, its results waiting for both members (never lost, never
two of one), the member's change settled and its copy confirmed, no journal and no temporary
file left, and the files equal to those of an import that was never killed."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from doorterm import CONFIG_NAME, DOOR_BINARY, DoorTerm, join_game_one_to_wait, log_in
from leagueboards import League
from test_crash import STRACE, SYSCALLS, TEMPORARY

DEADLINE = 60


def syscall_counts(log):
    """How often each of SYSCALLS was made in an strace log: the steps a kill may land on."""
    counts = {}
    with open(log) as f:
        for line in f:
            m = re.match(r"(?:\d+\s+)?(\w+)\(", line)
            if m and m.group(1) in SYSCALLS:
                counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    return counts


@unittest.skipUnless(STRACE, "strace is not installed or may not trace here")
class LeagueImportKilled(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-leaguecrash-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.league = League(self.tmp)
        with DoorTerm(["LOCAL"], cwd=self.league.doors["EAST"]) as door:
            log_in(door, "ann lee")
            join_game_one_to_wait(door)
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 0)
        self.league.deliver("EAST")
        # The host as the mail left it, to start every run from.
        self.hub = os.path.join(self.tmp, "HUB")
        self.saved = os.path.join(self.tmp, "saved")
        shutil.copytree(self.hub, self.saved, symlinks=True)

    def restore(self):
        shutil.rmtree(self.hub)
        shutil.copytree(self.saved, self.hub, symlinks=True)

    def run_import(self, strace_args=None, board="HUB"):
        command = [DOOR_BINARY, "--league", os.path.join(self.league.doors[board], CONFIG_NAME)]
        if strace_args is not None:
            command = [STRACE, "-f", *strace_args, *command]
        return subprocess.run(command, cwd=self.tmp, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=DEADLINE, start_new_session=True, text=True)

    def outcome(self):
        door = self.league.doors["HUB"]
        files = {}
        for name in ("Lexigam.Ndx", "GameFil.1"):
            with open(os.path.join(door, name), "rb") as f:
                files[name] = f.read()
        out = self.league.outbox("HUB")
        # The packets a mailer takes (a copy cut short by the kill lies under a dot name).
        addressees = sorted(self.league.addressee(os.path.join(out, n)) for n in os.listdir(out)
                            if not n.startswith("."))
        stray = [n for n in os.listdir(door) + os.listdir(os.path.join(door, "League"))
                 if TEMPORARY.match(n) or n == "Lexicade.Jnl"]
        with open(os.path.join(door, "League.Dat"), encoding="ascii") as f:
            games = [line for line in f.read().splitlines() if line.startswith("GAME\t")]
        return files, addressees, stray, games, os.listdir(self.league.inbound("HUB"))

    def test_an_import_killed_at_any_step_is_completed_by_the_next(self):
        log = os.path.join(self.tmp, "trace.log")
        traced = self.run_import(["-o", log, "-e", "trace=" + ",".join(SYSCALLS)])
        self.assertEqual(traced.returncode, 0, traced.stdout + traced.stderr)
        expected = self.outcome()
        self.assertEqual(expected[1], ["EAST", "WEST"])
        self.assertEqual(expected[2], [])
        self.assertEqual(len(expected[3]), 1)
        self.assertRegex(expected[3][0], r"^GAME\t1\t1\t")
        counts = syscall_counts(log)
        self.assertGreater(sum(counts.values()), 5)
        for name, total in sorted(counts.items()):
            for n in range(1, total + 1):
                with self.subTest(killed_at=f"{name} {n}"):
                    self.restore()
                    killed = self.run_import(["-o", "/dev/null", "-e", f"trace={name}",
                                              "-e", f"inject={name}:signal=SIGKILL:when={n}"])
                    self.assertNotEqual(killed.returncode, 0, "the door was not killed")
                    again = self.run_import()
                    self.assertIn(again.returncode, (0, 1), again.stdout + again.stderr)
                    files, addressees, stray, games, inbound = self.outcome()
                    self.assertTrue(files == expected[0], "the host's files differ")
                    self.assertEqual(addressees, ["EAST", "WEST"])
                    self.assertEqual(stray, [])
                    self.assertEqual([g.split("\t")[:3] for g in games], [["GAME", "1", "1"]])
                    self.assertEqual([n for n in inbound if n.endswith(".lxp")], [])

    def test_a_members_import_killed_at_any_step_is_completed_by_the_next(self):
        self.assertEqual(self.run_import().returncode, 0)
        self.league.deliver("HUB")
        east = os.path.join(self.tmp, "EAST")
        saved = os.path.join(self.tmp, "saved-east")
        shutil.copytree(east, saved, symlinks=True)
        log = os.path.join(self.tmp, "trace-east.log")
        traced = self.run_import(["-o", log, "-e", "trace=" + ",".join(SYSCALLS)], "EAST")
        self.assertEqual(traced.returncode, 0, traced.stdout + traced.stderr)

        def outcome():
            door = self.league.doors["EAST"]
            with open(os.path.join(door, "Lexigam.Ndx"), "rb") as f:
                index = f.read()
            with open(os.path.join(door, "GameFil.1"), "rb") as f:
                game = f.read()
            with open(os.path.join(door, "League.Dat"), encoding="ascii") as f:
                entries = sorted(line.split("\t")[0] + ("\t" + line.split("\t")[2] if line.startswith("GAME") else "")
                                 for line in f.read().splitlines() if not line.startswith("MEMBER"))
            stray = [n for n in os.listdir(door) if TEMPORARY.match(n) or n == "Lexicade.Jnl"]
            inbound = [n for n in os.listdir(self.league.inbound("EAST")) if n.endswith(".lxp")]
            return index, game, entries, stray, inbound

        expected = outcome()
        self.assertEqual(expected[2], ["GAME\t1", "SERIAL"], "confirmed, nothing pending")
        counts = syscall_counts(log)
        self.assertGreater(sum(counts.values()), 3)
        for name, total in sorted(counts.items()):
            for n in range(1, total + 1):
                with self.subTest(killed_at=f"{name} {n}"):
                    shutil.rmtree(east)
                    shutil.copytree(saved, east, symlinks=True)
                    killed = self.run_import(["-o", "/dev/null", "-e", f"trace={name}",
                                              "-e", f"inject={name}:signal=SIGKILL:when={n}"], "EAST")
                    self.assertNotEqual(killed.returncode, 0, "the door was not killed")
                    again = self.run_import(board="EAST")
                    self.assertIn(again.returncode, (0, 1), again.stdout + again.stderr)
                    self.assertTrue(outcome() == expected, f"{outcome()[2:]} != {expected[2:]}")


if __name__ == "__main__":
    unittest.main()
