"""The fuzz targets as a build on a machine without clang's libFuzzer meets them: every target
in fuzz/ is a test that is reported as skipped, with the reason, and asking for them with
-DLEXICADE_FUZZ=ON stops the configuration instead."""

import glob
import os
import shutil
import unittest

from doorterm import SOURCE_DIR
from test_build import CMAKE, ScratchBuildTest, run

CTEST = shutil.which("ctest")
MISSING = "/nonexistent/clang++"


@unittest.skipIf(CMAKE is None or CTEST is None, "cmake is not installed")
class FuzzTargetsWithoutClangTest(ScratchBuildTest):
    OPTIONS = [f"-DLEXICADE_FUZZ_CXX={MISSING}", "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"]

    def test_every_target_is_a_skipped_test_that_says_why(self):
        result = self.configure()
        self.assertEqual(result.returncode, 0, result.stderr)
        if "GoogleTest not found" in result.stdout:
            self.skipTest("the fuzz targets come with the unit tests, and GoogleTest is missing")
        self.assertIn(f"Fuzz targets skipped: clang++ was not found ({MISSING})", result.stdout)
        targets = sorted(os.path.basename(p)[:-len("_fuzz.cpp")]
                         for p in glob.glob(os.path.join(SOURCE_DIR, "fuzz", "*_fuzz.cpp")))
        self.assertIn("dropfile", targets)
        tests = run([CTEST, "-R", r"^fuzz\.", "-V"], cwd=self.build)
        self.assertEqual(tests.returncode, 0, tests.stdout)
        for name in targets:
            self.assertIn(f"fuzz.{name} skipped: clang++ was not found", tests.stdout)
        self.assertIn(f"0 tests failed out of {len(targets)}", tests.stdout)
        self.assertEqual(tests.stdout.count("(Skipped)"), len(targets))
        self.assertFalse(os.path.exists(os.path.join(self.build, "fuzz", "Makefile")),
                         "no fuzz tree is configured without clang")

    def test_asking_for_them_without_clang_stops_the_configuration(self):
        result = self.configure("-DLEXICADE_FUZZ=ON")
        if "GoogleTest not found" in result.stdout:
            self.skipTest("GoogleTest is missing")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("LEXICADE_FUZZ=ON: clang++ was not found", result.stderr)


if __name__ == "__main__":
    unittest.main()
