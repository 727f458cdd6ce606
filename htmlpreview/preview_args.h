#pragma once
// The preview's command line: one address, a URL or a file path.
#include <cstddef>
#include <string>

namespace rondish {

// The longest address taken; a longer one is cut.
constexpr std::size_t kMaxAddress = 1023;

// The argument that starts at text[at]: one beginning with a double quote
// runs to the next double quote (blanks included; to the end when there is
// none) and is given without its quotes, any other runs to the next blank.
// *next is where the following argument starts (blanks skipped), or npos
// at the end of the text.
std::string NextArgument(const std::string& text, std::size_t at, std::size_t* next);

// The address of the program's argument vector: its first argument that is
// not blank, whole (blanks included); one that begins with a double quote
// is read as a command line (NextArgument). Cut to kMaxAddress; empty
// without an argument.
std::string AddressOf(int argc, const char* const* argv);

}  // namespace rondish
