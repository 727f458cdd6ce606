#pragma once
// The module's texts in Windows 1250 a byte at a time: both code pages have
// one byte a letter, so the host is asked once for each byte and long
// texts are converted by that table.
#include <cstddef>
#include <string>

namespace mesora {

// Appends the Windows 1250 bytes of length bytes of the module's text to
// out. False (out as it was) when a byte of the text has no one-byte answer
// from the host, or is a zero: the caller then converts the text whole.
bool AppendWindows1250Bytes(const char* text, size_t length, std::string* out);

}  // namespace mesora
