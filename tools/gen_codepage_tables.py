#!/usr/bin/env python3
"""Writes the upper halves (0x80-0xFF) of the 8-bit code pages as Unicode
tables: Mazovia (the code page 437 layout with the Polish letters in their
Mazovia places) and Windows 1250."""
import sys

MAZOVIA_POLISH = {
    0x86: "ą", 0x8D: "ć", 0x8F: "Ą", 0x90: "Ę", 0x91: "ę", 0x92: "ł",
    0x95: "Ć", 0x98: "Ś", 0x9C: "Ł", 0x9E: "ś", 0xA0: "Ź", 0xA1: "Ż",
    0xA2: "ó", 0xA3: "Ó", 0xA4: "ń", 0xA5: "Ń", 0xA6: "ź", 0xA7: "ż",
}


def table(codec, overrides=None):
    out = []
    for b in range(0x80, 0x100):
        if overrides and b in overrides:
            out.append(ord(overrides[b]))
            continue
        try:
            out.append(ord(bytes([b]).decode(codec)))
        except UnicodeDecodeError:
            out.append(0xFFFD)
    return out


def emit(name, values):
    rows = []
    for i in range(0, 128, 8):
        rows.append("    " + ", ".join(f"0x{v:04X}" for v in values[i:i + 8]) + ",")
    return f"const char16_t {name}[128] = {{\n" + "\n".join(rows) + "\n};\n"


text = ("// Code page tables for hostapi/codepage_tables.h.\n"
        "namespace codepages {\n"
        + emit("kMazovia", table("cp437", MAZOVIA_POLISH))
        + emit("kWindows1250", table("cp1250"))
        + emit("kLatin2", table("cp852"))
        + emit("kIso88592", table("iso8859_2"))
        + "}  // namespace trubek::tables\n")
open(sys.argv[1], "w", encoding="utf-8").write(text)
