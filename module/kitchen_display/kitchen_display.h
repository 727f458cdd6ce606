#pragma once
// The kitchen display (screen 31872): the records of GASTRO_KUCHNIA that
// this terminal's printers serve, grouped into courses of orders and shown
// as tiles, oldest first; the cook's actions on them, the waiters'
// messages, the finished orders of the archive (31942), and the periodic
// work that notices new records by the register file's status.
#include <cstdint>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/sortsearch.h"
#include "module/operators/kelner.h"
#include "module/floor/stoliki.h"
#include "module/kitchen_display/kitchen_options.h"
#include "module/kitchen/kuchnia.h"
#include "module/inc/kept_read.h"
#include "module/orders/ready_display.h"

namespace mesora {

// One course of one order (in memory only).
struct KitchenOrderGroup {
  int32_t identDok;
  int32_t course;
  int16_t orderNumber;
  char date[9];
  char time[9];
  int32_t first;
  int32_t count;
};

// The screen enlarged to the display: the host's main window and the cells
// beyond the 100 x 30 template.
struct CPelnyEkran {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t columns = 0, rows = 0;
  int32_t extraColumns = 0, extraRows = 0;
  // From the main window's rectangle and the cell metrics; true when the
  // screen is bigger than the template.
  bool Measure(const RECT& window, int frameWidth, int frameHeight, int cellWidth, int cellHeight);
};

// A fixed text field of a record as a string (up to its first NUL).
template <size_t N>
std::string KitchenText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// The style byte a record's cells start with: 4 takeaway, else 5 add-on,
// else 4 delivery order, else 2 with notes, else 0 (none).
char KitchenStyleByte(const KitchenItemRecord& r);
// Groups sorted records into courses of orders (a new group where the order
// or the course changes), dated by entry or, for the archive, by done time.
// The number of groups, -1 when the array cannot grow.
// Sorts records as the display's comparator orders them (order, course,
// line, add-on, entry date and time), stably, by keys taken once, through
// `scratch` (grown as needed; the two blocks are swapped): false, nothing
// changed, when a record's entry moment is not well formed.
bool SortKitchenRecordsByKeys(KitchenItemRecord*& records, int count, int& capacity, KitchenItemRecord*& scratch,
                              int& scratchCapacity);
int FormKitchenGroups(const KitchenItemRecord* records, int count, KitchenOrderGroup** groups, int* groupCount,
                      bool byDone);

// The tile bars' colours, by order identifier mod 19 (0x00BBGGRR).
extern const uint32_t kKitchenTilePalette[19];

inline constexpr int kKitchenTiles = 9;

// The grid of a view: columns x rows of tiles.
struct KitchenViewGrid {
  int columns;
  int rows;
};
KitchenViewGrid KitchenGridOfView(int view);
// "KuchniaWidok" as the display takes it: |value| mod 5.
int KitchenViewFromSetting(long value);
// The column header text of a mask: each selected column's layout
// followed by a carriage return.
std::string KitchenColumnHeader(uint16_t mask);
// The same columns without their titles (the lists' own column layout).
std::string KitchenColumnWidths(uint16_t mask);

class CKuchnia2 : public CKuchnia, public WDialogBase, public CSortSearchBase, public CPelnyEkran {
 public:
  CKuchnia2();
  ~CKuchnia2() override;

  // With GASTRO_KUCHNIA open: the records this terminal shows. The number
  // loaded, -1 when memory ran out.
  int LoadRecords(int purge);
  int GroupOrders();
  int Reload();
  int RunScreen();

  void ShowPage(int step);
  int AutoPlaceOrders();
  int AssignTile(int tile, int identDok, int course);
  void ApplyView(int mode);
  int TilesPerPage() const;
  void UpdateTileBar(int tile, char* out, int outSize, int paint);
  void OrderInfoText(char* out, int outSize, const KitchenItemRecord* first, int orderNo, int course);
  // A row of tile `tile`'s list: -1 the number of rows; null for none.
  const char* TileRowText(int tile, int row);
  // The rows of a tile's list, rounded up to whole visible pages.
  int TileRowCount(int tile) const;
  int VisibleRows(int tile) const;

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  int CompareSort(const void* a, const void* b) override;

  // Actions.
  int ConfirmFromTile(short controlId, short eventCode);
  int ChangeItemState(int identDok, int itemNumber, int course, int newState, const char* entryDate,
                      const char* entryTime);
  int ConfirmWholeDish(int identDok, int course, const KitchenItemRecord* first);
  int AllItemsReady(int identDok, int course);
  int WriteRecordByKey(int identDok, int itemNumber, int course, const KitchenItemRecord* record);
  void ShowMessages(int alarm, int all);
  void PostponeMessage(KitchenItemRecord* message, int seconds);
  // A typed character of the scanner (digits collect, Enter uses the code).
  int ScannedKey(int key);
  void WorkTimeOnClock();

  // The archive view.
  int LoadArchive();
  int GroupArchive();
  int RunArchive();
  int HandleArchiveEvent(short controlId, short eventCode);
  const char* ArchiveGroupRow(int row);
  const char* ArchiveItemRow(int row);
  int ArchiveItemCount() const;
  void ReadArchiveRows();
  // Opens, reads (the last 1,000) and groups the archive: the records read.
  int ReadArchiveView();
  void OpenArchive();

  // The periodic work of one timer tick.
  void Tick();
  void SoundAlarm() const;

  // Seen by tests and the terminal entries.
  struct Tile {
    int32_t first = 0;
    int32_t count = 0;
    int32_t identDok = 0;
    int32_t course = 0;
    int16_t orderNumber = 0;
    int16_t repaintPending = 0;
  };
  const Tile& TileAt(int t) const { return tiles_[t]; }
  int GroupCount() const { return groupCount_; }
  const KitchenOrderGroup& Group(int i) const { return groups_[i]; }
  int RecordCountLoaded() const { return recordCount_; }
  const KitchenItemRecord& Record(int i) const { return records_[i]; }
  int MessageCount() const { return messageCount_; }
  const KitchenItemRecord& Message(int i) const { return messages_[i]; }
  int ArchiveGroupCount() const { return archiveGroupCount_; }
  const KitchenOrderGroup& ArchiveGroup(int i) const { return archiveGroups_[i]; }
  int ArchiveRecordCount() const { return archiveCount_; }
  const KitchenItemRecord& ArchivedRecord(int i) const { return archive_[i]; }
  int ViewMode() const { return viewMode_; }
  int PageStart() const { return pageStart_; }
  int RestartMinutes() const { return restartMinutes_; }
  CKlasaWlasciwosciKuchni& Options() { return options_; }
  const char* ScannedCode() const { return code_; }
  void SetLastSelected(int control) { lastSelected_ = control; }
  int16_t* ListRows() { return data_; }
  bool Dedicated() const { return dedicated_; }
  void SetDedicated(bool d) { dedicated_ = d; }

 private:
  int GrowRecords(int need);
  int GrowMessages(int need);
  void TakeMessage(const KitchenItemRecord& r);
  void FreeRecords();
  const KitchenItemRecord* TileFirst(int t) const;
  int TileListRows(int t) const;
  int TileOfControl(int control) const;
  void PlaceTiles();
  void SetScrollButtons(int t);
  void RedrawTile(int t);
  void MarkAllTiles();
  void ShowInfoButton();
  void BlinkPageButtons();
  void RequestView(int mode);
  void StoreView();
  void OnStart();
  std::string TableText(const KitchenItemRecord& r, bool archive);
  std::string WaiterName(int number);
  std::string ItemCells(const KitchenItemRecord& r, uint16_t mask);
  std::string NameCell(const KitchenItemRecord& r);
  uint16_t CurrentMask() const;
  int ConfirmItem(int tile);
  int ConfirmCourse(int tile);
  int EndScreen(int code);
  // Calls visit(n, record) for the records of the open register in order
  // while it answers true: 0 at the end or when stopped, -1 a read failed.
  template <class F>
  int ScanRegister(F&& visit) {
    for (int n = 0;; ++n) {
      const int read = ReadRecord(n);
      if (read == 1) return 0;
      if (read != 0) return -1;
      KitchenItemRecord r;
      std::memcpy(&r, Current(), sizeof r);
      if (!visit(n, r)) return 0;
    }
  }
  int WeighItem(KitchenItemRecord& r);

 private:
  // What a read of a register gave is used again while the register's
  // files stand as the host vouched for before that read (no process has
  // changed them since) and the printers shown are the same.
  KeptRead<uint16_t> keptRecords_;
  KeptRead<uint16_t> keptArchive_;
  int64_t seenStampNs_ = -1;
  int64_t seenSize_ = -1;
  int32_t confirming_ = 0;
  int32_t reloaded_ = 0;
  int32_t ticksSinceCheck_ = 0;
  int32_t ticksSinceInput_ = 0;
  int32_t ticksSinceStart_ = 0;
  int32_t blink_ = 0;
  int32_t viewMode_ = 0;
  int32_t requestedView_ = 0;
  int32_t pageStart_ = 0;
  int32_t restartMinutes_ = 30;
  char code_[21] = {};
  int32_t codeLength_ = 0;
  CKlasaWlasciwosciKuchni options_;
  int32_t lastSelected_ = 0;
  int32_t sortKind_ = 0;
  int16_t data_[10] = {};
  CKelner waiters_;
  CStoliki tables_;
  int32_t archiveData_[3] = {};
  uint16_t archiveRows_[2] = {};
  CKuchnia archiveRegister_;
  bool clock_ = false;
  Tile tiles_[kKitchenTiles];
  KitchenOrderGroup* groups_ = nullptr;
  int32_t groupCount_ = 0;
  KitchenOrderGroup* archiveGroups_ = nullptr;
  int32_t archiveGroupCount_ = 0;
  int32_t archiveItemsChanged_ = 0;
  KitchenItemRecord* records_ = nullptr;
  int32_t recordCount_ = 0;
  int32_t recordCapacity_ = 0;
  // The block the records are put in order into (kept between reloads).
  KitchenItemRecord* sorted_ = nullptr;
  int32_t sortedCapacity_ = 0;
  KitchenItemRecord* archive_ = nullptr;
  int32_t archiveCount_ = 0;
  int32_t archiveCapacity_ = 0;
  KitchenItemRecord* archiveSorted_ = nullptr;
  int32_t archiveSortedCapacity_ = 0;
  KitchenItemRecord* messages_ = nullptr;
  int32_t messageCount_ = 0;
  int32_t messageCapacity_ = 0;
  int32_t messagesShown_ = -1;
  int32_t messagesChanged_ = 0;
  int32_t savedModeFlags_ = 0;
  bool dedicated_ = false;
  bool ended_ = false;
  std::string row_;
};

// Puts a weight (thousandths) into the order's line of the record's item:
// 0 done, -1 the record has no order, 1 failed (the user told).
int ZatwierdzWageWRachunkuOtwartym(const KitchenItemRecord* record, int weight);

// With GASTRO_KUCHNIA open through `display`: load (purge), group, close.
void LoadKitchenDisplay(CKuchnia2& display, int purge);

}  // namespace mesora
