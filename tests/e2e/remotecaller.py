"""The caller's side of a remote call: a TCP client on loopback (or one end of a socket pair)
whose received bytes, decoded as CP437, go into a pyte screen of 80 x 25.

    port = free_port()
    with DoorTerm([cfg], cwd=door, env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as local:
        with RemoteCaller.connect(port) as caller:
            caller.wait_for("Press Any Key")
            caller.send(b"x")

In telnet mode the caller answers the door's negotiation (DO for what the door offers, DONT or
WONT for the rest; nothing while `answering` is off), keeps the commands it saw in `commands`,
and feeds only data to the screen, with a doubled 255 taken as one 255.
"""

import select
import socket
import time

import pyte

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
DEFAULT_TIMEOUT = 10.0


def free_port():
    """A TCP port on loopback that nothing listens on right now."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class RemoteCaller:
    def __init__(self, sock, telnet=False):
        self.sock = sock
        self.telnet = telnet
        self.raw = bytearray()       # every byte the door sent, telnet commands included
        self.data = bytearray()      # what the door sent as data
        self.commands = []           # telnet: (command, option) pairs the door sent
        self.answering = True        # telnet: the door's negotiation is answered
        self.closed_by_door = False
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self._pending = bytearray()  # an unfinished telnet sequence

    @classmethod
    def connect(cls, port, telnet=False, timeout=DEFAULT_TIMEOUT):
        """Connect to the door's listening port, retrying until it listens or the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                sock = socket.create_connection(("127.0.0.1", port), timeout=1.0)
                sock.setblocking(False)
                return cls(sock, telnet)
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.hang_up()
        return False

    def hang_up(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    # --- receiving ------------------------------------------------------------------

    def pump(self, timeout=0.0):
        got = False
        wait = timeout
        while self.sock is not None and not self.closed_by_door:
            ready, _, _ = select.select([self.sock], [], [], wait)
            if not ready:
                break
            try:
                chunk = self.sock.recv(65536)
            except BlockingIOError:
                break
            except ConnectionResetError:
                chunk = b""
            if not chunk:
                self.closed_by_door = True
                break
            got = True
            self.raw += chunk
            data = self._telnet_filter(chunk) if self.telnet else chunk
            self.data += data
            self.stream.feed(data.decode("cp437"))
            wait = 0.0
        return got

    def _telnet_filter(self, chunk):
        buf = self._pending + chunk
        out = bytearray()
        i = 0
        while i < len(buf):
            b = buf[i]
            if b != IAC:
                out.append(b)
                i += 1
                continue
            if i + 1 >= len(buf):
                break
            cmd = buf[i + 1]
            if cmd == IAC:
                out.append(IAC)
                i += 2
            elif cmd in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buf):
                    break
                self._answer(cmd, buf[i + 2])
                i += 3
            elif cmd == SB:
                end = buf.find(bytes([IAC, SE]), i + 2)
                if end < 0:
                    break
                i = end + 2
            else:
                self.commands.append((cmd, None))
                i += 2
        self._pending = bytearray(buf[i:])
        return bytes(out)

    def _answer(self, cmd, option):
        self.commands.append((cmd, option))
        if not self.answering:
            return
        if cmd == WILL:
            self.send_raw(bytes([IAC, DO, option]))
        elif cmd == DO:
            self.send_raw(bytes([IAC, WONT, option]))

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0.0)
            if predicate(self):
                return
            if self.closed_by_door:
                raise AssertionError(f"the door hung up while waiting for {what}\n{self.text()}")
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}\n--- caller's screen ---\n"
                                     f"{self.text()}\n-----------------------")
            self.pump(min(left, 0.05))

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        self.wait_until(lambda c: text in c.text(), timeout, repr(text))
        return self.text()

    def wait_for_data(self, data, timeout=DEFAULT_TIMEOUT):
        self.wait_until(lambda c: data in c.data, timeout, repr(data))

    def wait_closed(self, timeout=DEFAULT_TIMEOUT):
        """Read until the door closes the connection."""
        deadline = time.monotonic() + timeout
        while not self.closed_by_door:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("the door kept the line open")
            self.pump(min(left, 0.05))

    # --- sending --------------------------------------------------------------------

    def send_raw(self, data):
        if self.sock is not None:
            self.sock.sendall(data)

    def send(self, keys):
        """Type keys: str as CP437, bytes as they are; in telnet mode 255 is doubled."""
        if isinstance(keys, str):
            keys = keys.encode("cp437")
        if self.telnet:
            keys = keys.replace(bytes([IAC]), bytes([IAC, IAC]))
        self.send_raw(keys)
