#pragma once
// The host's code-page library, linked by the module (import table).
// Code pages: 1 Mazovia, 3 Windows 1250, 5 UTF-16 (char16_t units), 6 UTF-8,
// 852 Latin 2 and 28592 ISO 8859-2 (printers).
// Bytes below 0x80 (the renderer's format codes among them) pass unchanged.
#include <cstddef>

extern "C" {
// Converts inBytes bytes of text (-1: up to the terminating zero) from one
// code page to another into out, which holds outBytes bytes; the output is
// always terminated (a zero byte, or a zero char16_t for code page 5).
// Returns the bytes written without the terminator, or -1 when a code page
// is unknown or out is too small (out then holds what fitted).
// A character the target cannot hold becomes '?'.
int trubek_Convert(int fromCodePage, int toCodePage, const void* in, int inBytes, void* out, int outBytes);
}

namespace trubek {
enum CodePage : int { kMazovia = 1, kWindows1250 = 3, kUtf16 = 5, kUtf8 = 6, kLatin2 = 852, kIso88592 = 28592 };
}

extern "C" {
// The host's escape notation of texts kept in settings files: a backslash
// before n (line feed), r, t, a backslash, a quote, or x and two hex digits
// (any byte). remove_all_escapes turns the escapes of text back into their
// characters in place (an unknown escape stays as it is) and answers the
// new length; apply_all_escapes writes text with every control character,
// backslash and quote escaped into out (outBytes with the terminator) and
// answers its length, or -1 when it does not fit (out then holds the
// escapes that fitted whole). A text escaped and read again is unchanged.
int remove_all_escapes(char* text);
int apply_all_escapes(const char* text, char* out, int outBytes);
}
