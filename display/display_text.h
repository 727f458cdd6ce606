#pragma once
// Small text helpers of the customer display: copies with Polish code-page
// conversion, wide-text edits and UTF-8 cuts at character boundaries.
#include <cstddef>
#include <string>
#include <string_view>

namespace display {

// Copies at most length bytes and always ends with a zero at [length].
char* strn0cpy(char* destination, const char* source, size_t length);
// Copies the zero-terminated source; between different code pages (low
// byte: 0 plain letters, 1 Mazovia, 2 852, 3 1250, 4 8859-2) every Polish
// letter of the source page becomes the same letter of the target page.
// Other bytes, and pages other than 0..4, copy unchanged.
char* strplcpy(char* destination, const char* source, int fromCodePage, int toCodePage);
// Inserts the character at the start (the buffer has room for one more).
char16_t* strinsW(char16_t* text, char16_t character);
// Collapses every run of blanks into one blank, in place.
char16_t* del_double_spacesW(char16_t* text);

// The longest prefix of at most `bytes` bytes that does not split a UTF-8
// character.
size_t Utf8CutLength(std::string_view text, size_t bytes);
// Copies text into a field of `size` bytes (with its zero), cut at a
// character boundary.
void CopyCut(char* field, size_t size, std::string_view text);

// UTF-8 <-> UTF-16 (invalid sequences become U+FFFD).
std::u16string Utf16Of(std::string_view utf8);
std::string Utf8Of(std::u16string_view utf16);

}  // namespace display
