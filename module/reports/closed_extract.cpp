// The closed-bill extract: the lines of the closed bills of a period,
// streamed into the extract register.
#include "module/reports/closed_extract.h"

#include <array>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closed_records.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/reports/report_range.h"
#include "module/reports/report_totals.h"

namespace mesora {

namespace {

// Rebuilds the extract register from the closed bills when F4 is pressed in its list window.
// BrowseClosedBillExtract first writes a header of 0 records; PrintClosedBillsReport then asks for
// the period, walks the closed bills, filters their order lines by group and category, and turns
// each remaining line into a record with ExtractRecordOf. The records gather in a buffer and are
// appended in batches. The header with the real count is written after them, and the list is read
// again last.
constexpr int kKeyF4 = 0x3E00;
// The host's mark set of the categories the extract takes.
constexpr int kExtractCategoryMarks = 507;

// A text of the line at `at`, at most width - 1 characters.
template <size_t N>
void TextAt(char (&out)[N], const void* from, size_t at) {
  // strnlen looks at no more than N - 1 characters, so a source text without a terminator is not
  // read past that width, and the last byte stays free for the zero.
  const char* p = static_cast<const char*>(from) + at;
  const size_t n = strnlen(p, N - 1);
  std::memcpy(out, p, n);
  out[n] = 0;
}
template <class T>
void ValueAt(T* out, const void* from, size_t at) {
  // Copied as bytes because the offsets need not suit the alignment of T: the double at 166, for
  // example, is not on an 8-byte boundary.
  std::memcpy(out, static_cast<const char*>(from) + at, sizeof(T));
}

// Runs 31926 with the extract's slot (3) as its event procedure.
int RunExtractRangeDialog(ReportRangeRecord* range, uint8_t* groups) {
  CRaportZmianyOkresowyDialog dialog;
  dialog.extractRange = range;
  dialog.groups = groups;
  dialog.categoryMarks = kExtractCategoryMarks;
  struct Thunk {
    HostThunk* t;
    ~Thunk() {
      // The thunk is made for the dialog. Being declared after it, it is released first, also when
      // an exception leaves the function.
      if (t) GuardedCallback([this] { HostReleaseThunk(t); });
    }
  } thunk{HostMakeThunk(&dialog, 3)};
  HostThunk* thunks[1] = {thunk.t};
  return HostRunDialog(&dialog, 31926, range, thunks, 1);
}

}  // namespace

ClosedBillExtractRecord ExtractRecordOf(const ClosedBillRecord& bill, const OrderItemRecord& line, CKelner& operators) {
  MESORA_TRACE(-24070);
  ClosedBillExtractRecord e{};
  PutText(e.date, FieldText(bill.DataZamkniecia).c_str());
  PutText(e.time, FieldText(bill.GodzZamkniecia).c_str());
  PutText(e.number, FieldText(bill.NrDok).c_str());
  PutText(e.number2, FieldText(bill.NrDok2).c_str());
  // The numbers below are byte offsets in the order line. The extract keeps the same values at
  // other places: the quantity at 140 lands at 192. A changed layout of OrderItemRecord must be
  // followed here by hand.
  const void* l = &line;
  TextAt(e.name, l, 2);
  TextAt(e.text123, l, 123);
  ValueAt(&e.quantity, l, 140);
  ValueAt(&e.value144, l, 144);
  TextAt(e.text148, l, 148);
  ValueAt(&e.value154, l, 154);
  ValueAt(&e.value162, l, 162);
  ValueAt(&e.value, l, 166);
  ValueAt(&e.value174, l, 174);
  ValueAt(&e.value182, l, 182);
  ValueAt(&e.value184, l, 184);
  ValueAt(&e.value188, l, 188);
  TextAt(e.text190, l, 190);
  TextAt(e.text199, l, 199);
  std::memcpy(e.words208, static_cast<const char*>(l) + 208, sizeof e.words208);
  TextAt(e.text218, l, 218);
  ValueAt(&e.voidedBy, l, 259);
  TextAt(e.text261, l, 261);
  TextAt(e.text270, l, 270);
  ValueAt(&e.value279, l, 279);
  ValueAt(&e.group, l, 401);
  ValueAt(&e.category, l, 448);
  WaiterRecord w{};
  // words208[2] is the word at offset 212 of the line. A number of 0 or less, or one that is not
  // found, leaves the name empty.
  if (e.words208[2] > 0 && operators.FindOperatorByNumber(&w, e.words208[2]) > 0) PutText(e.operatorName, FieldText(w.name).c_str());
  return e;
}

int PrintClosedBillsReport(FILE* extractFile, int32_t* recordCount) {
  MESORA_TRACE(-24071);
  CKelner operators;
  ReportRangeRecord range{};
  // Only a stored range by dates or by shifts is offered again; one of another kind is replaced by
  // an empty range.
  if (ReadReportRange(kExtractRangeKey, range) && range.kind != kRangeByDates && range.kind != kRangeByShifts)
    range = ReportRangeRecord{};
  uint8_t groups[kReportGroupCount];
  std::memset(groups, 1, sizeof groups);
  ReadGroupFilter(kExtractGroupsKey, groups);
  // The categories taken: the host's mark set (the dialog may change it).
  HostSelectMarks(kExtractCategoryMarks, 0);
  // The choices are stored only after OK, so leaving here keeps the previous settings.
  if (RunExtractRangeDialog(&range, groups) != dialogs::kOk) return -1;
  StoreReportRange(kExtractRangeKey, range);
  StoreGroupFilter(kExtractGroupsKey, groups);
  HostSelectMarks(kExtractCategoryMarks, 0);
  HostLoadMarks();
  RegisterDescriptor* descriptor = ModuleDescriptor(1280);
  int32_t written = 0;
  bool failed = false;
  // Bills are taken by their shift or their moment alone: both kinds of
  // shift.
  const int16_t shifts = kRangeClosedShifts | kRangeCurrentShift;
  StoredOrderLists lists;
  int unread = 0;
  // The rows go to the file many at a time, in the order they are made.
  constexpr size_t kRowsPerWrite = 512;
  std::vector<ClosedBillExtractRecord> pending;
  pending.reserve(kRowsPerWrite);
  const auto flush = [&] {
    if (pending.empty() || failed) return;
    // An append of fewer records than asked counts as a failure, and later flushes then write
    // nothing. With 1,200 lines there are two writes of 512 and a last one of 176, made by the
    // flush after the scan.
    if (HostAppendFileRecords(extractFile, descriptor, pending.data(), int32_t(pending.size())) !=
        int32_t(pending.size()))
      failed = true;
    else
      written += int32_t(pending.size());
    pending.clear();
  };
  const bool opened = ForEachClosedRecord([&](const ClosedBillRecord& bill) {
    if (failed || bill.IdentDok == 0 || !ClosedBillInRange(bill, range, nullptr, shifts)) return;
    if (!ReadStoredOrder(bill.IdentDok, lists)) {
      ++unread;
      return;
    }
    for (const auto& list : lists)
      for (const OrderItemRecord& line : list) {
        if (failed) break;
        if (!GroupTaken(groups, line.Grupa)) continue;
        int16_t category = 0;
        ValueAt(&category, &line, 448);
        if (CategoryExcluded(category)) continue;
        pending.push_back(ExtractRecordOf(bill, line, operators));
        if (pending.size() == kRowsPerWrite) flush();
      }
  });
  // Has to run before the header is written, because the header takes its count from written.
  flush();
  if (!opened) {
    ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zakończonych"_mz, 1);
    return -2;
  }
  // Orders purged from the archive (or unreadable) have no lines to give.
  if (unread > 0) ModuleLogStepF("PrintClosedBillsReport", false, "zamówienia %d rachunków nie odczytano"_mz, unread);
  if (HostWriteRegisterHeader(extractFile, written) != 1) failed = true;
  if (failed) ShowMessageBox("Uwaga", "Błąd zapisu wyciągu z rachunków zamkniętych"_mz, 1);
  if (recordCount) *recordCount = failed ? 0 : written;
  return written;
}

int BrowseClosedBillExtract(int code, int, int* recordCount, void**, void*, RegisterDescriptor* descriptor, int**,
                            void* listFile, void*, short, short*) {
  MESORA_TRACE(-24072);
  FILE* dataFile = static_cast<FILE*>(listFile);
  return GuardedCallback(0, [&] {
    if (code != kKeyF4 || !dataFile) return 0;
    if (HostWriteRegisterHeader(dataFile, 0) != 1) {
      ShowMessageBox("Uwaga", "Błąd zapisu wyciągu z rachunków zamkniętych"_mz, 1);
      return 0;
    }
    // Zeroed before the report, which returns without touching the count when the period is
    // cancelled or the closed bills cannot be opened; the register is already empty by then.
    if (recordCount) *recordCount = 0;
    PrintClosedBillsReport(dataFile, recordCount);
    // The list shows the register as the report left it.
    if (HostRereadRegister(dataFile, descriptor) != 0)
      ModuleLogStepF("BrowseClosedBillExtract", false, "ponowny odczyt rejestru wyciągu"_mz);
    HostUnlockFile(dataFile);
    return 0;
  });
}

}  // namespace mesora
