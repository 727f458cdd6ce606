// The manager's tools screen, host side: the host's own jobs behind its
// keys are recorded as calls and done: the daily fiscal report and the
// periodic reports on the fiscal printer, the configuration archive, the product groups shown for
// renaming, the stock recount of the stored documents (a test may set its
// answer per document kind instead) and the KSeF exchange.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/documents/documents_store.h"
#include "host/lodrik/documents/ksef_exchange.h"
#include "host/lodrik/screens/configuration_archive.h"
#include "host/lodrik/screens/fiscal_reports_screen.h"
#include "host/lodrik/screens/product_groups_screen.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

std::mutex g_mutex;
std::string g_calls;
std::map<int, int> g_recountAnswers;

void Record(const char* name, const std::string& args) {
  std::lock_guard lock(g_mutex);
  g_calls += name;
  g_calls += '(';
  g_calls += args;
  g_calls += ");";
}

std::string Ints(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    if (!out.empty()) out += ',';
    out += std::to_string(v);
  }
  return out;
}

}  // namespace

int HostFiscalDailyReport(int printer, int reserved, int ask) {
  Record("HostFiscalDailyReport", Ints({printer, reserved, ask}));
  constexpr int kYesNo = 0x2009, kYes = 0x5009;
  if (ask && ShowBox("Raport fiskalny", ConvertText(trubek::kUtf8, trubek::kMazovia, "Czy wydrukować raport fiskalny dobowy?"),
                      kYesNo, 0) != kYes) {
    fiscal::SetLastError("");  // not made, and nothing went wrong
    return 1;
  }
  // Printer 1 is the main one, 2 the auxiliary one.
  int number = 0, receipts = 0;
  long long total = 0;
  if (!fiscal::DailyReport(printer == 2 ? 1 : 0, &number, &receipts, &total)) return 1;
  fiscal::NoteReportsCall("daily-report " + std::to_string(printer) + " " + std::to_string(number) + " " +
                          std::to_string(receipts) + " " + std::to_string(total));
  return 0;
}

int HostFiscalPrinterReports(int printer, int reserved1, int reserved2) {
  Record("HostFiscalPrinterReports", Ints({printer, reserved1, reserved2}));
  return RunFiscalReportsScreen(printer);
}

int HostConfigurationArchive(void* dialog) {
  Record("HostConfigurationArchive", dialog ? "dialog" : "null");
  return MakeConfigurationArchive();
}

int HostProductGroupsDialog() {
  Record("HostProductGroupsDialog", "");
  return RunProductGroupsScreen();
}

int HostKsefExchange(int direction, int reserved) {
  Record("HostKsefExchange", Ints({direction, reserved}));
  return KsefExchange(direction);
}

int HostRecountStock(int kind, const void* request) {
  char date[9] = {};
  uint32_t flags = 0;
  if (request) {
    std::memcpy(date, request, 8);
    std::memcpy(&flags, static_cast<const char*>(request) + 40, sizeof flags);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d,\"%s\",0x%X", kind, date, flags);
  Record("HostRecountStock", text);
  {
    std::lock_guard lock(g_mutex);
    auto it = g_recountAnswers.find(kind);
    if (it != g_recountAnswers.end()) return it->second;
  }
  std::string failed;
  if (RecountDocumentStock(kind, date, &failed) >= 0) return 0;
  // The recount stops here: the person is told which document it was.
  ShowBox("Uwaga",
          ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie udało się zapisać ruchów magazynowych dokumentu ") +
              failed + ".\n" +
              ConvertText(trubek::kUtf8, trubek::kMazovia, "Stany magazynowe nie zostały zaktualizowane do końca."),
          0x3C008, 0);
  return -1;
}

const char* HostTestManagerCalls(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_calls;
  if (clear) g_calls.clear();
  return copy.c_str();
}

void HostTestSetStockRecountAnswer(int kind, int answer) {
  std::lock_guard lock(g_mutex);
  if (answer == 0)
    g_recountAnswers.erase(kind);
  else
    g_recountAnswers[kind] = answer;
}

}  // namespace lodrik
