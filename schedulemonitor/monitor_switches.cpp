// Reading the schedule monitor's command line.
#include "monitor_switches.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace schedulemonitor {
namespace {

// Works byte for byte, so the result keeps the input's length and an offset found in it also fits
// the original text.
std::string Capitals(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EndsRun(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Takes out the run from `at` to the next blank, tab or line end; a
// quoted run takes its opening quote too. The blank behind stays.
void RemoveRun(std::string& text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && !EndsRun(text[end])) ++end;
  std::size_t start = at;
  // A closing quote is no run end, so it already lies inside the run. For "EMU" in quotes, `at` is
  // 1 and `end` 5; `start` drops to 0 and both quotes go.
  if (end > start && text[end - 1] == '"' && start > 0 && text[start - 1] == '"') --start;
  text.erase(start, end - start);
}

}  // namespace

std::optional<MonitorSwitches> ParseMonitorSwitches(const std::string& commandLine, std::string* error) {
  MonitorSwitches s;
  std::string text = Capitals(commandLine.substr(0, 259));
  if (const std::size_t at = text.find("-S"); at != std::string::npos) s.tipTail = text.substr(at, 31);
  s.stop = commandLine.find("-KONIEC") != std::string::npos;
  // The search goes on past a longer word such as "-USLUGAX", so a later separate "-USLUGA" still
  // counts. Unlike "-CZEKAJ=", it must be in capitals.
  for (std::size_t at = commandLine.find("-USLUGA"); at != std::string::npos; at = commandLine.find("-USLUGA", at + 1)) {
    const std::size_t after = at + 7;
    if (after == commandLine.size() || commandLine[after] == ' ') {
      s.service = true;
      break;
    }
  }
  if (const std::size_t at = text.find("-CZEKAJ="); at != std::string::npos) {
    const std::string behind = text.substr(at + 8);
    s.delayText = commandLine.substr(std::min(commandLine.size(), at + 8));
    errno = 0;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(behind.c_str(), &end, 0);
    // strtoull itself would skip leading blanks and accept a sign, wrapping "-1" to a huge value,
    // hence the tests of the first character. `*end == 0` refuses "5 GUI", as the number must
    // close the text.
    const bool valid = end != behind.c_str() && *end == 0 && errno == 0 && n <= 1440 && behind[0] != '-' &&
                       behind[0] != '+' && !std::isspace(static_cast<unsigned char>(behind[0]));
    if (!valid) {
      if (error)
        *error = "Nieprawidłowa wartość opóźnienia uruchomienia harmonogramu - '" + s.delayText +
                 "' (powinno być między 0 a 1440)";
      return std::nullopt;
    }
    s.delaySeconds = static_cast<unsigned>(n);
    RemoveRun(text, at);
  }
  for (const char* word : {"OPCJE.TXT", "EMU", "NOEMU", "GUI", "HRM"})
    if (const std::size_t at = text.find(word); at != std::string::npos) RemoveRun(text, at);
  s.passOn = text;
  return s;
}

std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  // `any` records that an argument has begun, even an empty one: A "" B gives three arguments,
  // while repeated blanks add none.
  bool inQuotes = false, any = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  // The last argument has no blank behind it to push it; an unclosed quote also ends here.
  if (any) args.push_back(current);
  return args;
}

}  // namespace schedulemonitor
