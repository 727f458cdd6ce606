// The host's side of the reports window and the manager's tools: the
// customer orders of register 801 (headers in "MMMu801.UNR", each order's
// items in a file of its own), a fiscal receipt printed from sales lines,
// key names and the key bar of a list window. What was asked is noted for
// the tests (HostTestReportServicesLog).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/register_descriptor.h"

namespace lodrik {

namespace {

// Serves the reports window and its tests from two pieces of state, the log and the mutex that
// guards it. A customer order lives in two files: a header record in the register's own file and
// its items in a file named from the order's identifier, so both the lookup and the test writer go
// through ItemFileName. The receipt path copies raw records into the printer's form, settles the
// payments, then prints on one or both printers and notes the outcome. Calls that note something
// take the lock themselves, so none may be made while holding it.
constexpr int kCustomerOrders = 801;
constexpr size_t kOrderHeaderSize = sizeof(hostdoc::SalesHeader);
constexpr size_t kOrderItemSize = sizeof(hostdoc::SalesLine);

std::mutex g_mutex;
std::string g_log;

// Amounts in the records are hundredths of a grosz; halves round away from zero, so 123450 becomes
// 1234.5 and then 1235 grosze.
long long Grosze(double scaled) { return std::llround(scaled / 100.0); }

// Leaves name untouched on failure: the path is built in a larger local buffer and copied only
// once it is known to fit, terminator included.
bool ItemFileName(int32_t identifier, char* name, int size) {
  char built[300] = {};
  if (identifier <= 0 || !HostBuildRegisterFileName(identifier, built, "MMM", ".ZOD", 'f')) return false;
  if (std::strlen(built) >= static_cast<size_t>(size)) return false;
  std::memcpy(name, built, std::strlen(built) + 1);
  return true;
}

}  // namespace

namespace fiscal {

void NoteReportsCall(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_log += line;
  g_log += '\n';
}

}  // namespace fiscal

// The name is emptied before the register is checked, so a refused call with a usable buffer
// leaves an empty string and not old text.
int HostGetRegisterFile(int registerType, int32_t identifier, char* name, int size) {
  if (!name || size <= 0) return 0;
  name[0] = 0;
  if (registerType != kCustomerOrders) return 0;
  return ItemFileName(identifier, name, size) ? 1 : 0;
}

int HostPrintFiscalDocument(const void* header, const void* lines, int count, int variant) {
  if (!header || count < 0 || (count > 0 && !lines)) {
    fiscal::SetLastError("Brak danych paragonu");
    return 1;
  }
  hostdoc::SalesHeader h;
  std::memcpy(&h, header, sizeof h);
  std::vector<fiscal::ReceiptLine> receipt;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    hostdoc::SalesLine l;
    std::memcpy(&l, static_cast<const char*>(lines) + static_cast<size_t>(i) * sizeof l, sizeof l);
    fiscal::ReceiptLine r;
    // The name may fill its 40 bytes with no terminator, hence the bounded length.
    r.name.assign(l.name, strnlen(l.name, 40));
    // Quantities are in thousandths, which is why the value below is divided by 1000: 1500 at 333
    // grosze gives 499500, plus 500 is 500000, so 500 grosze.
    r.quantity = l.quantity;
    r.price = Grosze(l.netPrice);
    // The printer takes a value that is the quantity times the price,
    // rounded half up to the grosz.
    r.value = (r.quantity * r.price + (r.quantity * r.price >= 0 ? 500 : -500)) / 1000;
    // Codes outside 0 to 6 are pulled to the nearest end, so the letter stays within A to G; a
    // code of 9 prints as G.
    r.vat = static_cast<char>('A' + std::clamp<int>(l.vatCode, 0, 6));
    total += r.value;
    receipt.push_back(r);
  }
  std::vector<std::pair<char, long long>> payments = {
      {'C', Grosze(h.cash)}, {'K', Grosze(h.card)}, {'B', Grosze(h.voucher)}, {'Q', Grosze(h.cheque)}};
  long long paid = 0;
  for (const auto& p : payments) paid += std::max(p.second, 0LL);
  // A header with no positive payment is taken as paid in cash for the whole total.
  if (paid == 0) payments = {{'C', total}};
  // Variant 1 the main printer, 5 the auxiliary one, 9 both.
  const bool aux = (variant & 4) || (variant & 8), main = (variant & 8) || !(variant & 4);
  char reference[40] = {};
  // Drawn once, before the loop, so both printers get the same reference for one document.
  fiscal::DrawReference(reference, sizeof reference);
  int number = 0;
  for (int which : {0, 1}) {
    if (!(which == 0 ? main : aux)) continue;
    // The main printer goes first, and a failure there returns before the auxiliary one is tried.
    if (!fiscal::PrintReceipt(which, reference, receipt, payments, total, &number)) {
      fiscal::NoteReportsCall("fiscal-document " + std::to_string(variant) + " failed");
      return 1;
    }
  }
  fiscal::NoteReportsCall("fiscal-document " + std::to_string(variant) + " " + std::to_string(count) + " " +
                          std::to_string(total) + " " + std::to_string(number));
  return 0;
}

const char* HostKeyName(int key) {
  static const char* const kNames[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
  // The key number is in the high byte and the low byte must be zero: 0x3B00 gives index 0, F1,
  // and 0x4400 gives index 9, F10. F11 and F12 do not follow on from these, so they are tested
  // apart.
  if (key >= 0x3B00 && key <= 0x4400 && (key & 0xFF) == 0) return kNames[(key - 0x3B00) >> 8];
  if (key == 0x8500) return "F11";
  if (key == 0x8600) return "F12";
  return "";
}

int HostSetListKeyBar(RegisterDescriptor* descriptor, const char* keys) {
  fiscal::NoteReportsCall(Format("keybar %d %s", descriptor ? descriptor->registerId & 0xFFFF : 0,
                                 keys ? keys : ""));
  return 0;
}

int HostTestPutCustomerOrder(const void* header, const void* lines, int count) {
  if (!header || count < 0 || (count > 0 && !lines)) return -1;
  int32_t identifier = 0;
  std::memcpy(&identifier, static_cast<const char*>(header) + offsetof(hostdoc::SalesHeader, number),
              sizeof identifier);
  char items[300] = {}, orders[300] = {};
  if (!ItemFileName(identifier, items, sizeof items) ||
      !HostBuildRegisterFileName(kCustomerOrders, orders, "MMM", ".UNR", 'u'))
    return -1;
  // The items first: a header never names items that are not there.
  RegisterDescriptor itemRecord;
  itemRecord.recordSize = static_cast<uint16_t>(kOrderItemSize);
  if (HostWriteRegisterFile(items, &itemRecord, lines, count) != 1) return -1;
  std::vector<uint8_t> buffer(kOrderHeaderSize, 0);
  RegisterDescriptor headerRecord;
  headerRecord.recordSize = static_cast<uint16_t>(kOrderHeaderSize);
  headerRecord.currentRecord = buffer.data();
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, orders, 0, &headerRecord, header, 0) == 0 ? 0 : -1;
}

const char* HostTestReportServicesLog(int clear) {
  static thread_local std::string copy;
  std::lock_guard lock(g_mutex);
  // Copying and emptying happen under one lock, so no line noted in between is lost. The returned
  // text stays valid until the same thread calls again.
  copy = clear ? std::exchange(g_log, std::string()) : g_log;
  return copy.c_str();
}

}  // namespace lodrik
