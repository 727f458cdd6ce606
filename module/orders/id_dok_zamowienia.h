#pragma once
// The open-orders list: which open order is meant. It loads the headers of
// the open orders (or of the bills not yet settled with drivers) matching
// a waiter, hall, table and kind, lets the user pick one in the list
// window, locks the picked order's record for this station and hands its
// header back in the module-wide header buffer (CRachunki::Current()).
// Also the generic register scan and the lookups of an open order.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hostapi/register_descriptor.h"
#include "module/inc/buffered_register_file.h"
#include "module/inc/growable_array.h"
#include "module/inc/order_records.h"

namespace mesora {

// Kind flags: which headers are loaded.
inline constexpr int kKindTable = 0x1;
inline constexpr int kKindTakeaway = 0x2;
inline constexpr int kKindUnsettled = 0x4;
inline constexpr int kKindReadyNotServed = 0x8;
inline constexpr int kKindBoard = 0x10;
inline constexpr int kKindReady = 0x20;
inline constexpr int kKindPaid = 0x40;
inline constexpr int kKindOwnWaiter = 0x400;
// Display flag: the list is shown even for one order.
inline constexpr int kDisplayAlways = 0x8000;

struct OrderChoiceCriteria {
  int table = -1;
  int hall = -1;
  int passThrough = 0;
  int lock = 0;
  int displayFlags = 0;
  int kindFlags = 0;
  int waiter = 0;
  int maxMarks = 0;
  // The list's title (the template's own when null), in the module's code page.
  const char* title = nullptr;
};

// Where the scan stands: the open register file, the physical record and
// the record as read (the descriptor's size; valid during the call).
struct RecordPlace {
  FILE* file;
  int32_t record;
  const void* bytes = nullptr;
};
// Called per record read (into the descriptor's current record, unless the
// scan was asked to leave it there only at the end) with a null log
// buffer, and once more at the end with a 256-byte one; 0 stops.
using RecordScanFn = int (*)(int* result, const char* caller, const RecordPlace& place, char* logBuffer,
                             void* context);

// Answers of the list window.
inline constexpr int kListOk = 0x5001;
inline constexpr int kListNew = 0x4101;

class CIdDokZamowienia;
// Runs the list window (template 31822, or 32192 for the delivery board)
// over the list and answers kListOk with list.chosenRow set, kListNew for
// "Nowy", anything else when cancelled.
using OrdersListRunner = int (*)(CIdDokZamowienia& list, int templateId);
// The runner used from now on (null: the built-in one).
void SetOrdersListRunner(OrdersListRunner runner);
// The built-in runner's delivery board (template 32192) over the list, for
// the list's waiter: a runner's answers. The deliveries give it and the
// start-up installs it; without one the board's list is left unchosen.
using DeliveryBoardRunner = int (*)(CIdDokZamowienia& list);
// Installs the board (null: none) and answers the one installed before.
DeliveryBoardRunner SetDeliveryBoardRunner(DeliveryBoardRunner runner);

class CIdDokZamowienia {
 public:
  CIdDokZamowienia();
  ~CIdDokZamowienia();
  CIdDokZamowienia(const CIdDokZamowienia&) = delete;
  CIdDokZamowienia& operator=(const CIdDokZamowienia&) = delete;

  // The chosen order's Ident_dok (its header in the header buffer), 0
  // nothing to choose or "Nowy", -1 cancelled, busy or failed.
  int SelectOrder(int table, int hall, int passThrough, int lock, int displayFlags, int kindFlags, int waiter);
  // Loads the matching headers of the register (appending to those loaded):
  // -2 the register file is missing, -1 failure, otherwise the count. The
  // register stays open in *file; *recordNumber is the last match's record.
  int WczytajZamowienia(BufferedRegisterFile* file, int registerType, int table, int hall, int kindFlags,
                        int32_t* recordNumber, int waiter);
  // Locks the open bill of the identifier for this station: 0 locked (the
  // stored header in the header buffer), > 0 held by the computer named in
  // the buffer, -1 not found or failed.
  int ZablokujRekord(int identDok, char* computerName, char* other);
  // Order of two headers for the list.
  int CompareSort(const OrderHeaderRecord& a, const OrderHeaderRecord& b) const;
  // Puts the loaded headers in list order; headers that compare equal keep
  // the order they were loaded in.
  void SortRows();
  // Row text of a displayed row into text; row -1 answers the row count.
  int HandleEvent22(int row, char* text, int size) const;
  int RowCount() const { return rowCount; }
  const OrderHeaderRecord& RowHeader(int row) const { return headers[HeaderOfRow(row)]; }
  // The header index of a displayed row.
  int HeaderOfRow(int row) const { return display.empty() ? row : display[size_t(row)]; }

  int16_t chosenRow = 0;
  int lowestNumber = 0, highestNumber = 0;
  GrowableArray<OrderHeaderRecord> headers;
  GrowableArray<OrderHeaderRecord> loaded;
  std::vector<int> display;
  int rowCount = 0;
  std::vector<int> marks;
  int markCount = 0;
  int maxMarks = 0;
  int passThrough = 0;
  int displayFlags = 0;
  int severalHalls = 0;
  int boardFlag = 0;
  int sortByWaiter = 0;
  int sortMode = 0;
  int waiter = 0;
  const char* title = nullptr;  // the list window's title, null for the template's
  BufferedRegisterFile registerFile;
  // Criteria of the load under way.
  int critTable = -1, critHall = -1, critKind = 0, critWaiter = 0, critType = 0;
  int32_t lastMatch = -1;
  bool outOfMemory = false;

 private:
  void Release();
  void CloseRegister();
  void BuildDisplay();
  int Take(int headerIndex, int lock);
};

int ChooseOpenOrder(const OrderChoiceCriteria& criteria);
// Ident_dok of the open order with that number, or -1.
int ZnajdzIdentZamowieniaWgNumeruZamowienia(int orderNumber);
// Ident_dok of the first open order with a line of that symbol (first 16
// characters of lists 0-2), 0 none, -1/-2 the register failed or is missing.
int FindOpenOrderByItemCode(const char* symbol);
// The generic register scan: file given (kept open) or null (opened and
// closed here). Answers the last callback's answer; *result the scan's.
// With everyRecord false the callback reads the record at place.bytes (in
// the host's memory: the callback then makes no register calls of its
// own) and the descriptor's current record gets only the last one
// visited, when the scan ends.
int PrzegladRekordow(BufferedRegisterFile* file, int registerType, RegisterDescriptor* descriptor, int* result,
                     RecordScanFn callback, const char* callerName, void* context, bool everyRecord = true);

// Ids of the compound column formats of the list views, and the start step
// that registers them (it also makes record locks this program's own when
// the module runs one program per screen).
struct OrdersListFormats {
  uint16_t orderStatus = 0;
  uint16_t operatorTypes = 0;
  uint16_t documentKinds = 0;
  uint16_t lineFlags = 0;
  uint16_t kitchenStates = 0;
  uint16_t discountKinds = 0;
  uint16_t tableStates = 0;  // "Z" taken, "R" reserved
  uint16_t tableLooks = 0;   // 1 round, 2 rectangular
};
void InitOrdersListGlobals();
const OrdersListFormats& OrdersListFormatIds();

// 1 when the two periods overlap (start date 0, start time 9, end date 15,
// end time 24), else 0.
int PeriodsOverlap(const void* a, const void* b);

// Whether the operator may continue another waiter's orders. The operators
// register answers this once it is part of the module; until then every
// operator sees only his own orders.
bool OperatorMayContinueOthersOrders(int waiter);

}  // namespace mesora
