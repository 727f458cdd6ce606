#pragma once
// What the host's fiscal printer and card terminal functions share: the
// answer wait, the reason of the last failure, references.
#include <cstddef>
#include <string>

namespace lodrik::fiscal {

int EnvInt(const char* name, int fallback);
// How long an answer is waited for, in ms (HostTestSetFiscalWait, else
// ORVANTA_FISCAL_WAIT_MS, default 3000).
int WaitMs();
// The reason of the last failure (UTF-8; "" after a success).
void SetLastError(const std::string& why);
std::string LastError();
// A new reference for a peer: letters and digits, unique per process and
// instant, zero-ended into out.
void DrawReference(char* out, size_t size);

// One answer line of the card terminal (without its line feed).
struct TerminalAnswer {
  enum Kind { kNone, kApproved, kDeclined, kVoided, kUnknown, kBroken } kind = kNone;
  std::string reference, code;
};
TerminalAnswer ParseTerminalAnswer(const std::string& line);

}  // namespace lodrik::fiscal
