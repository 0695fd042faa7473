"""A league game carried by the real mailer: three boards on this machine, each with its door
directory, a binkley-style outbound and an inbound, and binkd on loopback ports. The host's
binkd listens; a member's binkd polls the host, which in one session sends the member's
changes and brings back the host's results. Callers of all three boards join one game by
local log-ins (the host's own caller's change reaching both members at their next poll), lexidoor --league runs after each poll, and after each round every board's
Lexigam.Ndx and GameFil.n agree byte for byte. Also the host's binkd killed while it takes
a packet: the half-received file, under binkd's own temporary name in the very inbound the
door reads, is never taken, and the packet sent again once binkd runs again is imported
once. And a game whose bag is empty played to its end on a member, the end carried to the
host and the host's result to both members only by binkd's polls: every board then holds the
same completed game and names its winner once. Skipped where binkd is not installed."""

import hashlib
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import unittest

from doorfiles import game_file, index_record
from doorterm import (answer_pause, CONFIG_NAME, DOOR_BINARY, RIGHT, DoorTerm,
                      join_game_one_to_wait, log_in, make_door_dir, open_move_editor_on_game_one,
                      quit_game_screen_and_door)
from mailer import BINKD, DEADLINE, free_port, listening, start_binkd, wait_for
from test_play import game_bytes, index_bytes

BOARDS = {"HUB": "21:3/100", "EAST": "21:3/110", "WEST": "21:4/7"}


class CuttingRelay:
    """A link between a member's binkd and the host's that, on its first session, lets through
    half of the first block of file data the member sends and then nothing more, so that a
    kill lands while the host's binkd holds part of a file. Later sessions pass as they are.
    It reads binkp's frames (two bytes: the command bit and a 15-bit length), so the binkd
    that calls through it runs with crypt off."""

    def __init__(self, target):
        self.target = target
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.cut = threading.Event()
        self.sessions = 0
        self.sockets = []
        threading.Thread(target=self.accept, daemon=True).start()

    def close(self):
        for s in self.sockets + [self.listener]:
            try:
                s.close()
            except OSError:
                pass

    def drop(self):
        """Ends the held session's connections."""
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def accept(self):
        while True:
            try:
                caller, _ = self.listener.accept()
            except OSError:
                return
            host = socket.create_connection(("127.0.0.1", self.target))
            self.sockets += [caller, host]
            self.sessions += 1
            cutting = self.sessions == 1
            threading.Thread(target=self.pump, args=(host, caller, False), daemon=True).start()
            threading.Thread(target=self.pump, args=(caller, host, cutting), daemon=True).start()

    @staticmethod
    def exactly(source, count):
        data = b""
        while len(data) < count:
            more = source.recv(count - len(data))
            if not more:
                raise OSError("closed")
            data += more
        return data

    def pump(self, source, sink, cutting):
        try:
            while True:
                if not cutting:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
                    continue
                head = self.exactly(source, 2)
                size = (head[0] & 0x7F) << 8 | head[1]
                body = self.exactly(source, size)
                if head[0] & 0x80 or size < 2:
                    sink.sendall(head + body)
                    continue
                half = size // 2
                sink.sendall(bytes([half >> 8, half & 0xFF]) + body[:half])
                self.cut.set()
                while source.recv(65536):  # the rest never reaches the host
                    pass
                return
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class BinkdBoards(unittest.TestCase):
    """The three boards with their binkd set up and the host's binkd listening."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-leaguebinkd-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        secret = os.path.join(self.tmp, "words.key")
        with open(secret, "wb") as f:
            f.write(b"the league's secret, long enough to sign with")
        os.chmod(secret, 0o600)
        self.port = free_port()
        self.doors, self.configs = {}, {}
        for board, address in BOARDS.items():
            root = os.path.join(self.tmp, board)
            for sub in ("outbound", "inbound", "temp"):
                os.makedirs(os.path.join(root, sub))
            door = make_door_dir(root)
            lines = ["League   WORDS", f"Board    {address}  {board}", f"Host     {BOARDS['HUB']}"]
            lines += [f"Member   {a}  {b}" for b, a in BOARDS.items()]
            lines += [f"Outbound {root}/outbound 21", f"Inbound  {root}/inbound", "Flavour  normal",
                      f"Secret   {secret}"]
            with open(os.path.join(door, "League.Cfg"), "w") as f:
                f.write("\n".join(lines) + "\n")
            self.doors[board] = door
            self.configs[board] = self.binkd_config(board, root)
        self.host = self.start(["-s", self.configs["HUB"]])
        wait_for("the host's binkd to listen", lambda: listening(self.port))

    def binkd_config(self, board, root):
        lines = [f"domain leaguenet {root}/outbound 21", f"address {BOARDS[board]}@leaguenet",
                 f'sysname "Board {board}"', 'sysop "Sysop"', 'location "loopback"',
                 "nodeinfo TCP,BINKP", f"inbound {root}/inbound",
                 f"inbound-nonsecure {root}/inbound", f"temp-inbound {root}/temp",
                 f"pid-file {root}/binkd.pid", f"log {root}/binkd.log", "loglevel 4", "conlog 0"]
        if board == "HUB":
            lines += [f"iport {self.port}", "bindaddr 127.0.0.1", "maxclients 1"]
            lines += [f"node {a}@leaguenet - leaguepw" for b, a in BOARDS.items() if b != "HUB"]
        else:
            lines.append(f"node {BOARDS['HUB']}@leaguenet 127.0.0.1:{self.port} leaguepw")
        path = os.path.join(root, "binkd.cfg")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def start(self, args):
        return start_binkd(self, args)

    def poll(self, member):
        """The member's mailer calls the host once: its changes go, the host's results come."""
        process = self.start(["-p", "-P", BOARDS["HUB"] + "@leaguenet", self.configs[member]])
        try:
            process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail("the polling binkd did not finish")
        self.assertEqual(process.returncode, 0)

    def league(self, board):
        run = subprocess.run([DOOR_BINARY, "--league", os.path.join(self.doors[board], CONFIG_NAME)],
                             cwd=self.tmp, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=DEADLINE, start_new_session=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        return run.stdout.splitlines()

    def packets_in(self, board):
        inbound = os.path.join(self.tmp, board, "inbound")
        return [n for n in os.listdir(inbound) if n.endswith(".lxp")]

    def join(self, board, name):
        with DoorTerm(["LOCAL"], cwd=self.doors[board]) as door:
            log_in(door, name)
            join_game_one_to_wait(door)
            door.send("Q")
            self.assertEqual(door.wait_exit(15), 0)

    def files(self, board):
        found = {}
        for name in ["Lexigam.Ndx", "GameFil.1"]:
            path = os.path.join(self.doors[board], name)
            with open(path, "rb") as f:
                found[name] = f.read()
        return found

    def round(self, member):
        """The member's change to the host and the host's result back to both members."""
        self.poll(member)
        wait_for("the change in the host's inbound", lambda: self.packets_in("HUB"))
        hub = self.league("HUB")
        self.assertEqual(len(hub), 1, hub)
        self.assertIn(": accepted: ", hub[0])
        for board in ("EAST", "WEST"):
            self.poll(board)
            wait_for("the result in the inbound of " + board, lambda: self.packets_in(board))
            lines = self.league(board)
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(": accepted: game 1 sequence", lines[0])
        for board in ("EAST", "WEST"):
            self.assertTrue(self.files(board) == self.files("HUB"), board + " differs from the host")


@unittest.skipUnless(BINKD, "binkd is not installed: the league over the real mailer is skipped")
class LeagueOverBinkd(BinkdBoards):

    def test_callers_of_three_boards_join_one_game_over_binkd(self):
        self.join("EAST", "ann lee")
        self.round("EAST")
        self.join("WEST", "bo chan")
        self.round("WEST")
        # The host's own caller: its results reach both members at their next poll.
        self.join("HUB", "cy dee")
        for board in ("EAST", "WEST"):
            self.poll(board)
            wait_for("the result in the inbound of " + board, lambda: self.packets_in(board))
            self.assertEqual(len(self.league(board)), 1)
            self.assertTrue(self.files(board) == self.files("HUB"), board + " differs from the host")
        self.assertEqual(index_record(self.doors["EAST"], 1)["names"],
                         ["Ann Lee@EAST", "Bo Chan@WEST", "Cy Dee@HUB", ""])
        # The mailer sent and deleted every packet the door handed it.
        for board in BOARDS:
            self.assertEqual(os.listdir(os.path.join(self.doors[board], "League")), [], board)

    def test_a_packet_cut_off_by_a_killed_binkd_is_taken_once_it_comes_whole(self):
        # The host's binkd receives into the door's inbound itself, under its own temporary
        # names, and keeps what it has of a file across a restart.
        root = os.path.join(self.tmp, "HUB")
        with open(self.configs["HUB"]) as f:
            lines = [line for line in f.read().splitlines() if not line.startswith("temp-inbound ")]
        with open(self.configs["HUB"], "w") as f:
            f.write("\n".join(lines) + "\n")
        os.killpg(self.host.pid, signal.SIGTERM)
        self.host.wait(timeout=DEADLINE)
        wait_for("the host's binkd to stop", lambda: not listening(self.port))
        self.host = self.start(["-s", self.configs["HUB"]])
        wait_for("the host's binkd to listen", lambda: listening(self.port))

        relay = CuttingRelay(self.port)
        self.addCleanup(relay.close)
        east = self.configs["EAST"]
        with open(east) as f:
            text = f.read()
        with open(east, "w") as f:
            f.write(text.replace(f"127.0.0.1:{self.port}", f"127.0.0.1:{relay.port}"))

        self.join("EAST", "ann lee")
        inbound = os.path.join(root, "inbound")
        poll = self.start(["-p", "-r", "-P", BOARDS["HUB"] + "@leaguenet", east])
        wait_for("half a block of the packet to reach the host", relay.cut.is_set)
        wait_for("the host's binkd to hold part of the packet",
                 lambda: any(os.path.getsize(os.path.join(inbound, n)) > 0
                             for n in os.listdir(inbound)))
        os.killpg(self.host.pid, signal.SIGKILL)
        self.host.wait(timeout=DEADLINE)
        relay.drop()
        try:
            poll.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail("the member's binkd did not end its broken session")

        partial = os.listdir(inbound)
        self.assertTrue(partial, "binkd kept nothing of the cut-off packet")
        self.assertEqual(self.packets_in("HUB"), [], partial)
        # The door takes nothing of what binkd is still receiving, and leaves it where it is.
        self.assertEqual(self.league("HUB"), [])
        self.assertEqual(sorted(os.listdir(inbound)), sorted(partial))
        self.assertFalse(os.path.exists(os.path.join(self.doors["HUB"], "GameFil.1")))

        # What a killed binkd leaves behind, cleared as a sysop's restart does: its pid file
        # and the busy flags of the session it had.
        stale = [os.path.join(root, "binkd.pid")] + [
            os.path.join(root, "outbound", n) for n in os.listdir(os.path.join(root, "outbound"))
            if n.endswith((".bsy", ".csy"))]
        for path in stale:
            if os.path.exists(path):
                os.remove(path)
        self.host = self.start(["-s", self.configs["HUB"]])
        wait_for("the host's binkd to listen again", lambda: listening(self.port))
        self.poll("EAST")
        wait_for("the whole packet in the host's inbound", lambda: self.packets_in("HUB"))
        hub = self.league("HUB")
        self.assertEqual(len(hub), 1, hub)
        self.assertRegex(hub[0], r": accepted: join of game 1 by Ann Lee@EAST$")
        self.assertEqual(self.league("HUB"), [])
        self.assertEqual(index_record(self.doors["HUB"], 1)["names"], ["Ann Lee@EAST", "", "", ""])
        # The host's result reaches the member through the mended link, and the boards agree.
        self.poll("EAST")
        wait_for("the result in the inbound of EAST", lambda: self.packets_in("EAST"))
        lines = self.league("EAST")
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(": accepted: game 1 sequence 1", lines[0])
        self.assertTrue(self.files("EAST") == self.files("HUB"), "EAST differs from the host")


@unittest.skipUnless(BINKD, "binkd is not installed: the league over the real mailer is skipped")
class LeagueEndOverBinkd(BinkdBoards):
    """Game 1 of players of all three boards, its bag empty, stands confirmed on every board;
    a member's caller plays out the last tiles and only binkd's polls carry the end."""

    PLAYERS = [("Ann Lee@EAST", 0, "CAT"), ("Bo Chan@WEST", 0, "?"), ("Cy Dee@HUB", 0, "QZ")]

    def setUp(self):
        super().setUp()
        index = index_bytes(1, [p[0] for p in self.PLAYERS], self.PLAYERS[0][0])
        game = game_bytes(self.PLAYERS, "")
        # The state every board agrees on: game 1's index record, its file, its removed points.
        state = index[:226] + b"\x01" + game + b"\x00\x00"
        confirmed = hashlib.sha256(state).hexdigest()
        for door in self.doors.values():
            for name, data in (("Lexigam.Ndx", index), ("GameFil.1", game),
                               ("League.Dat", f"SERIAL\t0\r\nGAME\t1\t12\t{confirmed}\t{confirmed}\r\n".encode())):
                with open(os.path.join(door, name), "wb") as f:
                    f.write(data)

    def winners(self, board):
        path = os.path.join(self.doors[board], "Winners.Blt")
        if not os.path.exists(path):
            return []
        with open(path, "rb") as f:
            return f.read().split(b"\r\n")[6:]

    def test_the_last_tiles_played_on_a_member_end_the_game_on_every_board_over_binkd(self):
        with DoorTerm(["LOCAL"], cwd=self.doors["EAST"]) as door:
            log_in(door, "ann lee")
            open_move_editor_on_game_one(door)
            door.send(b"C" + RIGHT + b"A" + RIGHT + b"T\r")
            door.wait_for("This game has been completed!")
            answer_pause(door)
            door.wait_for("min Remain) Your Command?")
            quit_game_screen_and_door(door)
            self.assertEqual(door.wait_exit(15), 1)
        for board in BOARDS:
            self.assertEqual(self.winners(board), [], board)

        self.poll("EAST")
        wait_for("the end in the host's inbound", lambda: self.packets_in("HUB"))
        hub = self.league("HUB")
        self.assertEqual(len(hub), 1, hub)
        self.assertRegex(hub[0], r": accepted: .* of game 1 by Ann Lee@EAST$")
        for board in ("EAST", "WEST"):
            self.poll(board)
            wait_for("the result in the inbound of " + board, lambda: self.packets_in(board))
            lines = self.league(board)
            self.assertEqual(len(lines), 1, lines)
            self.assertRegex(lines[0], r": accepted: game 1 sequence 13$")

        winner = [b"Ann Lee@EAST".ljust(31) + b"30", b""]
        for board in BOARDS:
            self.assertTrue(self.files(board) == self.files("HUB"), board + " differs from the host")
            self.assertEqual(index_record(self.doors[board], 1)["completed"], 1, board)
            self.assertEqual([(p["name"], p["score"]) for p in game_file(self.doors[board], 1)["players"][:3]],
                             [("Ann Lee@EAST", 30), ("Bo Chan@WEST", 0), ("Cy Dee@HUB", -20)], board)
            self.assertEqual(self.winners(board), winner, board)
        # The mailer sent every packet the door handed it (WEST handed it none), and later
        # runs name nobody twice.
        for board in ("EAST", "HUB"):
            self.assertEqual(os.listdir(os.path.join(self.doors[board], "League")), [], board)
        for board in BOARDS:
            self.assertEqual(self.league(board), [], board)
            self.assertEqual(self.winners(board), winner, board)


if __name__ == "__main__":
    unittest.main()
