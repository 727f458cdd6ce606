#pragma once
// The delivery board: the orders list's second window (template 32192) over
// delivery and takeaway orders. The staff searches the rows, marks several
// orders and runs the delivery commands on the marked ones. This is the
// board's logic over the list's loaded headers; the window feeds it keys
// and buttons and paints its rows and caption.
#include <cstdint>
#include <string>
#include <vector>

namespace mesora {

class CIdDokZamowienia;
struct OrderHeaderRecord;

// Display flags of the board (which buttons exist).
inline constexpr int kBoardNew = 0x1;
inline constexpr int kBoardFilter = 0x2;
inline constexpr int kBoardSettle = 0x4;
inline constexpr int kBoardPrintAddresses = 0x8;
inline constexpr int kBoardChangeDriver = 0x10;
inline constexpr int kBoardOnTheWay = 0x20;
inline constexpr int kBoardFilters = 0x40;

// Bits of the operator's rights word "Do domu".
inline constexpr uint32_t kRightNoDriverChange = 0x1;
inline constexpr uint32_t kRightDriverChangeByLogin = 0x2;
inline constexpr uint32_t kRightNoDriverChangeOnTheWay = 0x4;
inline constexpr uint32_t kRightNoAddressPrint = 0x8;
inline constexpr uint32_t kRightNoOnTheWayMarking = 0x10;
inline constexpr uint32_t kRightOnTheWayAfterPrint = 0x20;

inline constexpr int kDriverOperatorType = 3;
// How often the board reads its orders again.
inline constexpr int kBoardReloadMs = 5000;
// The search text's capacity (50 characters and the terminator).
inline constexpr int kBoardSearchSize = 51;

// The operator acting on the board.
struct BoardOperator {
  int number = 0;
  int type = 0;
  int driverNumber = 0;
  uint32_t deliveryRights = 0;
};

// The five board filters.
enum class BoardView { kAll, kOnTheWay, kToDeliver, kOpen, kOwnPickup };

// Bounds of the filter dialog (template 31877); 0 or empty: any.
struct BoardFilterBounds {
  int numberFrom = 0, numberTo = 0;
  std::string dateFrom, timeFrom, dateTo, timeTo;
  int driver = 0, hall = 0, table = 0, operatorNumber = 0;
};

// How a driver logs in (pin or card) to change the driver: true with the
// operator filled; by default the drivers' login screen.
using DriverLogin = bool (*)(BoardOperator* driver);
DriverLogin& DriverLoginHook();

class DeliveryBoard {
 public:
  DeliveryBoard(CIdDokZamowienia& list, const BoardOperator& actor, int displayFlags);

  // The board's start: with the five filters "Do rozwiezienia" first.
  void Start();
  // Rebuilds the rows from the loaded copy and clears the marks.
  void ApplyView(BoardView view);
  // A key of the search field: 1 taken (the rows filtered again), 0 not.
  int TypeCharacter(char c);
  void Backspace();
  void ClearSearch();
  const char* SearchText() const { return search_; }
  // The searchable texts of one order (upper case).
  static std::string RowSearchText(const OrderHeaderRecord& h);

  // An order button: toggles the row's mark; 0 changed, 1 refused (told).
  // A marked order holds its record lock for this station (another
  // station's order is not marked), until its mark goes.
  int ToggleMark(int row);
  bool IsMarked(int row) const;
  int MarkCount() const;
  // The caption: the search, or the marked orders' sum and cash part.
  std::string Caption() const;
  // The marked orders' cash part.
  double CashPart() const;

  // "Wszystko" of the filter dialog: the loaded orders' bounds.
  BoardFilterBounds WholeRange() const;
  // Marks the shown rows matching every bound; stops at the maximum (told).
  int MarkMatching(const BoardFilterBounds& bounds);

  // The commands over the marked orders; 0 done, 1 refused or not done.
  int PrintAddresses();
  int ChangeDriver();
  int Settle();
  int MarkOnTheWay();

  int RowCount() const;
  const OrderHeaderRecord& Row(int row) const;

  // Reads the orders again from their registers (as the list loaded them):
  // the view, the search and the marks of the orders still there stay. 0,
  // -1 when they could not be read (the rows stay as they were).
  int Reload();

 private:
  // A marked order is locked for this station: false when another station
  // holds it (told when asked).
  bool LockRow(int row, bool tell) const;
  void ReleaseMarks();
  void RestoreMarks(const std::vector<int32_t>& identifiers);
  bool Markable(int row, bool tell) const;
  void Refilter();
  void ReloadAfterCommand();
  int CountMarked() const;

  CIdDokZamowienia& list_;
  BoardOperator actor_;
  int flags_;
  BoardView view_ = BoardView::kAll;
  char search_[kBoardSearchSize] = {};
  int searchLength_ = 0;
};

}  // namespace mesora

namespace mesora {

#pragma pack(push, 1)
// The data record of the filter dialog (template 31877), in its fields' order.
struct BoardFilterRecord {
  int16_t numberFrom;
  int16_t numberTo;
  char dateFrom[9];
  char dateTo[9];
  char timeFrom[9];
  char timeTo[9];
  int16_t driver;
  int16_t hall;
  int16_t table;
  int16_t operatorNumber;
};
#pragma pack(pop)
static_assert(sizeof(BoardFilterRecord) == 48);

// Board window controls.
inline constexpr int kBoardFirstOrderButton = 17665;
inline constexpr int kBoardOrdersPerPage = 14;
inline constexpr int kBoardSearchField = 17930;
inline constexpr int kBoardCaption = 17931;

// Runs the board (template 32192) over the list for the operator: kListOk
// with list.chosenRow set (the first marked row, else the first row),
// kListNew for "Nowy", anything else when left.
int RunDeliveryBoard(CIdDokZamowienia& list, const BoardOperator& actor);
// The operator of that number as the board sees him (rights word "Do
// domu", driver number); unknown: no rights withheld, no driver.
BoardOperator BoardOperatorOf(int operatorNumber);
// The board over the list for the list's waiter (the orders list's
// DeliveryBoardRunner).
int RunDeliveryBoardForWaiter(CIdDokZamowienia& list);

}  // namespace mesora
