"""The call log as the real door writes it: one line per call in Lexicade.Log of the door
directory, also for a door ended by a signal or a caller who hung up; a UTF-8 text file whose
lines always split into their five fields."""

import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorterm import CONFIG_NAME, DoorTerm, dorinfo, log_in, make_door_dir  # noqa: E402
from remotecaller import RemoteCaller, free_port  # noqa: E402

STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"


class CallLogTest(unittest.TestCase):
    def test_one_line_per_call_however_it_ended(self):
        with tempfile.TemporaryDirectory() as tmp:
            door = make_door_dir(tmp, files={"Dorinfo1.Def": dorinfo()})
            with DoorTerm(["LOCAL"], cwd=door) as local:
                log_in(local, "ann lee")
                local.send("Q")
                self.assertEqual(local.wait_exit(), 0)
            with DoorTerm(["LOCAL"], cwd=door) as local:
                log_in(local, "bob ray")
                local.signal(signal.SIGTERM)
                self.assertEqual(local.wait_exit(), 128 + signal.SIGTERM)
            port = free_port()
            with DoorTerm([os.path.join(door, CONFIG_NAME)], cwd=door,
                          env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as local:
                with RemoteCaller.connect(port) as caller:
                    caller.wait_for("Press Any Key...")
                self.assertEqual(local.wait_exit(), 0)
            with open(os.path.join(door, "Lexicade.Log"), "rb") as f:
                lines = f.read().decode("ascii").split("\r\n")
            self.assertEqual(lines.pop(), "")
            expected = [r"node local \| Ann Lee \| quit \| games -",
                        r"node local \| Bob Ray \| ended by signal 15 \| games -",
                        r"node 1 \| Mary Jones \| carrier loss \| games -"]
            self.assertEqual(len(lines), len(expected), lines)
            for line, pattern in zip(lines, expected):
                self.assertRegex(line, "^" + STAMP + r" \| " + pattern + "$")

    def test_hangup_signal_of_a_remote_call_is_a_carrier_loss_and_names_are_utf8(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A name in CP437 holding the log's own separator.
            door = make_door_dir(tmp, files={"Dorinfo1.Def": dorinfo("J\u00fcrgen", "| M\u00fcller")})
            port = free_port()
            with DoorTerm([CONFIG_NAME], cwd=door,
                          env={"LEXIDOOR_COM1": f"listen:127.0.0.1:{port}"}) as local:
                with RemoteCaller.connect(port) as caller:
                    caller.wait_for("Press Any Key...")
                    local.signal(signal.SIGHUP)
                    self.assertEqual(local.wait_exit(), 0)
            with open(os.path.join(door, "Lexicade.Log"), "rb") as f:
                line = f.read().decode("utf-8")
            self.assertTrue(line.endswith("\r\n"))
            fields = line[:-2].split(" | ")
            self.assertEqual(len(fields), 5, line)
            # (the name rule capitalises only a word's first letter after a blank)
            self.assertEqual(fields[1:], ["node 1", "J\u00fcrgen \u00a6 m\u00fcller",
                                          "carrier loss", "games -"])


if __name__ == "__main__":
    unittest.main()
