#pragma once
// The table button: the owner-drawn button that stands for one table on a
// hall plan. It draws the table's body (round or rectangular) in a colour
// chosen from the state of its open orders, from a reservation or from a
// colour its owner fixes; inside it either a caption (seats or reservation
// and the description) or the data of its one or two open orders; and the
// table number in a badge at the top left. It also places itself on the
// plan's grid of character cells and gives a text form of itself for the
// host's character-cell rendering.
//
// The button holds only what its owner gives it: the owner writes the
// number, description, shape, flags, reservation and colours, and copies
// the order summaries in with SetOrderInfo.
#include <cstdint>
#include <string>

#include "hostapi/buttons.h"
#include "module/inc/table_button_state.h"

namespace mesora {

// What the order areas of the table buttons show: 0 or 5, switched by the
// main table view every ten ticks (bit 0: elapsed time in place of the
// amount; bit 2: the order description in place of the number or waiter).
// Read and written on the user-interface thread only.
inline int32_t TableInfoPhase = 0;

// Fixed colours of the table buttons.
inline constexpr COLORREF kReservedColour = 0x958CCD;
inline constexpr COLORREF kBadgeColour = 0xC0B0FF;
inline constexpr COLORREF kEmptySlotColour = 0x88C0FF;
inline constexpr int kEmptySlotOpacity = 0x80;
// The face colour that also means "orders are not shown".
inline constexpr COLORREF kPlainFaceColour = 0xC0C0C0;

// Host icons of the order areas.
inline constexpr int kIconFinishedWaiting = 28032;
inline constexpr int kIconKitchenReady = 28082;
inline constexpr int kIconHotelRoom = 28130;
inline constexpr int kIconTakeaway = 28097;
inline constexpr int kIconTakeawayOnTheWay = 28140;

// The hall plan and its table slots.
inline constexpr int kTableSlots = 77;
inline constexpr int kFirstTableControl = 17665;
inline constexpr int kPlanColumns = 88;
inline constexpr int kPlanRows = 21;
inline constexpr int kPlanLeft = 2;
inline constexpr int kPlanTop = 4;
// Seats a table record may hold (a button shows up to this many).
inline constexpr int kMaxSeats = 16;

// The slot number (1..77) of a table button's control id, 0 for any other
// control; the index 0..76 of a slot number, -1 outside 1..77. Callers use
// these before they index their 77 buttons.
int TableSlotOfControl(int controlId);
int TableSlotIndex(int slot);

// The default place of a slot: column 2 + 8 x ((slot - 1) mod 11), row
// 4 + 3 x ((slot - 1) div 11), 8 x 3 cells. A slot outside 1..77 has no
// place: false, and out is left as it was.
bool SlotDefaultPlacement(ControlPlace* out, int slot);

// The state colour of a table or order by its status word (first match):
// 0x8000, 0x8, 0x2, 0x80, 0x4, 0x1, exactly 0x20, anything else.
COLORREF TableStateColour(uint32_t flags);

// Texts of the button (UTF-8; descriptions and labels come in the module
// code page):
// the caption of a table whose orders are not shown: "(4os) Okno",
// "[X]", "(Rez.2) Okno", the description alone for 0 seats; at most 200
// characters;
std::string TableCaptionText(int variant, int seats, int reservationNumber, const char* description);
// the elapsed time of an order opened at openedAt: "0:30'" below 12 hours,
// "13 godz" below a day, else the opening date "2026.12.17" (local time)
// with *regular set (the regular font in place of bold);
std::string ElapsedTimeText(int64_t openedAt, int64_t now, bool* regular = nullptr);
// the amount of the value line: 2 decimals below 100 (below 10 on tables
// numbered 100 and above), else none; ",00" cut; "12 zł", "12,50 zł",
// "150zł"; empty for an amount of magnitude below 0.00001;
std::string ValueLineAmountText(double amount, int tableNumber);
// the amount at the top right of a single order: 2 decimals below 1000,
// ",00" cut, then " zł": "1250 zł", "12,50 zł"; empty as above;
std::string TopAmountText(double amount);
// the status and takeaway icons an order's record calls for (0 = none).
void OrderIcons(const TableButtonState& order, int* stateIcon, int* takeawayIcon);

// A number with a decimal comma (the host's number text).
std::string FormatNumberText(int mode, double value, int decimals);

class OvStolikButton : public OvCustomButton {
 public:
  OvStolikButton(void* parent, int controlId, int variant, int seats, int stateFlags, int tableNumber);
  ~OvStolikButton() override;

  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override;
  int GetText(char* out, int outSize, int width, int lines) override;
  int AcceptsFocus() override { return 1; }
  using OvCustomStatic::Paint;

  // Copies an order summary into slot 0 or 1 (null clears it); other
  // indexes are ignored.
  void SetOrderInfo(int index, const TableButtonState* state);
  static COLORREF StatePicture(int flags) { return TableStateColour(static_cast<uint32_t>(flags)); }

  // The hall view's helpers. SetAppearance takes the chooser's code
  // (variant x 16 + seats, 0..31; negative: an empty slot); SetShape takes
  // the variant and the seats of a table record as they are, so a table of
  // 16 seats stays round with 16 seats. AppearanceCode gives the code back
  // (seats above 15 are given as 15, the most the code holds).
  void SetNumber(int number);
  void SetDescription(const char* text);
  void SetAppearance(int code);
  void SetShape(int variant, int seats);
  int AppearanceCode() const;

  // Places in character cells.
  void GetGeometry(ControlPlace* out) const;
  void SetGeometry(const ControlPlace* place);
  static bool IsValidGeometry(const ControlPlace* place);
  // The default place of the button's slot; false (out unchanged) when the
  // control id is not a table slot's.
  bool DefaultGeometry(ControlPlace* out) const;
  // The place of a table record: (column + 2, row + 4, width, height) of
  // its four place bytes when valid, else its slot's default place; false
  // when neither gives a place (out then zero).
  static bool PlaceFromRecord(ControlPlace* out, uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                              int slot);
  // Places an 8 x 3 button centred on a pixel point of the plan area.
  void PlaceAt(const RECT* planArea, int x, int y);

  // The icons kept for order record 0 or 1 (resource ids, 0 = none).
  int StateIconId(int index) const { return index == 1 ? stateIconId_[1] : stateIconId_[0]; }
  int TakeawayIconId(int index) const { return index == 1 ? takeawayIconId_[1] : takeawayIconId_[0]; }

  // Fields the owner writes (see the header comment).
  int32_t variant;      // 0 round, 1 rectangular
  int32_t tableNumber;  // > 0 number, -1 no table, -2 a type sample, 0 none yet
  char description[121];
  int32_t seats;        // 0 shows "X"; negative: an empty slot
  int32_t stateFlags;   // OrderStateFlags of all open orders, ORed
  int32_t reservationNumber;
  COLORREF backgroundColour;
  COLORREF faceColour;
  COLORREF secondTextColour;
  COLORREF textColour;
  COLORREF selectionColour;
  COLORREF fixedColour;
  int32_t iconWidth = 0;
  int32_t iconHeight = 0;
  TableButtonState orders[2];

 private:
  // The bodies of the host's calls above (behind the host edge).
  void PaintFace(platform::Canvas& dc, int state, RECT* r);
  void PaintUnder(platform::Canvas& dc, int state, RECT* r);
  int Text(char* out, int outSize, int width, int lines);
  void DrawShape(platform::Canvas& dc, int state, RECT* r, COLORREF face, COLORREF second);
  void DrawCaption(platform::Canvas& dc, int state, RECT* area);
  void DrawOrders(platform::Canvas& dc, int state, RECT* area);
  void DrawOrder(platform::Canvas& dc, RECT* area, int index, int options);
  void DrawNumberBadge(platform::Canvas& dc, int state, RECT* area);
  HostIcon* KeptIcon(HostIcon** slot, int* slotId, int wanted);
  bool OrdersShown() const;
  std::string TableFormText(int width) const;
  std::string OrdersFormText(int width) const;

  // Icons of each order record, kept between paints and loaded again only
  // when the record's status calls for another one.
  HostIcon* stateIcon_[2] = {nullptr, nullptr};
  HostIcon* takeawayIcon_[2] = {nullptr, nullptr};
  int stateIconId_[2] = {0, 0};
  int takeawayIconId_[2] = {0, 0};
};

// The hall view's current plan button (one hall view is shown at a time):
// round tables paint the part of the plan under them from it. Set by the
// hall view when it makes its plan button, cleared when it goes.
OvCustomStatic*& CurrentPlanButton();

}  // namespace mesora
