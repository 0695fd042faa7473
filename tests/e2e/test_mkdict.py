"""The dictionary builder as a sysop runs it: plain word lists in, 16-byte sorted records out."""

import os
import subprocess
import tempfile
import unittest

from doorterm import BUILD_DIR, READY_DOOR_DIR, SOURCE_DIR

MKDICT = os.path.join(BUILD_DIR, "mkdict")


def record(word):
    """One dictionary record: the length byte, the letters, zeros up to 16 bytes."""
    return bytes([len(word)]) + word.encode("ascii") + bytes(15 - len(word))


class MkdictTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_mkdict(self, *args):
        return subprocess.run([MKDICT, *args], capture_output=True, text=True, timeout=60)

    def write_list(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_words_are_upper_cased_sorted_and_unique(self):
        words = self.write_list(
            "words.txt", b"cat\r\nDog\n\n  ant \nCAT\nzyzzyvas\nAA\naah\nabcdefghijklmno\nqi")
        dic = os.path.join(self.dir, "out.dic")
        result = self.run_mkdict(words, dic)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = b"".join(record(w) for w in [
            "AA", "AAH", "ABCDEFGHIJKLMNO", "ANT", "CAT", "DOG", "QI", "ZYZZYVAS"])
        with open(dic, "rb") as f:
            self.assertEqual(f.read(), expected)

    def test_words_it_cannot_store_are_named_and_nothing_is_written(self):
        cases = [
            (b"cat\nabcdefghijklmnop\n", "line 2", "longer than 15 letters"),
            (b"cat\ndog\ndon't\n", "line 3", "other than a letter"),
            (b"caf\xc3\xa9\n", "line 1", "other than a letter"),
            (b"ice cream\n", "line 1", "other than a letter"),
            (b"x1\n", "line 1", "other than a letter"),
        ]
        for data, line, why in cases:
            with self.subTest(data=data):
                words = self.write_list("bad.txt", data)
                dic = self.write_list("old.dic", record("OLD"))
                result = self.run_mkdict(words, dic)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(line + ":", result.stderr)
                self.assertIn(why, result.stderr)
                with open(dic, "rb") as f:
                    self.assertEqual(f.read(), record("OLD"))

    def test_a_list_of_no_words_writes_nothing(self):
        for data in (b"", b"\n \r\n\t\n"):
            with self.subTest(data=data):
                words = self.write_list("empty.txt", data)
                dic = self.write_list("old.dic", record("OLD"))
                result = self.run_mkdict(words, dic)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("holds no words", result.stderr)
                with open(dic, "rb") as f:
                    self.assertEqual(f.read(), record("OLD"))

    def test_usage_and_missing_list(self):
        result = self.run_mkdict()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("Usage: mkdict WORDLIST DICTIONARY", result.stderr)
        result = self.run_mkdict(os.path.join(self.dir, "none.txt"), os.path.join(self.dir, "x.dic"))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("none.txt", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.dic")))

    def test_ready_door_directory_holds_the_shipped_dictionary(self):
        with open(os.path.join(SOURCE_DIR, "data", "words.txt"), encoding="ascii") as f:
            shipped = sorted({w.strip().upper() for w in f if w.strip()})
        with open(os.path.join(READY_DOOR_DIR, "lexicade.dic"), "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 16 * len(shipped))
        # Spot checks at both ends and in the middle, each against its hand-built record.
        for n in (0, len(shipped) // 2, len(shipped) - 1):
            self.assertEqual(data[16 * n:16 * n + 16], record(shipped[n]))


if __name__ == "__main__":
    unittest.main()
