#!/usr/bin/python3
"""Writes the controls' glyphs as uncompressed 4-bit BMP files from the pixel maps below.

Run it after changing a map; the BMP files are committed beside it. The bottom-left pixel of
every glyph is its background, which the controls draw as transparent.
"""
import pathlib
import struct

# The 16 colours of the palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
INK = {'k': 0, 'm': 1, 'e': 2, 'o': 3, 'n': 4, 't': 6, 's': 7, 'g': 8, 'r': 9, 'G': 10,
       'y': 11, 'b': 12, 'c': 14, 'w': 15}
WHITE, BLUE = 15, 12

GLYPHS = {
    'QMNETHOST': (WHITE, """
..kkkkkkk.......
..kssssgk.......
..kskkksk.......
..kssssgk.......
..kskkksk.......
..ksGGGsk.......
..kssssgk..rrr..
..kssssgk.r...r.
..kssssgk.r.rrrr
..kssssgk..rr..r
..kssssgk....r.r
..kssssgk.....r.
..kkkkkkk.......
.kgggggggk......
................"""),
    'QMNETNOHOST': (WHITE, """
..kkkkkkk......
..kssssgk......
..kskkksk......
..kssssgk......
..kskkksk......
..ksrrrsk......
..kssssgkr...r.
..kssssgk.r.r..
..kssssgk..r...
..kssssgk.r.r..
..kssssgkr...r.
..kssssgk......
..kkkkkkk......
.kgggggggk.....
..............."""),
    'NETOPENFLD': (BLUE, """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kyyyyyyyyyyyyk..
kyokkkkkkkkkkkkk
kyokyyyyyyyyyyk.
kokyyyyyyyyyyk..
kokyyyyyyyyyyk..
kkyyyyyyyyyyk...
kkyyyyyyyyyyk...
kkkkkkkkkkkk....
................
................"""),
    'NETCLSDFLD': (BLUE, """
................
................
..kkkkk.........
.kyyyyyk........
kyyyyyyykkkkkkk.
kwwwwwwwwwwwwwk.
kwyyyyyyyyyyyok.
kwyyyyyyyyyyyok.
kwyyyyyyyyyyyok.
kwyyyyyyyyyyyok.
kwyyyyyyyyyyyok.
kwyyyyyyyyyyyok.
koooooooooooook.
kkkkkkkkkkkkkkk.
................"""),
    'NETCURTFLD': (BLUE, """
................
................
.kkkkk..........
kwwwwwk.........
kwyyyyykkkkkkk..
kwyyyyyyyyyyyk..
kwokkkkkkkkkkkkk
kwokcccccccccck.
kokccccccccccck.
kokcwwwwwwwwwck.
kkcccccccccccck.
kkcccccccccccck.
kkkkkkkkkkkkkk..
................
................"""),
    'NETEXEFL': (BLUE, """
................
kkkkkkkkkkkkkkkk
knnnnnnnnnnnwswk
knnnnnnnnnnnwswk
kkkkkkkkkkkkkkkk
kwwwwwwwwwwwwwwk
kwssssssswwwwwwk
kwwwwwwwwwwwwwwk
kwsssswwwwwwwwwk
kwwwwwwwwwwwwwwk
kwssssssssswwwwk
kwwwwwwwwwwwwwwk
kkkkkkkkkkkkkkkk
................
................"""),
    'NETUNKNFL': (BLUE, """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kkkkkkkkkkkk..
................"""),
    'NETTXTFL': (BLUE, """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwkkkkwwkwk...
..kwwwwwwwkkkk..
..kwkkkkkkkwwk..
..kwwwwwwwwwwk..
..kwkkkkkkkkwk..
..kwwwwwwwwwwk..
..kwkkkkkkkwwk..
..kwwwwwwwwwwk..
..kwkkkkkkkkwk..
..kwwwwwwwwwwk..
..kwkkkkkwwwwk..
..kkkkkkkkkkkk..
................"""),
    'NETPICFL': (BLUE, """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kwccccccccwk..
..kwccccyyccwk..
..kwccccyyccwk..
..kwccccccccwk..
..kwcceeccccwk..
..kweeeeeecewk..
..kweeeeeeeewk..
..kwwwwwwwwwwk..
..kwwwwwwwwwwk..
..kkkkkkkkkkkk..
................"""),
    # The platform's file and directory list boxes: a program, a closed and an open folder, a
    # blank page.
    'FILEEXE': (BLUE, """
................
kkkkkkkkkkkkkkkk
keeeeeeeeeeewswk
keeeeeeeeeeewswk
kkkkkkkkkkkkkkkk
kwwwwwwwwwwwwwwk
kwkwwwwwwwwwwwwk
kwwkwwwwwwwwwwwk
kwwwkwwwwwwwwwwk
kwwkwwwwwwwwwwwk
kwkwwkkkkwwwwwwk
kwwwwwwwwwwwwwwk
kkkkkkkkkkkkkkkk
................
................"""),
    'FILEDIR': (BLUE, """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkkk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kyyyyyyyyyyyyyk.
kkkkkkkkkkkkkkk.
................"""),
    'DIROPEN': (BLUE, """
................
................
.kkkkk..........
kyyyyyk.........
kyyyyyykkkkkkk..
kyyyyyyyyyyyyk..
kyykkkkkkkkkkkkk
kyykoooooooooook
kykoooooooooook.
kykoooooooooook.
kkoooooooooook..
kkoooooooooook..
kkkkkkkkkkkkkk..
................
................"""),
    'FILEUNKNOWN': (BLUE, """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwksk...
..kwwwwwwwkkkk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..kwwwwwwwwwsk..
..ksssssssssssk.
..kkkkkkkkkkkkk.
................"""),
}


def write_bmp(path, background, art):
    rows = [line for line in art.strip('\n').split('\n')]
    width, height = len(rows[0]), len(rows)
    assert all(len(row) == width for row in rows), path
    pixels = [[background if ch == '.' else INK[ch] for ch in row] for row in rows]
    assert pixels[-1][0] == background, path
    row_bytes = ((width + 1) // 2 + 3) // 4 * 4
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        packed = bytearray()
        for x in range(0, width, 2):
            high = row[x]
            low = row[x + 1] if x + 1 < width else 0
            packed.append(high << 4 | low)
        body += packed + bytes(row_bytes - len(packed))
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(body), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(body), 2835, 2835, 16, 0)
    path.write_bytes(header + info + palette + bytes(body))


if __name__ == '__main__':
    here = pathlib.Path(__file__).resolve().parent
    for name, (background, art) in GLYPHS.items():
        write_bmp(here / 'glyphs' / f'{name.lower()}.bmp', background, art)
