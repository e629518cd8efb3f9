#!/usr/bin/env python3
"""Converts Debian's Lat15 VGA console fonts into src/platform/font_data.h.

The emulated adapter writes text in graphics mode with the bitmap font whose cell height fits the
video mode: 8 x 16 for 480 lines, 8 x 14 for 350 lines, 8 x 8 for 200 lines. This script reads the
three console fonts of the package console-setup-linux (PSF1 or PSF2, gzip-compressed, each with a
unicode table), picks the glyph of every printable ASCII character through that table, and writes
them as constexpr arrays, one byte a row with the leftmost pixel in the most significant bit.
A character the font has no glyph for is written as an empty glyph, so it draws blank.

It also writes the fonts' licence notice, taken from the package's copyright files, into the
header and into docs/FONT-LICENSE.md.

Usage: tools/convert_font.py [--fonts DIR] [--copyright DIR] [--output FILE] [--licence FILE]
Run it from anywhere; the default outputs are inside the repository that holds this script.
"""

import argparse
import gzip
import pathlib
import struct
import sys

FIRST_CHARACTER = 32
LAST_CHARACTER = 126

# (array name, font file, expected cell height)
FONTS = [
    ("glyphs_8x8", "Lat15-VGA8.psf.gz", 8),
    ("glyphs_8x14", "Lat15-VGA14.psf.gz", 14),
    ("glyphs_8x16", "Lat15-VGA16.psf.gz", 16),
]

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE_512 = 0x01
PSF1_MODE_HAS_TABLE = 0x02
PSF1_MODE_HAS_SEQUENCES = 0x04
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01


class FontError(Exception):
    pass


class Font:
    def __init__(self, width, height, glyphs, unicode_to_glyph):
        self.width = width
        self.height = height
        self.glyphs = glyphs  # list of bytes, one per glyph, bytes_per_row * height long
        self.unicode_to_glyph = unicode_to_glyph

    def rows(self, character):
        """The glyph rows of a character as integers, or None when the font lacks it."""
        index = self.unicode_to_glyph.get(character)
        if index is None or index >= len(self.glyphs):
            return None
        bytes_per_row = (self.width + 7) // 8
        data = self.glyphs[index]
        # Only the first byte of each row: the cells are 8 pixels wide.
        return [data[row * bytes_per_row] for row in range(self.height)]


def read_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE_512 else 256
    start = 4
    end = start + count * height
    if len(data) < end:
        raise FontError("PSF1 font is shorter than its glyphs")
    glyphs = [data[start + i * height:start + (i + 1) * height] for i in range(count)]
    mapping = {}
    if mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES):
        table = data[end:]
        values = struct.unpack("<%dH" % (len(table) // 2), table[:len(table) // 2 * 2])
        glyph = 0
        in_sequence = False
        for value in values:
            if value == 0xFFFF:
                glyph += 1
                in_sequence = False
            elif value == 0xFFFE:
                # Sequences of combining characters follow: they do not name single characters.
                in_sequence = True
            elif not in_sequence:
                mapping.setdefault(value, glyph)
    else:
        mapping = {code: code for code in range(count)}
    return Font(8, height, glyphs, mapping)


def read_psf2(data):
    if len(data) < 32:
        raise FontError("PSF2 header is cut short")
    (_, _, header_size, flags, count, glyph_size, height, width) = struct.unpack("<4sIIIIIII",
                                                                                 data[:32])
    if width > 8:
        raise FontError("PSF2 font is %d pixels wide; the adapter's cells are 8" % width)
    end = header_size + count * glyph_size
    if len(data) < end:
        raise FontError("PSF2 font is shorter than its glyphs")
    glyphs = [data[header_size + i * glyph_size:header_size + (i + 1) * glyph_size]
              for i in range(count)]
    mapping = {}
    if flags & PSF2_HAS_UNICODE_TABLE:
        glyph = 0
        table = data[end:]
        position = 0
        while position < len(table) and glyph < count:
            terminator = table.find(b"\xff", position)
            if terminator < 0:
                terminator = len(table)
            entry = table[position:terminator]
            singles = entry.split(b"\xfe")[0]  # what follows 0xFE are sequences
            for character in singles.decode("utf-8", errors="replace"):
                mapping.setdefault(ord(character), glyph)
            glyph += 1
            position = terminator + 1
    else:
        mapping = {code: code for code in range(count)}
    return Font(width, height, glyphs, mapping)


def read_font(path):
    data = gzip.open(path).read() if path.suffix == ".gz" else path.read_bytes()
    if data[:2] == PSF1_MAGIC:
        return read_psf1(data)
    if data[:4] == PSF2_MAGIC:
        return read_psf2(data)
    raise FontError("%s is not a PSF font" % path)


def read_licence(copyright_dir):
    """The public-domain statement of the console fonts and the notice of their VGA source."""
    general = (copyright_dir / "copyright").read_text(encoding="utf-8")
    statement = next((line.strip() for line in general.splitlines()
                      if "public domain" in line), None)
    if statement is None:
        raise FontError("no public-domain statement in %s/copyright" % copyright_dir)
    with gzip.open(copyright_dir / "copyright.fonts.gz", "rt", encoding="utf-8") as stream:
        fonts = stream.read()
    notice = []
    inside = False
    for line in fonts.splitlines():
        if line.startswith("== "):
            if inside:
                break
            inside = "u_vga16.bdf" in line
            continue
        if inside:
            notice.append(line.rstrip())
    while notice and not notice[0]:
        notice.pop(0)
    while notice and not notice[-1]:
        notice.pop()
    if not notice:
        raise FontError("no u_vga16.bdf entry in %s/copyright.fonts.gz" % copyright_dir)
    return statement, notice


def header_text(fonts, statement, notice):
    out = []
    out.append("// Generated by tools/convert_font.py from the console fonts Lat15-VGA8, Lat15-VGA14")
    out.append("// and Lat15-VGA16 of Debian's package console-setup-linux. Do not edit: run the")
    out.append("// script again instead.")
    out.append("//")
    out.append("// Licence of the fonts, as the package states it:")
    out.append("//")
    out.append("// " + statement)
    out.append("//")
    out.append("// The VGA source font (u_vga16.bdf) carries this notice:")
    out.append("//")
    for line in notice:
        out.append(("// " + line).rstrip())
    out.append("")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace platform::font {")
    out.append("")
    out.append("// Characters first_character to last_character have a glyph each, in order: one byte a")
    out.append("// row from the top, the leftmost pixel in the most significant bit. A glyph of zeros is")
    out.append("// a character the font lacks.")
    out.append("inline constexpr int first_character = %d;" % FIRST_CHARACTER)
    out.append("inline constexpr int last_character = %d;" % LAST_CHARACTER)
    out.append("inline constexpr int glyph_count = last_character - first_character + 1;")
    out.append("inline constexpr int glyph_width = 8;")
    out.append("")
    out.append("// clang-format off")
    for name, _, height in FONTS:
        out.append("")
        out.append("inline constexpr uint8_t %s[glyph_count][%d] = {" % (name, height))
        for code in range(FIRST_CHARACTER, LAST_CHARACTER + 1):
            rows = fonts[name].rows(code) or [0] * height
            # A backslash would continue the comment onto the next line.
            shown = {" ": "space", "\\": "backslash"}.get(chr(code), chr(code))
            out.append("    {%s},  // %s" % (", ".join("0x%02X" % row for row in rows), shown))
        out.append("};")
    out.append("// clang-format on")
    out.append("")
    out.append("}  // namespace platform::font")
    return "\n".join(out) + "\n"


def licence_text(statement, notice):
    out = ["# Licence of the built-in font", ""]
    out.append("The adapter writes text with glyphs taken from the console fonts Lat15-VGA8, "
               "Lat15-VGA14 and Lat15-VGA16 of Debian's package console-setup-linux (converted by "
               "`tools/convert_font.py` into `src/platform/font_data.h`).")
    out.append("")
    out.append("The package states:")
    out.append("")
    out.append("> " + statement)
    out.append("")
    out.append("The VGA source font of these console fonts, u_vga16.bdf, carries this notice:")
    out.append("")
    out.append("```")
    out.extend(notice)
    out.append("```")
    return "\n".join(out) + "\n"


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", type=pathlib.Path,
                        default=pathlib.Path("/usr/share/consolefonts"))
    parser.add_argument("--copyright", type=pathlib.Path,
                        default=pathlib.Path("/usr/share/doc/console-setup-linux"))
    parser.add_argument("--output", type=pathlib.Path,
                        default=root / "src" / "platform" / "font_data.h")
    parser.add_argument("--licence", type=pathlib.Path, default=root / "docs" / "FONT-LICENSE.md")
    arguments = parser.parse_args()

    try:
        fonts = {}
        for name, file_name, height in FONTS:
            font = read_font(arguments.fonts / file_name)
            if font.height != height:
                raise FontError("%s has %d rows a glyph, not %d" % (file_name, font.height, height))
            missing = [chr(code) for code in range(FIRST_CHARACTER, LAST_CHARACTER + 1)
                       if font.rows(code) is None]
            if missing:
                print("%s lacks %s; they draw blank" % (file_name, "".join(missing)),
                      file=sys.stderr)
            fonts[name] = font
        statement, notice = read_licence(arguments.copyright)
    except (OSError, FontError) as error:
        print("convert_font.py: %s" % error, file=sys.stderr)
        print("(the fonts come with Debian's package console-setup-linux)", file=sys.stderr)
        return 1

    arguments.output.write_text(header_text(fonts, statement, notice), encoding="utf-8")
    arguments.licence.parent.mkdir(parents=True, exist_ok=True)
    arguments.licence.write_text(licence_text(statement, notice), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
