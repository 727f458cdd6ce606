// The card terminal's lines, both ways: answers taken by the host (a taken
// answer written again reads the same) and requests taken by the terminal
// fake (every answer it gives is one the host reads, or an ERROR line).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/lodrik/devices/fiscal_shared.h"
#include "tools/terminal-fake/terminal_fake.h"

using lodrik::fiscal::TerminalAnswer;

namespace {

std::string Write(const TerminalAnswer& a) {
  switch (a.kind) {
    case TerminalAnswer::kApproved: return "APPROVED " + a.reference + " " + a.code;
    case TerminalAnswer::kDeclined: return "DECLINED " + a.reference + " " + a.code;
    case TerminalAnswer::kVoided: return "VOIDED " + a.reference;
    case TerminalAnswer::kUnknown: return "UNKNOWN " + a.reference;
    case TerminalAnswer::kReport: return "REPORT " + a.reference + " " + a.code + " " + std::to_string(a.total);
    default: return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  terminalfake::Terminal terminal;
  size_t at = 0;
  while (at <= input.size()) {
    size_t nl = input.find('\n', at);
    if (nl == std::string::npos) nl = input.size();
    const std::string line = input.substr(at, nl - at);
    at = nl + 1;
    const TerminalAnswer a = lodrik::fiscal::ParseTerminalAnswer(line);
    if (a.kind != TerminalAnswer::kBroken) {
      if (a.reference.empty() || a.reference.size() >= 40) std::abort();
      const TerminalAnswer again = lodrik::fiscal::ParseTerminalAnswer(Write(a));
      if (again.kind != a.kind || again.reference != a.reference || again.code != a.code ||
          again.total != a.total)
        std::abort();
    }
    const std::string answer = terminal.Handle(line);
    if (answer.rfind("ERROR ", 0) != 0 &&
        lodrik::fiscal::ParseTerminalAnswer(answer).kind == TerminalAnswer::kBroken)
      std::abort();
  }
  return 0;
}
