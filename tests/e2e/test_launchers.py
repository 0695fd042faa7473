"""The README's launcher recipes, each taken from the README as it stands and run end to end
with the paths of a scratch directory: inetd with telnetd and its wrapper, socat on a
pseudo-terminal and with nofork, script, tmux, a socat pair of pseudo-terminals as a serial
line, and a DOOR32.SYS socket launcher. Each caller walks from the opening screen to Q, and
the call log shows the call."""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import DOOR_BINARY, SOURCE_DIR, make_door_dir  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402
from test_startup import FdCaller, walk_through  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"
INETD = shutil.which("inetutils-inetd") or "/usr/sbin/inetutils-inetd"
TELNETD = "/usr/sbin/telnetd"
SOCAT = shutil.which("socat")
needs_socat = unittest.skipUnless(SOCAT, "socat is not installed")


def recipe(name):
    """The code block that follows the README's marker of the recipe."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"<!-- recipe: " + re.escape(name) + r" -->\n```[a-z]*\n(.*?)```", text,
                      re.S)
    if found is None:
        raise AssertionError(f"no recipe {name} in the README")
    return found.group(1)


def door_sys(name="Ann Lee"):
    """GAP's Door.Sys for a caller with colour and 30 minutes."""
    lines = ["COM1:", "38400"] + ["x"] * 7 + [name, "Springfield"] + ["x"] * 7 + ["30", "GR"]
    return "\r\n".join(lines) + "\r\n"


def wait_for(predicate, timeout=15.0, what="condition"):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


class LauncherRecipes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-launch-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.door = make_door_dir(self.tmp)
        self.node = os.path.join(self.tmp, "node1")
        os.makedirs(self.node)
        with open(os.path.join(self.node, "Door.Sys"), "w", newline="") as f:
            f.write(door_sys())
        self.port = free_port()

    def fill_in(self, text):
        """The recipe with this test's paths, port and programs."""
        binary = "\0door\0"
        for old, new in (("/usr/local/bin/lexidoor", binary), ("lexidoor ", binary + " "),
                         ("/home/bbs/lexicade", self.door), ("/home/bbs/node1", self.node),
                         ("/home/bbs/ttyV", os.path.join(self.tmp, "ttyV")),
                         ("/usr/local/sbin/lexicade-node1", os.path.join(self.tmp, "wrapper")),
                         ("--reuid=bbs --regid=bbs", "--reuid=nobody --regid=nogroup"),
                         ("2323", str(self.port))):
            text = text.replace(old, new)
        return text.replace(binary, DOOR_BINARY)

    def start(self, args, **kw):
        """A launcher process in a session of its own, ended (with all it started) at cleanup."""
        proc = subprocess.Popen(args, start_new_session=True,
                                stdin=kw.pop("stdin", subprocess.DEVNULL),
                                stdout=kw.pop("stdout", subprocess.DEVNULL),
                                stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)

        def end():
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        self.addCleanup(end)
        return proc

    def assert_call_logged(self, caller_name="Ann Lee"):
        log = os.path.join(self.door, "Lexicade.Log")
        wait_for(lambda: os.path.exists(log), what="the call log")
        with open(log, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"\| node 1 \| " + caller_name + r" \| quit \| games -$")

    def call_over_tcp(self, telnet, last=b"Please Wait!"):
        with RemoteCaller.connect(self.port, telnet=telnet, timeout=15) as caller:
            for marker, seen, key in ((b"Press Any Key...", 1, b"x"),
                                      (b"Press Any Key...", 2, b"x"), (b"Your Command? ", 1, b"Q"),
                                      (last, 1, b"")):
                caller.wait_until(lambda c: c.data.count(marker) >= seen, what=repr(marker))
                caller.send(key)
            caller.wait_closed(timeout=15)
            return caller

    @unittest.skipUnless(os.geteuid() == 0 and os.access(TELNETD, os.X_OK)
                         and os.access(INETD, os.X_OK),
                         "inetutils-inetd and inetutils-telnetd, run as root")
    def test_inetd_and_telnetd_with_the_wrapper(self):
        wrapper = os.path.join(self.tmp, "wrapper")
        with open(wrapper, "w") as f:
            f.write(self.fill_in(recipe("telnetd-wrapper")))
        os.chmod(wrapper, 0o755)
        # The wrapper runs the door as another user, who must be able to write the door
        # directory and reach the program.
        for d, _, names in os.walk(self.tmp):
            os.chmod(d, 0o777)
            for n in names:
                os.chmod(os.path.join(d, n), 0o666)
        os.chmod(wrapper, 0o755)
        conf = os.path.join(self.tmp, "inetd.conf")
        line = self.fill_in(recipe("inetd")).replace("telnet stream", f"{self.port} stream", 1)
        with open(conf, "w") as f:
            f.write(line)
        self.start([INETD, "-d", "--pidfile=" + os.path.join(self.tmp, "inetd.pid"), conf])
        # telnetd closes the connection as soon as the wrapper ends: the wrapper's grace after
        # the door lets the closing texts reach the caller to their last line.
        caller = self.call_over_tcp(telnet=True)
        self.assertNotIn(b"login", caller.data.lower(), "telnetd's banner or log-in")
        self.assert_call_logged()

    @needs_socat
    def test_socat_on_a_pseudo_terminal(self):
        self.start(["bash", "-c", self.fill_in(recipe("socat-pty"))])
        caller = self.call_over_tcp(telnet=False)
        self.assertNotIn(b"\xff", caller.data, "no telnet on a raw line")
        self.assert_call_logged()

    @needs_socat
    def test_socat_handing_over_the_socket(self):
        self.start(["bash", "-c", self.fill_in(recipe("socat-nofork"))])
        caller = self.call_over_tcp(telnet=True)
        self.assertTrue(caller.commands, "the door speaks telnet on the connection")
        self.assert_call_logged()

    def test_script(self):
        proc = self.start(["bash", "-c", self.fill_in(recipe("script"))],
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stdin.close)
        caller = FdCaller(proc.stdout.fileno(), proc.stdin.fileno())
        walk_through(caller)
        self.assertEqual(proc.wait(timeout=15), 0)
        self.assert_call_logged()

    @unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
    def test_tmux(self):
        env = dict(os.environ, TMUX_TMPDIR=self.tmp)
        env.pop("TMUX", None)
        self.addCleanup(subprocess.run, ["tmux", "kill-server"], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        new_session = self.fill_in(recipe("tmux")).splitlines()
        new_session = "\n".join(line for line in new_session if not line.startswith("tmux attach"))
        subprocess.run(["bash", "-c", new_session], env=env, check=True, timeout=15)
        with RemoteCaller.connect(self.port, telnet=True, timeout=15) as caller:
            caller.wait_for("Press Any Key...")
            caller.send("x")
            caller.wait_for("Press Any Key...")
            caller.send("x")
            caller.wait_for("Your Command?")

            def sysop_screen():
                return subprocess.run(["tmux", "capture-pane", "-p", "-t", "node1"], env=env,
                                      capture_output=True, text=True, timeout=10).stdout
            # The sysop's screen in the session echoes the call, with its status line.
            wait_for(lambda: "Your Command?" in sysop_screen(), what="the sysop's screen")
            self.assertIn("Ann Lee", sysop_screen())
            caller.send("Q")
            caller.wait_closed(timeout=15)
        self.assert_call_logged()

    @needs_socat
    def test_a_socat_pair_as_a_serial_line(self):
        pair, door_line = self.fill_in(recipe("socat-pair")).split("&\n", 1)
        self.start(["bash", "-c", pair])
        far = os.path.join(self.tmp, "ttyV1")
        wait_for(lambda: os.path.exists(far) and os.path.exists(os.path.join(self.tmp, "ttyV0")),
                 what="the pair of pseudo-terminals")
        fd = os.open(far, os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, fd)
        door = self.start(["bash", "-c", door_line])
        walk_through(FdCaller(fd))
        self.assertEqual(door.wait(timeout=15), 0)
        self.assert_call_logged()

    def test_a_door32_socket_launcher(self):
        launcher = os.path.join(self.tmp, "launcher.py")
        with open(launcher, "w") as f:
            f.write(self.fill_in(recipe("door32")).replace('"lexidoor"', repr(DOOR_BINARY)))
        self.start([SYSTEM_PYTHON, launcher])
        caller = self.call_over_tcp(telnet=True)
        self.assertTrue(caller.commands, "the door speaks telnet on the handed-over socket")
        self.assert_call_logged("Ann")  # the handle names a DOOR32.SYS caller


if __name__ == "__main__":
    unittest.main()
