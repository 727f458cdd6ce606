#!/usr/bin/env python3
"""Compiles the module's dialog templates from their readable source form
into the binary template block the host's dialog runtime reads, and the
hint tables into C++.

Usage:
    gen_templates.py [--cpp OUT.cpp] [--bin OUT.bin] [--hints HINTS.txt] SOURCE.dlg...

Source form (UTF-8; texts become Mazovia; '#' starts a comment outside texts):

    template 31821 "Lista operatorów"    a template: id and title ("" none)
    size 60 20                            width and height in character cells
    style 0x2000                          style word (default 0)
    place 1 23                            fixed column and row (default 0 0)
    <kind> <id> <key> <x> <y> <w> <h> "<caption>" [options]

Columns and rows count from 0: a window of 100 x 30 cells has columns 0-99
and rows 0-29; a control placed there ends by column 100 and row 30.

Control kinds and their type numbers: button 0, radio 1, check 2, label 3,
area 4, field 5, dropdown 6, frame 7. The hot key <key> is 0 or '-' for
none, a number (0x8600), a key name (F1-F12, Enter, Esc) or a quoted
upper-case letter ('N'). Options:

    group=<bits>   group bits (8 bits); the bit 0x20 is the host's data mark:
                   a button with it is a page tab, an area with it a list,
                   a check box with it starts a new option-box cluster
    flags=<bits>   flag bits (8 bits)
    extra=<n>      the 32-bit extra word (an input field's: the number of the
                   settings hint the host's help line shows while it has the focus)
    text=<n>       an input field of n characters
    int16=<lo>..<hi>   a 16-bit number field (kind 6)
    int32=<lo>..<hi>   a 32-bit number field with implied decimals (kind 10)
    amount=<lo>..<hi>  an 8-byte amount field (kind 18)
    format=<kind>,<second>,<flags>[,<lo>,<hi>]   the format record in full
    second=<n>     the second word of the format record
    list=groups    (a drop-down) offers the host's product groups in place of
                   its caption's options; its data is the group number
    list=warehouses  (a drop-down) offers the host's warehouses; its data is
                   the warehouse number
    list=vat       (a drop-down) offers the host's VAT rates; its data is the
                   VAT code

Every input field needs one of text=, int16=, int32=, amount= or format=.
Texts take the escapes \\n \\r \\t \\\\ \\" and \\xNN (a raw byte).

Hints file lines: `hint <number> "<text>"` (the settings hints, numbers 3
to 123 in order) and `menu <number> "<text>"` (the four hints given with
the host menu entries).
"""
import re
import struct
import sys
from pathlib import Path

KINDS = {"button": 0, "radio": 1, "check": 2, "label": 3, "area": 4,
         "field": 5, "dropdown": 6, "frame": 7}
KEYS = {f"F{n}": (0x3B + n - 1) << 8 for n in range(1, 11)}
KEYS.update({"F11": 0x8500, "F12": 0x8600, "Enter": 0x000D, "Esc": 0x001B})
NUMBER_KINDS = {6: "<hh", 10: "<ii", 18: "<ii"}
NUMBER_FLAG = 0x40
HOST_LISTS = {"groups": 1, "warehouses": 2, "vat": 3}  # the host's lists a drop-down may offer (hostapi/templates.h)
SETTINGS_HINTS = range(3, 124)
MENU_HINTS = [9999, 9998, 1, 2]

MAZOVIA_POLISH = {
    0x86: "ą", 0x8D: "ć", 0x8F: "Ą", 0x90: "Ę", 0x91: "ę", 0x92: "ł",
    0x95: "Ć", 0x98: "Ś", 0x9C: "Ł", 0x9E: "ś", 0xA0: "Ź", 0xA1: "Ż",
    0xA2: "ó", 0xA3: "Ó", 0xA4: "ń", 0xA5: "Ń", 0xA6: "ź", 0xA7: "ż",
}


def mazovia_table():
    table = {}
    for b in range(0x80, 0x100):
        ch = MAZOVIA_POLISH.get(b) or bytes([b]).decode("cp437")
        table[ch] = b
    return table


MAZOVIA = mazovia_table()


class SourceError(Exception):
    pass


def to_mazovia(text):
    out = bytearray()
    for ch in text:
        if isinstance(ch, int):  # a raw byte from \xNN
            out.append(ch)
        elif ord(ch) < 0x80:
            out.append(ord(ch))
        elif ch in MAZOVIA:
            out.append(MAZOVIA[ch])
        else:
            raise SourceError(f"character {ch!r} is not in the Mazovia code page")
    if 0 in out:
        raise SourceError("a text cannot hold a zero byte")
    return bytes(out)


def tokenize(line):
    """Splits a line into words and texts; a text comes back as a list of
    characters and raw bytes. A '#' outside a text ends the line."""
    tokens, i, n = [], 0, len(line)
    while i < n:
        c = line[i]
        if c.isspace():
            i += 1
        elif c == "#":
            break
        elif c == '"':
            i += 1
            text = []
            while True:
                if i >= n:
                    raise SourceError("text not closed")
                c = line[i]
                if c == '"':
                    i += 1
                    break
                if c == "\\":
                    if i + 1 >= n:
                        raise SourceError("escape at the end of the line")
                    e = line[i + 1]
                    if e in "nrt":
                        text.append({"n": "\n", "r": "\r", "t": "\t"}[e])
                        i += 2
                    elif e in "\\\"":
                        text.append(e)
                        i += 2
                    elif e == "x" and re.match(r"[0-9A-Fa-f]{2}", line[i + 2:i + 4]):
                        text.append(int(line[i + 2:i + 4], 16))
                        i += 4
                    else:
                        raise SourceError(f"unknown escape \\{e}")
                else:
                    text.append(c)
                    i += 1
            tokens.append(text)
        else:
            j = i
            while j < n and not line[j].isspace() and line[j] not in "#\"":
                j += 1
            tokens.append(line[i:j])
            i = j
    return tokens


def number(word, bits, signed=False, what="value"):
    try:
        v = int(word, 0)
    except (TypeError, ValueError):
        raise SourceError(f"{what} '{word}' is not a number")
    lo, hi = (-(1 << (bits - 1)), (1 << (bits - 1)) - 1) if signed else (0, (1 << bits) - 1)
    if signed and v > hi and v < (1 << bits) and word.lower().startswith("0x"):
        v -= 1 << bits  # written as its bit pattern (0xFFFF)
    if not lo <= v <= hi:
        raise SourceError(f"{what} {v} does not fit {bits} bits")
    return v


def hot_key(word):
    if word in ("0", "-"):
        return 0
    if word in KEYS:
        return KEYS[word]
    if re.fullmatch(r"'.'", word):
        ch = word[1]
        if ch.islower():
            raise SourceError(f"the hot key letter {word} must be upper case")
        return ord(to_mazovia(ch))
    return number(word, 16, what="hot key")


def word_or_text(tok, what):
    if isinstance(tok, list):
        raise SourceError(f"{what} expected, found a text")
    return tok


def limits(text, bits, what):
    m = re.fullmatch(r"(-?\w+)\.\.(-?\w+)", text)
    if not m:
        raise SourceError(f"{what} limits '{text}' are not <low>..<high>")
    lo, hi = (number(g, bits, signed=True, what=f"{what} limit") for g in m.groups())
    if lo > hi:
        raise SourceError(f"{what} limits {lo}..{hi} are reversed")
    return lo, hi


def format_record(kind, second, flags, lims):
    rec = bytes(8) + struct.pack("<HHHH", kind, second, flags, 0)
    if lims is not None:
        rec += struct.pack(NUMBER_KINDS.get(kind, "<ii"), *lims)
    return rec


class Template:
    def __init__(self, tid, title, where):
        self.id, self.title, self.where = tid, title, where
        self.width, self.height, self.style, self.column, self.row = 60, 20, 0, 0, 0
        self.controls = []
        self.cluster = 0  # check boxes in the open option-box cluster

    def add_control(self, toks):
        kind = word_or_text(toks[0], "control kind")
        if len(toks) < 8:
            raise SourceError(f"{kind}: expected <id> <key> <x> <y> <w> <h> \"<caption>\"")
        cid = number(word_or_text(toks[1], "control id"), 16, what="control id")
        key = hot_key(word_or_text(toks[2], "hot key"))
        x, y, w, h = (number(word_or_text(t, "position"), 16, signed=True, what="position") for t in toks[3:7])
        if not isinstance(toks[7], list):
            raise SourceError(f"{kind}: the caption must be a quoted text")
        caption = to_mazovia(toks[7])
        opts = {}
        for t in toks[8:]:
            t = word_or_text(t, "option")
            if "=" not in t:
                raise SourceError(f"option '{t}' is not <name>=<value>")
            name, value = t.split("=", 1)
            if name in opts:
                raise SourceError(f"option {name} given twice")
            opts[name] = value
        ctype = KINDS[kind]
        group = number(opts.pop("group", "0"), 8, what="group bits")
        flags = number(opts.pop("flags", "0"), 8, what="flag bits")
        extra = number(opts.pop("extra", "0"), 32, what="extra word")
        if "list" in opts:
            if ctype != 6:
                raise SourceError(f"{kind}: list= belongs to a drop-down")
            host_list = opts.pop("list")
            if host_list not in HOST_LISTS:
                raise SourceError(f"list={host_list}: the host offers no such list")
            if extra:
                raise SourceError("list= and extra= both give the extra word")
            extra = HOST_LISTS[host_list]
        fmt = None
        if ctype == 5:
            fmt = self.field_format(opts)
        unknown = set(opts) - {"second"} if ctype == 5 else set(opts)
        if unknown:
            raise SourceError(f"{kind}: unknown or misplaced option(s) {', '.join(sorted(unknown))}")
        if ctype == 2:
            self.cluster = 1 if (group & 0x20 or self.cluster == 0) else self.cluster + 1
            if self.cluster > 16:
                raise SourceError("an option-box cluster holds at most 16 check boxes")
        else:
            self.cluster = 0
        head = struct.pack("<HHBBHhhhhI", ctype, cid, group, flags, key, x, y, w, h, extra)
        if fmt is None:
            self.controls.append(head + caption + b"\0")
        else:
            self.controls.append(struct.pack("<HH", 5, 20 + len(fmt)) + head + fmt + caption + b"\0")

    @staticmethod
    def field_format(opts):
        second = number(opts.get("second", "0"), 16, what="second word")
        chosen = [k for k in ("text", "int16", "int32", "amount", "format") if k in opts]
        if len(chosen) != 1:
            raise SourceError("an input field needs exactly one of text=, int16=, int32=, amount=, format=")
        k = chosen[0]
        v = opts.pop(k)
        if k == "text":
            n = number(v, 16, what="text length")
            if n == 0:
                raise SourceError("a text field needs a length")
            return format_record(n, second, 0, None)
        if k in ("int16", "int32", "amount"):
            kind = {"int16": 6, "int32": 10, "amount": 18}[k]
            return format_record(kind, second, NUMBER_FLAG, limits(v, 16 if kind == 6 else 32, k))
        parts = v.split(",")
        if len(parts) not in (3, 5):
            raise SourceError("format= takes <kind>,<second>,<flags>[,<low>,<high>]")
        kind = number(parts[0], 16, what="kind")
        if "second" in opts:
            raise SourceError("format= already gives the second word")
        sec = number(parts[1], 16, what="second word")
        fl = number(parts[2], 16, what="format flags")
        lims = None
        if fl & NUMBER_FLAG and kind not in NUMBER_KINDS:
            raise SourceError(f"number kind {kind} is unknown (6, 10 or 18)")
        if len(parts) == 5:
            bits = 16 if kind == 6 else 32
            lims = limits(f"{parts[3]}..{parts[4]}", bits, "format")
        elif fl & NUMBER_FLAG:
            raise SourceError("a number field needs its limits")
        return format_record(kind, sec, fl, lims)

    def encode(self):
        if len(self.controls) > 0xFFFF:
            raise SourceError("too many controls")
        body = struct.pack("<HHHHHHHHI", 0xFFFF, self.id, self.style, 0, self.column, self.row,
                           self.width, self.height, 0)
        body += self.title + b"\0" + b"".join(self.controls)
        size = len(body)  # the bytes after the size and count words
        if size > 0xFFFF:
            raise SourceError(f"template {self.id} is {size} bytes, more than a size word holds")
        return struct.pack("<HH", size, len(self.controls)) + body


def read_templates(paths):
    templates, seen = [], {}
    for path in paths:
        current = None
        for no, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
            where = f"{path}:{no}"
            try:
                toks = tokenize(raw)
                if not toks:
                    continue
                head = word_or_text(toks[0], "keyword")
                if head == "template":
                    if len(toks) != 3 or not isinstance(toks[2], list):
                        raise SourceError('expected: template <id> "<title>"')
                    tid = number(toks[1], 16, what="template id")
                    if tid in seen:
                        raise SourceError(f"template {tid} is also at {seen[tid]}")
                    seen[tid] = where
                    current = Template(tid, to_mazovia(toks[2]), where)
                    templates.append(current)
                    continue
                if current is None:
                    raise SourceError("a template line must come first")
                if head == "size" and len(toks) == 3:
                    current.width, current.height = (number(t, 16, what="size") for t in toks[1:])
                elif head == "style" and len(toks) == 2:
                    current.style = number(toks[1], 16, what="style word")
                elif head == "place" and len(toks) == 3:
                    current.column, current.row = (number(t, 16, what="place") for t in toks[1:])
                elif head in KINDS:
                    current.add_control(toks)
                else:
                    raise SourceError(f"cannot read '{raw.strip()}'")
            except SourceError as e:
                raise SourceError(f"{where}: {e}") from None
    return sorted(templates, key=lambda t: t.id)


def read_hints(path):
    tables = {"hint": [], "menu": []}
    for no, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{no}"
        try:
            toks = tokenize(raw)
            if not toks:
                continue
            if len(toks) != 3 or toks[0] not in tables or not isinstance(toks[2], list):
                raise SourceError('expected: hint|menu <number> "<text>"')
            tables[toks[0]].append((number(toks[1], 16, what="hint number"), to_mazovia(toks[2])))
        except SourceError as e:
            raise SourceError(f"{where}: {e}") from None
    if [n for n, _ in tables["hint"]] != list(SETTINGS_HINTS):
        raise SourceError(f"{path}: the settings hints must be numbers 3 to 123 in order")
    if [n for n, _ in tables["menu"]] != MENU_HINTS:
        raise SourceError(f"{path}: the menu hints must be 9999, 9998, 1, 2 in order")
    return tables


def block_bytes(templates):
    body = b"".join(t.encode() for t in templates)
    return struct.pack("<I", len(body)) + body + b"DLG0"


def c_text(data):
    out = []
    for b in data:
        if 0x20 <= b < 0x7F and b not in (0x22, 0x5C, 0x3F):
            out.append(chr(b))
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def cpp_source(block, tables, count):
    lines = ["// Generated by module/templates/gen_templates.py from module/templates/. Do not edit.",
             "#include \"module/templates/template_data.h\"", "",
             "namespace mesora::template_data {", "",
             f"// {count} templates: the length word, the templates, \"DLG0\".",
             f"alignas(4) const uint8_t kBlock[{len(block)}] = {{"]
    for i in range(0, len(block), 16):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in block[i:i + 16]) + ",")
    lines += ["};", f"const std::size_t kBlockSize = {len(block)};",
              f"const int kTemplateCount = {count};", ""]
    for name, key in (("kSettingsHints", "hint"), ("kMenuHints", "menu")):
        rows = tables[key]
        lines.append(f"const TemplateHint {name}[{len(rows)}] = {{")
        lines += [f"    {{{n}, {c_text(t)}}}," for n, t in rows]
        lines += ["};", f"const int32_t {name}Count = {len(rows)};", ""]
    lines.append("}  // namespace mesora::template_data")
    return "\n".join(lines) + "\n"


def write_if_changed(path, data):
    p = Path(path)
    if p.exists() and p.read_bytes() == data:
        return
    p.parent.mkdir(parents=True, exist_ok=True)
    tmp = p.with_name(p.name + ".tmp")
    tmp.write_bytes(data)
    tmp.replace(p)


def main(argv):
    out_cpp = out_bin = hints = None
    sources = []
    it = iter(argv)
    for a in it:
        if a == "--cpp":
            out_cpp = next(it, None)
        elif a == "--bin":
            out_bin = next(it, None)
        elif a == "--hints":
            hints = next(it, None)
        else:
            sources.append(a)
    if not sources or (out_cpp and not hints) or not (out_cpp or out_bin):
        sys.exit(__doc__)
    try:
        templates = read_templates(sources)
        block = block_bytes(templates)
        if out_bin:
            write_if_changed(out_bin, block)
        if out_cpp:
            write_if_changed(out_cpp, cpp_source(block, read_hints(hints), len(templates)).encode("utf-8"))
    except SourceError as e:
        sys.exit(f"gen_templates: {e}")


if __name__ == "__main__":
    main(sys.argv[1:])
