#pragma once
// Hex and printable texts of raw bytes.

namespace mesora {

// The character '0'-'9' or 'A'-'F' of the low four bits of value.
char HexDigit(int value);

// Writes each of length bytes as two upper-case hexadecimal digits followed
// by the separator (none when null) and ends the text with a zero. output
// holds length * (2 + separator length) + 1 bytes.
void BytesToHex(const void* bytes, char* output, int length, const char* separator);

// Copies length bytes as printable text: "\n" and "\r" as backslash-n and
// backslash-r, any other byte below 0x20 or above 0x7F as "\xHH". When the
// destination (destinationSize bytes, always ended with a zero) cannot take
// the rest, "..." is written and copying stops. Returns the length written.
int EscapeBytesForLog(const void* source, char* destination, int length, int destinationSize);

}  // namespace mesora
