#pragma once
// The bill registers of the module: the open bills (1858) and the bills not
// yet settled with drivers (1868) in the open slots, one of them at a time.
// A base part of every order object. The records read land in the
// module-wide current record of descriptor 1269.
#include <cstdint>
#include <cstdio>
#include <functional>

#include "hostapi/register_descriptor.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace mesora {

struct KitchenItemRecord;

// Locks the open bill at physical record `record` of the open file when
// that record still is the bill of identDok (the host confirms the key
// under the register's lock): 0 locked for this station, > 0 held by
// another station (its computer and user in the texts), -2 the record
// holds another bill now or is gone (find the bill again), -1 failure.
// Record -1: the record that holds the bill now (-2: none does).
int TryLockBillAt(FILE* file, int32_t record, int identDok, char* holderComputer, char* holderUser);
// How often a lock is tried again on a bill found anew after it moved.
inline constexpr int kBillLockRetries = 8;

// Copies the fields a closed record takes from an open bill (the current
// open-bill record when bill is null) into out; the rest of out is kept.
void FillClosedBillRecord(ClosedBillRecord* out, const OrderHeaderRecord* bill = nullptr);

// The driver's commission per order of a delivery zone (money x 10,000),
// which a closed bill of that zone keeps: false when the zone is not
// stored. The deliveries' zones give it and the start-up installs it;
// without one a closed bill keeps the commission its open bill gave it.
using ZoneCommissionSource = bool (*)(int zone, double* commission);
// Installs the source (null: none) and answers the one installed before.
ZoneCommissionSource SetZoneCommissionSource(ZoneCommissionSource source);

// Answers of CRachunki::PrzeniesZamowienieDoZamknietych.
enum MoveAnswer {
  kMoveDone = 0,
  kMoveOpenRegisterFailed = 1,
  kMoveNoOpenBill = 2,           // none open (also: closed already)
  kMoveClosedRegisterFailed = 3,
  kMoveAppendFailed = 4,
  kMoveOpenBillLeft = 5,         // closed, but the open bill is left behind
  kMoveHeldElsewhere = 6,        // another station holds the bill: nothing closed
};
// Whether the bill has its closed record after a move with that answer.
inline bool MoveClosedTheBill(int answer) { return answer == kMoveDone || answer == kMoveOpenBillLeft; }

// Options of the move.
inline constexpr uint32_t kMoveKeepTableBill = 0x04;     // a table bill stays open, paid (0x8000)
inline constexpr uint32_t kMoveOperatorFromBill = 0x80;  // the settling operator is the bill's waiter

class CRachunki {
 public:
  CRachunki();
  ~CRachunki();
  CRachunki(const CRachunki&) = delete;
  CRachunki& operator=(const CRachunki&) = delete;

  // Opens the data and index files of 1858 or 1868: 0 opened, 1 failed.
  int OtworzPlikRachunkow(int registerType);
  // 0 closed or nothing open, the host's non-zero result otherwise.
  int ZamknijPlikRachunkow();
  // Position n of the index into the current open-bill record: 0 read,
  // 1 outside [0, count), -1 not open or the read failed.
  int OdczytajRekordRachunku(int n);
  // The current open-bill record back at position n: 0, 1 n >= count, -1.
  int ZapiszRekordRachunku(int n);
  // Deletes the open bill of the identifier: 0 deleted, 1 not found,
  // -1 a read or the delete failed.
  int UsunRekordRachunku(int identDok);
  // Index position of the open bill of the identifier (left in the current
  // record), or -1.
  int FindBillByIdent(int identDok);
  // The physical number of the open bill of an order (its record into
  // `out` when given), found by key as the register is now (another
  // station's delete or append meanwhile does not hide it): -1 none has
  // it, -2 the register could not be read. Uses the open slots when they
  // hold the open bills, else the register opened for the call.
  int FindOpenBill(int identDok, OrderHeaderRecord* out);
  // Whether another station holds the open bill's record lock (it edits
  // the order): 1 held elsewhere (the holder's computer into holder, 64
  // bytes, when given), 0 not (no such bill, or this station's; a lock
  // taken to find out is given back), -1 the register could not be read.
  int BillHeldElsewhere(int identDok, char* holder);
  // Locks the open bill of the identifier for this station: 0 locked (the
  // record copied when copy is given), > 0 held by another station (its
  // computer and user in the texts), -2 no such bill, -1 failure.
  int LockBillRecord(int identDok, char* holderText, char* holderText2, OrderHeaderRecord* copy);
  // Releases every record lock this station holds on the open bills: 1, or
  // 0 when the register could not be opened.
  int UnlockBillRecords();

  // The closed-bills register (1862) in the closed slots, which may be
  // open beside the open slots. 0 opened, 1 failed.
  int OtworzPlikRachunkowZakonczonych();
  void ZamknijPlikRachunkowZakonczonych();
  // Position n of the closed index into the current closed record: 0 read,
  // 1 outside [0, closedCount), -1 not open or the read failed.
  int OdczytajRekordRachunkuZakonczonego(int n);
  // The current closed record back at position n: 0, -1 not open, n
  // outside the register or the write failed.
  int WriteClosedBillRecord(int n);
  // Deletes position n of the closed register: 0, 1 the delete failed,
  // -1 not open.
  int DeleteClosedBillRecord(int n);
  // Appends a closed record (the open closed slots, else the register
  // opened for the call): 0 appended, 1 refused.
  int AppendClosedBillRecord(const ClosedBillRecord& record);
  // The physical number of the closed record of an order (its record into
  // `out` when given), found by key without a scan of the register: -1
  // none has it, -2 the register could not be read. Identifier 0 (cash
  // records) is never looked up: -1.
  int FindClosedBill(int identDok, ClosedBillRecord* out);

  // Deletes position n of the open index: 0, 1 n outside the register or
  // the delete failed, -1 not open.
  int UsunRekordRachunkuWgNrRekordu(int n);
  // Deletes the first open bill of that identifier, hall, table and order
  // number: 0, 1 none, -1 a read or the delete failed.
  int UsunRekordRachunkuWgStolikaSaliNrZamowienia(int identDok, int hall, int table, int orderNo);
  // Index position of the open bill of *identDok, or (both nonzero) of the
  // handheld number and handheld order id, whose identifier is then stored
  // through identDok; the bill is left in the current record. -1 none.
  int WyszukajRekordRachunkuDlaPondrel(int* identDok, int handheldNo, int handheldOrderId);

  // Changes one open bill where it is now (found by key): the dish on the
  // table (0x80): 0 written, 1 none or a failure (0 when not open); the
  // waiter and the table: 1 only when a read or the write failed.
  int UstawStatusZeDanieNaStoliku(int identDok);
  int SetBillOperator(int identDok, int16_t waiter);
  int SetBillTable(int identDok, int16_t hall, int16_t table);
  // Sets or clears 0x4000 on the order's closed record: 0, -1 none.
  int SetClosedBillFiscalised(int identDok, int fiscalised);
  // Changes the order's closed record where it is (found by key): 0, -1
  // none or the write failed.
  int ChangeClosedBill(int identDok, const std::function<void(ClosedBillRecord&)>& change);
  // The kitchen reports a dish ready: the bill gets 0x40 (0x80 cleared)
  // under its lock, written where the bill is (by key); only a lock taken
  // here is released. No open bill: one is made from the kitchen item
  // (flags 0x8040). 0 done, 1 the write failed, -1 held elsewhere or the
  // lock failed (the reason in message, 512 bytes); 0 when not open.
  int MarkDishReady(int identDok, const KitchenItemRecord* item, char* message);

  // Loads the open bills of a hall (0: all) in file order into `bills`:
  // 1, -1 not open or out of memory, 0 a read failed part-way.
  int LoadOpenBills(int hall);
  int ReloadOpenBills(int hall);
  // Loads again only when the data file changed (its nanosecond stamp and
  // length) or the hall is another: 0 unchanged, else the load's answer,
  // -1 the register could not be opened.
  int RefreshHallBills(int hall);
  // Calls back with each open bill in index order until it answers 0: 1 or
  // 0 (the last read), -1 not open.
  using OpenBillCallback = int (*)(const OrderHeaderRecord* bill, void* data);
  int ForEachOpenBill(OpenBillCallback callback, void* data);

  // Moves the open bill of an order to the closed register (see
  // MoveAnswer). The closed record is appended before the open bill goes;
  // a bill whose closed record is there already (a move stopped half-way)
  // is not appended again, and the check finds it by key, never by a scan.
  // Another station holding the bill's lock stops the move before any
  // change.
  int PrzeniesZamowienieDoZamknietych(int identDok, int16_t kind, const char* number, int32_t documentId,
                                      int32_t documentKey, int16_t kind2, const char* number2, int32_t documentId2,
                                      int32_t documentKey2, int16_t settlingOperator, int16_t station, uint32_t flags,
                                      const char* description, uint32_t options);

  // The module-wide current open-bill record.
  static OrderHeaderRecord* Current();
  static RegisterDescriptor* Descriptor();
  // The module-wide current closed record.
  static ClosedBillRecord* ClosedCurrent();
  static RegisterDescriptor* ClosedDescriptor();

  FILE* openData = nullptr;
  FILE* openIndex = nullptr;
  int32_t openCount = 0;
  int32_t* openIndexTable = nullptr;
  int openType = 0;
  FILE* closedData = nullptr;
  FILE* closedIndex = nullptr;
  int32_t closedCount = 0;
  int32_t* closedIndexTable = nullptr;
  int failureMessages = 1;
  int loadedHall = -1;
  int64_t openFileTime = 0;
  int64_t openFileSize = -1;
  OrderHeaderRecord* bills = nullptr;
  int billCount = 0;

 private:
  int Scan(int identDok, bool deleteIt);
  int ReadIndexAgain();
  int ChangeBill(int identDok, bool (*change)(OrderHeaderRecord*, const void*), const void* data);
  int billCapacity = 0;
};

}  // namespace mesora
