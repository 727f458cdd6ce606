// The open-orders list, its record locks, the register scan and the
// lookups of open orders.
#include "module/orders/id_dok_zamowienia.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>
#include <utility>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/list_fields.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/registers.h"
#include "module/screen/runmode.h"
#include "module/inc/buffered_register_file.h"
#include "module/inc/host_edge.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"
#include "module/inc/run_dialog.h"

namespace mesora {
namespace {

// These names go to the scan as its caller name and so appear in its log lines and in its box for
// a failed opening.
constexpr const char* kScanName = "PrzegladRekordow";
constexpr const char* kLoadName = "CIdDokZamowienia::WczytajZamowienia";
constexpr const char* kLockName = "CIdDokZamowienia::ZablokujRekord";
constexpr const char* kFindName = "ZnajdzIdentZamowieniaWgNumeruZamowienia";
// Also the length of the scan's pointer array; with everyRecord set, the block holds this many
// whole records.
constexpr int32_t kScanBatch = 512;  // records seen per host call
constexpr int kGrowBy = 100;
// The row marks, in the host's list font.
constexpr const char* kMarked = "\xFB";
constexpr const char* kUnmarked = " ";

const char* TryLater() { return "Proszę spróbować za chwilę."_mz; }

// Shown only where an operator can answer it; in unattended mode the box is left out and the
// caller's return value alone tells of the refusal.
void BusyBox(const char* computer) {
  if (UnattendedMode()) return;
  ShowMessageF("", "Zamówienie zajęte przez użytkownika\nz komputera \"%s\""_mz, 0x2001, computer);
}

// The list window over the host's dialog runtime: slot 1 the event
// procedure, slot 2 the rows of the list; "Nowy" ends it with its id.
class OrdersListWindow : public WDialogBase {
 public:
  explicit OrdersListWindow(CIdDokZamowienia& list) : list_(list) {}
  // The title is set at the start event only when the list has one; otherwise the event goes to
  // the base class. In slot 2, row -1 asks for the number of rows and other values ask for a row's
  // text.
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == dialogs::kEventSlot && b == dialogs::kStart && list_.title) {
      return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
        HostSetControlText(0, list_.title);
        return dialogs::kDefault;
      });
    }
    if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (a == -1) return list_.RowCount();
      // The text is built in a member, not a local, so the pointer is still valid after the
      // return. The next row asked for overwrites it.
      return list_.HandleEvent22(a, row_, sizeof row_) ? reinterpret_cast<intptr_t>(row_) : 0;
    });
  }

 private:
  CIdDokZamowienia& list_;
  char row_[200] = {};
};

DeliveryBoardRunner g_boardRunner = nullptr;

// The board template goes to the installed board runner and gives 0 when there is none. Other
// templates open the list window, whose selected row is copied to chosenRow for SelectOrder to
// check.
int BuiltInRunner(CIdDokZamowienia& list, int templateId) {
  if (templateId == 32192) return g_boardRunner ? g_boardRunner(list) : 0;
  OrdersListWindow window(list);
  uint16_t row = 0;
  const int r = RunDialogWithSlots(&window, templateId, &row, 2);
  if (r == -1)
    ModuleLogF("PC=%s: X CIdDokZamowienia okno %d - NIEUDANE", GetCachedComputerName(), templateId);
  // The window reports the row unsigned; after this cast a value of 32768 or more is negative,
  // which SelectOrder refuses.
  list.chosenRow = static_cast<int16_t>(row);
  return r;
}

OrdersListRunner g_runner = nullptr;
OrdersListFormats g_formats;

// Polish plural forms: 1 takes the singular; 2 to 4, 22 to 24 and so on take the second form; the
// rest, with 0 and 12 to 14, take the third. So 23 gives "zamówienia", while 21 and 112 give
// "zamówień".
const char* OrderWord(int n) {
  const int tens = n % 100, ones = n % 10;
  if (n == 1) return "zamówienie"_mz;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return "zamówienia"_mz;
  return "zamówień"_mz;
}

// Called in two ways by PrzegladRekordow: with a null logBuffer for a record, and once at the end
// with a buffer to fill with the summary. place.bytes may be read only in the first case.
// Returning 1 goes on with the scan and 0 stops it.
int LoadCallback(int* result, const char*, const RecordPlace& place, char* logBuffer, void* context) {
  auto& l = *static_cast<CIdDokZamowienia*>(context);
  if (logBuffer) {
    char name[260] = {};
    BuildRegisterFileName(l.critType, 0, name);
    if (*result > 0)
      std::snprintf(logBuffer, 256,
                    " (w rejestrze '%s' (nrt=%d) znaleziono %d %s %s kryteria: nrkel=%d,nrsal=%d,nrstol=%d,wynos=%hx)"_mz,
                    HostFileNameText(name), l.critType, *result, OrderWord(*result),
                    *result == 1 || OrderWord(*result)[8] == 'a' ? "spełniające"_mz : "spełniających"_mz, l.critWaiter,
                    l.critHall, l.critTable, static_cast<unsigned short>(l.critKind));
    else if (*result == 0)
      std::snprintf(logBuffer, 256, " (w rejestrze %s (nrt=%d) nie znaleziono zamówienia dla nrkel=%d,nrsal=%d,nrstol=%d,wynos=%hx)"_mz,
                    HostFileNameText(name), l.critType, l.critWaiter, l.critHall, l.critTable,
                    static_cast<unsigned short>(l.critKind));
    else
      std::snprintf(logBuffer, 256,
                    " (niepowodzenie wczytania zamówień z rejestru %s (nrt=%d) dla nrkel=%d,nrsal=%d,nrstol=%d,wynos=%hx)"_mz,
                    HostFileNameText(name), l.critType, l.critWaiter, l.critHall, l.critTable,
                    static_cast<unsigned short>(l.critKind));
    return 1;
  }
  // A packed record: read in place wherever the host keeps it.
  const OrderHeaderRecord& h = *static_cast<const OrderHeaderRecord*>(place.bytes);
  // A header without a document number is an empty place in the register.
  if (h.IdentDok == 0) return 1;
  const int kind = l.critKind;
  const uint32_t st = h.StatusZam;
  // Only the first branch that fits is applied: a search for ready or paid orders skips the
  // waiter, takeaway and table tests. Those tests are made only for the open bills register.
  if (kind & kKindReady) {
    if (!(st & 0x40)) return 1;
  } else if (kind & kKindPaid) {
    if (!(st & 0x8000)) return 1;
  } else if (l.critType == GASTRO_RACHUNKI) {
    // An order with operator number 0 belongs to nobody and passes for any waiter.
    if ((kind & kKindOwnWaiter) && h.NrOperatora != 0 && h.NrOperatora != l.critWaiter) return 1;
    // Together with the next test this means a kind with neither the takeaway nor the table flag
    // matches no open bill here.
    if ((st & kOrderTakeaway) && !(kind & kKindTakeaway)) return 1;
    if (!(st & kOrderTakeaway) && !(kind & kKindTable)) return 1;
    // Ready but not served: bit 0x40 must be set and bit 0x80 clear.
    if ((kind & kKindReadyNotServed) && (!(st & 0x40) || (st & 0x80))) return 1;
  }
  // A negative hall or table number means any, so 0 is a real value to compare with.
  if (l.critHall >= 0 && h.NrSali != l.critHall) return 1;
  if (l.critTable >= 0 && h.NrStolika != l.critTable) return 1;
  // Grown by at least kGrowBy headers, and by as many as it holds once
  // larger, so that a whole hall is not copied over again every hundred.
  if (!l.headers.Append(h, std::max<size_t>(kGrowBy, l.headers.size()), "WczytajZamowienia_cb", "cid.rg")) {
    // Kept apart from the -1 in result so that WczytajZamowienia can tell lack of memory from a
    // failed read and word its message accordingly.
    l.outOfMemory = true;
    *result = -1;
    return 0;
  }
  // Holds the record of the last match. When exactly one order was loaded this is its own place,
  // which lets SelectOrder lock it without another scan.
  l.lastMatch = place.record;
  ++*result;
  return 1;
}

// The bill moved between the scan and its lock: scanned again.
constexpr int kMoved = -3;

// Carries the request into LockCallback and the outcome back. The answer is 0 when the lock was
// taken, positive when another holder has the order, kMoved when it changed place and -1 when it
// was not found or the lock failed. The header is the record as the scan saw it.
struct LockContext {
  int identDok;
  char* computer;
  char* other;
  int answer;  // -1 not found
  OrderHeaderRecord header;
};

// Reads the record from CRachunki::Current(), not from place.bytes, so it depends on a scan that
// copies each record there. Run with everyRecord false it would compare a stale header.
int LockCallback(int*, const char*, const RecordPlace& place, char* logBuffer, void* context) {
  auto& c = *static_cast<LockContext*>(context);
  if (logBuffer) {
    const OrderHeaderRecord& h = c.header;
    int n = std::snprintf(logBuffer, 256, " [iddok=%d;nrzam=%d,sal=%d,stol=%d,kel=%d]", c.identDok, h.NrZamowienia,
                          h.NrSali, h.NrStolika, h.NrOperatora);
    // Appended only when the first part fitted; otherwise the remaining size would be zero or wrap
    // round.
    if (c.answer > 0 && n > 0 && n < 256)
      std::snprintf(logBuffer + n, size_t(256 - n), "->zablokowany z komputera '%s'", c.computer);
    return 1;
  }
  const OrderHeaderRecord& h = *CRachunki::Current();
  if (h.IdentDok != c.identDok) return 1;
  c.header = h;
  // The scan holds no lock, so the record may have changed since it was read. The document number
  // is passed along for that reason, and -2 is turned into kMoved so that ZablokujRekord scans
  // again. The scan ends here whatever the answer is.
  const int r = TryLockBillAt(place.file, place.record, c.identDok, c.computer, c.other);
  c.answer = r == -2 ? kMoved : r < 0 ? -1 : r;
  return 0;
}

}  // namespace

// Passing null brings back the built-in list window, since SelectOrder falls back to
// BuiltInRunner.
void SetOrdersListRunner(OrdersListRunner runner) { g_runner = runner; }

// The previous runner is returned so that the caller can put it back later.
DeliveryBoardRunner SetDeliveryBoardRunner(DeliveryBoardRunner runner) { return std::exchange(g_boardRunner, runner); }

// An operator who is not found has no right, so the answer is false.
bool OperatorMayContinueOthersOrders(int waiter) {
  MESORA_TRACE(-3130);
  // The right to continue another waiter's order: rights word 3, bit 0x10.
  CKelner operators;  // loads every operator
  WaiterRecord record{};
  if (operators.FindOperatorByNumber(&record, waiter) <= 0) return false;
  uint16_t rights3 = 0;
  // Copied by bytes from 4 bytes into the rights, the third 16-bit word, so no alignment of the
  // field is assumed.
  std::memcpy(&rights3, reinterpret_cast<const char*>(&record) + offsetof(WaiterRecord, rights) + 2 * 2, 2);
  return (rights3 & 0x10) != 0;
}

// Hands the register's records in order to the callback until it returns 0, then calls it once
// more with a log buffer if any record was visited. result carries the callback's own count, or -2
// for a missing file and -1 for a failed opening or read. The return value is the callback's last
// answer for a record: 0 when it stopped the scan, and 1 when no record was reached, also after a
// failure. Callers must therefore check result as well.
int PrzegladRekordow(BufferedRegisterFile* file, int registerType, RegisterDescriptor* descriptor, int* result,
                     RecordScanFn callback, const char* callerName, void* context, bool everyRecord) {
  MESORA_TRACE(-3131);
  // Gives callers that need no result a place to write to, so the code and the callbacks need no
  // null test.
  int dummy = 0;
  if (!result) result = &dummy;
  if (!callerName) callerName = "";
  const bool attended = !UnattendedMode();
  char name[260] = {};
  BuildRegisterFileName(registerType, 0, name);
  // Copied so that the text lasts through the callbacks, whatever later calls do with the host's
  // own text.
  const std::string fileTextKept = HostFileNameText(name);
  const char* fileText = fileTextKept.c_str();
  // The caller's file, or one of the scan's own closed at the end.
  BufferedRegisterFile own;
  // When the caller passes an empty holder, the file opened below goes into it and stays open
  // after the scan. SelectOrder needs this to lock the record it has found.
  BufferedRegisterFile& held = file ? *file : own;
  FILE* f = held.get();
  if (!f) {
    int64_t stamp = 0;
    // A missing file is told apart before opening: it gives -2 and a log line without a box, while
    // a file that exists but does not open gives -1 and a box when attended.
    if (!HostFileStamp(name, &stamp, nullptr)) {
      ModuleLogF("PC=%s: X %s otwarcie '%s' (brak pliku) - NIEUDANE", GetCachedComputerName(), kScanName, fileText);
      *result = -2;
      return 0;
    }
    int32_t ignored = 0;
    f = HostOpenRegisterFile(registerType, name, descriptor, &ignored);
    ModuleLogF("PC=%s: %c %s otwarcie %s (nrt=%d) - %sUDANE", GetCachedComputerName(), f ? '+' : 'X', kScanName,
               fileText, registerType, f ? "" : "NIE");
    if (!f) {
      if (attended) ShowMessageF("Nieudane otwarcie rejestru"_mz, "%s '%s'.\n%s", 0x2001, callerName, fileText, TryLater());
      *result = -1;
      return 0;
    }
    held.Reset(f);
  }
  // Counted once, so records added while the scan runs are not visited.
  const int32_t count = HostCountRegisterRecords(f);
  const int size = descriptor && descriptor->recordSize ? descriptor->recordSize : 1;
  // The records are taken many at a time (the host checks the file once
  // per call), each handed to the callback: seen in the host's own memory
  // when the callback makes no register calls, else read into a block of
  // the scan's.
  void* current = HostInitRegisterBuffer(descriptor, 106);
  // Pointers to the batch's records, either into the host's memory or into the scan's block; the
  // loop below treats both alike.
  const void* seen[kScanBatch];
  const void* last = nullptr;
  // The block is kept by the thread between scans (a fresh block per scan
  // would come as fresh pages, each faulted in and cleared); a scan run by
  // a callback takes a block of its own.
  thread_local std::vector<char> spare;
  std::vector<char> records;
  if (everyRecord) {
    // The swap leaves the thread's block empty while this scan runs, so a scan started by a
    // callback cannot overwrite it.
    records.swap(spare);
    if (records.size() < size_t(kScanBatch) * size_t(size)) records.resize(size_t(kScanBatch) * size_t(size));
  }
  const auto take = [&](int32_t r) -> int32_t {
    // The last batch is cut to what is left: 1200 records are taken as 512, 512 and 176.
    const int32_t want = std::min(kScanBatch, count - r);
    if (!everyRecord) return HostViewRegisterRecords(f, nullptr, r, want, descriptor, seen);
    const int32_t got = HostReadRegisterRecords(f, nullptr, r, want, descriptor, records.data());
    for (int32_t i = 0; i < got; ++i) seen[i] = records.data() + size_t(i) * size_t(size);
    return got;
  };
  // Starts at 1 so that a register without records reports a scan that was not stopped.
  int answer = 1;
  int visited = 0;
  for (int32_t r = 0; r < count && answer;) {
    // Without a register buffer the batch counts as a failed read, so both cases share the error
    // path below.
    const int32_t have = current ? take(r) : -1;
    // Zero is an error as well: r would not advance, and the loop would ask for the same records
    // for ever.
    if (have <= 0) {
      ModuleLogSeek(kScanName, r, fileText, false);
      if (attended)
        ShowMessageF("Błąd"_mz, "%s '%s'. %s", 0x2001, "Problemy z przeglądaniem rejestru"_mz, fileText, TryLater());
      *result = -1;
      break;
    }
    // r moves along with i, so a batch shorter than asked for is carried on from the first record
    // not yet delivered.
    for (int32_t i = 0; i < have && answer; ++i, ++r) {
      // The copy that CRachunki::Current() readers such as LockCallback and FindCallback rely on.
      // It must come before the callback.
      if (everyRecord) std::memcpy(current, seen[i], static_cast<size_t>(size));
      last = seen[i];
      ++visited;
      answer = callback(result, callerName, RecordPlace{f, r, seen[i]}, nullptr, context);
    }
  }
  // Leaves the last visited record in the register buffer, as the copying scan does. Done before
  // the file is closed, while the host's record is still in view.
  if (!everyRecord && last) std::memcpy(current, last, static_cast<size_t>(size));
  if (everyRecord) spare.swap(records);
  if (visited > 0) {
    char logBuffer[256] = {};
    // The closing call: its place has no record bytes, and its answer is ignored so that it cannot
    // change the scan's return value.
    callback(result, callerName, RecordPlace{f, *result < 0 ? -1 : visited - 1}, logBuffer, context);
    ModuleLogF("PC=%s: %c %s('%s') %s - %sPOWODZENIE%s", GetCachedComputerName(), *result < 0 ? 'X' : '+', kScanName,
               callerName, fileText, *result < 0 ? "NIE" : "", logBuffer);
  } else if (count == 0) {
    ModuleLogF("PC=%s: %c %s('%s') %s W PLIKU '%s' NIE MA REKORDÓW"_mz, GetCachedComputerName(), '+', kScanName,
               callerName, "", fileText);
  }
  if (!file) {
    // Only the scan's own file is closed. A failure here is logged and shown but does not alter
    // result, because the records have been read by then.
    const int closed = own.Close();
    if (closed != 0) {
      ModuleLogF("PC=%s: X %s %s('%s') - NIEPOWODZENIE ZAMKNIECIA PLIKU", GetCachedComputerName(), kScanName,
                 "_fclosesw", fileText);
      if (attended) ShowMessageF("Błąd"_mz, "%s '%s'.", 0x2001, "Problem z zamknięciem rejestru"_mz, fileText);
    }
  }
  return answer;
}

CIdDokZamowienia::CIdDokZamowienia() { MESORA_TRACE(-3132); }

CIdDokZamowienia::~CIdDokZamowienia() {
  MESORA_TRACE(-3133);
  // Destructors are noexcept by default, so an exception that got out of here would end the
  // program; the work is therefore done inside the guard.
  GuardedCallback([&] { Release(); });
}

void CIdDokZamowienia::CloseRegister() { registerFile.Close(); }

// Drops the loaded orders and the rows built from them together, because display holds indexes
// into headers. The title and maxMarks are left alone: ChooseOpenOrder sets them before
// SelectOrder calls this.
void CIdDokZamowienia::Release() {
  CloseRegister();
  headers.Free();
  loaded.Free();
  display.clear();
  marks.clear();
  rowCount = markCount = 0;
}

// Stores the criteria in fields, as LoadCallback gets only this object. It does not empty headers:
// a second load adds to the first, which SelectOrder uses to join two registers, and the count
// returned covers both. Returns -2 for a missing register and -1 for a failure.
int CIdDokZamowienia::WczytajZamowienia(BufferedRegisterFile* file, int registerType, int table, int hall, int kindFlags,
                                        int32_t* recordNumber, int waiterNumber) {
  MESORA_TRACE(-3134);
  critType = registerType;
  critTable = table;
  critHall = hall;
  critKind = kindFlags;
  critWaiter = waiterNumber;
  lastMatch = -1;
  outOfMemory = false;
  int result = 0;
  char name[260] = {};
  BuildRegisterFileName(registerType, 0, name);
  // The last argument spares the copy of each record, which is possible because LoadCallback reads
  // place.bytes.
  PrzegladRekordow(file, registerType, CRachunki::Descriptor(), &result, &LoadCallback, kLoadName, this, false);
  if (recordNumber) *recordNumber = lastMatch;
  // Passed on without a message, so that the caller decides whether a missing register matters.
  if (result == -2) return -2;
  if (outOfMemory) {
    if (!UnattendedMode())
      ShowMessageF("Uwaga"_mz, "Zaniechano wczytywania zamówień z\u00A0rejestru '%s' z\u00A0powodu braku pamięci."_mz, 0x2001,
                   HostFileNameText(name));
    return -1;
  }
  if (result < 0) {
    if (!UnattendedMode())
      ShowMessageF("Uwaga"_mz, "Wczytanie zamówień z %s (nrt=%d) zakończone błędem:\n%s"_mz, 0x2001,
                   HostFileNameText(name), registerType, TryLater());
    return -1;
  }
  // The headers as loaded.
  GrowableArray<OrderHeaderRecord> copy;
  // Space for the whole list is reserved first, and an empty list still asks for one element.
  const bool copied = copy.Reserve(headers.empty() ? 1 : headers.size());
  ModuleLogRealloc(kLoadName, "rg_all", unsigned(headers.size() * sizeof(OrderHeaderRecord)), copied);
  if (!copied) return -1;
  for (const OrderHeaderRecord& h : headers) copy.Append(h, 1);
  // Replaced only after the copy is complete. It keeps the loading order, while SortRows later
  // rearranges headers.
  loaded = std::move(copy);
  return static_cast<int>(headers.size());
}

// A negative answer puts a first. With sortByWaiter the acting waiter's orders come before the
// others, which follow by operator number; within one operator the chosen sort mode decides.
// SortRows builds its keys by the same rules, so a change here must be made there too.
int CIdDokZamowienia::CompareSort(const OrderHeaderRecord& a, const OrderHeaderRecord& b) const {
  MESORA_TRACE(-3135);
  if (sortByWaiter && a.NrOperatora != b.NrOperatora) {
    if (a.NrOperatora == waiter) return -1;
    if (b.NrOperatora == waiter) return 1;
    return a.NrOperatora < b.NrOperatora ? -1 : 1;
  }
  if (sortMode == 1 || sortMode == 2) {
    char da[10], db[10], ta[10], tb[10];
    PutText(da, a.DataOtwarcia);
    PutText(db, b.DataOtwarcia);
    PutText(ta, a.GodzOtwarcia);
    PutText(tb, b.GodzOtwarcia);
    const int seconds = HostDateTimeDiff(da, db, ta, tb);  // positive: b opened later
    // Mode 1 puts the earlier opening first and mode 2 reverses it; equal moments give 0 in both.
    const int order = seconds > 0 ? -1 : seconds < 0 ? 1 : 0;
    return sortMode == 1 ? order : -order;
  }
  if (a.NrSali != b.NrSali) return a.NrSali < b.NrSali ? -1 : 1;
  if (a.NrStolika != b.NrStolika) return a.NrStolika < b.NrStolika ? -1 : 1;
  if (a.NrZamowienia != b.NrZamowienia) return a.NrZamowienia < b.NrZamowienia ? -1 : 1;
  return 0;
}

// Works out the final order as indexes first and moves the large headers only at the end. Orders
// that compare equal keep their loading order on both paths.
void CIdDokZamowienia::SortRows() {
  MESORA_TRACE(-3148);
  const size_t n = headers.size();
  if (n < 2) return;
  // order[i] is the present index of the header that belongs in place i.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // By opening time: each header's moment once, as seconds from a fixed
  // point, instead of two date conversions per comparison. A date or time
  // the host cannot read compares equal to every other one, which no
  // ordering can keep: such lists take the row-by-row insertion.
  std::vector<int64_t> moments;
  bool insertion = false;
  if (sortMode == 1 || sortMode == 2) {
    moments.resize(n);
    for (size_t i = 0; i < n && !insertion; ++i) {
      char date[10], time[10];
      PutText(date, headers[i].DataOtwarcia);
      PutText(time, headers[i].GodzOtwarcia);
      // Two starting points a day apart tell a real zero from an unreadable date: midnight on the
      // first day gives 0 from the first but not from the second, while 0 from both can only mean
      // that the host could not read it.
      const int fromFirst = HostDateTimeDiff("50.01.01", date, "00:00:00", time);
      const int fromSecond = HostDateTimeDiff("50.01.02", date, "00:00:00", time);
      // The extreme int values are not taken as moments either and also lead to the insertion.
      insertion = (fromFirst == 0 && fromSecond == 0) || fromFirst == INT32_MAX || fromFirst == INT32_MIN;
      moments[i] = fromFirst;
    }
  }
  if (insertion) {
    // Only a strictly smaller header moves forward, so equal ones never pass each other.
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && CompareSort(headers[order[j]], headers[order[j - 1]]) < 0; --j)
        std::swap(order[j], order[j - 1]);
  } else {
    // Each header's sort fields packed once into a small key, the keys
    // sorted in place of the headers; the loading order breaks ties.
    struct Key {
      uint32_t group;   // the waiter's rank and number when sorted by waiter
      int64_t primary;  // the moment, or hall, table and number
      int32_t index;
    };
    std::vector<Key> keys(n);
    for (size_t i = 0; i < n; ++i) {
      const OrderHeaderRecord& h = headers[i];
      Key& k = keys[i];
      k.index = static_cast<int32_t>(i);
      // Adding 32768 maps a signed 16-bit number to 0..65535 and keeps its order; bit 16 puts the
      // other waiters behind. With waiter 5 acting, his orders get 32773 and those of waiter 2 get
      // 98306, so his come first.
      k.group = sortByWaiter ? (uint32_t(h.NrOperatora == waiter ? 0 : 1) << 16) | uint16_t(h.NrOperatora + 32768) : 0;
      // Without moments, hall, table and number are packed into 16 bits each, the hall highest, so
      // that one comparison does the work of three. The shift by 32768 keeps negative numbers from
      // spilling into the neighbouring field.
      if (!moments.empty())
        k.primary = sortMode == 1 ? moments[i] : -moments[i];  // earlier first in mode 1, later first in mode 2
      else
        k.primary = (int64_t(h.NrSali + 32768) << 32) | (int64_t(h.NrStolika + 32768) << 16) |
                    int64_t(h.NrZamowienia + 32768);
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.group != b.group) return a.group < b.group;
      if (a.primary != b.primary) return a.primary < b.primary;
      // std::sort does not keep equal elements in order, so the index settles ties as the
      // insertion path does.
      return a.index < b.index;
    });
    for (size_t i = 0; i < n; ++i) order[i] = keys[i].index;
  }
  // The headers put in their places in place: each record moves once,
  // one record held aside per cycle of the permutation.
  for (size_t start = 0; start < n; ++start) {
    if (order[start] == static_cast<int>(start)) continue;
    // With order {2, 0, 1} header 0 is set aside, place 0 takes header 2, place 2 takes header 1,
    // and the cycle closes when place 1 takes the one set aside.
    const OrderHeaderRecord aside = headers[start];
    size_t at = start;
    for (;;) {
      const size_t from = size_t(order[at]);
      // Marks the place as settled, so the outer loop skips it when it gets there. The source
      // index must be read before this.
      order[at] = static_cast<int>(at);
      if (from == start) {
        headers[at] = aside;
        break;
      }
      headers[at] = headers[from];
      at = from;
    }
  }
}

// Maps window rows to headers, leaving out numbers outside the range when highestNumber is above
// 0. With the range 10 to 20 and the numbers 5, 12, 30, 18, display becomes {1, 3} and there are
// two rows. It must run after SortRows, whose moves would make the indexes wrong.
void CIdDokZamowienia::BuildDisplay() {
  display.clear();
  display.reserve(headers.size());
  for (int i = 0; i < static_cast<int>(headers.size()); ++i) {
    const int n = headers[i].NrZamowienia;
    if (highestNumber > 0 && (n < lowestNumber || n > highestNumber)) continue;
    display.push_back(i);
  }
  rowCount = static_cast<int>(display.size());
  // Marks are kept per header, not per row, and rebuilding the display clears them.
  marks.assign(headers.size(), 0);
}

// Row -1 gives the number of rows. A row outside the list or a missing buffer gives 0 and leaves
// the text unwritten.
int CIdDokZamowienia::HandleEvent22(int row, char* text, int size) const {
  MESORA_TRACE(-3136);
  if (row == -1) return rowCount;
  if (row < 0 || row >= rowCount || !text || size <= 0) return 0;
  const int index = HeaderOfRow(row);
  const OrderHeaderRecord& h = headers[index];
  char place[48];
  // The hall is added only when the list spans several halls, and even then hall 1 goes without
  // it: table 7 in hall 2 reads "Stolik 7/2".
  if (severalHalls && h.NrSali != 1)
    std::snprintf(place, sizeof place, ", Stolik %d/%d", h.NrStolika, h.NrSali);
  else
    std::snprintf(place, sizeof place, ", Stolik %d", h.NrStolika);
  const bool marked = size_t(index) < marks.size() && marks[size_t(index)];
  // Each column ends with \r. The value is stored x 10,000, so 125000 is shown as 12.50.
  std::snprintf(text, size_t(size), "%s%d\r%.2f\r%d%s\r", marked ? kMarked : kUnmarked, h.NrZamowienia,
                h.Wartosc / 10000.0, h.NrOperatora, place);
  return 1;
}

// Returns 0 with the lock taken and the header in CRachunki::Current(), a positive number when
// somebody else holds the order, and -1 otherwise. The output buffers may be null; if given, they
// must hold kHolderComputerSize and kHolderUserSize bytes, because the full arrays are copied.
int CIdDokZamowienia::ZablokujRekord(int identDok, char* computerName, char* other) {
  MESORA_TRACE(-3137);
  char computer[hostapi::kHolderComputerSize] = {};
  char user[hostapi::kHolderUserSize] = {};
  // The answer starts as kMoved so that the loop makes its first pass.
  LockContext c{identDok, computer, user, kMoved, {}};
  int result = 0;
  for (int attempt = 0; attempt < kBillLockRetries && c.answer == kMoved; ++attempt) {
    // Reset for each pass, so that a scan which does not meet the order ends as not found instead
    // of repeating the old answer.
    c.answer = -1;
    result = 0;
    PrzegladRekordow(nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &result, &LockCallback, kLockName, &c);
  }
  if (computerName) std::memcpy(computerName, computer, sizeof computer);
  if (other) std::memcpy(other, user, sizeof user);
  if (c.answer == 0) {
    *CRachunki::Current() = c.header;
    return 0;
  }
  if (c.answer > 0) return c.answer;
  if (c.answer == kMoved) return -1;
  // Entered only after a scan that worked. A failed one says nothing about whether the order
  // exists.
  if (c.answer == -1 && result >= 0) {
    // Not seen by the scan, which takes no lock: looked for again under
    // the register's lock.
    CRachunki bills;
    OrderHeaderRecord stored;
    const int r = bills.LockBillRecord(identDok, computer, user, &stored);
    if (computerName) std::memcpy(computerName, computer, sizeof computer);
    if (other) std::memcpy(other, user, sizeof user);
    if (r == 0) {
      *CRachunki::Current() = stored;
      return 0;
    }
    if (r > 0) return r;
  }
  // Negative after a failed scan, which PrzegladRekordow has already logged; saying that the order
  // was not found would then be misleading.
  if (result >= 0) {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
    char text[512];
    std::snprintf(text, sizeof text, "Zamówienia o IDDOK='%d' nie odnaleziono w rejestrze %s.%s"_mz, identDok,
                  HostFileNameText(name), " Możliwe, że zostało ono zamknięte."_mz);
    ModuleLogF("PC=%s: X %s %s", GetCachedComputerName(), kLockName, text);
    if (!UnattendedMode()) ShowMessageBox("Uwaga", text, 0x2001);
  }
  return -1;
}

// Puts the chosen header into CRachunki::Current() and returns its document number, or -1 when the
// lock was refused. The box appears only for another holder, as ZablokujRekord reports an order it
// cannot find.
int CIdDokZamowienia::Take(int headerIndex, int lock) {
  const OrderHeaderRecord h = headers[headerIndex];
  if (lock) {
    char computer[hostapi::kHolderComputerSize] = {};
    char user[hostapi::kHolderUserSize] = {};
    const int r = ZablokujRekord(h.IdentDok, computer, user);
    if (r > 0) BusyBox(computer);
    if (r != 0) return -1;
  }
  *CRachunki::Current() = h;
  return h.IdentDok;
}

// Loads the matching orders, sorts them, and either takes a single one at once or lets the
// operator choose. Returns the document number, with the header left in CRachunki::Current(), 0
// when there is no order to take or a new one was asked for, and -1 on failure, refusal or a
// cancelled list.
int CIdDokZamowienia::SelectOrder(int table, int hall, int passThroughValue, int lock, int displayFlagsGiven,
                                  int kindFlags, int waiterNumber) {
  MESORA_TRACE(-3138);
  Release();
  passThrough = passThroughValue;
  // The flag is removed from the stored value only; alwaysShow below reads it from the argument.
  displayFlags = displayFlagsGiven & ~kDisplayAlways;
  severalHalls = hall < 0 ? 1 : 0;
  // The unsettled delivery orders are settled on the board too.
  boardFlag = (kindFlags & (kKindBoard | kKindUnsettled)) ? 1 : 0;
  waiter = waiterNumber;
  OrderHeaderRecord* buffer = CRachunki::Current();
  int answer = -1;
  bool taken = false;
  // The way out for each return below: it closes the file, frees the list and clears the shared
  // buffer unless an order was taken, so that a record left there by a scan is not mistaken for a
  // choice. The value is passed by copy because Release empties headers.
  auto finish = [&](int value) {
    CloseRegister();
    if (!taken) std::memset(buffer, 0, sizeof *buffer);
    Release();
    return value;
  };
  int registerType = GASTRO_RACHUNKI;
  int32_t record = -1;
  // All three bits of 0x16 without the table flag join two registers: takeaway orders among the
  // open bills first, then the unsettled ones added to the same headers.
  if ((kindFlags & 0x16) == 0x16 && !(kindFlags & kKindTable)) {
    const int first = WczytajZamowienia(&registerFile, GASTRO_RACHUNKI, table, hall, kKindTakeaway, &record, waiter);
    // Needed before the second load: the scan uses a file that is already open and would otherwise
    // read the open bills again.
    CloseRegister();
    if (first == -1) return finish(-1);
    registerType = GASTRO_RACHUNKI_NIEROZLICZONE;
    // The joined list takes no locks; ZablokujRekord searches the open bills alone.
    lock = 0;
  } else if (kindFlags & kKindUnsettled) {
    registerType = GASTRO_RACHUNKI_NIEROZLICZONE;
  }
  const int loadedNow = WczytajZamowienia(&registerFile, registerType, table, hall, kindFlags, &record, waiter);
  if (loadedNow == -1) return finish(-1);
  // A missing register is no error here. If the first load found orders, they are still offered.
  if (loadedNow == -2 && headers.empty()) return finish(0);
  // The station's order of the list: by hall, table and number, or by the
  // opening time either way; the acting operator's orders first when asked.
  {
    COpcjeOgolne options;
    sortMode = options.Data().local.openBillsOrder;
    sortByWaiter = (options.Data().local.ownOrdersFirst & 1) ? 1 : 0;
  }
  SortRows();

  const bool alwaysShow = (displayFlagsGiven & kDisplayAlways) != 0;
  // The shortcut needs the file still open from the load and the place of the match; without a
  // lock request the order is taken further down.
  if (headers.size() == 1 && lock && !alwaysShow && registerFile && record >= 0) {
    // One order: locked at once on the record the scan found, when it still
    // is that order's; when it moved meanwhile it is found again.
    char computer[hostapi::kHolderComputerSize] = {};
    char user[hostapi::kHolderUserSize] = {};
    int r = TryLockBillAt(registerFile.get(), record, headers[0].IdentDok, computer, user);
    if (r == -2) {
      // ZablokujRekord opens the register by itself, so this handle is given up first.
      CloseRegister();
      r = ZablokujRekord(headers[0].IdentDok, computer, user);
      if (r == 0) headers[0] = *buffer;  // the order as stored now
    }
    if (r != 0) {
      // Closed before the box, so that the register is not held open while the operator reads it.
      CloseRegister();
      if (r > 0) BusyBox(computer);
      return finish(-1);
    }
    *buffer = headers[0];
    taken = true;
    return finish(headers[0].IdentDok);
  }
  // An empty list is shown too when asked for explicitly, for unsettled orders, for a kind whose
  // two lowest bits are just 0x2, or for hall -1; the operator can then still choose "Nowy".
  const bool showList = headers.size() > 1 || alwaysShow || (kindFlags & kKindUnsettled) || (kindFlags & 0x3) == 0x2 ||
                        (headers.empty() && hall == -1);
  if (headers.empty() && !showList) return finish(0);
  // The window may stay open for long, so the register is released first. Take locks through a
  // fresh scan.
  CloseRegister();
  if (showList) {
    BuildDisplay();
    chosenRow = 0;
    const int templateId = boardFlag ? 32192 : 31822;
    // An installed runner replaces the built-in one. It works on this list and must leave the
    // selected row in chosenRow before it returns kListOk.
    const int r = (g_runner ? g_runner : &BuiltInRunner)(*this, templateId);
    if (r == kListNew) return finish(0);
    // The row comes from the runner, so it is checked against the display before HeaderOfRow uses
    // it.
    if (r != kListOk || chosenRow < 0 || chosenRow >= rowCount) return finish(-1);
    answer = Take(HeaderOfRow(chosenRow), lock);
  } else {
    // Reached with exactly one header: a longer list would be shown, and an empty one has returned
    // above.
    answer = Take(0, lock);
  }
  taken = answer > 0;
  return finish(answer);
}

// Limits the choice to the waiter's own orders when no table is named, the hall is -1 or 0, and
// the waiter lacks the right to continue others' orders. Naming a table or a hall above 0 skips
// the test, as does waiter 0.
int ChooseOpenOrder(const OrderChoiceCriteria& criteria) {
  MESORA_TRACE(-3139);
  int kind = criteria.kindFlags;
  if (criteria.table == -1 && (criteria.hall == -1 || criteria.hall == 0) && criteria.waiter != 0 &&
      !OperatorMayContinueOthersOrders(criteria.waiter))
    kind |= kKindOwnWaiter;
  CIdDokZamowienia list;
  list.maxMarks = (kind & kKindUnsettled) ? 100 : criteria.maxMarks;
  list.title = criteria.title;
  return list.SelectOrder(criteria.table, criteria.hall, criteria.passThrough, criteria.lock, criteria.displayFlags,
                          kind, criteria.waiter);
}

namespace {

// The state of the search by number, kept between callback calls; closed tells a dismissed
// question from a choice.
struct FindContext {
  int orderNumber;
  int found;       // Ident_dok taken, 0 none yet
  int occurrence;  // how many were seen
  bool closed;
};

// The first match is kept without asking and the scan goes on, because the same number may occur
// again; a question is asked from the second match on. The closing log call is ignored, as the
// caller writes its own lines.
int FindCallback(int*, const char*, const RecordPlace&, char* logBuffer, void* context) {
  auto& c = *static_cast<FindContext*>(context);
  if (logBuffer) return 1;
  const OrderHeaderRecord& h = *CRachunki::Current();
  if (h.IdentDok == 0 || h.NrZamowienia != c.orderNumber) return 1;
  ++c.occurrence;
  if (c.found == 0) {
    c.found = h.IdentDok;
    return 1;
  }
  char text[256], current[64], previous[64];
  std::snprintf(text, sizeof text, "Znaleziono kolejne (%d) zamówienie o tym samym numerze #%04d."_mz, c.occurrence,
                c.orderNumber);
  std::snprintf(current, sizeof current, "Weź ~b~ieżące (ID:%u)"_mz, static_cast<unsigned>(h.IdentDok));
  std::snprintf(previous, sizeof previous, "Weź ~p~oprzednie (ID:%u)"_mz, static_cast<unsigned>(c.found));
  constexpr int kStyle = 0x3C008;
  const int a = ShowButtonsMessage("Uwaga", text, kStyle, current, previous, "Szukaj ~d~alej...", nullptr);
  if (a == dialogs::OwnButtonAnswer(kStyle, 0)) {
    c.found = h.IdentDok;
    return 0;
  }
  if (a == dialogs::OwnButtonAnswer(kStyle, 1)) return 0;
  // Searching on makes the current order the "previous" one of the next question: with IDs 11, 15
  // and 19, going on at 15 offers 19 or 15 next.
  if (a == dialogs::OwnButtonAnswer(kStyle, 2)) {
    c.found = h.IdentDok;
    return 1;
  }
  c.closed = true;
  return 0;
}

}  // namespace

// Returns the document number, or -1 when nothing matches, the question is closed, or the operator
// searches past the last match.
int ZnajdzIdentZamowieniaWgNumeruZamowienia(int orderNumber) {
  MESORA_TRACE(-3140);
  FindContext c{orderNumber, 0, 0, false};
  int result = 0;
  // 0 here means that a button or a closed question ended the scan. A single match also ends with
  // 1, so the test below looks at the number of occurrences too.
  const int last = PrzegladRekordow(nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &result, &FindCallback, kFindName, &c);
  if (c.closed) return -1;
  // Searching on past the last occurrence finds nothing more.
  if (c.occurrence > 1 && last != 0) return -1;
  if (c.found == 0) {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
    ModuleLogF("PC=%s: %c %s Zamówienia o numerze #%04d nie odnaleziono w rejestrze %s."_mz, GetCachedComputerName(), 'X',
               kFindName, orderNumber, HostFileNameText(name));
    ModuleLogF(" (nie znaleziono zamówienia o numerze #%04d)"_mz, orderNumber);
    return -1;
  }
  ModuleLogF(" IDDOK=%d", c.found);
  if (c.occurrence > 1) ModuleLogF(" (wystąpienie %d)"_mz, c.occurrence);
  return c.found;
}

// Gathers the document numbers in one scan and loads the orders only after it has ended, so no
// order is read inside a callback. Returns the first order in register order with such a line, 0
// when there is none, -2 for a missing register and -1 for a failed scan.
int FindOpenOrderByItemCode(const char* symbol) {
  MESORA_TRACE(-3141);
  struct Idents {
    std::vector<int> ids;
  } all;
  int result = 0;
  PrzegladRekordow(
      nullptr, GASTRO_RACHUNKI, CRachunki::Descriptor(), &result,
      [](int*, const char*, const RecordPlace&, char* logBuffer, void* context) {
        if (!logBuffer && CRachunki::Current()->IdentDok != 0)
          static_cast<Idents*>(context)->ids.push_back(CRachunki::Current()->IdentDok);
        return 1;
      },
      "FindOpenOrderByItemCode", &all);
  if (result < 0) return result == -2 ? -2 : -1;
  // Loading orders may change the shared header buffer, so it is saved here and put back on both
  // ways out.
  const OrderHeaderRecord keep = *CRachunki::Current();
  for (int id : all.ids) {
    CZamowienie z;
    z.Ident_dok = id;
    const int r = z.WczytajZamowienie();
    // Closed before the result is checked, so a failed load does not leave the order's file open.
    // Such an order is then skipped.
    z.ZamknijPlikZamowienia();
    if (r != 0) continue;
    // Codes are compared over at most 16 characters, and a null symbol counts as an empty one.
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < z.counts[l]; ++i)
        if (std::strncmp(z.lists[l][i].Symbol, symbol ? symbol : "", 16) == 0) {
          *CRachunki::Current() = keep;
          return id;
        }
  }
  *CRachunki::Current() = keep;
  return 0;
}

// Each argument is a run of fixed-width texts: start date at 0 (9 bytes), start time at 9 (6), end
// date at 15 (9), end time at 24 (9), so 33 bytes must be readable. Periods that only touch do not
// overlap: 10:00 to 12:00 and 12:00 to 13:00 on one day give 0.
int PeriodsOverlap(const void* a, const void* b) {
  MESORA_TRACE(-3142);
  // Adds the closing zero itself, so out needs width + 1 bytes; the widest field takes 10.
  auto text = [](const void* p, int offset, int width, char* out) {
    std::memcpy(out, static_cast<const char*>(p) + offset, size_t(width));
    out[width] = 0;
  };
  char sa[10], ta[10], ea[10], fa[10], sb[10], tb[10], eb[10], fb[10];
  text(a, 0, 9, sa), text(a, 9, 6, ta), text(a, 15, 9, ea), text(a, 24, 9, fa);
  text(b, 0, 9, sb), text(b, 9, 6, tb), text(b, 15, 9, eb), text(b, 24, 9, fb);
  // The period that starts later must start before the other one ends.
  if (HostDateTimeDiff(sa, sb, ta, tb) >= 0) return HostDateTimeDiff(sb, ea, tb, fa) > 0 ? 1 : 0;
  return HostDateTimeDiff(sa, eb, ta, fb) > 0 ? 1 : 0;
}

namespace {
// Kind 1 flag letters (one per bit from bit 0), 2 a list of values from
// firstValue.
using ColumnFormatRecord = ListFormatRecord;
}  // namespace

// The texts and records are static so that pointers given to the host stay valid after this
// function returns.
void InitOrdersListGlobals() {
  MESORA_TRACE(-3143);
  // For flag letters the position is the bit number, so R, the seventh entry, stands for 0x40.
  // Inserting an entry in the middle would shift the letters after it.
  static const char* const kStatusLetters[] = {"K", "W", "D", "P", "", "M", "R", "G", "S", "N"};
  static const char* const kOperatorTypes[] = {"Operator", "Menedżer"_mz, "Kierowca", "Oper.lokal", "Kucharz"};
  static const char* const kDocumentKinds[] = {"",         "Paragon",    "Faktura",     "RW",
                                               "WZ",       "Fakt.par.",  "Zwrot",       "KP/KW",
                                               "RW Hotel", "Stan Pocz.", "RW surowiec", "RW fak.ogólna"_mz};
  static const char* const kLineLetters[] = {"K", "B", "D", "P", "C", "W", "+", "A", "Z", "G"};
  static const char* const kKitchenStates[] = {"Realizowane", "Gotowe"};
  static const char* const kDiscountKinds[] = {"Procentowy", "Kwotowy"};
  static const char* const kTableStates[] = {"Z", "R"};
  static const char* const kTableLooks[] = {" OKRĄG"_mz, " PROSTOKĄT"_mz};
  // Each record holds the kind, the number of texts, the first value and the table. The number
  // must follow the table's length, or the host would read past its end or miss entries.
  static const ColumnFormatRecord records[] = {
      // Operator types and discount kinds count from 1 (0: none).
      {1, 10, 0, kStatusLetters}, {2, 5, 1, kOperatorTypes}, {2, 12, 0, kDocumentKinds},
      {1, 10, 0, kLineLetters},   {2, 2, 1, kKitchenStates}, {2, 2, 1, kDiscountKinds},
      {1, 2, 0, kTableStates},    {2, 2, 1, kTableLooks},
  };
  // The ids are taken by position, so these lines must keep the same order as the records above.
  g_formats.orderStatus = HostRegisterColumnFormat(&records[0]);
  g_formats.operatorTypes = HostRegisterColumnFormat(&records[1]);
  g_formats.documentKinds = HostRegisterColumnFormat(&records[2]);
  g_formats.lineFlags = HostRegisterColumnFormat(&records[3]);
  g_formats.kitchenStates = HostRegisterColumnFormat(&records[4]);
  g_formats.discountKinds = HostRegisterColumnFormat(&records[5]);
  g_formats.tableStates = HostRegisterColumnFormat(&records[6]);
  g_formats.tableLooks = HostRegisterColumnFormat(&records[7]);
  // One program per screen of one computer: each program's record locks
  // are its own, so that two screens never edit one order.
  HostSetLockScope(CurrentRunMode() == kRunModeMultiScreen ? 1 : 0);
}

// The ids are set by InitOrdersListGlobals, which has to run before a list is formatted with them.
const OrdersListFormats& OrdersListFormatIds() { return g_formats; }

}  // namespace mesora
