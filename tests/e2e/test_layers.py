"""The door's layers run one way: every '#include "dir/file.h"' of the door's sources names a
module of its own layer or of one below it. The order is written here once, bottom to top (the
README's "Source layout" says the same in words); a new file falls in its directory's layer
unless a module of that directory is named on a layer of its own.
"""

import os
import re
import tempfile
import unittest

from doorterm import SOURCE_DIR

# Bottom to top. "dir/" is the whole directory, "dir/name" one module (name.h and name.cpp,
# and name_*.cpp beside them) that sits below the rest of its directory.
LAYERS = [
    ["platform/"],
    # The serial driver, which the console sends through.
    ["bbs/serial"],
    # The call: the session record, the text utilities, configuration, command line, call log,
    # console, screen model and dialogue helpers. Nothing of a game.
    ["session/"],
    # The game files.
    ["store/"],
    # What the BBS hands the door: drop files, and the text screens it shows.
    ["bbs/"],
    # Which league the board plays in and its callers' names, with the league file, the
    # league's records and its packets, which the lobby's screens ask about.
    ["league/leaguefile", "league/leaguestate", "league/packet", "league/membership"],
    # The lobby: listings, joining, starting, leaving, final scores, the nightly event.
    ["lobby/"],
    # The league's replication, which turns the lobby's changes into packets and takes in the
    # host's with the lobby's own endings of a game, and its hand-over to the mailer.
    ["league/"],
    ["play/"],
    # The programs: the door's entry and main menu, and the utilities that ship beside it.
    ["door/", "tools/"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+/[a-z0-9_/]+)\.h"', re.MULTILINE)


def LayerOf(module):
    """The index of the module's layer (0 is the bottom), or None for a module of no layer."""
    directory = module.split("/", 1)[0] + "/"
    stem = re.sub(r"_[a-z0-9]+$", "", module)
    for wanted in (module, stem):
        for index, layer in enumerate(LAYERS):
            if wanted in layer:
                return index
    for index, layer in enumerate(LAYERS):
        if directory in layer:
            return index
    return None


def DoorDirectories():
    return sorted({entry.split("/", 1)[0] for layer in LAYERS for entry in layer})


def IncludeEdges(root):
    """(including module, included module) for every door include of the tree at root."""
    edges = set()
    for directory in DoorDirectories():
        for folder, _, files in os.walk(os.path.join(root, directory)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                module = os.path.splitext(os.path.relpath(path, root))[0].replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as source:
                    for target in INCLUDE.findall(source.read()):
                        if target != module:
                            edges.add((module, target))
    return sorted(edges)


def Violations(edges):
    """The edges that run upward, or touch a module of no layer, each with its reason."""
    found = []
    for source, target in edges:
        below, above = LayerOf(target), LayerOf(source)
        if below is None or above is None:
            found.append("%s -> %s: not in any layer" % (source, target))
        elif below > above:
            found.append("%s -> %s: upward (layer %d includes layer %d)"
                         % (source, target, above, below))
    return found


class LayerOrderTest(unittest.TestCase):
    def test_the_door_keeps_the_order(self):
        edges = IncludeEdges(SOURCE_DIR)
        self.assertGreater(len(edges), 100)  # the reader found the door's includes
        self.assertEqual(Violations(edges), [])

    def test_an_upward_or_unplaced_include_is_refused(self):
        for edge in [
            ("session/calllog", "store/gamefile"),
            ("session/session", "store/gameindex"),
            ("session/textutil", "store/tiles"),
            ("bbs/serial", "session/console"),  # a module below the rest of its directory
            ("bbs/serial", "session/textutil"),
            ("session/console", "bbs/dropfiles"),
            ("bbs/dropfiles_binary", "lobby/freshfiles"),
            ("lobby/leaving", "play/turn"),
            ("league/replication", "play/turn"),
            ("lobby/leaving", "league/replication"),  # the lobby asks only the league's lower half
            ("league/membership", "lobby/leaving"),
            ("play/turn", "door/menu"),
            ("platform/dos", "session/session"),
            ("store/gamefile", "tools/ndxconv"),
        ]:
            with self.subTest(edge=edge):
                self.assertEqual(len(Violations([edge])), 1)

    def test_includes_within_a_layer_or_downward_pass(self):
        for edge in [
            ("session/console", "bbs/serial"),
            ("session/screenmodel", "session/console"),
            ("session/console", "session/screenmodel"),
            ("store/gamefile", "session/textutil"),
            ("store/gameindex", "platform/doorfiles"),
            ("lobby/leaving", "league/membership"),
            ("league/replication", "lobby/finalscores"),
            ("league/replication", "league/membership"),
            ("bbs/dropfiles_door32", "bbs/dropfiles"),
            ("platform/linux/line", "platform/dos"),
            ("door/menu", "play/turn"),
        ]:
            with self.subTest(edge=edge):
                self.assertEqual(Violations([edge]), [])

    def test_an_upward_include_in_a_tree_is_found(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "store"))
            with open(os.path.join(root, "store", "tiles.cpp"), "w") as source:
                source.write('#include "store/tiles.h"\n\n#include "platform/dos.h"\n'
                             '#include "session/console.h"\n')
            self.assertEqual(IncludeEdges(root), [("store/tiles", "platform/dos"),
                                                  ("store/tiles", "session/console")])
            self.assertEqual(Violations(IncludeEdges(root)), [])
            with open(os.path.join(root, "store", "tiles.cpp"), "a") as source:
                source.write('#include "lobby/freshfiles.h"\n')
            self.assertEqual(Violations(IncludeEdges(root)),
                             ["store/tiles -> lobby/freshfiles: upward (layer 3 includes layer 6)"])


if __name__ == "__main__":
    unittest.main()
