#!/usr/bin/env python3
"""Turns folders of tables into fuzz seeds: two bytes giving the table's length in units of 4 (the table is
padded with 0x1A to a multiple of 4), the table, then its memo file when one lies beside it.

    fuzz/make_seeds.py OUT_DIR TABLE_FOLDER...
"""
import pathlib
import sys

MEMO_EXTENSIONS = (".fpt", ".dbt", ".dct")


def memo_beside(table):
    for entry in table.parent.iterdir():
        if entry.stem.lower() == table.stem.lower() and entry.suffix.lower() in MEMO_EXTENSIONS:
            return entry.read_bytes()
    return b""


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for folder in sys.argv[2:]:
        for table in sorted(pathlib.Path(folder).rglob("*")):
            if table.suffix.lower() not in (".dbf", ".dbc") or not table.is_file():
                continue
            data = table.read_bytes()
            data += b"\x1a" * (-len(data) % 4)
            units = len(data) // 4
            if units > 0xFFFF:
                continue
            seed = units.to_bytes(2, "big") + data + memo_beside(table)
            (out / (table.parent.name + "_" + table.name)).write_bytes(seed)


if __name__ == "__main__":
    main()
