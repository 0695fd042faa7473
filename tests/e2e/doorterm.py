"""Shared end-to-end harness: runs the real door in a pseudo-terminal and reads its screen.

A test makes its own door directory (a copy of BUILD/door in a temporary folder, with
configuration lines replaced as it needs), starts BUILD/lexidoor there in an 80 x 25 pty,
and reads what a terminal would show through pyte.  Waits always have a deadline; the child
is always killed when the terminal is closed.

    with DoorTerm(["LOCAL"], cwd=make_door_dir(tmp)) as door:
        door.wait_for("Your first name")
        door.send("JOHN\r")
        ...
        self.assertEqual(door.wait_exit(), 0)

Environment: LEXIDOOR_BUILD (the build directory, default SOURCE/build) and LEXIDOOR_SOURCE
(the source directory, default two levels above this file).
"""

import codecs
import errno
import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

import pyte

SOURCE_DIR = os.environ.get(
    "LEXIDOOR_SOURCE",
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD_DIR = os.environ.get("LEXIDOOR_BUILD", os.path.join(SOURCE_DIR, "build"))
DOOR_BINARY = os.path.join(BUILD_DIR, "lexidoor")
READY_DOOR_DIR = os.path.join(BUILD_DIR, "door")
CONFIG_NAME = "Lexicade.Cfg"

ROWS = 25
COLS = 80
DEFAULT_TIMEOUT = 10.0

# Keys as a terminal sends them (xterm / VT220 style).
ENTER = b"\r"
ESC = b"\x1b"
BACKSPACE = b"\x7f"
UP = b"\x1b[A"
DOWN = b"\x1b[B"
RIGHT = b"\x1b[C"
LEFT = b"\x1b[D"
HOME = b"\x1b[H"
END = b"\x1b[F"
DELETE = b"\x1b[3~"
F1, F2, F3, F4 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1bOS"
F5, F6, F7, F8 = b"\x1b[15~", b"\x1b[17~", b"\x1b[18~", b"\x1b[19~"
F9, F10 = b"\x1b[20~", b"\x1b[21~"


def build_path(*parts):
    """A path inside the build directory."""
    return os.path.join(BUILD_DIR, *parts)


def read_config_lines(path):
    """The lines of a configuration file (CR LF or CR ends), without their ends."""
    with open(path, "rb") as f:
        data = f.read()
    data = data.split(b"\x1a", 1)[0]
    lines = data.replace(b"\r\n", b"\r").split(b"\r")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line.decode("cp437") for line in lines]


def config_bytes(lines):
    """A configuration file's bytes: each line ended with CR LF, as DOS editors wrote it."""
    return b"".join(line.encode("cp437") + b"\r\n" for line in lines)


def shipped_files(source=READY_DOOR_DIR):
    """The names of the files a door directory ships with: the data files of the source tree
    (screens, help, configuration) and the built dictionary. Whatever a local game left in
    BUILD/door (games, bulletins, error log) is not among them."""
    data = os.path.join(SOURCE_DIR, "data")
    names = [n for n in os.listdir(data)
             if n.lower().endswith((".ans", ".asc", ".hlp")) or n == CONFIG_NAME]
    names.append("lexicade.dic")
    return sorted(n for n in names if os.path.isfile(os.path.join(source, n)))


def shipped_copy(name):
    """Where a shipped file of the ready door directory comes from: the source tree's data/ and
    the built dictionary, so that edits a sysop made in BUILD/door (which builds keep) never
    reach a test."""
    if name == "lexicade.dic":
        return build_path("lexicade.dic")
    return os.path.join(SOURCE_DIR, "data", name)


def make_door_dir(parent=None, config=None, config_text=None, files=None, remove=(),
                  source=READY_DOOR_DIR):
    """Copy the shipped files of the ready door directory into a new folder; returns its path.

    parent:      folder to make the door directory in (default: a new temporary folder;
                 the caller removes it, e.g. with unittest's addCleanup(shutil.rmtree, ...)).
    config:      {line number (1-based): text} replacing lines of Lexicade.Cfg; lines past
                 the end are added (blank lines fill any gap).
    config_text: bytes or str written as Lexicade.Cfg instead (exact bytes: for odd files).
    files:       {name: bytes or str} extra or replaced files in the door directory.
    remove:      names of files to delete from the copy (e.g. "openscr.ans", CONFIG_NAME).
    """
    if parent is None:
        parent = tempfile.mkdtemp(prefix="lexidoor-e2e-")
    door = os.path.join(parent, "door")
    if not os.path.isdir(source):
        raise RuntimeError(f"no ready door directory at {source}: build the door_dir target")
    os.makedirs(door)
    for name in shipped_files(source):
        shutil.copy2(shipped_copy(name) if source == READY_DOOR_DIR else os.path.join(source, name),
                     os.path.join(door, name))
    cfg = os.path.join(door, CONFIG_NAME)
    if config_text is not None:
        data = config_text.encode("cp437") if isinstance(config_text, str) else config_text
        with open(cfg, "wb") as f:
            f.write(data)
    elif config:
        lines = read_config_lines(cfg)
        for number, text in sorted(config.items()):
            while len(lines) < number:
                lines.append("")
            lines[number - 1] = text
        with open(cfg, "wb") as f:
            f.write(config_bytes(lines))
    for name, data in (files or {}).items():
        target = os.path.join(door, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data.encode("cp437") if isinstance(data, str) else data)
    for name in remove:
        os.remove(os.path.join(door, name))
    return door


class DoorExited(AssertionError):
    """The door ended while a test still waited for something on its screen."""


class DoorTerm:
    """The door (or another built program) running in an 80 x 25 pseudo-terminal."""

    def __init__(self, args=("LOCAL",), cwd=None, env=None, program=DOOR_BINARY,
                 rows=ROWS, cols=COLS, pass_fds=(), preexec=None):
        self.args = list(args)
        self.cwd = cwd
        self.program = program
        self.rows, self.cols = rows, cols
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.output = bytearray()  # every byte the program wrote to the terminal
        self.initial_attrs = None
        self.returncode = None
        self.proc = None
        self.master = self.slave = None
        full_env = dict(os.environ)
        full_env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm"})
        full_env.update(env or {})
        self.env = full_env
        self.pass_fds = tuple(pass_fds)
        self.preexec = preexec  # run in the child last before the program (limits, user ids)

    # --- life cycle -----------------------------------------------------------------

    def start(self):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ,
                    struct.pack("HHHH", self.rows, self.cols, 0, 0))
        slave = self.slave
        self.initial_attrs = termios.tcgetattr(slave)  # the modes the program found

        preexec = self.preexec

        def controlling_tty():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            if preexec is not None:
                preexec()

        # The parent keeps its slave end open: reads on the master then never fail with EIO
        # when the child exits, and the terminal's modes can be read after the end.
        self.proc = subprocess.Popen(
            [self.program] + self.args, cwd=self.cwd, env=self.env,
            stdin=slave, stdout=slave, stderr=slave, close_fds=True,
            pass_fds=self.pass_fds, preexec_fn=controlling_tty)
        os.set_blocking(self.master, False)
        return self

    def close(self):
        """Kill the child if it still runs and release the terminal."""
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                self.proc.kill()
            self.proc.wait()
        if self.proc is not None and self.returncode is None:
            self.returncode = self.proc.returncode
        for fd in (self.master, self.slave):
            if fd is not None:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.slave = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    # --- output ---------------------------------------------------------------------

    def pump(self, timeout=0.0):
        """Read what the program has written (waiting up to timeout for the first byte)."""
        got = False
        wait = timeout
        while self.master is not None:
            ready, _, _ = select.select([self.master], [], [], wait)
            if not ready:
                break
            try:
                data = os.read(self.master, 65536)
            except OSError as e:
                if e.errno in (errno.EAGAIN, errno.EWOULDBLOCK):
                    break
                if e.errno == errno.EIO:
                    break
                raise
            if not data:
                break
            got = True
            self.output += data
            self.stream.feed(self.decoder.decode(data))
            wait = 0.0
        return got

    def text(self):
        """The screen as one string: its rows joined with newlines, trailing blanks cut."""
        return "\n".join(self.rows_text())

    def rows_text(self):
        """The screen's rows (index 0 is row 1), trailing blanks cut."""
        return [line.rstrip() for line in self.screen.display]

    def row(self, number):
        """Row number (1-based, as the door counts) of the screen, trailing blanks cut."""
        return self.screen.display[number - 1].rstrip()

    def cursor(self):
        """The cursor as (row, column), 1-based."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def output_text(self):
        """Everything the program wrote so far, decoded from UTF-8."""
        return bytes(self.output).decode("utf-8", errors="replace")

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def _fail(self, what):
        raise AssertionError(f"{what}\n--- screen ---\n{self.text()}\n--------------")

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
        """Pump output until predicate(self) is true; fail with the screen at the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump(0.0)
            if predicate(self):
                return
            if not self.running():
                self.pump(0.05)
                if predicate(self):
                    return
                raise DoorExited(
                    f"program ended (code {self.proc.returncode}) while waiting for {what}"
                    f"\n--- screen ---\n{self.text()}\n--------------")
            left = deadline - time.monotonic()
            if left <= 0:
                self._fail(f"timed out waiting for {what}")
            self.pump(min(left, 0.05))

    def wait_for(self, text, timeout=DEFAULT_TIMEOUT):
        """Wait until text (str, or a compiled regex) shows on the screen; returns the screen."""
        if isinstance(text, re.Pattern):
            self.wait_until(lambda d: text.search(d.text()), timeout, f"/{text.pattern}/")
        else:
            self.wait_until(lambda d: text in d.text(), timeout, repr(text))
        return self.text()

    def wait_for_output(self, data, timeout=DEFAULT_TIMEOUT):
        """Wait until the raw output holds data (bytes), e.g. an escape sequence."""
        self.wait_until(lambda d: data in d.output, timeout, repr(data))

    def settle(self, quiet=0.3, timeout=DEFAULT_TIMEOUT):
        """Wait until the program has written nothing for quiet seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.pump(quiet):
                return self.text()
        return self.text()

    # --- input ----------------------------------------------------------------------

    def send(self, keys):
        """Type keys: bytes as they are, str encoded as CP437 (the door's own bytes)."""
        if isinstance(keys, str):
            keys = keys.encode("cp437")
        os.write(self.master, keys)

    def signal(self, sig):
        self.proc.send_signal(sig)

    # --- end ------------------------------------------------------------------------

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Wait for the program to end, reading its last output; returns the exit code.

        A program ended by a signal gives minus the signal's number, as subprocess does."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            left = deadline - time.monotonic()
            if left <= 0:
                self._fail("timed out waiting for the program to end")
            self.pump(min(left, 0.05))
        self.pump(0.05)
        self.returncode = self.proc.returncode
        return self.returncode

    def tty_attrs(self):
        """The terminal's termios modes now (e.g. after the end, to see they were restored)."""
        return termios.tcgetattr(self.slave)


def run_door(args, cwd, env=None, timeout=DEFAULT_TIMEOUT, keys=b""):
    """Run the door to its end in a pty, typing keys first; returns (exit code, screen text)."""
    with DoorTerm(args, cwd=cwd, env=env) as door:
        if keys:
            door.send(keys)
        code = door.wait_exit(timeout)
        return code, door.text()


# --- the door's records, a caller's drop file, and the way to the main menu -----------------

def field(text, capacity):
    """A length-prefixed string of the given capacity as its bytes: a length byte, the text in
    CP437, zeros up to the capacity."""
    data = text.encode("cp437")
    return bytes([len(data)]) + data + bytes(capacity - len(data))


def text_field(data, offset, capacity):
    """The text of the length-prefixed string of the given capacity at offset."""
    length = data[offset]
    assert length <= capacity, (offset, length)
    return data[offset + 1:offset + 1 + length].decode("cp437")


def int16(data, offset):
    """The signed little-endian 16-bit integer at offset."""
    return struct.unpack_from("<h", data, offset)[0]


def dorinfo(first="MARY", last="JONES", minutes=45):
    """A remote caller's Dorinfo1.Def (QBBS's drop file, which the sample configuration reads
    in the door directory): a call on COM1 at 2400 with colour."""
    return "\r\n".join(["THE TEST BOARD", "JOE", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0",
                        first, last, "SPRINGFIELD, IL", "1", "100", str(minutes)]) + "\r\n"


def answer_pause(term):
    """Answers the pause after a message: the key goes once "Press Any Key..." shows, since the
    pause first drops what was typed ahead of it."""
    term.wait_for("Press Any Key...")
    term.send(" ")


def to_menu(term):
    """From the opening screen past the caller's games to the main menu; term is the door's
    terminal or a RemoteCaller."""
    term.wait_for("Press Any Key...")
    term.send(" ")
    term.wait_for("Games needing another player:")
    term.wait_for("Press Any Key...")
    term.send(" ")
    term.wait_for("Your Command?")


def open_move_editor_on_game_one(term):
    """From the main menu to the move editor of game 1: P, the game, and P again."""
    term.send("P")
    term.wait_for("Enter Game Number [1..9] (Q to Quit):")
    term.send("1")
    term.wait_for("min Remain) Your Command?")
    term.settle()
    term.send("P")
    term.wait_for("Press [Enter] when Finished")


def join_game_one_to_wait(term):
    """From the main menu: J, game 1 and a vote to wait for more players, back at the menu."""
    term.send("J")
    term.wait_for("What game # would you like to join? [Q to Quit]")
    term.send("1")
    term.wait_for("Your Vote [Y/N]?")
    term.send("N")
    term.wait_for("Your Command?")


def quit_game_screen_and_door(term):
    """From the game screen's command prompt: Q to the main menu and Q out of the door."""
    term.send("Q")
    term.wait_for("Your Command?")
    term.send("Q")


def join_game_one(term, name, starts):
    """A local log-in under the name that joins game 1 voting to start it; starts: the vote
    starts the game (its two screens are answered). Ends with the main menu drawn."""
    log_in(term, name)
    term.send("J")
    term.wait_for("What game # would you like to join? [Q to Quit]")
    term.send("1")
    term.wait_for("Your Vote [Y/N]?")
    term.send("Y")
    if starts:
        term.wait_for("The Game is now ready to begin!")
        term.send(" ")
        term.wait_for("The game will proceed in the following order:")
        term.wait_for("Press Any Key")
        term.send(" ")
    term.wait_until(lambda d: "<P>lay your Hand" in d.text(), what="the main menu")


def log_in(term, name):
    """A local log-in under the name, on to the main menu."""
    term.wait_for("Please Log-In:")
    term.send(name + "\r")
    to_menu(term)
