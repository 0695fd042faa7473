"""fifotog as a sysop runs it, on the simulated 16550 register file of LEXIDOOR_PORTS: the
usage text for wrong arguments, switching the FIFOs on and off, and the report."""

import os
import shutil
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ.get(
    "LEXIDOOR_BUILD",
    os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                 "build"))
FIFOTOG = os.path.join(BUILD_DIR, "fifotog")

USAGE = (
    "\n"
    "Fifotog - A Moxitel utility for toggling the 16550's FIFO buffer\n"
    "\n"
    "USAGE:  Fifotog [1-4] [on/off/?]\n"
    "\n"
    "        Where '1' thru '4' is the COM port,  'on' or 'off' will toggle\n"
    "        the FIFO buffer's state, and '?' will show it's status. Turning\n"
    "        the buffered mode on is guaranteed to lock up your system if you\n"
    "        are using OpusCom, and may cause problems with other programs.\n"
    "        It WILL work with X00 version 1.09b, Moxitel, and ProComm Plus.\n"
    "\n")

REGISTERS = {"1": 0x3FA, "2": 0x2FA, "3": 0x3EA, "4": 0x2EA}


class Fifotog(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-fifotog-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.ports = os.path.join(self.tmp, "ports")

    def run_fifotog(self, *args):
        # Always on the simulated registers: a test never reaches the machine's ports.
        env = dict(os.environ, LEXIDOOR_PORTS=self.ports)
        done = subprocess.run([FIFOTOG, *args], env=env, capture_output=True, timeout=10)
        return done.returncode, done.stdout.decode("ascii"), done.stderr.decode("ascii")

    def register(self, address):
        if not os.path.exists(self.ports):
            return None
        with open(self.ports, "rb") as f:
            data = f.read()
        return data[address] if address < len(data) else 0

    def test_wrong_arguments_give_the_usage_text(self):
        cases = [(), ("1",), ("1", "on", "x"), ("01", "on"), ("5", "on"), ("COM1", "on"),
                 ("0", "?"), ("1", "o n"), ("1", "ONN"), ("1", ""), ("1", "??")]
        for args in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_fifotog(*args), (0, USAGE, ""))
                self.assertIsNone(self.register(0x3FA), "no register was touched")

    def test_on_and_off_in_any_case_switch_the_fifos_silently(self):
        cases = [("on", 0x07), ("OFF", 0x00), ("On", 0x07), ("oFf", 0x00), ("ON", 0x07)]
        for port, address in REGISTERS.items():
            if os.path.exists(self.ports):
                os.remove(self.ports)
            for action, value in cases:
                with self.subTest(port=port, action=action):
                    self.assertEqual(self.run_fifotog(port, action), (0, "\n", ""))
                    self.assertEqual(self.register(address), value)
                    others = [a for p, a in REGISTERS.items() if p != port]
                    self.assertTrue(all(self.register(a) in (0, None) for a in others))

    def test_query_reports_the_state(self):
        self.assertEqual(self.run_fifotog("2", "?"), (0, "\nFIFO buffer is turned OFF.\n\n", ""))
        self.run_fifotog("2", "on")
        self.assertEqual(self.run_fifotog("2", "?"), (0, "\nFIFO buffer is turned ON.\n\n", ""))
        self.assertEqual(self.run_fifotog("1", "?"), (0, "\nFIFO buffer is turned OFF.\n\n", ""))
        self.run_fifotog("2", "off")
        self.assertEqual(self.run_fifotog("2", "?"), (0, "\nFIFO buffer is turned OFF.\n\n", ""))
        self.assertEqual(self.register(0x2FA), 0x00, "asking changes nothing")

    def test_unreachable_ports_are_reported_not_passed_over(self):
        self.ports = os.path.join(self.tmp, "no", "such", "dir", "ports")
        code, out, err = self.run_fifotog("1", "on")
        self.assertEqual(out, "")
        self.assertIn("cannot reach the I/O ports", err)
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
