// The callbacks of the general module registers in the host's list windows.
#include "module/app/browse_callbacks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/safefile.h"
#include "module/reports/closed_extract.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/login/login.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_read.h"
#include "module/core/registers.h"
#include "module/delivery/streets.h"
#include "module/floor/hall_editor.h"
#include "module/reports/report_browse.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/kitchen_display/kitchen_terminal.h"
#include "module/printing/printer_dialog.h"
#include "module/app/basic_options.h"
#include "module/operators/operator_export.h"
#include "module/operators/operator_list.h"
#include "module/operators/operator_rights.h"

namespace mesora {

using namespace listkey;

namespace {

// Answers the host's list windows when a key is pressed or a record is accepted. Each callback
// gets the event code, and many of them pack the host's arguments into a ListCall that the helpers
// use to find the record under the cursor. Rights are tested before the guarded actions; an answer
// of 1 makes the host skip its own action, and many handled keys end in RefreshList, which answers
// 0. Some keys open a further list on top of the current one, which is suspended meanwhile. The
// table at the end ties descriptor ids to callbacks, and InstallBrowseCallbacks must run before
// the host can reach them.
constexpr int kYes = 0x5009;
constexpr int kYesNo = 0x10006;

ListCall Call(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
              RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
              short* reload) {
  return ListCall{code,       registerType, recordCount, records,  recordBeforeEdit, descriptor,
                  indexTable, dataFile,     indexFile,   editKind, reload};
}

// Expands to the parameter names themselves, so a callback that uses it must spell its parameters
// exactly as BrowseOperators does.
#define MESORA_LIST_CALL() \
  Call(code, registerType, recordCount, records, recordBeforeEdit, descriptor, indexTable, dataFile, indexFile, editKind, reload)

}  // namespace

// True means refused, so callers leave early on true.
bool RightDenied(int area, int action) { return HostDenyWithoutRight(area, action) != 0; }

// Only the yes answer counts; closing the box in any other way is a no.
bool AskYesNo(const char* caption, const char* text) { return ShowMessageBox(caption, text, kYesNo) == kYes; }

// Turns the list position into a subscript of records. With listPos58 = 12, listPos50 = 10 and
// listPos54 = 1 the row is 12 - 10 + 1 = 3. Without a descriptor or records, or with a row below
// zero or at or past the record count, the result is -1; without a count the upper bound is not
// tested.
int ListCall::CurrentRow() const {
  if (!descriptor || !records) return -1;
  const int row = descriptor->listPos58 - descriptor->listPos50 + descriptor->listPos54;
  if (row < 0 || (recordCount && row >= *recordCount)) return -1;
  return row;
}

// Points into the host's own record, so writing through it changes what the list holds. It is null
// when there is no valid row, and callers must test for that.
void* ListCall::Current() const {
  const int row = CurrentRow();
  return row < 0 ? nullptr : records[row];
}

// Gives the position in the data file, not the row in records. The index maps list order to file
// order: with listPos58 = 2 and an index of 5, 0, 7 the result is 7, and without an index it is 2.
int32_t ListCall::CurrentRecordNumber() const {
  const int row = descriptor ? descriptor->listPos58 : -1;
  if (row < 0) return -1;
  return indexTable && *indexTable ? (*indexTable)[row] : row;
}

// The refresh is posted as a key. The constant 0 lets a callback end with this call.
int RefreshList() {
  MESORA_TRACE(-23001);
  HostListPostKey(kRefresh);
  return 0;
}

// Suspend and resume must stay paired on the same index file and descriptor, with the nested list
// run between them. The call returns only after the nested browse has returned, so a caller can
// hold a lock around it. The name buffer filled by HostOpenRegister is what the browse call then
// opens.
int OpenNestedList(const ListCall& call, int type, int number, int descriptorId, bool byFile) {
  MESORA_TRACE(-23002);
  HostListSuspend(call.indexFile, call.descriptor, 0, 0);
  HostPrepareNestedList();
  if (call.reload) *call.reload = 1;
  char name[260] = {};
  HostOpenRegister(type, nullptr, name, number);
  RegisterDescriptor* nested = ModuleDescriptor(descriptorId);
  if (byFile)
    HostBrowseRegisterFile(type, name, nested);
  else
    HostBrowseRegister(type, name, nested);
  HostListResume(call.indexFile, call.descriptor, 0);
  return 0;
}

namespace {

// Whether another stored operator than the current row's record has the
// number: 1 yes, 0 no, -1 the register could not be read to its end.
int OperatorNumberTaken(const ListCall& call, int number) {
  MESORA_TRACE(-23003);
  FILE* file = static_cast<FILE*>(call.dataFile);
  const int count = call.recordCount ? *call.recordCount : 0;
  // The edited record is recognised by its file position, because its place in the index differs
  // from its place in the file.
  const int32_t current = call.CurrentRecordNumber();
  const int32_t* index = call.indexTable ? *call.indexTable : nullptr;
  for (int i = 0; i < count; ++i) {
    WaiterRecord r{};
    // A failed read ends the scan with -1, so a half-read register is never reported as having the
    // number free.
    if (od_fseek(file, i, index, call.descriptor, &r) != 1) return -1;
    const int32_t physical = index ? index[i] : i;
    // Skipping the record itself lets an operator keep his number. With an index of 4, 1 and
    // current record 4, the first pass is skipped and only record 1 can clash.
    if (physical != current && r.number == number) return 1;
  }
  return 0;
}

// Checks the number only for edit kind 2 with a current record. Number 0 is let through unchecked,
// so several operators may have it.
int OperatorAccepted(const ListCall& call) {
  MESORA_TRACE(-23004);
  void* cur = call.Current();
  if (call.editKind != 2 || !cur) return 0;
  const int16_t number = FieldAt<int16_t>(cur, offsetof(WaiterRecord, number));
  if (number == 0) return 0;
  const int taken = OperatorNumberTaken(call, number);
  if (taken == 0) return 0;
  // A number that may be another's (or could not be checked) is taken back.
  if (call.recordBeforeEdit)
    SetFieldAt<int16_t>(cur, offsetof(WaiterRecord, number),
                        FieldAt<int16_t>(call.recordBeforeEdit, offsetof(WaiterRecord, number)));
  if (taken > 0)
    ShowMessageBox("uwaga", "Kelner o tym numerze już zdefiniowany"_mz, 1);
  else
    ReportUnreadRegister("BrowseOperators", HostGetOpenFileName(static_cast<FILE*>(call.dataFile)));
  return RefreshList();
}

// F7 and Ctrl+F7: the login reader reads a code into the operator's
// identifier, or prints its test message on the kitchen printer.
int ReadOperatorCode(const ListCall& call) {
  MESORA_TRACE(-23005);
  COpcjeOgolne settings;
  // If the reader does not start, the record stays as it was and there is nothing to stop.
  if (!LogerStart(LogerParamsFromSettings(settings.Data()))) return RefreshList();
  // The test print needs no code, so the reader is stopped first and the record is not touched.
  if (call.code == kCtrlF7) {
    LogerStop();
    TestWydrukuWiadomosci();
    return 0;
  }
  const int mode = settings.GetLoginMode();
  char code[256] = {};
  bool read = false;
  if (mode == 12) {
    // In this mode a read counts only if the call gives 0 and the code is not empty.
    read = ReadCardCode(code, sizeof code, mode, &settings.Data(), 0) == 0 && code[0];
  } else {
    // The same buffer goes through LogerGetInput first and then to the input box.
    if (mode == 3) LogerGetInput(code);
    read = HostInputBox("Wczytaj kod karty lub pastylki", code, sizeof code, 8) == 1;
  }
  // The reader is stopped whatever the read gave.
  LogerStop();
  void* cur = call.Current();
  if (read && cur) {
    // The field holds 40 characters and a closing zero. strncpy pads a short code with zeros, so
    // no bytes of the old identifier remain; a 45-character code is cut to its first 40.
    char field[41] = {};
    std::strncpy(field, code, 40);
    std::memcpy(static_cast<char*>(cur) + offsetof(WaiterRecord, identifier), field, sizeof field);
  }
  return RefreshList();
}

// Edits a copy of the nine 16-bit words, which lie at byte offsets 0 to 16 from the start of
// rights. They go back into the record only on OK, so a cancelled dialog changes nothing.
int EditCurrentRights(const ListCall& call) {
  MESORA_TRACE(-23006);
  void* cur = call.Current();
  if (!cur) return RefreshList();
  RightsBlock block{};
  for (int i = 0; i < 9; ++i) block.pages[i].word = FieldAt<uint16_t>(cur, offsetof(WaiterRecord, rights) + 2u * i);
  // One byte more than is copied, so the name always ends in a zero.
  char name[42] = {};
  std::memcpy(name, static_cast<char*>(cur) + offsetof(WaiterRecord, name), 41);
  if (EditOperatorRights(&block, name) == dialogs::kOk)
    for (int i = 0; i < 9; ++i) SetFieldAt<uint16_t>(cur, offsetof(WaiterRecord, rights) + 2u * i, block.pages[i].word);
  return RefreshList();
}

// Answers 1 when the user declines or no record is current.
int CopyFromOtherOperator(const ListCall& call) {
  MESORA_TRACE(-23007);
  void* cur = call.Current();
  if (!AskYesNo("uwaga", "Czy skopiować uprawnienia oraz stoliki od innego operatora?"_mz)) return 1;
  if (!cur) return 1;
  // The settings are copied into a scratch record first; unless the result is 0, the operator's
  // own record stays untouched.
  WaiterRecord copy;
  std::memcpy(&copy, cur, sizeof copy);
  if (CopyOperatorSettings(&copy) == 0) std::memcpy(cur, &copy, sizeof copy);
  return RefreshList();
}

}  // namespace

// The right is tested once for the whole group of keys; the F4 to F10 test relies on those codes
// being ordered. Delete has its own test because a refusal there must answer 1, while the group's
// refusal answers 0 through RefreshList.
int BrowseOperators(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                    RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                    short editKind, short* reload) {
  MESORA_TRACE(-23010);
  const ListCall call = MESORA_LIST_CALL();
  void* cur = call.Current();
  // Number 0 stands both for no current row and for an operator without a number; F6 then does
  // nothing and Delete asks no question.
  const int16_t number = cur ? FieldAt<int16_t>(cur, offsetof(WaiterRecord, number)) : 0;
  const bool needsRight = code == kEnter || (code >= kF4 && code <= kF10) || code == kF11 || code == kCtrlP ||
                          code == kCtrlF7;
  if (needsRight && RightDenied(36, 0)) return RefreshList();
  switch (code) {
    case kRecordAccepted:
      return OperatorAccepted(call);
    case kF4:
      OpenOperatorList();
      // OpenNestedList sets this flag itself; the operator list is opened without it, so the flag
      // is set here.
      if (reload) *reload = 1;
      return RefreshList();
    case kF5:
      return EditCurrentRights(call);
    case kF6:
      if (number == 0) return 0;
      return OpenNestedList(call, GASTRO_STOLIKI_OPERATORA, number, 1272);
    case kF7:
    case kCtrlF7:
      return ReadOperatorCode(call);
    case kF8:
      return CopyFromOtherOperator(call);
    case kF9:
      return OpenNestedList(call, GASTRO_CZAS_PRACY, 0, 1282, false);
    case kF10:
      if (cur) ExportOperatorToFile(static_cast<const WaiterRecord*>(cur));
      return RefreshList();
    case kF11:
      if (cur) {
        // The logged-in operator hands out no more than he holds.
        const LogerIdentity who = LogerSaveIdentity();
        CKelner operators;
        WaiterRecord importer{};
        const bool known = who.identifier[0] && operators.FindOperatorByCode(&importer, who.identifier) > 0;
        ImportOperatorFromFile(static_cast<WaiterRecord*>(cur), known ? &importer : nullptr);
      }
      return RefreshList();
    case kCtrlP:
      return OpenNestedList(call, GASTRO_SERWERY_FTP, 0, 1279, false);
    case kDel:
      // Without either right the host never deletes the operator.
      if (RightDenied(36, 0) || RightDenied(0, 12)) return 1;
      if (number != 0 && !AskYesNo("uwaga", "Czy jesteś pewien usunięcia operatora?"_mz)) return 1;
      return 0;
    default:
      return 0;
  }
}

// A refused Delete answers 1 so that the host keeps the record; a refused Enter only refreshes.
int BrowseWaiterTables(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-23011);
  if (code == kEnter && RightDenied(36, 0)) return RefreshList();
  if (code == kDel && RightDenied(36, 0)) return 1;
  return 0;
}

// Enter only refreshes the list. Delete is blocked for a record that has data and left to the host
// for an empty one.
int BrowseWorkTime(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                   RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
                   short* reload) {
  MESORA_TRACE(-23012);
  const ListCall call = MESORA_LIST_CALL();
  if (code == kEnter) return RefreshList();
  if (code == kDel) {
    void* cur = call.Current();
    return cur && HostRecordHasData(cur, descriptor) ? 1 : 0;
  }
  return 0;
}

int BrowseTables(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                 RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile, short editKind,
                 short* reload) {
  MESORA_TRACE(-23013);
  const ListCall call = MESORA_LIST_CALL();
  switch (code) {
    case kEnter:
      return RightDenied(36, 0) ? RefreshList() : 0;
    case kCtrlP:
      return OpenNestedList(call, GASTRO_OPCJE_TOWAROW, 0, 1277, false);
    case kCode147:
      return OpenNestedList(call, GASTRO_ZESTAWY, 0, 1278, false);
    case kF4:
      if (RightDenied(36, 0)) return RefreshList();
      OpenHallEditor();
      return RefreshList();
    case kDel:
      return RightDenied(36, 0) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// Byte offset of the order identifier inside the record, read as a 32-bit value.
constexpr size_t kKitchenOrderId = 347;

// Opens the bills file, locks the bill, shows its order, then unlocks and closes, in that order.
// Every exit after a successful open closes the file.
int OpenKitchenItemOrder(const ListCall& call) {
  MESORA_TRACE(-23014);
  void* cur = call.Current();
  const int32_t ident = cur ? FieldAt<int32_t>(cur, kKitchenOrderId) : 0;
  if (ident == 0) {
    HostShowNotice("Ta pozycja jest pusta!"_mz);
    HostListResumeUnchanged(call.indexFile, call.descriptor, 0);
    return 0;
  }
  CRachunki bills;
  if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
    ShowMessageBox("uwaga", "Nie odnaleziono linii!"_mz, 1);
    return RefreshList();
  }
  char computer[64] = {}, user[64] = {};
  // A result of -1 or -2 is shown as not found, and a positive one as held by another user; 0 goes
  // on to the order.
  const int lock = bills.LockBillRecord(ident, computer, user, nullptr);
  if (lock == -2 || lock == -1) {
    bills.ZamknijPlikRachunkow();
    ShowMessageBox("uwaga", "Nie odnaleziono linii!"_mz, 1);
    return RefreshList();
  }
  if (lock > 0) {
    bills.ZamknijPlikRachunkow();
    ShowMessageBox("uwaga", "Zamówienie zajęte przez innego użytkownika!"_mz, 1);
    return RefreshList();
  }
  // The bill stays locked while the user works in the nested list.
  OpenNestedList(call, GASTRO_ZAMOWIENIE, ident, 1270);
  bills.UnlockBillRecords();
  bills.ZamknijPlikRachunkow();
  return RefreshList();
}

}  // namespace

// Enter and Delete need both rights, so lacking either one is enough to refuse.
int BrowseKitchenItems(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                       RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                       short editKind, short* reload) {
  MESORA_TRACE(-23015);
  const ListCall call = MESORA_LIST_CALL();
  switch (code) {
    case kEnter:
      return RightDenied(0, 12) || RightDenied(46, 9) ? RefreshList() : 0;
    case kF4:
      return OpenKitchenItemOrder(call);
    case kF5: {
      ShowKitchenPreview();
      FILE* file = static_cast<FILE*>(dataFile);
      // The reload runs under the file lock so that other users of that lock cannot change the
      // data midway. Without a file the records are reloaded without locking.
      if (file) HostLockFile(file);
      HostReloadRecords(1);
      if (file) HostUnlockFile(file);
      return 0;
    }
    case kDel:
      return RightDenied(46, 9) || RightDenied(0, 12) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {
// The product options and sets are made and removed only by the products
// dialogs: the list only shows them.
int BrowseViewOnly(int code) {
  if (code == kEnter) return RefreshList();
  // The answer 1 stops the host's own handling of these codes; other codes pass with 0.
  return code == kIns || code == kDel || code == kCode0500 ? 1 : 0;
}
}  // namespace

int BrowseProductOptions(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-23016);
  return BrowseViewOnly(code);
}

int BrowseProductSets(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-23017);
  return BrowseViewOnly(code);
}

int BrowseStreetZones(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-23018);
  if (code == kF4) LoadStreets();
  return 0;
}

// Leaves every event to the host, for slots that need a callback but no action of their own.
int BrowseNoAction(int, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  MESORA_TRACE(-23019);
  return 0;
}

namespace {

// A callback that fails answers 1: the host then skips its own action
// (a delete, an edit) rather than doing it unchecked.
struct SlotEntry {
  int descriptorId;
  RegisterBrowseCallback callback;
};

// The second HostEdge argument is the answer given on failure. The ids passed to OpenNestedList,
// such as 1270 or 1282, must have a row here for their lists to get a callback.
const SlotEntry kSlots[] = {
    {1268, HostEdge<&BrowseTables, 1>},
    {1269, HostEdge<&BrowseOpenBills, 1>},
    {1270, HostEdge<&BrowseOrderItems, 1>},
    {1271, HostEdge<&BrowseOperators, 1>},
    {1272, HostEdge<&BrowseWaiterTables, 1>},
    {1273, HostEdge<&BrowseClosedBills, 1>},
    {1274, HostEdge<&BrowseKitchenItems, 1>},
    {1275, HostEdge<&BrowseReportLines, 1>},
    {1276, HostEdge<&BrowseReportArchive, 1>},
    {1277, HostEdge<&BrowseProductOptions, 1>},
    {1278, HostEdge<&BrowseProductSets, 1>},
    {1279, HostEdge<&BrowseNoAction, 1>},
    {1280, HostEdge<&BrowseClosedBillExtract, 1>},
    {1281, HostEdge<&BrowseNoAction, 1>},
    {1282, HostEdge<&BrowseWorkTime, 1>},
    {1283, HostEdge<&BrowseStreetZones, 1>},
    {1284, HostEdge<&BrowseHallElements, 1>},
    {1285, HostEdge<&BrowseReservations, 1>},
    {1286, HostEdge<&BrowseNoAction, 1>},
};

}  // namespace

// An id without a descriptor is skipped, and the remaining ones are still installed.
void InstallBrowseCallbacks() {
  MESORA_TRACE(-23020);
  for (const SlotEntry& e : kSlots)
    if (RegisterDescriptor* d = ModuleDescriptor(e.descriptorId)) d->browse = e.callback;
}

// Looks in the table and not in the descriptor, so it gives the same answer before and after
// installation. An id outside the table, such as 1287, gives null.
RegisterBrowseCallback InstalledBrowseCallback(int descriptorId) {
  for (const SlotEntry& e : kSlots)
    if (e.descriptorId == descriptorId) return e.callback;
  return nullptr;
}

}  // namespace mesora
