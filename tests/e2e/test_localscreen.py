"""Which character set the sysop's screen gets: UTF-8 where the locale says so or where no
locale is set at all, the door's CP437 bytes as they are under any other locale, and
LEXIDOOR_LOCAL choosing either outright."""

import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorterm  # noqa: E402

SHADES = b"\xb0\xb1\xb2\xdb"  # light, medium, dark shade and full block in CP437

NO_LOCALE = {"LANG": "", "LC_ALL": "", "LC_CTYPE": ""}  # empty is as good as unset


@unittest.skipUnless(os.path.exists(doorterm.DOOR_BINARY), "door not built")
class LocalScreenCharacterSetTest(unittest.TestCase):
    def test_locale_and_choice_decide_between_utf8_and_cp437(self):
        with tempfile.TemporaryDirectory() as tmp:
            door_dir = doorterm.make_door_dir(
                tmp, files={"openscr.ans": b"\x1b[2J" + SHADES + b" shades\r\n"})
            cases = [
                ({}, "utf-8"),  # the harness's C.UTF-8
                (NO_LOCALE, "utf-8"),
                (dict(NO_LOCALE, LANG="C"), "cp437"),
                (dict(NO_LOCALE, LC_ALL="POSIX", LANG="C.UTF-8"), "cp437"),
                (dict(NO_LOCALE, LC_CTYPE="en_US.ISO-8859-1"), "cp437"),
                (dict(NO_LOCALE, LANG="de_DE.utf8"), "utf-8"),
                ({"LEXIDOOR_LOCAL": "cp437"}, "cp437"),
                (dict(NO_LOCALE, LEXIDOOR_LOCAL="CP437"), "cp437"),
                (dict(NO_LOCALE, LANG="C", LEXIDOOR_LOCAL="utf8"), "utf-8"),
                (dict(NO_LOCALE, LANG="C", LEXIDOOR_LOCAL="latin1"), "cp437"),  # no such choice
            ]
            for env, shown in cases:
                with self.subTest(env=env):
                    with doorterm.DoorTerm(["LOCAL"], cwd=door_dir, env=env) as door:
                        door.wait_for("Please Log-In:")
                        door.send(b"Ann Lee\r")
                        want = SHADES.decode("cp437").encode("utf-8") if shown == "utf-8" \
                            else SHADES
                        door.wait_until(lambda d: b" shades" in d.output, what="the screen")
                        self.assertIn(want + b" shades", bytes(door.output))
                        door.signal(signal.SIGTERM)
                        door.wait_exit()


if __name__ == "__main__":
    unittest.main()
