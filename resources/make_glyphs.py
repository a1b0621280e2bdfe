#!/usr/bin/python3
"""Writes the controls' glyphs and palette images as uncompressed 4-bit BMP files from the
pixel maps below, and each glyph once more at twice its size (NAME@2x.bmp) for screens of a
scale of 2.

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
    'NETLNKFLD': (BLUE, """
................
................
..kkkkk.........
.kyyyyyk........
kyyyyyyykkkkkkk.
kwwwwwwwwwwwwwk.
kwyyyyyyyyyyyok.
kkkkkkkyyyyyyok.
kwwkkkkyyyyyyok.
kwwwkkkyyyyyyok.
kwwkwkkyyyyyyok.
kwkwwwkyyyyyyok.
kkwwwwkoooooook.
kkkkkkkkkkkkkkk.
................"""),
    'NETBRKLNK': (BLUE, """
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwkwk...
..kwwwwwwwkkkk..
..kwwwwwwwwwwk..
..kwrwwwwwrwwk..
..kwwrwwwrwwwk..
..kwwwrwrwwwwk..
..kwwwwrwwwwwk..
..kwwwrwrwwwwk..
..kwwrwwwrwwwk..
..kwrwwwwwrwwk..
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

# The palette images, one per control, named after its class in upper case: the letters NET
# or Loc over an open folder or a stack of pages, on blue. Each is 7 rows of letters over 17
# rows of picture.
NET_LETTERS = """
........................
....y...y.yyyy.yyyyy....
....yy..y.y.....y.......
....y.y.y.yyy...y.......
....y..yy.y.....y.......
....y...y.yyyy..y.......
........................"""
LOC_LETTERS = """
........................
.....y..................
.....y.....yy.....yyy...
.....y....y..y...y......
.....y....y..y...y......
.....yyyy..yy.....yyy...
........................"""
OPEN_FOLDER = """
........................
........................
...kkkkkkk..............
..kyyyyyyyk.............
..kyyyyyyyykkkkkkkkkk...
..kyyyyyyyyyyyyyyyyyk...
..kyyokkkkkkkkkkkkkkkkk.
..kyyokyyyyyyyyyyyyyyyk.
..kyokyyyyyyyyyyyyyyyk..
..kyokyyyyyyyyyyyyyyyk..
..kokyyyyyyyyyyyyyyyk...
..kokyyyyyyyyyyyyyyyk...
..kkyyyyyyyyyyyyyyyk....
..kkyyyyyyyyyyyyyyyk....
..kkkkkkkkkkkkkkkkkk....
........................
........................"""
PAGES = """
...........kkkkkkkkkk...
...........kwwwwwwwwk...
........kkkkkkkkkkwwk...
........kwwwwwwwwkwwk...
.....kkkkkkkkkkwwkwwk...
.....kwwwwwwwwkwwkwwk...
.....kwsssssswkwwkwwk...
.....kwwwwwwwwkwwkwwk...
.....kwssssswwkwwkwwk...
.....kwwwwwwwwkwwkwwk...
.....kwsssswwwkwwkwwk...
.....kwwwwwwwwkwwkkkk...
.....kwsssssswkwwk......
.....kwwwwwwwwkkkk......
.....kwssssswwk.........
.....kkkkkkkkkk.........
........................"""
PALETTE_IMAGES = {
    'TINETDIRBX': (BLUE, NET_LETTERS + OPEN_FOLDER),
    'TINETFILEBX': (BLUE, NET_LETTERS + PAGES),
    'TLCLFILEBX': (BLUE, LOC_LETTERS + PAGES),
}


def pixels_of(background, art):
    rows = [line for line in art.strip('\n').split('\n')]
    assert all(len(row) == len(rows[0]) for row in rows)
    return [[background if ch == '.' else INK[ch] for ch in row] for row in rows]


def doubled(pixels):
    """The picture at twice its size by the EPX rule (Scale2x): each pixel becomes four, and a
    quarter takes the colour of the two neighbours it touches where they agree, so that
    diagonal edges come out as finer steps instead of doubled blocks, in the same colours."""
    height, width = len(pixels), len(pixels[0])

    def at(x, y):
        return pixels[min(max(y, 0), height - 1)][min(max(x, 0), width - 1)]

    out = [[0] * (2 * width) for _ in range(2 * height)]
    for y in range(height):
        for x in range(width):
            p = at(x, y)
            a, b, c, d = at(x, y - 1), at(x + 1, y), at(x - 1, y), at(x, y + 1)
            quarters = [p, p, p, p]
            if c == a and c != d and a != b:
                quarters[0] = a
            if a == b and a != c and b != d:
                quarters[1] = b
            if d == c and d != b and c != a:
                quarters[2] = c
            if b == d and b != a and d != c:
                quarters[3] = d
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = quarters[0], quarters[1]
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = quarters[2], quarters[3]
    return out


def write_bmp(path, background, pixels):
    width, height = len(pixels[0]), len(pixels)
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
        pixels = pixels_of(background, art)
        write_bmp(here / 'glyphs' / f'{name.lower()}.bmp', background, pixels)
        write_bmp(here / 'glyphs' / f'{name.lower()}@2x.bmp', background, doubled(pixels))
    for name, (background, art) in PALETTE_IMAGES.items():
        write_bmp(here / 'glyphs' / f'{name.lower()}.bmp', background, pixels_of(background, art))
