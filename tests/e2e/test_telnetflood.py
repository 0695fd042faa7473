"""A telnet caller who floods the door with option requests and reads nothing: the door
answers each option at most once per change of its state, stops reading a caller who does not
read, keeps its memory bounded, and goes on with the call in order once the caller reads."""

import fcntl
import os
import shutil
import socket
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import CONFIG_NAME, DoorTerm, dorinfo, make_door_dir, to_menu  # noqa: E402
from remotecaller import DO, DONT, IAC, WILL, WONT, RemoteCaller, free_port  # noqa: E402

TELOPT_ECHO = 1
FLOOD_SECONDS = 2.0
FLOOD_DEADLINE = 60.0
# The door's resident memory is a few megabytes; without a bound on its answers it grew by
# tens of megabytes a second under this flood.
RSS_CAP_KB = 64 * 1024


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for the door")


def connect_small(port, timeout=10.0):
    """A connection whose receive buffer is small, so that not reading soon tells."""
    deadline = time.monotonic() + timeout
    while True:
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        try:
            sock.connect(("127.0.0.1", port))
            sock.setblocking(False)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def unsent(sock):
    """Bytes the caller sent that the door has not read yet (the socket's send queue)."""
    return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ, b"\0" * 4))[0]


class TelnetFlood(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-flood-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp, config={12: "NO"}, files={"Dorinfo1.Def": dorinfo()})
        port = free_port()
        self.local = DoorTerm([os.path.join(self.door, CONFIG_NAME)], cwd=self.door,
                              env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port},telnet"})
        self.local.start()
        self.addCleanup(self.local.close)
        self.sock = connect_small(port)
        self.addCleanup(self.sock.close)

    def flood(self):
        """Sends option requests without reading for a while; returns the door's largest
        resident memory seen, whether the door held the sending up, and what is left of the
        last request."""
        # Requests for every option, over and over, and echo turned off and on again: each
        # of those is a change of state and is answered every time.
        requests = b"".join(bytes([IAC, DO, x, IAC, WILL, x]) for x in range(256))
        toggles = bytes([IAC, DONT, TELOPT_ECHO, IAC, DO, TELOPT_ECHO]) * 16
        chunk = requests + toggles
        largest, held_up, pending, total = 0, False, b"", 0
        # At least FLOOD_SECONDS, and on a busy machine (where this loop sends slowly) on until
        # the door has held the sending up, within a deadline.
        start = time.monotonic()
        while True:
            now = time.monotonic()
            if now > start + FLOOD_DEADLINE or (now > start + FLOOD_SECONDS and held_up):
                break
            if not pending:
                pending = chunk
            try:
                sent = self.sock.send(pending)
                pending = pending[sent:]
                total += sent
            except BlockingIOError:
                held_up = True
                time.sleep(0.01)
            largest = max(largest, resident_kb(self.local.proc.pid))
            self.local.pump(0.0)
        # The rest of a request cut off by the deadline, sent once the door reads again.
        return largest, held_up, pending[:(3 - total % 3) % 3]

    def test_caller_who_floods_and_does_not_read_is_held_up_with_bounded_memory(self):
        largest, held_up, rest = self.flood()
        self.assertLess(largest, RSS_CAP_KB, "the door's memory grew without bound")
        self.assertTrue(held_up, "the door kept reading a caller who reads nothing")
        self.assertTrue(self.local.running())

        # The caller reads now, answering nothing until the door has taken the whole flood:
        # the door answers what is left of it, and the call goes on in order.
        caller = RemoteCaller(self.sock, telnet=True)
        caller.answering = False
        caller.wait_until(lambda c: unsent(self.sock) == 0, timeout=20, what="the flood taken")
        caller.send_raw(rest)
        caller.pump(0.3)
        caller.answering = True
        caller.wait_for("Press Any Key")
        answers = [(cmd, opt) for cmd, opt in caller.commands if opt not in (TELOPT_ECHO, 3)]
        refusals = {}
        for cmd, opt in answers:
            refusals[(cmd, opt)] = refusals.get((cmd, opt), 0) + 1
        self.assertTrue(refusals, "the requests were answered")
        self.assertEqual(max(refusals.values()), 1, "a refusal is sent once per option")
        self.assertTrue(all(cmd in (WONT, DONT) for cmd, _ in refusals))
        to_menu(caller)
        caller.send("Q")
        caller.wait_for("Thank you for playing")
        caller.wait_closed(timeout=20)
        self.assertEqual(self.local.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
