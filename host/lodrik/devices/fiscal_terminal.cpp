// The host's card payment terminal: a TCP peer (ORVANTA_TERMINAL,
// "address:port") speaking lines (tools/terminal-fake/README.md). A charge
// goes under the transaction's reference; when its answer is lost the
// terminal is asked by the reference, so a charge is never made twice.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>

#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "hostapi/fiscal_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/tcp.h"

namespace lodrik {

namespace {

// Keeps a peer that sends no line feed from growing the answer without end.
constexpr size_t kMaxLine = 256;

// Held through a whole charge with its follow-up questions, so requests of two callers do not mix.
// Address relies on the caller holding it.
std::mutex g_mutex;
std::string g_address;
// Separate from g_address so that a test can set an empty address, which means no terminal even
// when ORVANTA_TERMINAL is set.
bool g_addressSet = false;

std::string Address() {
  if (g_addressSet) return g_address;
  const char* v = std::getenv("ORVANTA_TERMINAL");
  return v ? v : "";
}

using fiscal::TerminalAnswer;
using Answer = fiscal::TerminalAnswer;
Answer Broken() {
  Answer a;
  a.kind = Answer::kBroken;
  return a;
}

// One request on a connection of its own; the reason of a failure in why.
Answer Ask(const std::string& request, std::string& why, const char* stepName = nullptr) {
  const std::string address = Address();
  // The last colon parts host from port, so colons within the host part are kept. Without a colon
  // the port becomes 0, which counts as not configured.
  const size_t colon = address.rfind(':');
  const int port = colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
  if (address.empty() || port <= 0 || port > 65535) {
    why = "Terminal płatniczy nie jest skonfigurowany";
    return {};
  }
  platform::TcpConnection c;
  if (!c.Connect(address.substr(0, colon), static_cast<uint16_t>(port), fiscal::WaitMs())) {
    why = "Brak połączenia z terminalem płatniczym " + address;
    // An empty Answer is kNone: no full answer came. Callers must not read it as a refusal,
    // because after a failed write or read the terminal may still have acted on the request.
    return {};
  }
  const std::string line = request + "\n";
  // Only the first charge of HostPayByTerminal names a step; repeated charges and STATUS questions
  // pass none.
  if (stepName && steps::Point(steps::kWrite, stepName)) {
    c.Write(line.data(), line.size() / 2, fiscal::WaitMs());
    steps::Die();
  }
  if (!c.Write(line.data(), line.size(), fiscal::WaitMs())) {
    why = "Błąd wysyłania do terminala płatniczego";
    return {};
  }
  std::string got;
  for (;;) {
    // The wait starts anew for each byte, so it limits the pause between bytes and not the time of
    // the whole answer.
    const int b = c.ReadByte(fiscal::WaitMs());
    if (b < 0) {
      why = got.empty() ? "Terminal płatniczy nie odpowiada" : "Niepełna odpowiedź terminala płatniczego";
      return {};
    }
    if (b == '\n') break;
    got += static_cast<char>(b);
    if (got.size() > kMaxLine) {
      why = "Za długa odpowiedź terminala płatniczego";
      return Broken();
    }
  }
  if (!got.empty() && got.back() == '\r') got.pop_back();
  Answer a = fiscal::ParseTerminalAnswer(got);
  if (a.kind == Answer::kBroken) why = "Niepoprawna odpowiedź terminala płatniczego: " + got.substr(0, 60);
  return a;
}

// Every outcome of a charge or query ends here, so the result and LastError agree. Long texts are
// cut to their fields and zero-ended. The message is converted to Mazovia while LastError keeps
// UTF-8, and an empty why clears the last error.
int Fill(TerminalResult& result, int status, const std::string& reference, const std::string& code,
         const std::string& why) {
  result = TerminalResult{};
  result.status = status;
  std::snprintf(result.reference, sizeof result.reference, "%s", reference.c_str());
  std::snprintf(result.code, sizeof result.code, "%s", code.c_str());
  std::snprintf(result.message, sizeof result.message, "%s", ConvertText(trubek::kUtf8, trubek::kMazovia, why).c_str());
  fiscal::SetLastError(why);
  return status;
}

// Puts the reference that was asked about into the result, not the one in the answer; callers must
// have compared the two before. The reason in why is used only when there is no usable answer,
// which includes a REPORT answer to a charge.
int Settle(const Answer& a, const std::string& reference, TerminalResult& result, const std::string& why) {
  switch (a.kind) {
    case Answer::kApproved: return Fill(result, kTerminalApproved, reference, a.code, "");
    case Answer::kDeclined:
      return Fill(result, kTerminalDeclined, reference, a.code, "Terminal płatniczy odmówił: " + a.code);
    case Answer::kVoided:
      // A voided charge took no money, so the caller sees it as declined, with an empty code.
      return Fill(result, kTerminalDeclined, reference, "", "Transakcja terminala została anulowana");
    case Answer::kUnknown:
      return Fill(result, kTerminalUnknown, reference, "", "Terminal nie zna transakcji " + reference);
    default: return Fill(result, kTerminalNoAnswer, reference, "", why);
  }
}

}  // namespace

int HostPaymentTerminalRequired(double, double card, double, double) {
  std::lock_guard lock(g_mutex);
  // Asks for the terminal only when one is configured and the card part is at least 1.0; the other
  // amounts play no role.
  return card >= 1.0 && !Address().empty() ? 1 : 0;
}

int HostPayByTerminal(void*, int, void* transaction, void* resultOut, int) {
  TerminalResult result{};
  int status = kTerminalNoAnswer;
  {
    std::lock_guard lock(g_mutex);
    TransactionRecord rec;
    if (!transaction) {
      status = Fill(result, kTerminalNoAnswer, "", "", "Brak danych transakcji");
    } else {
      std::memcpy(&rec, transaction, sizeof rec);
      if (rec.reference[0] == '\0') {
        fiscal::DrawReference(rec.reference, sizeof rec.reference);
        // The drawn reference goes back to the caller before the charge is sent, so the charge can
        // still be looked up with HostTerminalQuery if its answer is lost.
        std::memcpy(transaction, &rec, sizeof rec);
      }
      // The field may be filled to its end without a zero, so the length is bounded by its size.
      const std::string ref(rec.reference, strnlen(rec.reference, sizeof rec.reference));
      // The record holds hundredths of a grosz: 1234500 becomes 12345 grosze, that is 123.45 zł.
      const long long amount = std::llround(rec.card / 100.0), cashback = std::llround(rec.cashback / 100.0);
      const std::string charge = "CHARGE " + ref + " " + std::to_string(amount) + " " + std::to_string(cashback);
      std::string why;
      Answer a = Ask(charge, why, "terminal: obciążenie");
      // A lost or foreign answer: ask by the reference what became of the
      // charge; a charge the terminal never took is sent again.
      for (int attempt = 0; attempt < 3 && (a.kind == Answer::kNone || a.kind == Answer::kBroken ||
                                            a.kind == Answer::kUnknown || a.reference != ref);
           ++attempt) {
        if (a.kind != Answer::kNone && a.kind != Answer::kBroken && a.reference != ref)
          why = "Odpowiedź terminala dotyczy innej transakcji (" + a.reference + ")";
        // The charge is repeated only when the terminal says it does not know this very reference;
        // in every other case only STATUS is sent, as the first charge may have gone through.
        a = a.kind == Answer::kUnknown && a.reference == ref ? Ask(charge, why) : Ask("STATUS " + ref, why);
      }
      // An answer about another transaction must not settle this one; emptied, it ends as
      // kTerminalNoAnswer.
      if (a.reference != ref && a.kind != Answer::kNone && a.kind != Answer::kBroken) a = Answer{};
      status = Settle(a, ref, result, why);
    }
  }
  if (resultOut) std::memcpy(resultOut, &result, sizeof result);
  return status;
}

// Asks once and never charges. An empty reference sends nothing and gives kTerminalNoAnswer with
// its own reason.
int HostTerminalQuery(const char* reference, void* resultOut) {
  TerminalResult result{};
  int status;
  {
    std::lock_guard lock(g_mutex);
    const std::string ref = reference ? reference : "";
    std::string why;
    Answer a = ref.empty() ? Answer{} : Ask("STATUS " + ref, why);
    if (ref.empty()) why = "Brak numeru transakcji";
    if (a.reference != ref && a.kind != Answer::kNone && a.kind != Answer::kBroken) {
      why = "Odpowiedź terminala dotyczy innej transakcji (" + a.reference + ")";
      a = Answer{};
    }
    status = Settle(a, ref, result, why);
  }
  if (resultOut) std::memcpy(resultOut, &result, sizeof result);
  return status;
}

// The mode is only written to the log and not sent to the terminal. Failed reports are noted there
// as well as good ones.
int HostPaymentTerminalReport(int mode) {
  std::lock_guard lock(g_mutex);
  std::string why;
  const Answer a = Ask("REPORT", why);
  if (a.kind != Answer::kReport) {
    if (a.kind != Answer::kNone && a.kind != Answer::kBroken) why = "Terminal płatniczy nie wykonał raportu";
    fiscal::SetLastError(why);
    fiscal::NoteReportsCall("terminal-report " + std::to_string(mode) + " failed");
    return 1;
  }
  fiscal::NoteReportsCall("terminal-report " + std::to_string(mode) + " " + a.reference + " " + a.code + " " +
                          std::to_string(a.total));
  fiscal::SetLastError("");
  return 0;
}

// Null goes back to ORVANTA_TERMINAL; an empty string switches the terminal off.
void HostTestSetTerminal(const char* address) {
  std::lock_guard lock(g_mutex);
  g_addressSet = address != nullptr;
  g_address = address ? address : "";
}

}  // namespace lodrik
