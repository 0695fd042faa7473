"""A remote caller who holds the door's output with XOFF and walks away: the door lets him go
at the idle time-out, as it does a caller who stops typing, and ends the call in order.

Kept in a file of its own because it waits out a real one-minute idle time-out (the shortest
the configuration allows), so that it runs beside the other end-to-end files."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from doorterm import CONFIG_NAME, DoorTerm, dorinfo, make_door_dir, to_menu  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402


class HeldOutput(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-xoff-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def door_dir(self, name, **kw):
        parent = os.path.join(self.tmp, name)
        os.makedirs(parent)
        return make_door_dir(parent, **kw)

    # The door must end the call by itself about a minute after the caller stopped.
    def test_caller_who_holds_output_with_xoff_and_walks_away_is_let_go(self):
        winners = b"".join(b"%05d Lexicade High Scorer\r\n" % i for i in range(2000))
        door = self.door_dir("xoff", config={10: "1", 12: "NO"},
                             files={"Dorinfo1.Def": dorinfo(), "Winners.Blt": winners})
        port = free_port()
        with DoorTerm([CONFIG_NAME], cwd=door,
                      env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as local:
            with RemoteCaller.connect(port) as caller:
                to_menu(caller)
                # XOFF, then W, whose winners file is far more than the output ring holds;
                # then never a key again.
                caller.send(b"\x13W")
                started = time.monotonic()
                # The sysop's screen keeps reading (it shows the echo) while the caller does not.
                while not caller.closed_by_door and time.monotonic() - started < 100:
                    caller.pump(0.05)
                    local.pump(0)
                took = time.monotonic() - started
                self.assertTrue(caller.closed_by_door, "the door kept the line")
                self.assertEqual(local.wait_exit(10), 0)
                self.assertGreater(took, 50)
                self.assertLess(took, 80)
                self.assertNotIn(b"01999 Lexicade", caller.data, "the rest was never sent")
                local.wait_for("Thank you for playing")  # the call ended in order


if __name__ == "__main__":
    unittest.main()
