"""What the end-to-end tests with the real mailer share: where binkd is, a free loopback port,
whether one listens, a wait with a deadline, and a binkd process that the test stops (its
whole process group) when it ends."""

import os
import shutil
import signal
import socket
import subprocess
import time

BINKD = shutil.which("binkd") or next(
    (p for p in ("/usr/sbin/binkd", "/usr/local/sbin/binkd") if os.path.exists(p)), None)
DEADLINE = 60


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def wait_for(what, check, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def start_binkd(test, args):
    """binkd with these arguments in a session of its own, stopped when the test ends."""
    process = subprocess.Popen([BINKD, *args], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)

    def stop():
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=10)
    test.addCleanup(stop)
    return process
