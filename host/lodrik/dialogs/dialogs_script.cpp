// Reading dialog scripts: one step a line, a verb and its arguments
// separated by blanks; a text with blanks is quoted ("...", with the
// escapes \" \\ \n \r \t \xNN); '#' at the start of a line is a comment.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "host/lodrik/dialogs/dialog_host.h"

namespace lodrik {
namespace {

// Splits one line; false (with the reason) when a quote is left open.
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::string* error) {
  // Splits at spaces and tabs only. A quote opens a quoted text only at the start of a word: a"b
  // stays one word with the quote in it, while "a"b gives two words, a and b.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char ch = line[i++];
        if (ch == '"') {
          closed = true;
          break;
        }
        // A backslash that ends the line has nothing to escape, so it is kept as a plain character
        // and the text is then reported as not closed.
        if (ch == '\\' && i < line.size()) {
          const char e = line[i++];
          // \xNN: one byte of two hexadecimal digits (the renderer's codes).
          if (e == 'x' && i + 1 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])) &&
              std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
            // "\x41" becomes the single byte 0x41. Without two hexadecimal digits the step falls
            // through to the line below and yields a plain x.
            word += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            i += 2;
            continue;
          }
          word += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
          continue;
        }
        word += ch;
      }
      if (!closed) {
        *error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    // Pushed even when empty, so "" counts as an argument.
    words->push_back(word);
  }
  return true;
}

// minArgs is only a lower bound: extra arguments pass the parser and stay in the step.
struct Verb {
  const char* name;
  std::size_t minArgs;
};
const Verb kVerbs[] = {{"template", 1}, {"click", 1},        {"hold", 1},         {"focus", 1},
                       {"choose", 2},   {"set", 2},          {"type", 1},         {"key", 1},
                       {"tick", 1},     {"answer", 1},       {"png", 1},          {"end", 1},
                       {"expect-text", 2}, {"expect-value", 2}, {"expect-state", 3}, {"box", 3},
                       {"numberpad", 3}, {"chart", 2},      {"menu", 1},
                       {"pad", 1},      {"press", 3},       {"move", 3},         {"release", 3},
                       {"raw-device", 2}, {"raw", 5},      {"wait-text", 2},    {"wait-signal", 0},
                       {"group", 1},    {"signal", 1},      {"wait", 1},         {"event", 3},
                       {"file", 1},     {"list-key", 1},    {"scheme", 1},       {"font", 1},       {"colour", 1},      {"window-png", 1},
                       {"expect-help", 1}, {"burst", 1},   {"expect-sounds", 1}};

}  // namespace

// The whole text must be one number that fits an int; on failure *value is left as it was. Base 0
// takes the C prefixes: "0x10" gives 16 and "010" gives 8.
bool ScriptNumber(const std::string& text, int* value) {
  // strtoll would skip leading blanks and read an empty text as 0, so both are refused first.
  if (text.empty() || text.find_first_of(" \t") == 0) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno == ERANGE || !end || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// The limit counts bytes without the three dots. With a limit of 4, "abcż" (5 bytes) would be cut
// inside ż, so n steps back to 3 and the result is "abc...".
std::string ScriptTextForMessage(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t n = bytes;
  // Not inside a UTF-8 character.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n) + "...";
}

// All or nothing: the first bad line ends the parse with no steps. The error pointer may be null.
std::optional<std::vector<ScriptStep>> ParseDialogScript(const std::string& text, std::string* error) {
  std::vector<ScriptStep> steps;
  std::size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // For CRLF scripts; SplitLine would otherwise keep the \r in the last unquoted word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    // Skipped lines are still counted, so the reported numbers match the script. A # further along
    // a line is ordinary text.
    if (first == std::string::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    std::vector<std::string> words;
    std::string why;
    if (!SplitLine(line, &words, &why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    // The line has a character that is not blank, so there is at least one word; words[0] and
    // size() - 1 below rely on it.
    const Verb* verb = nullptr;
    for (const Verb& v : kVerbs)
      if (words[0] == v.name) verb = &v;
    if (!verb) {
      if (error) *error = "line " + std::to_string(number) + ": unknown step \"" + ScriptTextForMessage(words[0]) + "\"";
      return std::nullopt;
    }
    if (words.size() - 1 < verb->minArgs) {
      if (error) *error = "line " + std::to_string(number) + ": " + words[0] + " needs " +
                          std::to_string(verb->minArgs) + " argument(s)";
      return std::nullopt;
    }
    ScriptStep s;
    s.line = number;
    s.verb = words[0];
    s.args.assign(words.begin() + 1, words.end());
    steps.push_back(std::move(s));
    if (end == text.size()) break;
  }
  return steps;
}

}  // namespace lodrik
