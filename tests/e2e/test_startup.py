"""The door started the ways today's Linux BBS packages start a door: on a pseudo-terminal that
carries the caller (as its controlling terminal or not), with a DOOR32.SYS drop file that hands
over the caller's socket, and with no terminal at all, where its messages go to standard error.
Also drop files that give no name, and the options every program answers."""

import fcntl
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import (BUILD_DIR, CONFIG_NAME, DOOR_BINARY, SOURCE_DIR, DoorTerm, dorinfo,  # noqa: E402
                      make_door_dir)
from remotecaller import RemoteCaller, WILL, free_port  # noqa: E402

TELOPT_ECHO = 1


def door32(comm, handle, real="Ann Lee", alias="annie", minutes=40, emulation=1):
    """A DOOR32.SYS: comm type, handle, baud, BBS software, user record, real name, handle,
    security level, minutes left, emulation, node."""
    return "\r\n".join([str(comm), str(handle), "38400", "Test BBS 1.0", "7", real, alias,
                        "20", str(minutes), str(emulation), "1"]) + "\r\n"


def run_headless(args, cwd, env=None, stdin=b"", program=DOOR_BINARY, timeout=20):
    """A program started as a BBS starts it: no terminal at all (a new session, so no
    /dev/tty), standard input, output and error pipes. Returns (code, stdout, stderr)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run([program] + list(args), cwd=cwd, env=full_env, input=stdin,
                       capture_output=True, start_new_session=True, timeout=timeout)
    return p.returncode, p.stdout.decode("cp437"), p.stderr.decode("cp437")


class FdCaller:
    """The caller on a file descriptor (a pseudo-terminal's master, or a pipe pair): what it
    reads is all the caller gets, as what a BBS relays from the door's line."""

    def __init__(self, read_fd, write_fd=None):
        self.read_fd = read_fd
        self.write_fd = read_fd if write_fd is None else write_fd
        self.data = bytearray()

    def pump(self, timeout):
        ready, _, _ = select.select([self.read_fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.read_fd, 65536)
        except OSError:
            return False
        self.data += chunk
        return bool(chunk)

    def wait_until(self, predicate, timeout=15.0, what="condition"):
        deadline = time.monotonic() + timeout
        while not predicate(self):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}: {bytes(self.data)[-300:]!r}")
            self.pump(min(left, 0.05))

    def send(self, data):
        os.write(self.write_fd, data if isinstance(data, bytes) else data.encode())


def walk_through(caller):
    """Opening screen, status listing, main menu, Q: the same keys for every kind of line;
    caller is a RemoteCaller or an FdCaller."""
    for marker, seen, key in ((b"Press Any Key...", 1, b"x"), (b"Press Any Key...", 2, b"x"),
                              (b"Your Command? ", 1, b"Q"), (b"Please Wait!", 1, b"")):
        caller.wait_until(lambda c: c.data.count(marker) >= seen, what=repr(marker))
        if key:
            caller.send(key)


class StartedByABbs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-startup-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def door_dir(self, name, **kw):
        parent = os.path.join(self.tmp, name)
        os.makedirs(parent)
        return make_door_dir(parent, **kw)

    def socket_call_bytes(self):
        """Everything a caller on a plain socket receives in the walk-through."""
        door = self.door_dir("socket", files={"Dorinfo1.Def": dorinfo()})
        port = free_port()
        with DoorTerm([CONFIG_NAME], cwd=door,
                      env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as local:
            with RemoteCaller.connect(port) as caller:
                walk_through(caller)
                caller.wait_closed(timeout=15)
                self.assertEqual(local.wait_exit(), 0)
                return bytes(caller.data)

    def start_on_pty(self, door, controlling):
        """The door with the pty's slave as standard input, output and error, as forkpty or
        node-pty start it (controlling) or as a launcher that only hands the slave over."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        initial = termios.tcgetattr(slave)

        def make_controlling():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        env = dict(os.environ, LEXIDOOR_COM1="stdio", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        proc = subprocess.Popen([DOOR_BINARY, CONFIG_NAME], cwd=door, env=env, stdin=slave,
                                stdout=slave, stderr=slave, start_new_session=True,
                                preexec_fn=make_controlling if controlling else None)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, master, slave, initial

    def test_a_pty_caller_gets_exactly_what_a_socket_caller_gets(self):
        expected = self.socket_call_bytes()
        for controlling in (True, False):
            with self.subTest(controlling=controlling):
                door = self.door_dir(f"pty{int(controlling)}", files={"Dorinfo1.Def": dorinfo()})
                proc, master, slave, initial = self.start_on_pty(door, controlling)
                caller = FdCaller(master)
                # Keys work without Enter and come back unechoed: the line is raw.
                walk_through(caller)
                self.assertEqual(proc.wait(timeout=15), 0)
                while caller.pump(0.2):
                    pass
                # No second copy of the screens converted for a local screen, no status line.
                self.assertEqual(bytes(caller.data), expected)
                self.assertNotIn(b"[F10]=Chat Mode", caller.data)
                # The terminal is left as the launcher gave it (cooked, echoing).
                self.assertEqual(termios.tcgetattr(slave), initial)
                os.close(slave)

    def test_door32_telnet_socket_handed_over(self):
        door_end, caller_end = socket.socketpair()
        self.addCleanup(caller_end.close)
        handle = door_end.fileno()
        door = self.door_dir("door32", config={5: "./DOOR32"},
                             files={"DOOR32.SYS": door32(2, handle)})
        with DoorTerm([CONFIG_NAME], cwd=door, pass_fds=(handle,)) as local:
            door_end.close()
            caller_end.setblocking(False)
            caller = RemoteCaller(caller_end, telnet=True)
            caller.wait_for("Press Any Key...")
            self.assertIn((WILL, TELOPT_ECHO), caller.commands)
            caller.send("x")
            caller.wait_for("Games needing another player:")
            caller.send("x")
            caller.wait_for("Your Command?")
            local.wait_for("Your Command?")
            self.assertIn("Annie  Test Bbs 1.0", local.row(24))  # the handle
            self.assertIn("Baud=38400", local.row(24))
            caller.send("Q")
            caller.wait_for("Please Wait!")
            self.assertEqual(local.wait_exit(15), 0)

    def test_a_line_named_by_the_sysop_wins_over_the_handle_of_door32(self):
        door_end, caller_end = socket.socketpair()
        self.addCleanup(caller_end.close)
        handle = door_end.fileno()
        for how in ("environment", "command line"):
            with self.subTest(how=how):
                door = self.door_dir(how.replace(" ", ""), config={5: "./DOOR32"},
                                     files={"DOOR32.SYS": door32(2, handle)})
                port = free_port()
                listen = f"listen:127.0.0.1:{port}"
                if how == "environment":
                    args, env = [CONFIG_NAME], {"LEXIDOOR_COM1": listen}
                else:  # the command line wins over the environment as well
                    args, env = ["--line", listen, CONFIG_NAME], {"LEXIDOOR_COM1": "fd:77"}
                with DoorTerm(args, cwd=door, env=env, pass_fds=(handle,)) as local:
                    with RemoteCaller.connect(port) as caller:
                        caller.wait_for("Press Any Key...")
                    self.assertEqual(local.wait_exit(15), 0)
                    self.assertIn("Loss of Carrier (Com1) Detected!", local.text())
        door_end.close()
        caller_end.settimeout(5)
        # Every copy of the handed-over socket is closed, and nothing was ever sent on it.
        self.assertEqual(caller_end.recv(100), b"")

    def test_door32_local_call(self):
        door = self.door_dir("door32local", config={5: "/NOWHERE/DOOR32.SYS"},
                             files={"door32.sys": door32(0, 0)})
        # The drop file named on the command line wins over line 5.
        with DoorTerm(["--dropfile", os.path.join(door, "door32.sys"), CONFIG_NAME],
                      cwd=door) as local:
            local.wait_for("Press Any Key...")
            local.send(" ")
            local.wait_for("Games needing another player:")
            local.send(" ")
            local.wait_for("Your Command?")
            self.assertIn("Annie  Test Bbs 1.0", local.row(24))  # the handle
            self.assertIn("Baud=Local", local.row(24))
            local.send("Q")
            self.assertEqual(local.wait_exit(15), 0)

    def test_messages_go_to_standard_error_without_a_terminal(self):
        door = self.door_dir("headless", files={"Dorinfo1.Def": dorinfo()})
        bad_type = self.door_dir("badtype", config={5: "/BBS/NODE1/"})
        no_screen = self.door_dir("noscreen", config={5: "./DOOR32"},
                                  files={"Door32.Sys": door32(0, 0)}, remove=("openscr.ans",))
        cases = [
            (("LOCAL",), {}, door, 0,
             "Welcome to Lexicade Door v3.0f!\n\nLocal Playing Mode - Please enter your Full Name"
             " below!\n\nPlease Log-In: \nLocal Play Aborted!\n"),
            ((CONFIG_NAME,), {}, no_screen, 0,
             "The file: openscr.ans was not found!\nLooked for "
             f"{os.path.realpath(no_screen)}/openscr.ans"
             " (the door reads its files in the directory it starts in)\n"),
            ((), {}, door, 0, "Syntax:  LexiDoor [Lexicade.Cfg | Local]\n"),
            (("nothere.cfg",), {}, door, 0, "nothere.cfg file not found!  Halting...\n"),
            ((CONFIG_NAME,), {}, bad_type, 1, "Invalid Door Type in Lexicade.Cfg File!\n"),
            (("--dropfile", "/none/door.sys", CONFIG_NAME), {}, door, 0,
             "/none/door.sys File NOT Found!\n"),
            ((CONFIG_NAME,), {"LEXIDOOR_COM1": "fd:77"}, door, 0,
             "Unable to initialize Com1\nfd:77: Bad file descriptor\n"),
            ((CONFIG_NAME,), {"LEXIDOOR_COM1": "/dev/no-such-modem"}, door, 0,
             "Unable to initialize Com1\n/dev/no-such-modem: No such file or directory\n"),
        ]
        for args, env, cwd, code, message in cases:
            with self.subTest(args=args, env=env):
                got, out, err = run_headless(args, cwd, env)
                self.assertEqual(got, code)
                self.assertEqual(err, message)
                self.assertEqual(out, "")

    def test_a_door_started_outside_its_directory_says_where_it_looked(self):
        door = self.door_dir("home", files={"Dorinfo1.Def": dorinfo()})
        elsewhere = os.path.join(self.tmp, "elsewhere")
        os.makedirs(elsewhere)
        door_end, caller_end = socket.socketpair()
        self.addCleanup(caller_end.close)
        args = ["--dropfile", os.path.join(door, "Dorinfo1.Def") + ",QBBS",
                os.path.join(door, CONFIG_NAME)]
        p = subprocess.run([DOOR_BINARY] + args, cwd=elsewhere, capture_output=True,
                           env=dict(os.environ, LEXIDOOR_COM1=f"fd:{door_end.fileno()}"),
                           pass_fds=(door_end.fileno(),), start_new_session=True, timeout=20)
        door_end.close()
        self.assertEqual(p.returncode, 0)
        self.assertEqual(p.stderr.decode(),
                         "The file: openscr.ans was not found!\n"
                         f"Looked for {os.path.realpath(elsewhere)}/openscr.ans"
                         " (the door reads its files in the directory it starts in)\n")
        self.assertEqual(os.listdir(elsewhere), [], "no call log, nothing at all")
        self.assertFalse(os.path.exists(os.path.join(door, "Lexicade.Log")))

    def test_a_mistyped_number_says_which_file_and_line(self):
        for line in (9, 10):
            with self.subTest(line=line):
                door = self.door_dir(f"mistyped{line}", config={line: "three"},
                                     files={"Dorinfo1.Def": dorinfo()})
                code, out, err = run_headless([os.path.join(door, CONFIG_NAME)], door)
                self.assertEqual(code, 106)
                self.assertEqual(err.splitlines()[0],
                                 f"{os.path.realpath(door)}/{CONFIG_NAME}, line {line}, "
                                 'holds "three", which is not a number.')
                with open(os.path.join(door, "Errors.Dat"), "rb") as f:
                    self.assertRegex(f.read(), rb"Error Code Generated: 106 Address: ")

    def test_a_caller_on_standard_input_with_no_line_named_is_told_of(self):
        # inetd or socat hand the caller over on standard input; without LEXIDOOR_COMn=stdio
        # the door serves the serial device of line 1 (here COM4, /dev/ttyS3).
        door = self.door_dir("unnamed", config={1: "COM4"}, files={"Dorinfo1.Def": dorinfo()})
        env = {k: v for k, v in os.environ.items() if not k.startswith("LEXIDOOR_COM")}
        expected = ("Com4: no line is named, so the door serves /dev/ttyS3; for the caller on "
                    "standard input name it: LEXIDOOR_COM4=stdio or --line stdio")
        for kind in ("pipe", "socket"):
            with self.subTest(kind=kind):
                if kind == "pipe":
                    theirs, ours = os.pipe()
                else:
                    a, b = socket.socketpair()
                    theirs, ours = os.dup(a.fileno()), os.dup(b.fileno())
                    a.close()
                    b.close()
                self.addCleanup(os.close, ours)
                proc = subprocess.Popen([DOOR_BINARY, CONFIG_NAME], cwd=door, env=env,
                                        stdin=theirs, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
                os.close(theirs)
                self.addCleanup(lambda p=proc: p.poll() is None and p.kill())
                ready, _, _ = select.select([proc.stderr], [], [], 10)
                self.assertTrue(ready, "nothing on standard error")
                self.assertEqual(proc.stderr.readline().decode().rstrip("\n"), expected)
                proc.terminate()
                proc.wait(timeout=15)
                proc.stderr.close()

    def headless_remote_call(self, name):
        """A door with no terminal at all, its caller to come on a loopback port; returns the
        process (standard output and error piped) and the port."""
        door = self.door_dir(name, files={"Dorinfo1.Def": dorinfo()})
        port = free_port()
        env = dict(os.environ, LEXIDOOR_COM1=f"listen:127.0.0.1:{port}")
        proc = subprocess.Popen([DOOR_BINARY, CONFIG_NAME], cwd=door, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        return proc, port

    def test_carrier_loss_is_reported_on_standard_error_without_a_terminal(self):
        proc, port = self.headless_remote_call("headlesscall")
        with RemoteCaller.connect(port) as caller:
            caller.wait_for("Press Any Key...")
        out, err = proc.communicate(timeout=15)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err.decode(), f"Com1: waiting for a caller on 127.0.0.1:{port}\n"
                                       "\nLoss of Carrier (Com1) Detected!\n")
        self.assertEqual(out, b"", "the echo of the screens is not a message")

    def test_a_call_ended_with_q_leaves_no_screen_codes_on_standard_error(self):
        # The sysop's screen is kept in step with the caller's by cursor moves; with no
        # terminal they belong nowhere, least of all in the BBS's log of standard error.
        proc, port = self.headless_remote_call("headlessquit")
        with RemoteCaller.connect(port) as caller:
            caller.wait_for("Press Any Key...")
            caller.send(b"x")
            caller.wait_for("Games you are involved in")
            caller.send(b"x")
            caller.wait_for("Your Command?")
            caller.send(b"q")
            caller.wait_closed()
        out, err = proc.communicate(timeout=15)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(err.decode(), f"Com1: waiting for a caller on 127.0.0.1:{port}\n")
        self.assertEqual(out, b"")

    def test_drop_files_that_give_no_name_log_nobody_in(self):
        door_sys = ["COM1:", "2400"] + ["x"] * 7 + ["", "SPRINGFIELD"] + ["x"] * 7 + ["30", "GR"]
        pcboard = bytearray(b" " * 128)
        pcboard[18:23] = b"2400 "
        pcboard[109:111] = (30).to_bytes(2, "little")
        lynx = bytearray(177)
        lynx[40:42] = (2400).to_bytes(2, "little")
        cases = [("./GAP", "Door.Sys", "\r\n".join(door_sys) + "\r\n"),
                 ("./PCB", "PCBoard.Sys", bytes(pcboard)),
                 ("./LYNX1", "ExtInfo1.QBS", bytes(lynx)),
                 ("./DOOR32", "Door32.Sys", door32(0, 0, real="  ", alias=""))]
        for line5, name, data in cases:
            with self.subTest(name=name):
                door = self.door_dir(name, config={5: line5}, files={name: data})
                code, out, err = run_headless([CONFIG_NAME], door)
                self.assertEqual(code, 0)
                self.assertEqual(err, f"./{name} gives no User Name!\n")
                self.assertFalse(os.path.exists(os.path.join(door, "Lexigam.Ndx")))

class Ndxconv(unittest.TestCase):
    def test_answer_read_from_a_pipe(self):
        from test_ndxconv import new_record, old_record
        old = b"".join(old_record(k, names=("Ann Lee",) if k == 2 else ()) for k in range(1, 10))
        new = b"".join(new_record(k, names=("Ann Lee",) if k == 2 else ()) for k in range(1, 10))
        banner = ("Lexicade Door Index File Converter\n\n"
                  "This program will convert a Lexicade Door v3.0e Index file\n"
                  "to a v3.0f Index file Only!\n\nContinue? [y/N]: ")
        for answer, result, message in ((b"y\n", new, "y\nUpdate is Complete!\n"),
                                        (b"Y\r\n", new, "Y\nUpdate is Complete!\n"),
                                        (b"yes\n", old, "yes\n"), (b"", old, "\n")):
            with self.subTest(answer=answer):
                with tempfile.TemporaryDirectory() as d:
                    with open(os.path.join(d, "LexiGam.Ndx"), "wb") as f:
                        f.write(old)
                    code, out, err = run_headless([], d, stdin=answer,
                                                  program=os.path.join(BUILD_DIR, "ndxconv"))
                    self.assertEqual(code, 0)
                    self.assertEqual(err, banner + message)
                    with open(os.path.join(d, "LexiGam.Ndx"), "rb") as f:
                        self.assertEqual(f.read(), result)


class HelpAndVersion(unittest.TestCase):
    def test_every_program_answers_help_and_version(self):
        for program, usage in (("lexidoor", "Usage:  lexidoor [OPTIONS] Lexicade.Cfg | LOCAL"),
                               ("ndxconv", "Usage:  ndxconv"),
                               ("fifotog", "USAGE:  Fifotog [1-4] [on/off/?]"),
                               ("mkdict", "Usage: mkdict WORDLIST DICTIONARY")):
            for option in ("--help", "-h", "--version", "-V"):
                with self.subTest(program=program, option=option):
                    with tempfile.TemporaryDirectory() as d:
                        code, out, err = run_headless([option], d,
                                                      program=os.path.join(BUILD_DIR, program))
                        self.assertEqual(code, 0)
                        self.assertEqual(err, "")
                        if option in ("--version", "-V"):
                            self.assertEqual(out, "Lexicade v3.0f\n")
                        else:
                            self.assertIn(usage, out)
                            widest = max(len(line) for line in out.splitlines())
                            self.assertLessEqual(widest, 80, "fits an 80-column terminal")
                        self.assertEqual(os.listdir(d), [], "nothing is read or written")

    def test_the_doors_help_and_manual_name_every_variable_it_reads(self):
        with open(os.path.join(SOURCE_DIR, "man", "lexidoor.6"), encoding="ascii") as f:
            manual = f.read().replace("\\fB", "").replace("\\fP", "")
        with tempfile.TemporaryDirectory() as d:
            _, help_text, _ = run_headless(["--help"], d)
        for variable in ("LEXIDOOR_COM1", "LEXIDOOR_SEED", "LEXIDOOR_LOCAL",
                         "LEXIDOOR_WHOLE_REDRAW"):
            with self.subTest(variable=variable):
                self.assertIn(variable, help_text)
                self.assertIn(variable, manual)


if __name__ == "__main__":
    unittest.main()
