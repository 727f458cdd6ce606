// The host's fiscal printers: the main and the auxiliary one, each on a COM
// port of its own (ORVANTA_FISCAL_COM, ORVANTA_FISCAL_AUX_COM; the COM
// number's device path as for every serial port), spoken to in the framing
// of fiscal_frame.h with bounded waits. A command whose answer was lost is
// sent again with the same sequence number: the printer answers it again
// without doing it twice.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/devices/com_devices.h"
#include "host/lodrik/devices/fiscal_frame.h"
#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/step_points.h"
#include "hostapi/fiscal_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/serial.h"

namespace lodrik {

namespace {

std::mutex g_mutex;  // one conversation with the printers at a time
int g_ports[2] = {-1, -1};
int g_seq = -1;

int PortOf(int which) {
  if (which < 0 || which > 1) return 0;
  if (g_ports[which] >= 0) return g_ports[which];
  return fiscal::EnvInt(which == 0 ? "ORVANTA_FISCAL_COM" : "ORVANTA_FISCAL_AUX_COM", 0);
}

int64_t Grosze(double scaled) { return std::llround(scaled / 100.0); }

// One open printer.
class Printer {
 public:
  bool Open(int which) {
    const int com = PortOf(which);
    if (com <= 0) return Fail("Drukarka fiskalna nie jest skonfigurowana");
    const std::string device = ComDevicePath(com);
    if (!port_.Open(device, platform::SerialSettings{})) return Fail("Nie można otworzyć portu drukarki fiskalnej " + device);
    if (g_seq < 0) g_seq = static_cast<int>((::getpid() + std::chrono::steady_clock::now().time_since_epoch().count()) % 100);
    return true;
  }

  // Sends a command and takes its answer: false with the reason in
  // fiscal::LastError when no good answer came or the printer refused.
  bool Call(const std::string& command, const std::vector<std::string>& fields, fiscal::Reply& reply,
            const char* stepName = nullptr) {
    g_seq = (g_seq + 1) % 100;
    const std::string frame = fiscal::Frame(g_seq, command, fields);
    std::string why;
    for (int attempt = 0; attempt < 2; ++attempt) {
      port_.DropInput();
      if (stepName && attempt == 0 && steps::Point(steps::kWrite, stepName)) {
        port_.Write(frame.data(), frame.size() / 2, fiscal::WaitMs());
        steps::Die();
      }
      if (!port_.Write(frame.data(), frame.size(), fiscal::WaitMs())) return Fail("Błąd zapisu do drukarki fiskalnej");
      const int got = Read(reply, why);
      if (got == 1) {
        if (reply.ok) return true;
        return Fail(Format("Drukarka fiskalna zgłasza błąd %d: %s", reply.error,
                           reply.fields.empty() ? "" : reply.fields[0].c_str()));
      }
      if (got < 0) break;  // an answer that can not be trusted is not asked again
    }
    return Fail(why);
  }

 private:
  // 1 an answer to this command; 0 none in time (worth asking again); -1 a
  // broken answer.
  int Read(fiscal::Reply& reply, std::string& why) {
    fiscal::AnswerReader reader;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(fiscal::WaitMs());
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      const int b = left.count() > 0 ? port_.ReadByte(static_cast<int>(left.count())) : -2;
      if (b == -1) {
        why = "Błąd odczytu z drukarki fiskalnej";
        return -1;
      }
      if (b == -2) {
        why = reader.Started() ? "Niepełna odpowiedź drukarki fiskalnej" : "Drukarka fiskalna nie odpowiada";
        return 0;
      }
      switch (reader.Push(static_cast<unsigned char>(b))) {
        case fiscal::AnswerReader::kMore: continue;
        case fiscal::AnswerReader::kOverlong: why = "Za długa odpowiedź drukarki fiskalnej"; return -1;
        case fiscal::AnswerReader::kBadCrc: why = "Błędna suma kontrolna odpowiedzi drukarki fiskalnej"; return 0;
        case fiscal::AnswerReader::kBadLayout: why = "Niepoprawna odpowiedź drukarki fiskalnej"; return -1;
        case fiscal::AnswerReader::kDone:
          if (reader.Answer().seq == g_seq) {
            reply = reader.Answer();
            return 1;
          }
          reader.Reset();  // a late answer to an earlier command
          continue;
      }
    }
  }

  bool Fail(const std::string& why) {
    fiscal::SetLastError(why);
    return false;
  }

  platform::SerialPort port_;
};

std::string Text(const char* chars, size_t size) {
  std::string s(chars, strnlen(chars, size));
  return s;
}

// A print-out left open by a broken run is ended first: false when the
// printer cannot be asked or refuses.
bool EndOpenPrintouts(Printer& p) {
  fiscal::Reply r;
  if (!p.Call("ST", {}, r)) return false;
  const int state = r.fields.empty() ? 0 : std::atoi(r.fields[0].c_str());
  if ((state & 1) && !p.Call("RC", {}, r)) return false;
  if ((state & 4) && !p.Call("NE", {}, r)) return false;
  return true;
}

// What became of a receipt.
enum Printed { kPrinted = 0, kNotPrinted = 1, kMayBePrinted = 2 };

// Prints a receipt on one printer; its number into *number. A receipt
// whose end was sent and not answered may have been printed: it is never
// cancelled then; the printer's state tells whether it is still open (not
// printed: cancelled) or ended (printed: its number from the counter), and
// a printer that does not tell leaves it kMayBePrinted, for the caller to
// settle by the printer's counter.
Printed PrintLines(int which, const std::string& reference, const std::vector<fiscal::ReceiptLine>& lines,
                   const std::vector<std::pair<char, long long>>& payments, long long total, int* number) {
  Printer p;
  fiscal::Reply r;
  if (!p.Open(which) || !EndOpenPrintouts(p)) return kNotPrinted;
  if (!p.Call("RS", {reference}, r, "fiskalna: paragon")) return kNotPrinted;
  auto cancel = [&] {
    const std::string why = fiscal::LastError();
    fiscal::Reply ignored;
    p.Call("RC", {}, ignored);
    fiscal::SetLastError(why);
    return kNotPrinted;
  };
  for (const fiscal::ReceiptLine& line : lines) {
    const char vat = line.vat >= 'A' && line.vat <= 'G' ? line.vat : 'A';
    if (!p.Call("RL",
                {line.name.empty() ? "?" : line.name, std::to_string(line.quantity), std::to_string(line.price),
                 std::to_string(line.value), std::string(1, vat)},
                r))
      return cancel();
  }
  for (const auto& [form, amount] : payments) {
    if (amount <= 0) continue;
    if (!p.Call("RP", {std::string(1, form), std::to_string(amount)}, r)) return cancel();
  }
  fiscal::Reply end;
  if (!p.Call("RE", {std::to_string(total)}, end, "fiskalna: zamknięcie paragonu")) {
    if (end.seq >= 0) return cancel();  // refused: the receipt is still open
    const std::string why = fiscal::LastError();
    fiscal::Reply state;
    if (!p.Call("ST", {}, state)) {
      fiscal::SetLastError(why);
      return kMayBePrinted;
    }
    const int open = state.fields.empty() ? 0 : std::atoi(state.fields[0].c_str());
    if (open & 1) return cancel();
    fiscal::Reply counters;
    if (!p.Call("CN", {}, counters) || counters.fields.empty()) {
      fiscal::SetLastError(why);
      return kMayBePrinted;
    }
    *number = std::atoi(counters.fields[0].c_str());
    return kPrinted;
  }
  *number = end.fields.empty() ? 0 : std::atoi(end.fields[0].c_str());
  return kPrinted;
}

// Prints the transaction's receipt on one printer; its number into *number.
Printed PrintOn(int which, const TransactionRecord& rec, int32_t* number) {
  std::vector<fiscal::ReceiptLine> lines;
  const int count = std::clamp(rec.lineCount, 0, kTransactionLines);
  for (int i = 0; i < count; ++i) {
    TransactionLine line;
    std::memcpy(&line, &rec.lines[i], sizeof line);
    lines.push_back({Text(line.name, sizeof line.name), line.quantity, Grosze(line.price), Grosze(line.value),
                     line.vat});
  }
  const std::vector<std::pair<char, long long>> payments = {
      {'C', Grosze(rec.cash)},     {'K', Grosze(rec.card)},     {'B', Grosze(rec.voucher)},
      {'Q', Grosze(rec.cheque)},   {'P', Grosze(rec.transfer)}, {'W', Grosze(rec.foreignInBase)}};
  int printed = 0;
  const Printed answer =
      PrintLines(which, Text(rec.reference, sizeof rec.reference), lines, payments, Grosze(rec.total), &printed);
  if (answer == kPrinted) *number = printed;
  return answer;
}

bool Counters(int which, fiscal::Reply& r) {
  Printer p;
  return p.Open(which) && p.Call("CN", {}, r) && r.fields.size() >= 2;
}

}  // namespace

// 0 printed, 1 not printed, 2 perhaps printed (the end of a receipt went
// unanswered and the printer could not tell afterwards: never cancelled,
// the caller settles it by the printer's counter).
int HostPrintFiscalReceipt(int kind, int, int, void* transaction, int, int) {
  if (!transaction) {
    fiscal::SetLastError("Brak danych paragonu");
    return 1;
  }
  std::lock_guard lock(g_mutex);
  TransactionRecord rec;
  std::memcpy(&rec, transaction, sizeof rec);
  if (rec.reference[0] == '\0') fiscal::DrawReference(rec.reference, sizeof rec.reference);
  if (rec.documentKind == 0) rec.documentKind = kind;
  const bool main = rec.flags & kTransactionMainPrinter, aux = rec.flags & kTransactionAuxiliaryPrinter;
  int answer = kPrinted;
  for (int which : {0, 1}) {
    if (!(which == 0 ? main || !aux : aux)) continue;
    const int32_t bit = which == 0 ? kTransactionMainPrinter : kTransactionAuxiliaryPrinter;
    if (rec.printedOn & bit) continue;  // printed there by an earlier try
    int32_t number = 0;
    answer = PrintOn(which, rec, &number);
    if (answer != kPrinted) break;
    rec.printedOn |= bit;
    if (which == 0 || !main) rec.fiscalNumber = number;
  }
  std::memcpy(transaction, &rec, sizeof rec);
  if (answer == kPrinted) fiscal::SetLastError("");
  return answer;
}

int HostFiscalPrinterDefined(int which) {
  std::lock_guard lock(g_mutex);
  return PortOf(which) > 0 ? 1 : 0;
}

int HostFiscalCounter() {
  std::lock_guard lock(g_mutex);
  fiscal::Reply r;
  if (!Counters(0, r)) return -1;
  fiscal::SetLastError("");
  return std::atoi(r.fields[0].c_str());
}

int HostFiscalLastReceipt(int which, int32_t* number, double* total) {
  std::lock_guard lock(g_mutex);
  fiscal::Reply r;
  if (!Counters(which, r)) return -1;
  if (number) *number = std::atoi(r.fields[0].c_str());
  if (total) *total = static_cast<double>(std::atoll(r.fields[1].c_str())) * 100.0;
  fiscal::SetLastError("");
  return 0;
}

namespace fiscal {

bool PrintTextLines(int which, const std::vector<std::string>& lines, int width, int a, int b, int c) {
  std::lock_guard lock(g_mutex);
  if (width < 1 || width > 511) width = 40;
  Printer p;
  fiscal::Reply r;
  if (!p.Open(which) ||
      !p.Call("NS", {std::to_string(width), std::to_string(a), std::to_string(b), std::to_string(c)}, r))
    return false;
  for (const std::string& line : lines) {
    // A line wider than the print-out goes on in the next ones.
    size_t at = 0;
    do {
      if (!p.Call("NL", {line.substr(at, static_cast<size_t>(width))}, r)) return false;
      at += static_cast<size_t>(width);
    } while (at < line.size());
  }
  if (!p.Call("NE", {}, r)) return false;
  fiscal::SetLastError("");
  return true;
}

}  // namespace fiscal

int HostFiscalPrintText(int which, const char* path, int width, int a, int b, int c) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in) {
      fiscal::SetLastError("Nie można odczytać pliku wydruku");
      return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      lines.push_back(line);
    }
  }
  return fiscal::PrintTextLines(which, lines, width, a, b, c) ? 0 : 1;
}

int HostFiscalOpenDrawer(int which) {
  std::lock_guard lock(g_mutex);
  Printer p;
  fiscal::Reply r;
  if (!p.Open(which) || !p.Call("DR", {}, r)) return 1;
  fiscal::SetLastError("");
  return 0;
}

int HostFiscalCash(int which, int out, double amount) {
  std::lock_guard lock(g_mutex);
  Printer p;
  fiscal::Reply r;
  if (!p.Open(which) || !p.Call(out ? "CO" : "CI", {std::to_string(Grosze(amount))}, r)) return 1;
  fiscal::SetLastError("");
  return 0;
}

namespace fiscal {

bool PrintReceipt(int which, const std::string& reference, const std::vector<ReceiptLine>& lines,
                  const std::vector<std::pair<char, long long>>& payments, long long total, int* number) {
  std::lock_guard lock(g_mutex);
  int printed = 0;
  if (PrintLines(which, reference, lines, payments, total, &printed) != kPrinted) return false;
  if (number) *number = printed;
  SetLastError("");
  return true;
}

bool HasPrinter(int which) {
  std::lock_guard lock(g_mutex);
  return PortOf(which) > 0;
}

namespace {

// A report of the printer (command with its fields) answered with three
// numbers: true with them, false with the reason in LastError.
bool Report(int which, const std::string& command, const std::vector<std::string>& fields, int* first, int* receipts,
            long long* total) {
  std::lock_guard lock(g_mutex);
  Printer p;
  Reply r;
  if (!p.Open(which) || !EndOpenPrintouts(p) || !p.Call(command, fields, r)) return false;
  if (r.fields.size() < 3) {
    SetLastError("Niepoprawna odpowiedź drukarki fiskalnej");
    return false;
  }
  if (first) *first = std::atoi(r.fields[0].c_str());
  if (receipts) *receipts = std::atoi(r.fields[1].c_str());
  if (total) *total = std::atoll(r.fields[2].c_str());
  SetLastError("");
  return true;
}

}  // namespace

bool DailyReport(int which, int* number, int* receipts, long long* total) {
  return Report(which, "DZ", {}, number, receipts, total);
}

bool PeriodicReport(int which, bool byNumbers, const std::string& from, const std::string& to, int* reports,
                    int* receipts, long long* total) {
  return Report(which, "DP", {byNumbers ? "N" : "D", from, to}, reports, receipts, total);
}

}  // namespace fiscal

void HostTestSetFiscalPort(int which, int com) {
  std::lock_guard lock(g_mutex);
  if (which >= 0 && which <= 1) g_ports[which] = com;
}

}  // namespace lodrik
