#pragma once
// What the host's fiscal printer and card terminal functions share: the
// answer wait, the reason of the last failure, references.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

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
// A batch report ("REPORT <number> <count> <total>") carries its number
// in reference, the count in code and the total (grosze) in total.
struct TerminalAnswer {
  enum Kind { kNone, kApproved, kDeclined, kVoided, kUnknown, kBroken, kReport } kind = kNone;
  std::string reference, code;
  long long total = 0;
};
TerminalAnswer ParseTerminalAnswer(const std::string& line);

// Notes a line in the log of the reports' host functions (HostTestReportServicesLog).
void NoteReportsCall(const std::string& line);

// One line of a fiscal receipt: name, quantity (thousandths), unit price
// and value in grosze, VAT letter.
struct ReceiptLine {
  std::string name;
  long long quantity = 0, price = 0, value = 0;
  char vat = 'A';
};
// Prints a receipt under the reference on printer which (0 main, 1
// auxiliary), its payments in grosze by form letter (C, K, B, Q, P, W):
// true with its number in *number; false with the reason in LastError (an
// opened receipt is cancelled).
bool PrintReceipt(int which, const std::string& reference, const std::vector<ReceiptLine>& lines,
                  const std::vector<std::pair<char, long long>>& payments, long long total, int* number);
// The daily report of printer which: true with its number, the receipts
// and their total (grosze).
bool DailyReport(int which, int* number, int* receipts, long long* total);
// The periodic report of printer which over the daily reports of a span:
// of days ("YYYYMMDD") or, byNumbers, of report numbers, both bounds in.
// True with the reports, their receipts and total (grosze); false with the
// reason in LastError.
bool PeriodicReport(int which, bool byNumbers, const std::string& from, const std::string& to, int* reports,
                    int* receipts, long long* total);

// A non-fiscal print-out of the lines on printer which (0 main, 1
// auxiliary), width characters a line (a longer line goes on in the next
// ones), with the three values of the printer family: false with the
// reason in LastError.
bool PrintTextLines(int which, const std::vector<std::string>& lines, int width, int a, int b, int c);

// Whether printer which (0 main, 1 auxiliary) has a port on this station.
bool HasPrinter(int which);

}  // namespace lodrik::fiscal
