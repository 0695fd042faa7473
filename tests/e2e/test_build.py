"""Building and installing as a sysop does: without GoogleTest `make` builds the door alone and
`make install` lays out its tree under DESTDIR, the build's door directory keeps the sysop's
edits, and the manual pages render without a warning."""

import os
import shutil
import subprocess
import tempfile
import unittest

from doorterm import SOURCE_DIR

CMAKE = shutil.which("cmake")
MAKE = shutil.which("make")
PROGRAMS = ["fifotog", "lexidoor", "mkdict", "ndxconv"]
DOOR_FILES = ["Lexicade.Cfg", "gamebrd.ans", "gamebrd.asc", "lexicade.dic", "lexicade.hlp",
              "openscr.ans", "openscr.asc"]
MAN_PAGES = ["man1/fifotog.1", "man1/mkdict.1", "man1/ndxconv.1", "man6/lexidoor.6"]


READELF = shutil.which("readelf")


def sections(path):
    """The names of an ELF file's sections."""
    out = run([READELF, "-W", "-S", path]).stdout
    return {word for line in out.splitlines() for word in line.replace("]", "] ").split()
            if word.startswith(".")}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


class ScratchBuildTest(unittest.TestCase):
    """A build tree of the source in a temporary folder of the test's own, configured with the
    class's OPTIONS and the test's own."""
    OPTIONS = []

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.build = os.path.join(self.tmp.name, "build")

    def tearDown(self):
        self.tmp.cleanup()

    def configure(self, *options):
        return run([CMAKE, "-S", SOURCE_DIR, "-B", self.build, *self.OPTIONS, *options])


@unittest.skipIf(CMAKE is None or MAKE is None, "cmake or make is not installed")
class BuildWithoutTestLibrariesTest(ScratchBuildTest):
    """A machine without GoogleTest and Google Benchmark, through the commands of the README."""
    OPTIONS = ["-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]

    def make(self, *args):
        # as typed at a shell: not a sub-make of whatever make runs the tests
        env = {k: v for k, v in os.environ.items()
               if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "DESTDIR")}
        result = run([MAKE, "-C", SOURCE_DIR, f"BUILD={self.build}", *args], env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_the_door_alone_is_built_and_installed(self):
        result = self.configure()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("GoogleTest not found", result.stdout)
        self.make("all")  # without the test libraries everything is the door alone
        for program in PROGRAMS:
            self.assertTrue(os.access(os.path.join(self.build, program), os.X_OK), program)
        self.assertFalse(os.path.exists(os.path.join(self.build, "unit_tests")))
        self.assertEqual(sorted(os.listdir(os.path.join(self.build, "door"))), DOOR_FILES)

        dest = os.path.join(self.tmp.name, "dest")
        self.make("install", "PREFIX=/opt/lexi", f"DESTDIR={dest}")
        prefix = os.path.join(dest, "opt", "lexi")
        found = sorted(os.path.relpath(os.path.join(d, n), prefix)
                       for d, _, names in os.walk(prefix) for n in names)
        expected = sorted(
            [f"bin/{p}" for p in PROGRAMS] + [f"share/lexicade/{n}" for n in DOOR_FILES]
            + [f"share/man/{m}" for m in MAN_PAGES]
            + ["share/lexicade/words.txt", "share/doc/lexicade/words.LICENSE"])
        self.assertEqual(found, expected)
        for program in PROGRAMS:
            self.assertTrue(os.access(os.path.join(prefix, "bin", program), os.X_OK))
            # Installed stripped; the build's own program keeps its debug information.
            if READELF:
                self.assertEqual(sections(os.path.join(prefix, "bin", program)) &
                                 {".debug_info", ".symtab"}, set(), program)
                self.assertIn(".debug_info", sections(os.path.join(self.build, program)))
        for name in DOOR_FILES + ["words.txt"]:
            source = os.path.join(self.build, "lexicade.dic") if name == "lexicade.dic" \
                else os.path.join(SOURCE_DIR, "data", name)
            with open(source, "rb") as a, \
                    open(os.path.join(prefix, "share/lexicade", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_tests_asked_for_without_googletest_stop_the_configuration(self):
        result = self.configure("-DLEXICADE_TESTS=ON")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("GTest", result.stderr)


@unittest.skipIf(CMAKE is None, "cmake is not installed")
class DoorDirectoryUpdateTest(unittest.TestCase):
    """The step that brings build/door up to date, run on small files."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.data = os.path.join(self.tmp.name, "data")
        self.door = os.path.join(self.tmp.name, "door")
        self.record = os.path.join(self.tmp.name, "copied")
        os.makedirs(self.data)

    def tearDown(self):
        self.tmp.cleanup()

    def ship(self, name, text):
        with open(os.path.join(self.data, name), "w") as f:
            f.write(text)

    def in_door(self, name):
        with open(os.path.join(self.door, name)) as f:
            return f.read()

    def edit(self, name, text):
        with open(os.path.join(self.door, name), "w") as f:
            f.write(text)

    def update(self):
        names = "|".join(os.path.join(self.data, n) for n in sorted(os.listdir(self.data)))
        result = run([CMAKE, f"-DFILES={names}", f"-DDESTINATION={self.door}",
                      f"-DRECORD={self.record}", "-P",
                      os.path.join(SOURCE_DIR, "cmake", "door_dir.cmake")])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout + result.stderr

    def test_only_missing_and_untouched_files_are_replaced(self):
        for name in ("cfg", "screen", "help", "dic"):
            self.ship(name, f"{name} 1")
        self.update()
        self.assertEqual(self.in_door("cfg"), "cfg 1")
        self.edit("cfg", "the sysop's cfg")           # changed: kept through every update
        os.remove(os.path.join(self.door, "help"))    # missing: copied again
        self.edit("dic", "dic 2")                     # changed to what ships next: fine
        for name in ("cfg", "screen", "help", "dic"):
            self.ship(name, f"{name} 2")
        note = self.update()
        self.assertIn("cfg was changed after it was copied: kept", note)
        self.assertEqual(
            [self.in_door(n) for n in ("cfg", "screen", "help", "dic")],
            ["the sysop's cfg", "screen 2", "help 2", "dic 2"])
        self.ship("cfg", "cfg 3")
        self.ship("screen", "screen 3")
        self.update()
        self.assertEqual(self.in_door("cfg"), "the sysop's cfg")
        self.assertEqual(self.in_door("screen"), "screen 3")


@unittest.skipIf(shutil.which("man") is None, "man is not installed")
class ManualPageTest(unittest.TestCase):
    def test_each_page_renders_without_warnings(self):
        for page in MAN_PAGES:
            path = os.path.join(SOURCE_DIR, "man", os.path.basename(page))
            with self.subTest(page=page):
                result = run(["man", "--warnings", "-l", path],
                             env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="",
                                      MANPAGER="cat", PAGER="cat"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                name = os.path.basename(page).split(".")[0]
                self.assertIn(name.upper(), result.stdout.splitlines()[0].replace("\u2010", ""))
                for heading in ("NAME", "SYNOPSIS", "DESCRIPTION"):
                    self.assertIn("\n" + heading + "\n", result.stdout)


if __name__ == "__main__":
    unittest.main()
