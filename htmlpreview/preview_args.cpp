// Reading the preview's address from its command line.
#include "preview_args.h"

namespace rondish {

std::string NextArgument(const std::string& text, std::size_t at, std::size_t* next) {
  std::string argument;
  std::size_t end;
  if (at < text.size() && text[at] == '"') {
    const std::size_t close = text.find('"', at + 1);
    argument = text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
    end = close == std::string::npos ? text.size() : close + 1;
  } else {
    end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    argument = text.substr(at, end - at);
  }
  const std::size_t following = text.find_first_not_of(' ', end);
  if (next) *next = following;
  return argument;
}

std::string AddressOf(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i] ? argv[i] : "";
    const std::size_t start = argument.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    // The vector is split already: the argument is the address, blanks and
    // all. One opened by a double quote is a command line of its own (a
    // caller that passes one), read by the command line's rule.
    std::string address =
        argument[start] == '"' ? NextArgument(argument, start, nullptr) : argument.substr(start);
    if (address.size() > kMaxAddress) address.resize(kMaxAddress);
    return address;
  }
  return {};
}

}  // namespace rondish
