"""The door directory as others may leave it: every node's user may write there, so anything
can stand where the door expects its files. A FIFO or a link to a device ends the door at once
with a run-time error that names the file; links planted at the files the door writes are
replaced or refused, never written through; a file-size limit is a write error; and two
nodes running as two users of one group share the files as the README sets them up.

Every check of a file reads its bytes."""

import os
import re
import resource
import shutil
import stat
import tempfile
import unittest

from doorfiles import index_record
from doorterm import (DOOR_BINARY, DoorExited, DoorTerm, dorinfo, join_game_one, log_in,
                      make_door_dir, shipped_files)
from test_play import game_bytes, index_bytes

ENV = {"LEXIDOOR_SEED": "4242"}
TWO_PLAYERS = {
    "Lexigam.Ndx": index_bytes(1, ["Ann Lee", "Bo Chan"], "Ann Lee"),
    "GameFil.1": game_bytes([("Ann Lee", 0, "CATSDOG"), ("Bo Chan", 0, "QZEEAAI")],
                            "BCDEFGHIJKLMNOP"),
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def to_game_one(door):
    """A local call of Ann Lee on to her game 1, as far as the door gets."""
    log_in(door, "ann lee")
    door.send("P")
    door.wait_for("Enter Game Number [1..9] (Q to Quit):")
    door.send("1")
    door.wait_for("min Remain) Your Command?")


def pass_and_leave(door):
    """Passes the turn on the game screen and leaves it with Q, which saves the turn."""
    door.send("S")
    door.wait_for("Do You Really Want to Pass your Turn?")
    door.send("Y")
    door.settle(0.2)
    door.send("Q")
    door.wait_until(lambda d: "<P>lay your Hand" in d.text() and "Your Command?" in d.text(),
                    what="the main menu")


def concede_game_one(door):
    log_in(door, "ann lee")
    door.send("C")
    door.wait_for("Enter Game Number [1..9] (Q to Quit):")
    door.send("1")
    door.wait_for("Do you really want to Concede this Game? [Y/N]:")
    door.send("Y")
    door.wait_for("Your Command?")


def refused(name):
    """The console line of a door that refused the file."""
    return re.compile(r"Run-time error 5 at [0-9A-F]{4}:[0-9A-F]{4}: (\./)?" + re.escape(name) +
                      r" is (not a regular file|a symbolic link, not the door's own file)\.")


class PlantedFileTest(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-planted-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def test_a_fifo_or_a_device_where_a_file_is_read_ends_the_door_saying_which(self):
        fifo = lambda path: os.mkfifo(path)
        zero = lambda path: os.symlink("/dev/zero", path)
        local, remote = ["LOCAL"], ["Lexicade.Cfg"]
        cases = [
            ("Lexigam.Ndx", fifo, local), ("GameFil.1", fifo, local),
            ("Dorinfo1.Def", fifo, remote), ("openscr.ans", fifo, local),
            ("Lexigam.Ndx", zero, local), ("GameFil.1", zero, local),
            ("Lexicade.Cfg", zero, local), ("Dorinfo1.Def", zero, remote),
            ("openscr.ans", zero, local),
        ]
        for i, (name, plant, args) in enumerate(cases):
            with self.subTest(name=name, planted=plant is fifo and "FIFO" or "/dev/zero"):
                files = dict(TWO_PLAYERS, **{"Dorinfo1.Def": dorinfo("ANN", "LEE")})
                door_dir = make_door_dir(os.path.join(self.tmp, str(i)), files=files)
                os.remove(os.path.join(door_dir, name))
                plant(os.path.join(door_dir, name))
                with DoorTerm(args, cwd=door_dir, env=ENV) as door:
                    if args == local:
                        with self.assertRaises(DoorExited):
                            to_game_one(door)
                    self.assertEqual(door.wait_exit(), 5)
                    self.assertRegex(door.output_text(), refused(name))
                self.assertRegex(read(os.path.join(door_dir, "Errors.Dat")),
                                 rb"Error Code Generated: 5 Address: [0-9A-F]{4}:[0-9A-F]{4}\r\n\Z")
                if name != "Lexigam.Ndx":
                    self.assertEqual(read(os.path.join(door_dir, "Lexigam.Ndx")),
                                     TWO_PLAYERS["Lexigam.Ndx"])

    def test_links_at_the_bulletins_and_the_call_log_are_never_written_through(self):
        door_dir = make_door_dir(os.path.join(self.tmp, "bulletins"), files=TWO_PLAYERS)
        outside = os.path.join(self.tmp, "outside")
        os.makedirs(outside)
        for name in ("ans", "log"):
            with open(os.path.join(outside, name), "wb") as f:
                f.write(b"keep")
        os.symlink(os.path.join(outside, "ans"), os.path.join(door_dir, "lexiblt.ans"))
        os.symlink(os.path.join(outside, "asc"), os.path.join(door_dir, "lexiblt.asc"))  # dangling
        os.symlink(os.path.join(outside, "log"), os.path.join(door_dir, "Lexicade.Log"))
        with DoorTerm(["LOCAL"], cwd=door_dir, env=ENV) as door:
            to_game_one(door)
            pass_and_leave(door)
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 1)  # the bulletins were written
        for name in ("lexiblt.ans", "lexiblt.asc"):
            path = os.path.join(door_dir, name)
            self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode), name)
            self.assertIn(b"Lexicade Door Bulletin!", read(path))
        self.assertEqual(sorted(os.listdir(outside)), ["ans", "log"])
        self.assertEqual(read(os.path.join(outside, "ans")), b"keep")
        self.assertEqual(read(os.path.join(outside, "log")), b"keep")
        self.assertTrue(os.path.islink(os.path.join(door_dir, "Lexicade.Log")))

    def test_a_link_at_a_file_the_door_keeps_ends_the_door_and_changes_nothing(self):
        for name in ("Winners.Blt", "Removed.Dat"):
            with self.subTest(name):
                door_dir = make_door_dir(os.path.join(self.tmp, name), files=TWO_PLAYERS)
                target = os.path.join(self.tmp, name + ".target")
                with open(target, "wb") as f:
                    f.write(b"keep")
                os.symlink(target, os.path.join(door_dir, name))
                os.symlink(target, os.path.join(door_dir, "Errors.Dat"))
                with DoorTerm(["LOCAL"], cwd=door_dir, env=ENV) as door:
                    with self.assertRaises(DoorExited):
                        concede_game_one(door)
                    self.assertEqual(door.wait_exit(), 5)
                    self.assertRegex(door.output_text(), refused(name))
                self.assertEqual(read(target), b"keep")
                self.assertEqual(read(os.path.join(door_dir, "Lexigam.Ndx")),
                                 TWO_PLAYERS["Lexigam.Ndx"])
                self.assertEqual(read(os.path.join(door_dir, "GameFil.1")),
                                 TWO_PLAYERS["GameFil.1"])


# Spare ids: two node users and their group, known to no user database.
GROUP, NODE_ONE, NODE_TWO = 47110, 47111, 47112


@unittest.skipUnless(os.geteuid() == 0, "two user ids need root to switch to them")
class SharedGroupTest(unittest.TestCase):
    """The README's setup for nodes run as several users: one group, a setgid door directory
    it may write, each node's door under its own user id with the usual umask 022."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-group-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        os.chmod(self.tmp, 0o755)
        self.door_dir = make_door_dir(self.tmp)
        os.chown(self.door_dir, 0, GROUP)
        os.chmod(self.door_dir, 0o2775)
        # The program where both users may run it, whatever the build directory allows.
        self.program = os.path.join(self.tmp, "lexidoor")
        shutil.copy(DOOR_BINARY, self.program)
        os.chmod(self.program, 0o755)

    def node(self, uid):
        def become():
            os.setgroups([])
            os.setgid(GROUP)
            os.setuid(uid)
            os.umask(0o022)
        return DoorTerm(["LOCAL"], cwd=self.door_dir, env=ENV, program=self.program,
                        preexec=become)

    def join_game_one(self, uid, name, started):
        with self.node(uid) as door:
            join_game_one(door, name, started)
            door.send("Q")
            self.assertIn(door.wait_exit(15), (0, 1), door.output_text())

    def test_the_second_node_saves_over_the_first_nodes_files(self):
        self.join_game_one(NODE_ONE, "ann lee", started=False)
        self.join_game_one(NODE_TWO, "bo chan", started=True)
        self.assertEqual(index_record(self.door_dir, 1)["names"], ["Ann Lee", "Bo Chan", "", ""])
        self.assertEqual(index_record(self.door_dir, 1)["started"], 1)
        self.assertFalse(os.path.exists(os.path.join(self.door_dir, "Errors.Dat")))
        # Whoever made or replaced them last, every node may write them all.
        for name in ("Lexigam.Ndx", "GameFil.1", "Lexicade.Lck", "Lexicade.Log",
                     "lexiblt.ans", "lexiblt.asc"):
            st = os.stat(os.path.join(self.door_dir, name))
            self.assertEqual((oct(st.st_mode & 0o777), st.st_gid), (oct(0o664), GROUP), name)

    def test_a_door_directory_it_may_not_write_ends_the_door_saying_so(self):
        os.chmod(self.door_dir, 0o2555)
        with self.node(NODE_ONE) as door:
            with self.assertRaises(DoorExited):
                log_in(door, "ann lee")
            self.assertEqual(door.wait_exit(), 5)
            self.assertRegex(door.output_text(), r"Run-time error 5 at [0-9A-F]{4}:[0-9A-F]{4}\.")
        self.assertEqual(sorted(os.listdir(self.door_dir)), sorted(shipped_files()))


class FileSizeLimitTest(unittest.TestCase):

    def test_a_save_past_the_file_size_limit_is_a_write_error(self):
        tmp = tempfile.mkdtemp(prefix="lexidoor-fsize-")
        self.addCleanup(shutil.rmtree, tmp, True)
        door_dir = make_door_dir(tmp, files=TWO_PLAYERS)

        def limit():  # less than a game file: its save cannot be written whole
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        with DoorTerm(["LOCAL"], cwd=door_dir, env=ENV, preexec=limit) as door:
            to_game_one(door)
            with self.assertRaises(DoorExited):
                pass_and_leave(door)
            self.assertEqual(door.wait_exit(), 101)
            self.assertIn("Disk full or write error: the game files were not changed.",
                          door.output_text())
        self.assertEqual(read(os.path.join(door_dir, "Lexigam.Ndx")), TWO_PLAYERS["Lexigam.Ndx"])
        self.assertEqual(read(os.path.join(door_dir, "GameFil.1")), TWO_PLAYERS["GameFil.1"])
        self.assertRegex(read(os.path.join(door_dir, "Errors.Dat")),
                         rb"Error Code Generated: 101 Address: [0-9A-F]{4}:[0-9A-F]{4}\r\n\Z")


if __name__ == "__main__":
    unittest.main()
