"""The door's packets carried by the real mailer: two binkd processes on loopback ports, one
board's outbound written by the door's own hand-over code (flow files under the node's busy
flag), a poll, and the packets whole in the other board's inbound, the flow files consumed and
the packets gone from the sending side. This is what proves the outbound the door writes is the
one binkd reads. Skipped where binkd is not installed."""

import os
import shutil
import subprocess
import tempfile
import unittest

from mailer import BINKD, DEADLINE, free_port, listening, start_binkd, wait_for

BUILD_DIR = os.environ.get(
    "LEXIDOOR_BUILD",
    os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                 "build"))
UNIT_TESTS = os.path.join(BUILD_DIR, "unit_tests")

SENDER = "21:3/100"
# The receiving board answers for three addresses, so one session carries a packet to a node
# of the sender's own zone, one of another zone and one of a point: the same cases, and the
# same flow file names, as the door's unit test of the outbound layout.
RECEIVER = [("21:3/110", "crash", "outbound/0003006e.clo"),
            ("2:5020/1042", "normal", "outbound.002/139c0412.flo"),
            ("21:4/7.2", "normal", "outbound/00040007.pnt/00000002.flo")]


@unittest.skipUnless(BINKD, "binkd is not installed: the test with the real mailer is skipped")
class BinkdCarriesPackets(unittest.TestCase):
    def setUp(self):
        if not os.path.exists(UNIT_TESTS):
            self.skipTest("the unit tests binary (the door's hand-over code) is not built")
        self.tmp = tempfile.mkdtemp(prefix="lexidoor-binkd-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.ports = {"a": free_port(), "b": free_port()}
        for board in ("a", "b"):
            for sub in ("outbound", "inbound", "temp"):
                os.makedirs(os.path.join(self.tmp, board, sub))
        os.makedirs(os.path.join(self.tmp, "a", "door", "League"))

    def config(self, board, addresses, peers):
        root = os.path.join(self.tmp, board)
        lines = [
            "domain leaguenet %s/outbound 21" % root,
            "address " + " ".join(a + "@leaguenet" for a in addresses),
            'sysname "Board %s"' % board.upper(),
            'sysop "Sysop"',
            'location "loopback"',
            "nodeinfo TCP,BINKP",
            "inbound %s/inbound" % root,
            "inbound-nonsecure %s/inbound" % root,
            "temp-inbound %s/temp" % root,
            "iport %d" % self.ports[board],
            "bindaddr 127.0.0.1",
            "pid-file %s/binkd.pid" % root,
            "log %s/binkd.log" % root,
            "loglevel 4",
            "conlog 0",
            # One call at a time: the receiving board answers for all three addresses, and two
            # sessions at once would each find the other's addresses busy.
            "maxclients 1",
        ]
        for address, port in peers:
            lines.append("node %s@leaguenet 127.0.0.1:%d leaguepw" % (address, port))
        path = os.path.join(self.tmp, board + ".cfg")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return path

    def start(self, args):
        return start_binkd(self, args)


    def hand_over(self):
        """Packets for the three addresses, handed over by the door's own code."""
        a = os.path.join(self.tmp, "a")
        packets = {}
        handoff = []
        for i, (address, flavour, _) in enumerate(RECEIVER):
            name = "lx0badf00d_%08x.lxp" % (i + 1)
            data = b"LXPKT 1\r\n" + os.urandom(500 + 900 * i) + b"\r\n"
            path = os.path.join(a, "door", "League", name)
            with open(path, "wb") as f:
                f.write(data)
            packets[name] = data
            handoff.append("%s/outbound 21 %s %s %s" % (a, flavour, address, path))
        done = subprocess.run([UNIT_TESTS, "--gtest_filter=MailerHandOff.ForTheMailer"],
                              env=dict(os.environ, LEXIDOOR_HANDOFF="\n".join(handoff)),
                              capture_output=True, timeout=DEADLINE)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        # The flow files where the unit test's table of the outbound layout has them.
        for (_, _, flow), name in zip(RECEIVER, sorted(packets)):
            with open(os.path.join(a, flow), "rb") as f:
                self.assertEqual(f.read(),
                                 b"^%s\r\n" % os.path.join(a, "door", "League", name).encode())
        self.assertEqual([f for f in os.listdir(os.path.join(a, "outbound")) if f.endswith(".bsy")],
                         [], "the door's busy flag is gone once its line is in")
        return packets

    def carry(self):
        """The receiving binkd listens, the sending one polls it and ends."""
        b_cfg = self.config("b", [r[0] for r in RECEIVER], [(SENDER, self.ports["a"])])
        a_cfg = self.config("a", [SENDER], [(r[0], self.ports["b"]) for r in RECEIVER])
        self.start(["-s", b_cfg])
        wait_for("the receiving binkd to listen", lambda: listening(self.ports["b"]))
        poll = self.start(["-p", "-P", RECEIVER[1][0] + "@leaguenet", a_cfg])
        try:
            poll.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail("the polling binkd did not finish")
        self.assertEqual(poll.returncode, 0)

    def assert_carried(self, packets, names, flows):
        a = os.path.join(self.tmp, "a")
        inbound = os.path.join(self.tmp, "b", "inbound")
        wait_for("the packets in the inbound",
                 lambda: all(os.path.exists(os.path.join(inbound, n)) for n in names))
        for name in names:
            with self.subTest(packet=name):
                with open(os.path.join(inbound, name), "rb") as f:
                    self.assertEqual(f.read(), packets[name])
                self.assertFalse(os.path.exists(os.path.join(a, "door", "League", name)),
                                 "the mailer deletes a ^ line's file once sent")
        for flow in flows:
            with self.subTest(flow=flow):
                path = os.path.join(a, flow)
                self.assertTrue(not os.path.exists(path) or os.path.getsize(path) == 0,
                                "the flow file's line is consumed")
        self.assertEqual(os.listdir(os.path.join(self.tmp, "b", "temp")), [])

    def test_packets_in_the_doors_outbound_arrive_whole(self):
        packets = self.hand_over()
        self.carry()
        self.assert_carried(packets, sorted(packets), [r[2] for r in RECEIVER])

    def test_a_node_under_a_busy_flag_is_left_alone_by_the_mailer(self):
        # The flag the door makes while it writes a node's flow file keeps binkd off that node.
        packets = self.hand_over()
        a = os.path.join(self.tmp, "a")
        flag = os.path.join(a, "outbound", "0003006e.bsy")
        with open(flag, "w") as f:
            f.write("%d\n" % os.getpid())
        self.carry()
        held = sorted(packets)[0]
        self.assert_carried(packets, sorted(packets)[1:], [r[2] for r in RECEIVER[1:]])
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "b", "inbound", held)))
        self.assertTrue(os.path.exists(os.path.join(a, "door", "League", held)))
        with open(os.path.join(a, RECEIVER[0][2]), "rb") as f:
            self.assertEqual(f.read(), b"^%s\r\n" % os.path.join(a, "door", "League", held).encode())
        self.assertTrue(os.path.exists(flag), "the door's flag is the door's to remove")

if __name__ == "__main__":
    unittest.main()


STRACE = shutil.which("strace")


@unittest.skipUnless(STRACE, "strace is not installed: the failing-disk hand-over is skipped")
class HandOverOnAFailingDisk(unittest.TestCase):
    def test_a_hand_over_the_disk_did_not_keep_is_an_error(self):
        if not os.path.exists(UNIT_TESTS):
            self.skipTest("the unit tests binary (the door's hand-over code) is not built")
        tmp = tempfile.mkdtemp(prefix="lexidoor-handover-")
        self.addCleanup(shutil.rmtree, tmp, True)
        os.makedirs(os.path.join(tmp, "outbound"))
        packet = os.path.join(tmp, "lx0badf00d_00000001.lxp")
        with open(packet, "wb") as f:
            f.write(b"LXPKT 1\r\n")
        handoff = "%s/outbound 21 normal 21:3/110 %s" % (tmp, packet)
        # Every fsync fails, as on a disk that cannot keep what was written: the flow file's
        # line is then not durable, so the hand-over must not report success.
        done = subprocess.run(
            [STRACE, "-f", "-o", os.devnull, "-e", "trace=fsync", "-e", "inject=fsync:error=EIO",
             UNIT_TESTS, "--gtest_filter=MailerHandOff.ForTheMailer"],
            env=dict(os.environ, LEXIDOOR_HANDOFF=handoff), capture_output=True, timeout=DEADLINE)
        self.assertNotEqual(done.returncode, 0, "a line not made durable is not handed over")
        self.assertIn(b"HandToMailer", done.stdout)
        self.assertEqual([f for f in os.listdir(os.path.join(tmp, "outbound")) if f.endswith(".bsy")],
                         [], "the node is not left busy")
        # The same hand-over on a sound disk succeeds.
        done = subprocess.run([UNIT_TESTS, "--gtest_filter=MailerHandOff.ForTheMailer"],
                              env=dict(os.environ, LEXIDOOR_HANDOFF=handoff), capture_output=True,
                              timeout=DEADLINE)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))

        # Into an outbox: a copy the disk did not keep never shows under the packet's name, and
        # its temporary is not left for a mailer to find.
        outbox = os.path.join(tmp, "outbox")
        os.makedirs(outbox)
        handoff = "outbox:%s 21 normal 21:3/110 %s" % (outbox, packet)
        done = subprocess.run(
            [STRACE, "-f", "-o", os.devnull, "-e", "trace=fsync", "-e", "inject=fsync:error=EIO",
             UNIT_TESTS, "--gtest_filter=MailerHandOff.ForTheMailer"],
            env=dict(os.environ, LEXIDOOR_HANDOFF=handoff), capture_output=True, timeout=DEADLINE)
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(os.listdir(outbox), [])
        done = subprocess.run([UNIT_TESTS, "--gtest_filter=MailerHandOff.ForTheMailer"],
                              env=dict(os.environ, LEXIDOOR_HANDOFF=handoff), capture_output=True,
                              timeout=DEADLINE)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        self.assertEqual(os.listdir(outbox), [os.path.basename(packet)])
