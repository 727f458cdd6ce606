#!/usr/bin/env python3
"""Finds text literals whose hex escape swallows the letter or digit after it.

C reads every hex digit after "\\x" into one escape: "\\x05Dopłata" is the
byte 0x5D followed by "opłata". A literal that means a control byte followed
by text is written as two literals ("\\x05" "Dopłata"). This check reads the
C and C++ sources of the tree (comments and raw strings left aside) and
names every narrow literal with more than two hex digits after "\\x", and
every char16_t literal with more than four; it fails when it finds any.
"""
import os
import sys

SOURCE_ENDINGS = ('.c', '.cc', '.cpp', '.h', '.hpp')
HEX = set('0123456789abcdefABCDEF')
# Digits one escape of a literal of that prefix holds.
WIDTHS = {'': 2, 'u8': 2, 'u': 4, 'U': 8, 'L': 8}


def literals(text):
    """(line, prefix, body) of every quoted literal outside comments."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif text.startswith('//', i):
            end = text.find('\n', i)
            i = n if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            line += text.count('\n', i, end)
            i = end
        elif c in '"\'':
            j = i - 1
            while j >= 0 and (text[j].isalnum() or text[j] == '_'):
                j -= 1
            prefix = text[j + 1:i]
            if prefix.endswith('R') and c == '"':  # a raw string: no escapes
                close = text.find('(', i)
                delimiter = ')' + text[i + 1:close] + '"'
                end = text.find(delimiter, close)
                end = n if end < 0 else end + len(delimiter)
                line += text.count('\n', i, end)
                i = end
                continue
            if prefix not in WIDTHS:  # a digit separator (1'000) or a suffix: no literal
                if c == '\'' and j >= 0 and text[j + 1:i].isdigit():
                    i += 1
                    continue
                prefix = ''
            k = i + 1
            while k < n and text[k] != c and text[k] != '\n':
                k += 2 if text[k] == '\\' else 1
            yield line, prefix, text[i + 1:k]
            i = k + 1
        else:
            i += 1


def swallowing_escapes(body, width):
    i = 0
    while i < len(body):
        if body[i] != '\\':
            i += 1
            continue
        if i + 1 < len(body) and body[i + 1] == 'x':
            j = i + 2
            while j < len(body) and body[j] in HEX:
                j += 1
            if j - (i + 2) > width:
                yield body[i:j]
            i = j
        else:
            i += 2


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    found = 0
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(('build', '.')))
        for name in sorted(files):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for line, prefix, body in literals(text):
                for escape in swallowing_escapes(body, WIDTHS[prefix]):
                    print(f'{os.path.relpath(path, root)}:{line}: "{escape}" reads more than one byte; '
                          f'close the literal after the escape')
                    found += 1
    if found:
        print(f'{found} literal(s) with a hex escape that swallows what follows it')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
