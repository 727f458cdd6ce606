#!/usr/bin/env python3
"""Checks of the template compiler: the bytes it writes for each part of
the source form, and the sources it refuses with the line named."""
import struct
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import gen_templates as g  # noqa: E402


def compile_text(text):
    with tempfile.TemporaryDirectory() as d:
        p = Path(d) / "t.dlg"
        p.write_text(text, encoding="utf-8")
        return g.block_bytes(g.read_templates([str(p)]))


class Encoding(unittest.TestCase):
    def test_template_header_and_title(self):
        b = compile_text('template 31826 "Mesora - Restauracja"\nsize 70 25\nstyle 0x6000\nplace 1 23\n')
        length, size, count, mark, tid, style, zero, col, row, w, h, z32 = struct.unpack_from("<IHHHHHHHHHHI", b)
        self.assertEqual((mark, tid, style, zero, col, row, w, h, z32), (0xFFFF, 31826, 0x6000, 0, 1, 23, 70, 25, 0))
        self.assertEqual(count, 0)
        self.assertEqual(size, 20 + len("Mesora - Restauracja") + 1)
        self.assertEqual(length, 4 + size)
        self.assertEqual(b[-4:], b"DLG0")

    def test_polish_letters_and_escapes_become_mazovia(self):
        b = compile_text('template 1 "Zamówienie ąę\\xFF\\x05F2\\x01\\n"\n')
        self.assertIn(b"Zam\xa2wienie \x86\x91\xff\x05F2\x01\n\0", b)

    def test_control_header_and_hot_keys(self):
        b = compile_text('template 1 ""\nbutton 20481 F12 2 20 12 2 "OK" group=0x80 flags=0x41 extra=5\n'
                         "check 16390 'N' 1 2 3 4 \"~N~ie\"\nlabel 0 Enter -1 0 0 0 \"\"\n")
        first = 4 + 24 + 1
        self.assertEqual(struct.unpack_from("<HHBBHhhhhI", b, first), (0, 20481, 0x80, 0x41, 0x8600, 2, 20, 12, 2, 5))
        second = first + 20 + 3
        self.assertEqual(struct.unpack_from("<HHBBH", b, second), (2, 16390, 0, 0, ord("N")))
        third = second + 20 + len("~N~ie") + 1
        self.assertEqual(struct.unpack_from("<HHBBHh", b, third), (3, 0, 0, 0, 0x000D, -1))

    def test_input_field_formats(self):
        cases = [
            ("text=40", b"\0" * 8 + struct.pack("<HHHH", 40, 0, 0, 0)),
            ("int16=-32768..32767", b"\0" * 8 + struct.pack("<HHHHhh", 6, 0, 0x40, 0, -32768, 32767)),
            ("int32=-360000..360000 second=3", b"\0" * 8 + struct.pack("<HHHHii", 10, 3, 0x40, 0, -360000, 360000)),
            ("format=100,2,0", b"\0" * 8 + struct.pack("<HHHH", 100, 2, 0, 0)),
        ]
        for opts, record in cases:
            with self.subTest(opts):
                b = compile_text(f'template 1 ""\nfield 16385 0 1 1 10 1 "Pole" {opts}\n')
                at = 4 + 24 + 1
                self.assertEqual(struct.unpack_from("<HH", b, at), (5, 20 + len(record)))
                self.assertEqual(struct.unpack_from("<H", b, at + 4), (5,))
                self.assertEqual(b[at + 24:at + 24 + len(record)], record)
                self.assertEqual(b[at + 24 + len(record):at + 24 + len(record) + 5], b"Pole\0")

    def test_a_drop_down_of_a_host_list_carries_the_list_in_its_extra_word(self):
        for host_list, extra in (("groups", 1), ("warehouses", 2), ("vat", 3)):
            with self.subTest(host_list):
                b = compile_text(f'template 1 ""\ndropdown 17237 0 1 2 10 1 "" list={host_list}\n')
                self.assertEqual(struct.unpack_from("<HHBBHhhhhI", b, 4 + 24 + 1),
                                 (6, 17237, 0, 0, 0, 1, 2, 10, 1, extra))

    def test_templates_are_ordered_by_id(self):
        b = compile_text('template 31900 ""\ntemplate 31821 "A"\n')
        self.assertEqual(struct.unpack_from("<H", b, 4 + 6), (31821,))


class Refusals(unittest.TestCase):
    CASES = [
        ('template 1 "x"\ntemplate 1 "y"\n', 2, "also at"),
        ('size 1 2\n', 1, "template line must come first"),
        ('template 1 "€"\n', 1, "not in the Mazovia code page"),
        ('template 1 "x\n', 1, "text not closed"),
        ('template 1 "x\\q"\n', 1, "unknown escape"),
        ('template 1 ""\nknob 1 0 0 0 0 0 ""\n', 2, "cannot read"),
        ('template 1 ""\nbutton 1 0 0 0 0 0\n', 2, "expected"),
        ('template 1 ""\nbutton 1 0 0 0 0 0 "" colour=1\n', 2, "unknown or misplaced"),
        ('template 1 ""\nbutton 1 0 0 0 0 0 "" text=4\n', 2, "unknown or misplaced"),
        ('template 1 ""\nfield 1 0 0 0 0 0 ""\n', 2, "exactly one of"),
        ('template 1 ""\nfield 1 0 0 0 0 0 "" int16=10..1\n', 2, "reversed"),
        ('template 1 ""\nfield 1 0 0 0 0 0 "" int16=0..40000\n', 2, "does not fit"),
        ('template 1 ""\nfield 1 0 0 0 0 0 "" format=7,0,0x40,0,1\n', 2, "number kind 7"),
        ("template 1 \"\"\nbutton 1 'n' 0 0 0 0 \"\"\n", 2, "upper case"),
        ('template 1 ""\nbutton 70000 0 0 0 0 0 ""\n', 2, "does not fit"),
        ('template 1 ""\n' + 'check 1 0 0 0 0 0 ""\n' * 17, 18, "at most 16"),
        ('template 1 ""\nlabel 1 0 0 0 0 0 "" list=groups\n', 2, "belongs to a drop-down"),
        ('template 1 ""\ndropdown 1 0 0 0 0 0 "" list=tables\n', 2, "no such list"),
        ('template 1 ""\ndropdown 1 0 0 0 0 0 "" list=groups extra=2\n', 2, "both give"),
    ]

    def test_bad_sources_name_their_line(self):
        for text, line, message in self.CASES:
            with self.subTest(text):
                with self.assertRaises(g.SourceError) as cm:
                    compile_text(text)
                self.assertIn(f"t.dlg:{line}: ", str(cm.exception))
                self.assertIn(message, str(cm.exception))

    def test_marked_check_box_opens_a_new_cluster(self):
        compile_text('template 1 ""\n' + 'check 1 0 0 0 0 0 ""\n' * 16 + 'check 1 0 0 0 0 0 "" group=0x20\n')

    def test_template_too_large_for_its_size_word(self):
        with self.assertRaises(g.SourceError):
            compile_text('template 1 ""\n' + ('label 0 0 0 0 0 0 "' + "x" * 200 + '"\n') * 300)


if __name__ == "__main__":
    unittest.main()
