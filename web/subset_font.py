#!/usr/bin/env python3
"""Cuts the page's font down to the characters the game can show.

The whole DejaVu Sans Bold is 709 KB (354 KB gzipped), more than a third of the page;
Latin text, punctuation and a few symbols take a tenth of that. Every non-ASCII character
found in the scanned folders is kept as well, so text added to the data or the code keeps
its glyphs. Needs fontTools (Debian: python3-fonttools).

Usage: subset_font.py FONT OUT [SCAN_DIR ...]
"""

import os
import sys

# Latin-1 and Latin Extended-A, general punctuation, currency, trademark, arrows, minus,
# geometric shapes, stars, card suits and hearts, notes, check marks, replacement char.
BASE_RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x017F), (0x2000, 0x206F), (0x20A0, 0x20BF), (0x2122, 0x2122),
    (0x2190, 0x2199), (0x2212, 0x2212), (0x25A0, 0x25FF), (0x2605, 0x2606), (0x2660, 0x2667),
    (0x266A, 0x266B), (0x2713, 0x2718), (0xFFFD, 0xFFFD),
]
SCANNED_EXTENSIONS = (".json", ".txt", ".cpp", ".h", ".hpp")


def scanned_codepoints(dirs):
    found = set()
    for top in dirs:
        for root, _, files in os.walk(top):
            for name in files:
                if not name.endswith(SCANNED_EXTENSIONS):
                    continue
                with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                    found.update(ord(c) for c in f.read() if ord(c) > 0x7E)
    return found


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        sys.stderr.write("subset_font: fontTools is missing (Debian package python3-fonttools)\n")
        return 1
    font_path, out_path, scan_dirs = argv[1], argv[2], argv[3:]

    wanted = set()
    for lo, hi in BASE_RANGES:
        wanted.update(range(lo, hi + 1))
    extra = scanned_codepoints(scan_dirs) - wanted
    wanted |= extra

    font = TTFont(font_path)
    available = set(font.getBestCmap())
    missing = sorted(c for c in extra if c not in available and c >= 0x20)
    if missing:
        sys.stderr.write("subset_font: the font has no glyph for " +
                         " ".join("U+%04X" % c for c in missing) + "\n")

    options = subset.Options()
    options.layout_features = ["*"]  # kerning lives in GPOS
    options.legacy_kern = True  # and in 'kern', for readers that only know that
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.drop_tables += ["FFTM"]  # a FontForge timestamp
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted & available))
    subsetter.subset(font)
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    tmp = out_path + ".tmp"
    font.save(tmp)
    os.replace(tmp, out_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
