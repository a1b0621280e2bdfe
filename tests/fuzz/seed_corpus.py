#!/usr/bin/env python3
"""Seeds a fuzz target's corpus from the string literals of the tests' own tables.

    seed_corpus.py TARGET DIRECTORY

Every literal becomes a seed, and so does every pair of neighbouring literals (a mask and its
name, the lines of one reply) and the whole table run together (a listing).
"""
import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SOURCES = {
    "listing": ["tests/ftpworker/listing_test.cpp", "tests/ftpworker/listing_stream_test.cpp"],
    "reply": ["tests/ftpclient/reply_test.cpp"],
    "mask": ["tests/filebox/mask_test.cpp", "tests/platform/filemask_test.cpp"],
}
# Listings and replies travel as lines ended by CR LF; a mask and its name are two lines.
LINE_END = {"listing": b"\r\n", "reply": b"\r\n", "mask": b"\n"}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(rb"\\(x[0-9a-fA-F]{1,2}|[0-7]{1,3}|.)")
SIMPLE = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"0": b"\0", b"\\": b"\\", b'"': b'"', b"'": b"'"}


def decode(text):
    def one(match):
        code = match.group(1)
        if code[:1] == b"x":
            return bytes([int(code[1:], 16)])
        if code[:1].isdigit() and code != b"0":
            return bytes([int(code, 8) & 0xFF])
        return SIMPLE.get(code, code)

    return ESCAPE.sub(one, text.encode("utf-8"))


def literals(target):
    found = []
    for source in SOURCES[target]:
        text = (ROOT / source).read_text(encoding="utf-8")
        # Only the literals inside table rows ('{' opens a row); assertions' messages are no input.
        for row in re.finditer(r"\{[^{}]*\}", text):
            found.extend(decode(literal) for literal in LITERAL.findall(row.group(0)))
    return found


def main():
    target, directory = sys.argv[1], pathlib.Path(sys.argv[2])
    directory.mkdir(parents=True, exist_ok=True)
    end = LINE_END[target]
    parts = literals(target)
    seeds = [part + end for part in parts]
    seeds += [first + end + second + end for first, second in zip(parts, parts[1:])]
    seeds.append(b"".join(part + end for part in parts))
    for seed in seeds:
        (directory / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f"{target}: {len(set(seeds))} seeds from {len(parts)} literals")


if __name__ == "__main__":
    main()
