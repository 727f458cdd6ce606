#pragma once
// Highlighted lines of a report: a line that begins with '*' is framed by
// a printer's highlight sequences (start, stop) when it is printed.
#include <string>

namespace mesora {

// Each line of the text that begins with '*' becomes the prefix, the line
// without its "\n" and trailing spaces, the suffix and the "\n" it had;
// other lines stay byte for byte. Both sequences empty: the text as it is.
std::string WrapMarkedText(const std::string& text, const std::string& prefix, const std::string& suffix);

// The file rewritten so: written aside in its folder and renamed over it,
// so a failure leaves it as it was. 0 done (or nothing to do), 1 the file
// could not be read or written.
int WrapMarkedLines(const char* path, const std::string& prefix, const std::string& suffix);

}  // namespace mesora
