#!/usr/bin/env python3
"""Writes the example tables that ship beside Corvane into samples/Samples/.

Five small tables, one per family the program reads: dBASE III, dBASE IV with a .dbt memo file,
FoxPro 2 with an .fpt memo file, Visual FoxPro with its binary types and a null value, and a
DOS Cyrillic table. All names and figures are invented. Standard library only; the output is
byte-for-byte the same on every run, so the committed tables can be regenerated and compared.
"""

import os
import struct

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Samples")

# Last-update date written into every header (the tables never change after that).
HEADER_DATE = (2024, 3, 15)

FIELD_END = b"\x0D"
FILE_END = b"\x1A"
VFP_BACKLINK_SIZE = 263


class Field:
    def __init__(self, name, ftype, length, decimals=0, flags=0):
        assert len(name) <= 10
        self.name = name
        self.type = ftype
        self.length = length
        self.decimals = decimals
        self.flags = flags


def header(version, fields, record_count, ldid, table_flags=0, backlink=0):
    header_length = 32 + 32 * len(fields) + 1 + backlink
    record_length = 1 + sum(f.length for f in fields)
    year, month, day = HEADER_DATE
    out = bytearray(32)
    struct.pack_into("<BBBBIHH", out, 0, version, year - 1900, month, day,
                     record_count, header_length, record_length)
    out[28] = table_flags
    out[29] = ldid
    offset = 1
    for f in fields:
        d = bytearray(32)
        d[0:len(f.name)] = f.name.encode("ascii")
        d[11] = ord(f.type)
        # Only Visual FoxPro fills in where a field starts; older writers leave it zero.
        if backlink:
            struct.pack_into("<I", d, 12, offset)
        d[16] = f.length
        d[17] = f.decimals
        d[18] = f.flags
        out += d
        offset += f.length
    out += FIELD_END
    out += bytes(backlink)
    assert len(out) == header_length
    return bytes(out)


def table(version, fields, rows, ldid, table_flags=0, backlink=0):
    """rows: lists of cells already in their stored bytes, one per field, any length up to the
    field's (text cells are padded with blanks here)."""
    out = bytearray(header(version, fields, len(rows), ldid, table_flags, backlink))
    for row in rows:
        assert len(row) == len(fields)
        out += b" "
        for f, cell in zip(fields, row):
            assert len(cell) <= f.length, (f.name, cell)
            out += cell.ljust(f.length, b" ")
    out += FILE_END
    return bytes(out)


# Stored forms of cells.

def text(value, codec):
    return value.encode(codec)


def number(value, field):
    return ("%*.*f" % (field.length, field.decimals, value)).encode("ascii")


def date(y, m, d):
    return b"%04d%02d%02d" % (y, m, d)


def logical(value):
    return b"T" if value else b"F"


def julian_day(y, m, d):
    a = (14 - m) // 12
    y2 = y + 4800 - a
    m2 = m + 12 * a - 3
    return d + (153 * m2 + 2) // 5 + 365 * y2 + y2 // 4 - y2 // 100 + y2 // 400 - 32045


def date_time(y, mo, d, h, mi, s):
    return struct.pack("<ii", julian_day(y, mo, d), ((h * 60 + mi) * 60 + s) * 1000)


def currency(value_text):
    whole, _, frac = value_text.partition(".")
    sign = -1 if whole.startswith("-") else 1
    units = abs(int(whole)) * 10000 + int((frac + "0000")[:4])
    return struct.pack("<q", sign * units)


class DbtIvMemo:
    """dBASE IV memo file: little-endian header, each memo a block run starting FF FF 08 00 and
    the length of memo plus its 8-byte block header."""

    BLOCK = 512

    def __init__(self, table_name):
        self.table_name = table_name
        self.blocks = bytearray()

    def add(self, value, codec):
        data = value.encode(codec)
        block = 1 + len(self.blocks) // self.BLOCK
        stored = b"\xFF\xFF\x08\x00" + struct.pack("<I", len(data) + 8) + data
        stored += bytes(-len(stored) % self.BLOCK)
        self.blocks += stored
        return b"%10d" % block

    def file_bytes(self):
        head = bytearray(self.BLOCK)
        struct.pack_into("<I", head, 0, 1 + len(self.blocks) // self.BLOCK)
        name = self.table_name.upper().encode("ascii")[:8]
        head[8:8 + len(name)] = name
        struct.pack_into("<H", head, 20, self.BLOCK)
        return bytes(head) + bytes(self.blocks)


class FptMemo:
    """FoxPro memo file: big-endian 512-byte header, typed blocks (1 = text) of 64 bytes."""

    HEADER = 512
    BLOCK = 64

    def __init__(self, pointer_format):
        self.pointer_format = pointer_format  # "digits" (FoxPro 2) or "int32" (Visual FoxPro)
        self.blocks = bytearray()

    def add(self, value, codec):
        data = value.encode(codec)
        block = (self.HEADER + len(self.blocks)) // self.BLOCK
        stored = struct.pack(">II", 1, len(data)) + data
        stored += bytes(-len(stored) % self.BLOCK)
        self.blocks += stored
        if self.pointer_format == "int32":
            return struct.pack("<I", block)
        return b"%10d" % block

    def file_bytes(self):
        head = bytearray(self.HEADER)
        struct.pack_into(">I", head, 0, (self.HEADER + len(self.blocks)) // self.BLOCK)
        struct.pack_into(">H", head, 6, self.BLOCK)
        return bytes(head) + bytes(self.blocks)


def write(name, data):
    with open(os.path.join(OUT_DIR, name), "wb") as f:
        f.write(data)


def customers():
    """dBASE III, Western European (cp1252)."""
    cp = "cp1252"
    credit = Field("CREDIT", "N", 10, 2)
    fields = [Field("CUST_ID", "N", 5), Field("COMPANY", "C", 32), Field("CITY", "C", 20),
              Field("COUNTRY", "C", 14), credit, Field("SINCE", "D", 8), Field("ACTIVE", "L", 1)]
    companies = [
        (10001, "Boulangerie Aurélien Mercœur", "Besançon", "France", 2500.00, (2015, 4, 12), True),
        (10002, "Bäckerei Großkopf & Söhne", "Würzburg", "Deutschland", 1800.50, (2017, 9, 3), True),
        (10003, "Ferretería Núñez Ibáñez", "Logroño", "España", 950.75, (2019, 1, 21), False),
        (10004, "Søndervig Tekstil ApS", "Århus", "Danmark", 12000.00, (2012, 11, 30), True),
        (10005, "Livraria São Tomé", "Évora", "Portugal", 0.00, (2021, 6, 8), True),
        (10006, "Kaffehuset Öberg", "Västerås", "Sverige", 430.20, (2023, 2, 14), False),
    ]
    rows = [[b"%5d" % cid, text(company, cp), text(city, cp), text(country, cp),
             number(limit, credit), date(*since), logical(active)]
            for cid, company, city, country, limit, since, active in companies]
    write("customers.dbf", table(0x03, fields, rows, ldid=0x03))


def orders():
    """dBASE IV with a memo field in orders.dbt."""
    cp = "cp1252"
    total = Field("TOTAL", "N", 10, 2)
    fields = [Field("ORDER_NO", "N", 6), Field("CUST_ID", "N", 5), Field("ORDERED", "D", 8),
              total, Field("SHIPPED", "L", 1), Field("REMARKS", "M", 10)]
    memo = DbtIvMemo("orders")
    entries = [
        (500101, 10001, (2024, 1, 8), 318.40, True,
         "Deliver before 7 a.m. by the side entrance. Invoice to the head office."),
        (500102, 10004, (2024, 1, 9), 4125.00, True, "Sample swatches of the \"Fjord\" range included."),
        (500103, 10002, (2024, 1, 15), 76.90, False, None),
        (500104, 10003, (2024, 2, 2), 1204.35, False,
         "Customer asked for a quote on 40 extra hinges; call back after the 20th."),
        (500105, 10006, (2024, 2, 19), 58.00, True, "Paid in advance."),
    ]
    rows = []
    for no, cust, when, amount, shipped, remarks in entries:
        pointer = memo.add(remarks, cp) if remarks is not None else b""
        rows.append([b"%6d" % no, b"%5d" % cust, date(*when), number(amount, total),
                     logical(shipped), pointer])
    write("orders.dbf", table(0x8B, fields, rows, ldid=0x03))
    write("orders.dbt", memo.file_bytes())


def inventory():
    """FoxPro 2 with a memo field in inventory.fpt."""
    cp = "cp1252"
    qty = Field("QTY", "N", 6)
    price = Field("PRICE", "N", 9, 2)
    fields = [Field("SKU", "C", 10), Field("DESCRIPT", "C", 30), qty, price,
              Field("RESTOCKED", "D", 8), Field("DISCONT", "L", 1), Field("NOTES", "M", 10)]
    memo = FptMemo("digits")
    items = [
        ("HW-0140", "Brass hinge 75 mm, pair", 412, 6.95, (2024, 2, 27), False,
         "Supplier ships in boxes of 20 pairs."),
        ("HW-0218", "Cabinet knob, oak", 96, 3.40, (2023, 12, 4), False, None),
        ("TX-1002", "Linen tablecloth 140×240", 18, 54.00, (2024, 1, 17), False,
         "Colours: natural, slate, café au lait. Wash at 40 °C."),
        ("TX-1010", "Wool throw, herringbone", 0, 89.90, (2023, 10, 2), True,
         "Discontinued by the mill; sell remaining stock at cost."),
        ("BK-2001", "Sourdough starter kit", 35, 12.50, (2024, 3, 1), False, None),
    ]
    rows = []
    for sku, descr, count, cost, restocked, discont, notes in items:
        pointer = memo.add(notes, cp) if notes is not None else b""
        rows.append([text(sku, cp), text(descr, cp), number(count, qty), number(cost, price),
                     date(*restocked), logical(discont), pointer])
    write("inventory.dbf", table(0xF5, fields, rows, ldid=0x03))
    write("inventory.fpt", memo.file_bytes())


def invoices():
    """Visual FoxPro: integer, currency, date-time, double, a nullable character field (its null bit
    in _NullFlags) and a memo field in invoices.fpt."""
    cp = "cp1252"
    fields = [Field("INVOICE", "I", 4), Field("CUST_ID", "I", 4), Field("ISSUED", "T", 8),
              Field("AMOUNT", "Y", 8, 4), Field("TAX_RATE", "B", 8, 3),
              Field("PO_REF", "C", 12, flags=0x02), Field("TERMS", "M", 4),
              Field("_NullFlags", "0", 1, flags=0x05)]
    memo = FptMemo("int32")
    entries = [
        (24001, 10001, (2024, 1, 8, 9, 14, 0), "318.40", 0.2, "PO-77812",
         "Net 30 days. Bank: Banque du Rivage, account number on the order form."),
        (24002, 10004, (2024, 1, 10, 16, 2, 45), "4125.00", 0.25, "SV-2024-009", "Net 14 days."),
        (24003, 10002, (2024, 1, 16, 11, 30, 5), "76.90", 0.07, None, "Cash on delivery."),
        (24004, 10003, (2024, 2, 5, 8, 0, 0), "1204.35", 0.21, "F-3391",
         "Two instalments: half on delivery, half after 60 days."),
    ]
    rows = []
    for number_, cust, issued, amount, rate, po_ref, terms in entries:
        null_flags = 0x01 if po_ref is None else 0x00
        rows.append([struct.pack("<i", number_), struct.pack("<i", cust), date_time(*issued),
                     currency(amount), struct.pack("<d", rate),
                     text(po_ref, cp) if po_ref is not None else b"",
                     memo.add(terms, cp), bytes([null_flags])])
    write("invoices.dbf", table(0x30, fields, rows, ldid=0x03, table_flags=0x02,
                                backlink=VFP_BACKLINK_SIZE))
    write("invoices.fpt", memo.file_bytes())


def clients_ru():
    """dBASE III in the DOS Cyrillic code page 866."""
    cp = "cp866"
    balance = Field("BALANCE", "N", 11, 2)
    fields = [Field("CLIENT_ID", "N", 4), Field("NAME", "C", 30), Field("CITY", "C", 18),
              balance, Field("SIGNED", "D", 8), Field("VIP", "L", 1)]
    clients = [
        (101, 'ООО "Северный ветер"', "Архангельск", 15400.00, (2018, 5, 14), True),
        (102, "ИП Журавлёва Т. С.", "Ярославль", 2350.75, (2020, 10, 1), False),
        (103, 'Пекарня "Белый хлеб"', "Вологда", -120.40, (2022, 3, 9), False),
        (104, 'ЗАО "Уральские узоры"', "Екатеринбург", 98000.00, (2016, 7, 22), True),
    ]
    rows = [[b"%4d" % cid, text(name, cp), text(city, cp), number(amount, balance),
             date(*signed), logical(vip)]
            for cid, name, city, amount, signed, vip in clients]
    write("clients_ru.dbf", table(0x03, fields, rows, ldid=0x26))


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    customers()
    orders()
    inventory()
    invoices()
    clients_ru()


if __name__ == "__main__":
    main()
