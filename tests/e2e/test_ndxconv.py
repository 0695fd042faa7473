"""The index converter run as a sysop runs it: in the door's directory, at a terminal."""

import os
import subprocess
import sys
import tempfile
import unittest

from doorterm import BUILD_DIR, DoorTerm, field

NDXCONV = os.path.join(BUILD_DIR, "ndxconv")


def old_record(k, names=(), current="", started=False, passed=(), votes=(), completed=False):
    """One 142-byte record of the previous layout."""
    names = list(names) + [""] * (4 - len(names))
    record = b"".join(field(n, 25) for n in names)  # 0..103
    record += field(str(k), 1)                       # 104
    record += field(current, 25)                     # 106
    record += bytes([int(started)])                  # 132
    record += bytes(int(p in passed) for p in range(1, 5))   # 133..136
    record += bytes(int(p in votes) for p in range(1, 5))    # 137..140
    record += bytes([int(completed)])                # 141
    assert len(record) == 142
    return record


def new_record(k, names=(), current="", started=False, passed=(), votes=(), completed=False):
    """One 226-byte record of the current layout, with no last-played dates."""
    names = list(names) + [""] * (4 - len(names))
    record = b"".join(field(n, 25) for n in names)  # 0..103
    record += field("", 20) * 4                      # 104..187
    record += field(str(k), 1)                       # 188
    record += field(current, 25)                     # 190
    record += bytes([int(started)])                  # 216
    record += bytes(int(p in passed) for p in range(1, 5))   # 217..220
    record += bytes(int(p in votes) for p in range(1, 5))    # 221..224
    record += bytes([int(completed)])                # 225
    assert len(record) == 226
    return record


GAMES = {
    2: dict(names=("Ann Lee", "Bob Stone"), current="Bob Stone", started=True, passed=(1,),
            votes=(1, 2)),
    5: dict(names=("Cid Moor",), votes=(1,)),
    9: dict(names=("Dee", "Eve", "Fay"), current="Dee", started=True, completed=True),
}


def index(record):
    return b"".join(record(k, **GAMES.get(k, {})) for k in range(1, 10))


class NdxConvTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.path = os.path.join(self.dir, "LexiGam.Ndx")

    def tearDown(self):
        self.tmp.cleanup()

    def run_converter(self, answer):
        with DoorTerm([], cwd=self.dir, program=NDXCONV) as term:
            term.wait_for("Continue? [y/N]:")
            term.send(answer)
            code = term.wait_exit()
            return code, term.text()

    def test_converts_an_old_index(self):
        old = index(old_record)
        self.assertEqual(len(old), 1278)
        with open(self.path, "wb") as f:
            f.write(old)
        code, screen = self.run_converter(b"y\r")
        self.assertEqual(code, 0)
        self.assertIn("Lexicade Door Index File Converter", screen)
        self.assertIn("Update is Complete!", screen)
        with open(self.path, "rb") as f:
            converted = f.read()
        self.assertEqual(len(converted), 2034)
        self.assertEqual(converted, index(new_record))
        # Nothing beside the index but the doors' lock file (no temporary, no journal).
        self.assertEqual(sorted(os.listdir(self.dir)), ["LexiGam.Ndx", "Lexicade.Lck"])

    def test_waits_for_a_door_and_then_changes_nothing(self):
        old = index(old_record)
        with open(self.path, "wb") as f:
            f.write(old)
        # A door holds the lock on the files for the whole wait.
        holder = subprocess.Popen(
            [sys.executable, "-c",
             "import fcntl, time\n"
             "f = open('Lexicade.Lck', 'a+')\n"
             "fcntl.lockf(f, fcntl.LOCK_EX)\n"
             "print('held', flush=True)\n"
             "time.sleep(60)\n"],
            cwd=self.dir, stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        with DoorTerm([], cwd=self.dir, program=NDXCONV) as term:
            term.wait_for("Continue? [y/N]:")
            term.send(b"y\r")
            term.wait_for("Please wait...")
            code = term.wait_exit(20)
            screen = term.text()
        self.assertEqual(code, 1)
        self.assertIn("The game files are busy, please try again.", screen)
        self.assertIn("Nothing was changed.", screen)
        self.assertNotIn("Update is Complete!", screen)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), old)

    def test_leaves_a_converted_index_alone(self):
        current = index(new_record)
        with open(self.path, "wb") as f:
            f.write(current)
        code, screen = self.run_converter(b"y\r")
        self.assertEqual(code, 0)
        self.assertIn("already a v3.0f Index file", screen)
        self.assertIn("Nothing was changed.", screen)
        self.assertNotIn("Update is Complete!", screen)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), current)

    def test_no_leaves_the_old_index(self):
        old = index(old_record)
        with open(self.path, "wb") as f:
            f.write(old)
        code, screen = self.run_converter(b"\r")
        self.assertEqual(code, 0)
        self.assertNotIn("Update is Complete!", screen)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(), old)


if __name__ == "__main__":
    unittest.main()
