#!/usr/bin/env python3
"""Turns folders of tables into fuzz seeds in the form fuzz/fuzz_input.h reads: a 9-byte head, the table's
name, the table (padded with 0x1A to a multiple of 4), the .cpg text beside it, the database container its backlink names
with the container's .dct, then its memo file. Each table also gives a seed that cuts it into ranges, and
each memo file a seed that describes it in runs. A few small tables with memos over 128 KB (one memo
shared by several records, a dBASE III memo without an end mark) are added, described in runs, with a .cpg.

    fuzz/make_seeds.py OUT_DIR TABLE_FOLDER...
"""
import pathlib
import re
import struct
import sys

MEMO_EXTENSIONS = (".fpt", ".dbt", ".dct")
MEMO_RUNS = 0x01
SPLIT_RANGES = 0x02


def beside(table, suffixes, stem=None):
    stem = (stem or table.stem).lower()
    for entry in sorted(table.parent.iterdir()):
        if entry.is_file() and entry.stem.lower() == stem and entry.suffix.lower() in suffixes:
            return entry
    return None


def padded(data):
    return data + b"\x1a" * (-len(data) % 4)


def backlink_name(data):
    """The file name at the end of a Visual FoxPro table's backlink, or None."""
    if len(data) < 32 or data[0] not in (0x30, 0x31, 0x32):
        return None
    pos = 32
    while pos < len(data) and data[pos] != 0x0D:
        pos += 32
    link = data[pos + 1:pos + 264].split(b"\0")[0].rstrip(b" ").decode("latin-1")
    return link.replace("\\", "/").split("/")[-1] or None


def container_beside(table, data):
    name = backlink_name(data)
    if not name or table.suffix.lower() == ".dbc":
        return b"", b""
    for entry in sorted(table.parent.iterdir()):
        if entry.is_file() and entry.name.lower() == name.lower():
            memo = beside(entry, (".dct",))
            return padded(entry.read_bytes()), padded(memo.read_bytes()) if memo else b""
    return b"", b""


def runs(data):
    """A run description of `data`: repeats of 6 bytes or more as one step, the rest copied."""
    out, literal, i = bytearray(), bytearray(), 0

    def flush():
        for start in range(0, len(literal), 128):
            chunk = literal[start:start + 128]
            out.append(len(chunk) - 1)
            out.extend(chunk)
        literal.clear()

    while i < len(data):
        j = i
        while j < len(data) and data[j] == data[i] and j - i < 0xFFFFFF:
            j += 1
        if j - i >= 6:
            flush()
            out += bytes([0x80, data[i]]) + (j - i).to_bytes(3, "big")
        else:
            literal.extend(data[i:j])
        i = j
    flush()
    return bytes(out)


def seed(table, flags=0, cpg=b"", dbc=b"", dct=b"", memo=b"", name=""):
    table = padded(table)
    if len(table) // 4 > 0xFFFF or len(cpg) > 0xFF or len(dbc) // 4 > 0xFFFF or len(dct) // 4 > 0xFFFF:
        return None
    name = name.encode() if re.fullmatch(r"[A-Za-z0-9_-]{1,64}", name) else b""
    head = struct.pack(">HBBHHB", len(table) // 4, flags, len(cpg), len(dbc) // 4, len(dct) // 4, len(name))
    return head + name + table + cpg + dbc + dct + memo


def long_memo_tables():
    """Small tables whose memos run past 128 KB, memo files already in runs."""
    def table(version, blocks):
        fields = b"NOTES".ljust(11, b"\0") + b"M" + b"\0" * 4 + bytes([10, 0]) + b"\0" * 14
        header_length, record_length = 32 + 32 + 1, 11
        head = struct.pack("<B3sIHH20s", version, b"\x7e\x01\x01", len(blocks), header_length, record_length, b"\0" * 20)
        records = b"".join(b" " + str(b).rjust(10).encode() for b in blocks)
        return head + fields + b"\x0d" + records + b"\x1a"

    # FoxPro: blocks of 64 bytes, a memo at block 8 claiming 300,000 bytes, read by three records.
    fpt_head = struct.pack(">I2xH", 9 + 300000 // 64, 64) + b"\0" * 504
    fpt = runs(fpt_head) + runs(struct.pack(">II", 1, 300000)) + bytes([0x80, ord("x")]) + (300000).to_bytes(3, "big")
    yield "long_memo_foxpro.dbf", table(0xF5, [8, 8, 8]), fpt
    # dBASE III: a memo at block 1 with no end mark, running to the end of a 200,000-byte file.
    dbt = runs(struct.pack("<I", 2) + b"\0" * 508) + bytes([0x80, ord("y")]) + (200000).to_bytes(3, "big")
    yield "long_memo_dbase3.dbf", table(0x83, [1, 1]), dbt


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for folder in sys.argv[2:]:
        for table in sorted(pathlib.Path(folder).rglob("*")):
            if table.suffix.lower() not in (".dbf", ".dbc") or not table.is_file():
                continue
            data = table.read_bytes()
            memo_file = beside(table, MEMO_EXTENSIONS)
            memo = memo_file.read_bytes() if memo_file else b""
            cpg_file = beside(table, (".cpg",))
            cpg = cpg_file.read_bytes()[:0xFF] if cpg_file else b""
            dbc, dct = container_beside(table, data)
            name = table.parent.name + "_" + table.name
            stem = table.stem if table.suffix.lower() == ".dbf" else ""
            variants = {name: seed(data, 0, cpg, dbc, dct, memo, stem),
                        name + ".ranges": seed(data, SPLIT_RANGES, cpg, dbc, dct, memo, stem)}
            if memo:
                variants[name + ".runs"] = seed(data, MEMO_RUNS, cpg, dbc, dct, runs(memo), stem)
            for seed_name, content in variants.items():
                if content is not None:
                    (out / seed_name).write_bytes(content)
    for name, data, memo in long_memo_tables():
        (out / name).write_bytes(seed(data, MEMO_RUNS, cpg=b"ANSI 1251", memo=memo))
        (out / (name + ".ranges")).write_bytes(seed(data, MEMO_RUNS | SPLIT_RANGES, cpg=b"UTF-8", memo=memo))


if __name__ == "__main__":
    main()
