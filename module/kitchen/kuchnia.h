#pragma once
// The kitchen register (GASTRO_KUCHNIA, 1863) and its archive (1870): one
// KitchenItemRecord per item (or change of an item's quantity) sent to the
// kitchen display, written by the order lines' sends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "module/inc/order_records.h"

namespace mesora {

#pragma pack(push, 1)
struct KitchenItemRecord {
  uint16_t reserved0;          // 0
  char entryDate[9];           // 2
  char entryTime[9];           // 11
  char name[121];              // 20
  char symbol[17];             // 141
  int32_t quantity;            // 158 thousandths: ordered minus already sent
  char unit[6];                // 162
  uint16_t state;              // 168 0 new, 1 in preparation, 2 ready
  int16_t course;              // 170
  char doneDate[9];            // 172
  char doneTime[9];            // 181
  int16_t hall;                // 190
  int16_t table;               // 192
  int16_t operatorNumber;      // 194
  int16_t orderNumber;         // 196
  char notes[41];              // 198
  int16_t preparationMinutes;  // 239
  int32_t cookWeight;          // 241
  int16_t group;               // 245
  char orderNotes[21];         // 247
  uint8_t reserved268[71];     // 268
  int16_t warehouse;           // 339
  int16_t product;             // 341
  uint16_t productFlags;       // 343
  uint16_t printerMask;        // 345
  int32_t identDok;            // 347
  int16_t itemNumber;          // 351
  int16_t addOn;               // 353
  int16_t timerMinutes;        // 355
  uint16_t itemFlags;          // 357
  int32_t orderFlags;          // 359
  int16_t linePosition;        // 363
  uint16_t messageMark;        // 365
  uint8_t reserved367[88];     // 367
};
#pragma pack(pop)
static_assert(sizeof(KitchenItemRecord) == 455);
static_assert(offsetof(KitchenItemRecord, entryDate) == 2);
static_assert(offsetof(KitchenItemRecord, entryTime) == 11);
static_assert(offsetof(KitchenItemRecord, name) == 20);
static_assert(offsetof(KitchenItemRecord, symbol) == 141);
static_assert(offsetof(KitchenItemRecord, quantity) == 158);
static_assert(offsetof(KitchenItemRecord, unit) == 162);
static_assert(offsetof(KitchenItemRecord, state) == 168);
static_assert(offsetof(KitchenItemRecord, course) == 170);
static_assert(offsetof(KitchenItemRecord, doneDate) == 172);
static_assert(offsetof(KitchenItemRecord, doneTime) == 181);
static_assert(offsetof(KitchenItemRecord, hall) == 190);
static_assert(offsetof(KitchenItemRecord, table) == 192);
static_assert(offsetof(KitchenItemRecord, operatorNumber) == 194);
static_assert(offsetof(KitchenItemRecord, orderNumber) == 196);
static_assert(offsetof(KitchenItemRecord, notes) == 198);
static_assert(offsetof(KitchenItemRecord, preparationMinutes) == 239);
static_assert(offsetof(KitchenItemRecord, cookWeight) == 241);
static_assert(offsetof(KitchenItemRecord, group) == 245);
static_assert(offsetof(KitchenItemRecord, orderNotes) == 247);
static_assert(offsetof(KitchenItemRecord, reserved268) == 268);
static_assert(offsetof(KitchenItemRecord, warehouse) == 339);
static_assert(offsetof(KitchenItemRecord, product) == 341);
static_assert(offsetof(KitchenItemRecord, productFlags) == 343);
static_assert(offsetof(KitchenItemRecord, printerMask) == 345);
static_assert(offsetof(KitchenItemRecord, identDok) == 347);
static_assert(offsetof(KitchenItemRecord, itemNumber) == 351);
static_assert(offsetof(KitchenItemRecord, addOn) == 353);
static_assert(offsetof(KitchenItemRecord, timerMinutes) == 355);
static_assert(offsetof(KitchenItemRecord, itemFlags) == 357);
static_assert(offsetof(KitchenItemRecord, orderFlags) == 359);
static_assert(offsetof(KitchenItemRecord, linePosition) == 363);
static_assert(offsetof(KitchenItemRecord, messageMark) == 365);
static_assert(offsetof(KitchenItemRecord, reserved367) == 367);

// The terminal switches of configuration record 183.
inline constexpr uint16_t kKitchenTerminalOn = 0x1;
inline constexpr uint16_t kKitchenRemoveWhenOnTable = 0x4;
inline constexpr uint16_t kKitchenPresentationWeb = 1;

// Tells the user that the kitchen terminal is off (bit 0x1 of the kitchen
// switches of record 183 clear); nothing when it is on.
void WarnWhenKitchenTerminalOff(uint16_t kitchenSettings);

// A record on its way into the archive carries this byte (in the reserved
// area, cleared in the archive's copy): its done time is stamped, and its
// copy may already stand in the archive.
inline constexpr size_t kArchivingMarkOffset = 367;
inline constexpr uint8_t kArchivingMark = 0xA5;

// The kitchen terminal's switches as stored now (read fresh).
struct KitchenTerminalSettings {
  bool on = false;
  bool web = false;
  bool removeWhenOnTable = false;
};
KitchenTerminalSettings ReadKitchenTerminalSettings();

// The accessor of the kitchen registers: one of 1863 and 1870 open at a
// time, records read into and appended from the register's current record.
// While a register is open this station holds its file lock: the records
// keep their positions (only appends of others come in behind them), so a
// scan that writes or deletes by position meets the records it read.
class CKuchnia {
 public:
  CKuchnia();
  ~CKuchnia();
  CKuchnia(const CKuchnia&) = delete;
  CKuchnia& operator=(const CKuchnia&) = delete;

  // 0 opened (and locked), 1 failed.
  int Open(int registerType);
  void Close();
  bool IsOpen() const { return dataFile_ != nullptr; }
  // 0 read into the current record, 1 n is not below the count, -1 not
  // open or the read failed.
  int ReadRecord(int n);
  // Up to `count` records from position n on, seen in the host's memory
  // (valid until the next register call), as ReadRecord would read them one
  // by one: how many (the last of them then is the current record, as its
  // read would leave it), 0 from the end on, -1 when not open or a record
  // among them cannot be read.
  int ViewRecords(int n, int count, const KitchenItemRecord** records);
  // Up to `count` records from position n on copied into `out`, each as
  // ReadRecord would read it: how many, 0 from the end on, -1 as above.
  // The current record is then the last of them; TakeAsRead(n, r) makes
  // record n of them current, as its own read would have left it.
  int ReadRecords(int n, int count, KitchenItemRecord* out);
  void TakeAsRead(int n, const KitchenItemRecord& r);
  // Writes the current record over record n: 0, or -1 when not open, n out
  // of range, the write failed, or the record stored at n is no longer the
  // one last read there (it was changed or replaced meanwhile).
  int WriteRecord(int n);
  // Appends the current record to GASTRO_KUCHNIA: 0 or 1 (failed).
  int AppendRecord();
  // The same for GASTRO_KUCHNIA_ARCHIWUM.
  int AppendToArchive();
  // Moves every record of the open register whose keys match (-1, null or
  // empty: any) into the archive, its done time and preparation minutes
  // stamped: the archive's copy is appended first and the record deleted
  // after, so a failure loses nothing and a repeat adds no second copy.
  // 0 done (identifier 0: nothing to do), 1 not open or a step failed (the
  // records before it are moved).
  int ArchiveRecords(int identDok, int itemNumber, int course, const char* entryDate, const char* entryTime);
  // Moves every record equal to *record (all 455 bytes) the same way.
  int ArchiveIdenticalRecord(const KitchenItemRecord* record);
  // Deletes every record dated on or before `date` (no archive copy); a
  // record whose date is not a date is kept. 0 done, 1 failed.
  int DeleteRecordsUpTo(const char* date);
  // Moves the records read at list positions (in index order, their
  // bytes as read) into the archive together: each stamped and marked in
  // place, then all their copies appended to the archive in one change
  // (none for a record an earlier try marked whose copy is there), then
  // all of them deleted in one change, as one delete after another would.
  // 0 done, 1 failed (a record changed meanwhile stays as it is and the
  // others are moved; after a failed append or delete the records stay,
  // marked).
  int MoveToArchive(std::vector<int32_t> positions, std::vector<KitchenItemRecord> records);
  int32_t RecordCount() const { return recordCount_; }
  int RegisterType() const { return registerType_; }
  // The current record of the kitchen registers (module-wide).
  static KitchenItemRecord* Current();

 private:
  int DeleteAt(int n);

  FILE* dataFile_ = nullptr;
  FILE* indexFile_ = nullptr;
  int32_t recordCount_ = 0;
  int32_t* indexTable_ = nullptr;
  int registerType_ = 0;
  std::string path_;
  // The bytes last read at a position, so a write meets the same record.
  int32_t lastReadAt_ = -1;
  KitchenItemRecord lastRead_{};
};

// Deletes the archive's records dated on or before `date`: 0 done, 1 failed.
int DeleteOldArchiveRecords(const char* date);

// Writes a record for every line of the three lists that the kitchen has
// yet to learn of (the printer mask intersected with the given one), and
// marks those lines sent: a line whose record was stored, and a line none
// of whose printers is in the mask (nothing to send); a line whose record
// could not be stored stays pending. A separator line is sent once. 0 when
// a record was stored, 1 when none was (the terminal off, no line
// qualified, appends failed, the web feed took nothing).
int SendItemsToKitchenTerminal(OrderItemRecord* const* lists, const int* counts, int hall, int table, int operatorNo,
                               int orderNo, int identDok, int orderStatusFlags, int printerMask,
                               const char* orderNotes);

// One message record to the kitchen terminal for the printers of the mask
// (a fresh order identifier, message mark 1, the text in the notes).
// 0 stored, 1 the terminal is off, 2 the record could not be stored.
int SendKitchenMessageToTerminal(int hall, int table, int operatorNo, int orderNo, int printerMask, const char* text);

// Moves the order's records into the archive when the terminal is on and
// either `force` is given or the terminal removes orders carried to the
// table; never in web presentation. 0 done or nothing to do, 1 failed.
int RemoveOrderFromKitchen(int identDok, int force);

// Whether the line qualifies for a kitchen record (separators aside).
bool KitchenTerminalQualifies(const OrderItemRecord* list, int count, int index);

}  // namespace mesora
