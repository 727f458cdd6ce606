// The table button: drawing, texts and placement on the hall plan.
#include "module/buttons/table_button.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/core/binding.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/button_faces.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

constexpr int kBoldWidthPercent = 100;
constexpr int kRegularWidthPercent = 85;
constexpr int kNumberWidthPercent = 90;
constexpr int kCaptionLimit = 200;
constexpr int kOrderTextLimit = 100;
constexpr COLORREF kWindowText = RGB(0, 0, 0);

// Moves the rectangle 3 pixels in on every side and fills it with the
// colour and the focus frame; false (nothing drawn) for no colour.
bool FillInset(platform::Canvas& dc, RECT* q, COLORREF fill) {
  // The shrink comes before the colour test, so the caller's rectangle ends up 3 pixels smaller
  // even when the result is false. DrawOrders builds on this and takes off one more pixel only
  // after a fill.
  InflateRect(q, -3, -3);
  if (fill == kNoColour) return false;
  dc.FillRect(*q, fill);
  dc.DrawFocusRect(*q);
  return true;
}

// Module code page to UTF-8.
std::string FromModuleText(const char* text, size_t maxBytes) {
  if (!text || !*text) return {};
  // maxBytes bounds the scan, so a fixed-size field filled to its last byte, with no terminator,
  // can be passed directly.
  size_t n = strnlen(text, maxBytes);
  // One module byte can grow to three UTF-8 bytes, so the buffer is sized for the worst case and
  // trimmed to the written length afterwards.
  std::string out(n * 3 + 1, '\0');
  int written = HostConvertCodePage(trubek::kMazovia, trubek::kUtf8, text, static_cast<int>(n), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

// UTF-8 to the module code page.
std::string ToModuleText(const std::string& utf8) {
  if (utf8.empty()) return {};
  std::string out(utf8.size() + 1, '\0');
  int written = HostConvertCodePage(trubek::kUtf8, trubek::kMazovia, utf8.data(), static_cast<int>(utf8.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

// The first `limit` characters of a UTF-8 text.
std::string CutCharacters(const std::string& text, int limit) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls just
    // before a lead byte. With limit 1, "zł" stops at the first byte of "ł" and gives "z".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == limit) return text.substr(0, i);
    ++count;
  }
  return text;
}

// Cuts a final ",00" off a text longer than 3 characters.
void CutZeroCents(std::string* text) {
  // The length test keeps a bare ",00" from becoming empty. "120,00" becomes "120", while "12,50"
  // stays as it is.
  if (text->size() > 3 && text->compare(text->size() - 3, 3, ",00") == 0) text->resize(text->size() - 3);
}

// The buttons' logical font at a height, weight and width.
platform::FontDescription ButtonFont(int height, int weight, int widthPercent) {
  platform::FontDescription font = ButtonLogicalFont(height, weight);
  font.widthPercent = widthPercent;
  return font;
}

// Multiplies in 64 bits, then divides with halves rounded away from zero, for a positive c: (25,
// 98, 100) is 24.5 and gives 25, (-5, 1, 2) is -2.5 and gives -3. A divisor of 0 yields -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  int64_t p = int64_t{a} * b;
  int64_t q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}

// The button whose background PaintUnder draws beneath a round table. It is only borrowed here:
// whoever sets it through CurrentPlanButton must clear it before that button goes away. Null means
// there is no plan to draw.
OvCustomStatic* g_currentPlanButton = nullptr;

}  // namespace

OvCustomStatic*& CurrentPlanButton() { return g_currentPlanButton; }

// Slots count from 1, so the control kFirstTableControl is slot 1. The result 0 means the control
// is no table, and the slot functions below reject it.
int TableSlotOfControl(int controlId) {
  int slot = controlId - (kFirstTableControl - 1);
  return slot >= 1 && slot <= kTableSlots ? slot : 0;
}

int TableSlotIndex(int slot) { return slot >= 1 && slot <= kTableSlots ? slot - 1 : -1; }

bool SlotDefaultPlacement(ControlPlace* out, int slot) {
  MESORA_TRACE(-60801);
  if (!out || TableSlotIndex(slot) < 0) return false;
  // The default layout puts 11 tables in a row, each 8 columns by 3 rows. Slot 13 has i = 12, so
  // it lands in the second row, second place: 8 columns right of kPlanLeft and 3 rows below
  // kPlanTop.
  int i = slot - 1;
  *out = ControlPlace{static_cast<int16_t>(kPlanLeft + 8 * (i % 11)), static_cast<int16_t>(kPlanTop + 3 * (i / 11)),
                      8, 3};
  return true;
}

COLORREF TableStateColour(uint32_t flags) {
  struct Entry {
    uint32_t bit;
    COLORREF colour;
  };
  static constexpr Entry kColours[] = {
      {kOrderFinishedWaiting, 0xF0F0F0}, {kOrderPrintAgain, 0xF088FF}, {kOrderHandedOut, 0xB4FFB4},
      {kOrderDishCarried, 0xA0A0A0},     {kOrderPrinted, 0xFFC088},    {kOrderKitchen, 0x88FFA0},
  };
  // The order of the table is the priority: the first entry whose bit is set decides, so an order
  // both printed and in the kitchen gets the colour of kOrderPrinted.
  for (const Entry& e : kColours)
    if (flags & e.bit) return e.colour;
  // Compared as a whole value, not as a bit: the pre-bill colour applies only when no other flag
  // is set. Zero flags, or flags the table doesn't list, get the last colour.
  if (flags == kOrderPreBill) return 0xB4FFB4;
  return 0x88C0FF;
}

std::string FormatNumberText(int mode, double value, int decimals) {
  char text[64];
  if (HostFormatNumber(mode, value, text, sizeof text, decimals, -1) < 0) return {};
  return text;
}

std::string TableCaptionText(int variant, int seats, int reservationNumber, const char* description) {
  MESORA_TRACE(-60802);
  // Negative seats mark an empty slot, which has no caption.
  if (seats < 0) return {};
  const char* open = variant == 0 ? "(" : "[";
  const char* close = variant == 0 ? ") " : "] ";
  std::string text;
  // A reservation number takes the place of the seat count in the brackets.
  if (reservationNumber != 0)
    text = std::string(open) + "Rez." + std::to_string(reservationNumber) + close;
  else if (seats == 0)
    text = std::string(open) + "X" + close;
  else
    text = std::string(open) + std::to_string(seats) + "os" + close;
  std::string desc = FromModuleText(description, 120);
  if (!desc.empty()) {
    // A table without seats shows its description alone.
    if (seats == 0)
      text = desc;
    else
      text += desc;
  } else {
    // Drops the space after the closing bracket, which is only there to separate a description:
    // "(4os) " becomes "(4os)".
    text.pop_back();
  }
  return CutCharacters(text, kCaptionLimit);
}

std::string ElapsedTimeText(int64_t openedAt, int64_t now, bool* regular) {
  if (regular) *regular = false;
  // A missing opening time counts as zero seconds, so it reads "0:00'".
  int64_t seconds = openedAt > 0 ? now - openedAt : 0;
  // An opening time ahead of the clock (another station's clock) counts as
  // just opened.
  if (seconds < 0) seconds = 0;
  // 11100 seconds are 185 minutes, so 3 hours and 5 minutes, shown as "3:05'". From 12 hours on
  // the minutes are dropped, and from 24 hours on the local opening date replaces the duration.
  int64_t minutes = seconds / 60;
  int64_t hours = minutes / 60;
  if (hours < 12) return TextPrintf("%d:%02d'", static_cast<int>(hours), static_cast<int>(minutes % 60));
  if (hours < 24) return TextPrintf("%d godz", static_cast<int>(hours));
  // Tells the caller that the text is a date, which DrawOrder sets in the narrower regular font
  // instead of bold.
  if (regular) *regular = true;
  time_t t = static_cast<time_t>(openedAt);
  struct tm local {};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y.%m.%d", &local);
  return text;
}

std::string ValueLineAmountText(double amount, int tableNumber) {
  if (IsZeroAmount(amount)) return {};
  // Decimals and the space before the currency appear only below this limit, which drops from 100
  // to 10 for table numbers of 100 and above. An amount of 45 is written "45 zł" at table 7 but
  // "45zł" at table 120.
  double limit = tableNumber < 100 ? 100 : 10;
  std::string text = FormatNumberText(0, amount, amount < limit ? 2 : 0);
  CutZeroCents(&text);
  if (amount < limit) text += " ";
  return text + "zł";
}

std::string TopAmountText(double amount) {
  if (IsZeroAmount(amount)) return {};
  // This line has more room than the value line, so decimals last up to 1000 and the space stays
  // at any size.
  std::string text = FormatNumberText(0, amount, amount < 1000 ? 2 : 0);
  CutZeroCents(&text);
  return text + " zł";
}

// Picks at most one icon of each kind; 0 means none. For the state icon the first match wins:
// finished waiting, then kitchen ready as long as the dish is not yet carried, then a hotel
// reservation. The on-the-way flag counts only together with one of the takeaway flags. Either
// output may be null.
void OrderIcons(const TableButtonState& order, int* stateIcon, int* takeawayIcon) {
  uint32_t status = order.status;
  int32_t hotel = order.hotelReservation;
  int s = 0;
  if (status & kOrderFinishedWaiting)
    s = kIconFinishedWaiting;
  else if ((status & (kOrderKitchenReady | kOrderDishCarried)) == kOrderKitchenReady)
    s = kIconKitchenReady;
  else if (hotel != 0)
    s = kIconHotelRoom;
  int t = 0;
  if (status & (kOrderTakeaway | kOrderTakeawayUnsettled | kOrderItemTakeaway))
    t = (status & kOrderTakeawayOnTheWay) ? kIconTakeawayOnTheWay : kIconTakeaway;
  if (stateIcon) *stateIcon = s;
  if (takeawayIcon) *takeawayIcon = t;
}

// --- the button

OvStolikButton::OvStolikButton(void* parent, int controlId, int variant_, int seats_, int stateFlags_,
                               int tableNumber_)
    : OvCustomButton(controlId, 5, 0),
      variant(variant_),
      tableNumber(tableNumber_),
      description{},
      seats(seats_),
      stateFlags(stateFlags_),
      reservationNumber(0),
      backgroundColour(kNoColour),
      faceColour(kPlainFaceColour),
      secondTextColour(0xC80000A0),
      textColour(0xC8A00000),
      selectionColour(0xC8FFC0C0),
      fixedColour(kNoColour),
      orders{} {
  MESORA_TRACE(-60803);
  SetParent(parent);
  SetControlId(controlId);
  SetStyle(1, -1);
}

OvStolikButton::~OvStolikButton() {
  GuardedCallback([&] {
    // The button owns these four icons, which KeptIcon loads while painting.
    for (int i = 0; i < 2; ++i) {
      HostDestroyIcon(stateIcon_[i]);
      HostDestroyIcon(takeawayIcon_[i]);
    }
  });
}

// Copies the record byte for byte, so TableButtonState must stay trivially copyable. Null clears
// the record; its openedAt is then 0, which the drawing and the text form take as no order. An
// index other than 0 or 1 is ignored.
void OvStolikButton::SetOrderInfo(int index, const TableButtonState* state) {
  MESORA_TRACE(-60804);
  if (index < 0 || index > 1) return;
  if (state)
    std::memcpy(&orders[index], state, sizeof(TableButtonState));
  else
    std::memset(&orders[index], 0, sizeof(TableButtonState));
}

void OvStolikButton::SetNumber(int number) { tableNumber = number; }

void OvStolikButton::SetDescription(const char* text) {
  // Clearing the whole field first and copying one byte less than its size keeps it terminated
  // even for a text that is too long. The text must not point into description itself, as it would
  // be wiped before the copy.
  std::memset(description, 0, sizeof description);
  if (text) std::strncpy(description, text, sizeof description - 1);
}

// The code packs both values as variant * 16 + seats: 20 gives variant 1 with 4 seats. A code of
// -1 gives variant 0 and seats -1, the empty slot, because C++ division truncates towards zero.
void OvStolikButton::SetAppearance(int code) {
  variant = std::min(code / 16, 1);
  seats = code % 16;
}

void OvStolikButton::SetShape(int variant_, int seats_) {
  variant = variant_ == 1 ? 1 : 0;
  // Only the upper end is limited, so a negative count passes through and still marks an empty
  // slot.
  seats = std::min(seats_, kMaxSeats);
}

// The reverse of SetAppearance. Seats above 15 are stored as 15, since a larger count would spill
// into the variant; a negative count is returned unchanged and the variant is lost.
int OvStolikButton::AppearanceCode() const {
  if (seats < 0) return seats;
  return variant * 16 + std::min(seats, 15);
}

// Decides for both PaintFace and Text whether orders or the caption appear, so screen and text
// form agree. With the plain face colour set by the constructor the caption stays, even if the
// records hold orders.
bool OvStolikButton::OrdersShown() const {
  return faceColour != kPlainFaceColour && (orders[0].openedAt != 0 || orders[1].openedAt != 0);
}

// --- places

void OvStolikButton::GetGeometry(ControlPlace* out) const { GetPlacement(out); }

void OvStolikButton::SetGeometry(const ControlPlace* place) {
  MESORA_TRACE(-60805);
  if (!place) return;
  SetPlacement(*place);
  Refresh();
}

// A place must be at least 8 by 3 cells and lie wholly inside the plan. Null is simply invalid.
bool OvStolikButton::IsValidGeometry(const ControlPlace* p) {
  return p && p->w >= 8 && p->h >= 3 && p->x >= kPlanLeft && p->y >= kPlanTop &&
         p->x + p->w <= kPlanLeft + kPlanColumns && p->y + p->h <= kPlanTop + kPlanRows;
}

bool OvStolikButton::DefaultGeometry(ControlPlace* out) const {
  return SlotDefaultPlacement(out, TableSlotOfControl(GetControlId()));
}

bool OvStolikButton::PlaceFromRecord(ControlPlace* out, uint8_t column, uint8_t row, uint8_t width, uint8_t height,
                                     int slot) {
  MESORA_TRACE(-60806);
  // The record stores column and row relative to the plan's corner, while a ControlPlace counts
  // from the screen's, hence the added offsets.
  ControlPlace place{static_cast<int16_t>(column + kPlanLeft), static_cast<int16_t>(row + kPlanTop), width, height};
  // A record of zeros has width 0 and fails this test, so the table falls back to its slot's
  // default place. If the slot is invalid too, the place is zeroed and the result is false. The
  // output pointer must not be null.
  if (IsValidGeometry(&place)) {
    *out = place;
    return true;
  }
  if (SlotDefaultPlacement(out, slot)) return true;
  *out = ControlPlace{0, 0, 0, 0};
  return false;
}

void OvStolikButton::PlaceAt(const RECT* planArea, int x, int y) {
  MESORA_TRACE(-60807);
  int width = RectWidth(*planArea);
  int height = RectHeight(*planArea);
  // Guards the divisions below and the clamps, whose upper bound must not be under 0.
  if (width <= 0 || height <= 0) return;
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  // Converts the pixel to a plan cell and moves back 4 columns, and 1 row further down, so the 8
  // by 3 table is centred on the point. A point in column 20 gives a left edge of 16. Near an edge
  // the table is pushed back inside the plan.
  int column = std::max(x * kPlanColumns / width - 4, 0);
  if (column + 8 > kPlanColumns) column = kPlanColumns - 8;
  int row = std::max(y * kPlanRows / height - 1, 0);
  if (row + 3 > kPlanRows) row = kPlanRows - 3;
  ControlPlace place{static_cast<int16_t>(column + kPlanLeft), static_cast<int16_t>(row + kPlanTop), 8, 3};
  SetGeometry(&place);
}

// --- painting

void OvStolikButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintFace(dc, state, r); });
}

void OvStolikButton::PaintFace(platform::Canvas& dc, int state, RECT* r) {
  MESORA_TRACE(-60808);
  // Works on a copy of the button's own rectangle, because DrawShape and the steps below shrink
  // and shift it; the r passed in is not used.
  RECT rect = Rect();
  if (seats < 0) {
    HostFillRectAlpha(&dc, &rect, kEmptySlotColour, kEmptySlotOpacity);
    return;
  }
  COLORREF face = kNoColour;
  COLORREF second = kNoColour;
  // A fixed colour replaces the state colours. Otherwise the flags choose the face, and a pre-bill
  // together with other flags becomes a second, inner colour. Despite its name, StatePicture
  // delivers a colour here.
  if (fixedColour != kNoColour) {
    face = second = fixedColour;
  } else {
    if (stateFlags != 0) {
      face = StatePicture(stateFlags);
      if ((stateFlags & kOrderPreBill) && stateFlags != kOrderPreBill)
        second = StatePicture(kOrderPreBill);
    }
    // An order without any status bit yet: occupied.
    if (stateFlags == 0 && orders[0].orderNumber != 0) face = StatePicture(0);
  }
  // Comes after the other choices so that a reservation overrides them all, the fixed colour
  // included.
  if (reservationNumber != 0) face = second = kReservedColour;

  // Must run before the layout below: it moves the rectangle for a pressed button, and the
  // contents follow.
  DrawShape(dc, state, &rect, face, second);

  // Cutting 3/20 from each side leaves about 70% of width and height. A rectangle of that size
  // just fits in the ellipse, since 0.7² + 0.7² = 0.98, so text corners stay on the table. 200
  // pixels become 140.
  if (variant == 0) InflateRect(&rect, -(3 * RectWidth(rect) / 20), -(3 * RectHeight(rect) / 20));
  int maxHeight = ScaleX(80, 0);
  if (RectHeight(rect) > maxHeight) {
    // Centres the contents by taking half the excess from each end: at a limit of 80, a height of
    // 100 loses 10 above and 10 below.
    int cut = (RectHeight(rect) - maxHeight) / 2;
    rect.top += cut;
    rect.bottom -= cut;
  }
  int wide = ScaleX(200, 0);
  int narrow = ScaleX(120, 0);
  // The width snaps down to one of two sizes, so tables of similar width look alike. Before
  // scaling, 150 becomes 120 and 260 becomes 200, while 120 or less is left as it is.
  int limit = RectWidth(rect) > wide ? wide : RectWidth(rect) > narrow ? narrow : 0;
  if (limit > 0) {
    int cut = (RectWidth(rect) - limit) / 2;
    rect.left += cut;
    rect.right = rect.left + limit;
  }

  if (OrdersShown())
    DrawOrders(dc, state, &rect);
  else
    DrawCaption(dc, state, &rect);
  // Drawn last because the fills of the contents would cover it. The special numbers -1 and -2 get
  // no badge.
  if (tableNumber > 0) DrawNumberBadge(dc, state, &rect);
}

void OvStolikButton::PaintBackground(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintUnder(dc, state, r); });
}

void OvStolikButton::PaintUnder(platform::Canvas& dc, int state, RECT* r) {
  MESORA_TRACE(-60809);
  // Only the ellipse of variant 0 leaves corners in which something beneath can show.
  if (variant != 0 || !r) return;
  if (backgroundColour != kNoColour) {
    dc.FillRect(*r, backgroundColour);
    return;
  }
  OvCustomStatic* plan = g_currentPlanButton;
  // Without the second test, a button that is itself the plan would ask itself for its background
  // and recurse without end.
  if (!plan || plan == this) return;
  const RECT& planRect = plan->Rect();
  POINT origin = dc.Origin();
  dc.Save();
  // The clip is set while the origin is still this button's, because r is in those coordinates.
  // Afterwards the origin moves to the plan and r is shifted the opposite way: with a plan at left
  // 40, a left of 100 becomes 60 and still lands on the same pixels.
  dc.ClipRect(*r);
  dc.SetOrigin(origin.x + planRect.left, origin.y + planRect.top);
  RECT inPlan = *r;
  OffsetRect(&inPlan, -planRect.left, -planRect.top);
  plan->PaintBackground(dc, 0, &inPlan);
  dc.Restore();
}

void OvStolikButton::DrawShape(platform::Canvas& dc, int state, RECT* r, COLORREF face, COLORREF second) {
  MESORA_TRACE(-60810);
  if (face == kNoColour) face = selectionColour;
  COLORREF d40 = HostShadeColour(face, -40);
  COLORREF d20 = HostShadeColour(face, -20);
  COLORREF l7 = HostShadeColour(face, 7);
  COLORREF l12 = HostShadeColour(face, 12);
  const bool pressed = (state & kButtonPressed) != 0;

  if (variant == 0) {
    dc.Save();
    // No outline is drawn, so the rims come purely from the overlapping fills.
    dc.SetPen(platform::Pen{0, 1, platform::PenStyle::None});
    COLORREF selected = l12;
    if (state & kButtonHighlight) {
      dc.SetBrush(d40);
      dc.Ellipse(*r);
      selected = d40;
      // This shrink, like the pressed shift further down, is made on the caller's rectangle and so
      // carries over to the contents.
      InflateRect(r, -1, -1);
    }
    if (pressed) {
      // Swapping dark and light shades reverses the bevel, so the table looks pushed in.
      std::swap(d40, l12);
      std::swap(d20, l7);
    }
    // The ellipses go from the outermost to the innermost, each covering the middle of those
    // before and leaving a thin rim. Changing the order would hide the bevel.
    dc.SetBrush(selected);
    dc.Ellipse(RECT{r->left, r->top, r->right - 2, r->bottom - 2});
    dc.SetBrush(d40);
    dc.Ellipse(RECT{r->left + 4, r->top + 4, r->right, r->bottom});
    dc.SetBrush(d20);
    dc.Ellipse(RECT{r->left + 4, r->top + 4, r->right - 1, r->bottom - 1});
    dc.SetBrush(l7);
    dc.Ellipse(RECT{r->left + 1, r->top + 1, r->right - 4, r->bottom - 4});
    dc.SetBrush(face);
    dc.Ellipse(RECT{r->left + 2, r->top + 2, r->right - 2, r->bottom - 2});
    if (pressed) OffsetRect(r, 1, 1);
    RECT q = *r;
    if (second != kNoColour) {
      InflateRect(&q, -10, -10);
      dc.SetBrush(second);
      dc.Ellipse(q);
    }
    if (faceColour != kNoColour) {
      // Measured from q, so the centre lies 10 pixels inside the face, or 20 when a second colour
      // has already taken a ring of 10.
      RECT top = q;
      InflateRect(&top, -10, -10);
      dc.SetBrush(faceColour);
      dc.Ellipse(top);
    }
    dc.Restore();
    return;
  }

  BevelDescriptor bevel{d40, d20, face, l7, l12, 0, 0x0280FFFF, nullptr};
  // Pairs with HostBevelRelease at the end; a return added in between would skip the release.
  HostBevelInit(&bevel);
  HostDrawBevelFrame(&dc, r, state & ~kButtonNoFrame, &bevel);
  if (pressed) OffsetRect(r, 1, 1);
  RECT q = *r;
  dc.FillRect(q, face);
  if (second != kNoColour) {
    InflateRect(&q, -10, -10);
    dc.FillRect(q, second);
  }
  if (faceColour != kNoColour) {
    InflateRect(&q, -10, -10);
    dc.FillRect(q, faceColour);
  }
  if (!(state & kButtonHighlight)) InflateRect(r, -1, -1);
  HostBevelRelease(&bevel);
}

void OvStolikButton::DrawCaption(platform::Canvas& dc, int state, RECT* area) {
  MESORA_TRACE(-60811);
  if (seats < 0) return;
  if (reservationNumber != 0) {
    // Fills a copy, so the text below keeps the full area.
    RECT q = *area;
    FillInset(dc, &q, fixedColour != kNoColour ? fixedColour : faceColour);
  }
  std::string text = TableCaptionText(variant, seats, reservationNumber, description);
  RECT t = *area;
  // Starts the text lower, as the number badge is painted afterwards in the top left corner of the
  // same area.
  t.top += 17;
  dc.Save();
  dc.SetFont(ButtonFont(ScaleX(16, 0), FW_NORMAL, kBoldWidthPercent));
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(textColour);
  dc.DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  dc.Restore();
}

void OvStolikButton::DrawOrders(platform::Canvas& dc, int state, RECT* area) {
  MESORA_TRACE(-60812);
  RECT q = *area;
  if (FillInset(dc, &q, fixedColour != kNoColour ? fixedColour : faceColour)) InflateRect(&q, -1, -1);
  // Table number -1 shows the filled area but no order.
  if (tableNumber == -1) return;
  // Bit 0 stands for the first record and bit 1 for the second, so 3 means both share the area,
  // one above the other.
  int present = (orders[0].openedAt != 0 ? 1 : 0) | (orders[1].openedAt != 0 ? 2 : 0);
  if (present == 3) {
    int middle = (q.top + q.bottom) / 2;
    RECT upper{q.left, q.top, q.right, middle};
    RECT lower{q.left, middle, q.right, q.bottom};
    DrawOrder(dc, &upper, 0, TableInfoPhase);
    DrawOrder(dc, &lower, 1, TableInfoPhase);
    dc.Save();
    dc.SetPen(platform::Pen{RGB(0, 0, 0), 1, platform::PenStyle::Dot});
    dc.Line(q.left, middle, q.right, middle);
    dc.Restore();
  } else if (present != 0) {
    // A single order has the whole area and gets the four-row layout: both 7 and 3 have the two
    // low bits set. Bit 4 of the phase only switches between description and order number.
    DrawOrder(dc, &q, present == 1 ? 0 : 1, (TableInfoPhase & 4) ? 7 : 3);
  }
}

// Keeps one loaded icon per slot between paints and reloads it only when another is wanted.
// Wanting 0 returns null but leaves the loaded icon in place for later. After a failed load the
// slot stays empty with id 0, so the next paint tries again.
HostIcon* OvStolikButton::KeptIcon(HostIcon** slot, int* slotId, int wanted) {
  if (wanted == 0) return nullptr;
  if (*slot && *slotId != wanted) {
    HostDestroyIcon(*slot);
    *slot = nullptr;
    *slotId = 0;
  }
  if (!*slot) {
    *slot = HostLoadIconSized(wanted, iconWidth);
    *slotId = *slot ? wanted : 0;
  }
  return *slot;
}

// Draws one order record. In options, bit 1 selects elapsed time over amount in the value line,
// bits 1 and 2 together select four rows instead of two, and bit 4 asks for the description where
// there is one.
void OvStolikButton::DrawOrder(platform::Canvas& dc, RECT* area, int index, int options) {
  MESORA_TRACE(-60813);
  const TableButtonState& order = orders[index];
  const bool fourRows = (options & 3) == 3;
  const int rows = fourRows ? 4 : 2;
  const int h = RectHeight(*area) / rows;
  // Slightly less than the row height: a row of 50 pixels gets a font height of 49.
  const int fontHeight = MulDiv(h, 98, 100);
  const uint32_t status = order.status;
  const int32_t orderNumber = order.orderNumber;
  const double amount = order.amount;
  const int64_t openedAt = order.openedAt;

  dc.Save();
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(kWindowText);

  const int middle = (area->top + area->bottom) / 2;
  // The lower half takes the colour of the order's state. A pre-bill colours the upper half as
  // well, ending one pixel short of the middle so that a line remains between the two.
  dc.FillRect(RECT{area->left, middle, area->right, area->bottom},
              fixedColour != kNoColour ? fixedColour : StatePicture(static_cast<int>(status)));
  if (status & kOrderPreBill)
    dc.FillRect(RECT{area->left, area->top, area->right, middle - 1},
                fixedColour != kNoColour ? fixedColour : StatePicture(kOrderPreBill));

  // The second row in either layout, which makes it the bottom one when there are only two.
  RECT box{area->left + 2, area->top + h, area->right - 2, area->top + 2 * h};
  // Measured only while iconWidth is 0 and then kept for both records. It must come before
  // KeptIcon, which loads at this width.
  if (iconWidth == 0) {
    iconWidth = iconHeight = HostIconSizeFor(RectHeight(box), RectWidth(box));
  }
  int wantedState = 0;
  int wantedTakeaway = 0;
  OrderIcons(order, &wantedState, &wantedTakeaway);
  int x = box.left + 2;
  int drawnWidth = 0;
  if (HostIcon* icon = KeptIcon(&stateIcon_[index], &stateIconId_[index], wantedState)) {
    HostDrawIcon(&dc, icon, x, box.top + 2, iconWidth);
    x += iconWidth;
    drawnWidth += iconWidth;
  }
  if (HostIcon* icon = KeptIcon(&takeawayIcon_[index], &takeawayIconId_[index], wantedTakeaway)) {
    HostDrawIcon(&dc, icon, x, box.top + 2, iconWidth);
    drawnWidth += iconWidth;
  }
  // Moves the name past the icons actually drawn: two icons of 16 pixels shift it by 36.
  if (drawnWidth > 0) box.left += drawnWidth + 4;

  const platform::FontDescription bold = ButtonFont(fontHeight, FW_BOLD, kBoldWidthPercent);
  const platform::FontDescription regular = ButtonFont(fontHeight, FW_NORMAL, kRegularWidthPercent);
  const std::string label = CutCharacters(FromModuleText(order.label, sizeof order.label), kOrderTextLimit);
  const std::string desc =
      CutCharacters(FromModuleText(order.description, sizeof order.description), kOrderTextLimit);

  // Name line.
  if (!fourRows && (options & 4) && !desc.empty()) {
    dc.SetFont(regular);
    dc.DrawText(desc, &box, DT_RIGHT | DT_VCENTER | DT_END_ELLIPSIS);
  } else {
    dc.SetFont(bold);
    dc.DrawText(label, &box, DT_RIGHT | DT_VCENTER | DT_END_ELLIPSIS);
  }

  // Value line.
  std::string value;
  bool valueRegular = false;
  // In the four-row layout this bit is set by definition, so the value line holds the time and the
  // amount gets a row of its own at the top.
  if (options & 1)
    value = ElapsedTimeText(openedAt, Time64(), &valueRegular);
  else
    value = ValueLineAmountText(amount, tableNumber);
  const platform::FontDescription& valueFont = valueRegular ? regular : bold;
  if (!value.empty()) {
    dc.SetFont(valueFont);
    // The two-row layout puts the value in the top row and starts it 18 pixels in, away from the
    // corner where the badge goes.
    RECT v = fourRows ? RECT{area->left, area->top + 2 * h, area->right - 2, area->top + 3 * h}
                      : RECT{area->left + 18, area->top, area->right - 2, area->top + h};
    dc.DrawText(value, &v, DT_RIGHT | DT_TOP);
  }

  if (fourRows) {
    std::string top = TopAmountText(amount);
    if (!top.empty()) {
      dc.SetFont(valueFont);
      RECT a{area->left + 2, area->top, area->right - 2, area->bottom};
      dc.DrawText(top, &a, DT_RIGHT | DT_TOP);
    }
    RECT b{area->left + 2, area->top + 3 * h, area->right - 2, area->bottom};
    if ((options & 4) && !desc.empty()) {
      dc.SetFont(regular);
      dc.DrawText(desc, &b, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
    } else {
      dc.SetFont(bold);
      dc.DrawText(TextPrintf("#%04d", static_cast<int>(orderNumber)), &b,
                  DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
  }
  dc.Restore();
}

void OvStolikButton::DrawNumberBadge(platform::Canvas& dc, int state, RECT* area) {
  MESORA_TRACE(-60814);
  std::string text = std::to_string(tableNumber);
  dc.Save();
  // The font must be set before measuring, because the badge is sized from the text's extent in
  // that font.
  dc.SetFont(ButtonFont(ScaleX(16, 0), FW_BOLD, kNumberWidthPercent));
  SIZE extent = dc.TextExtent(text);
  RECT badge{area->left, area->top, area->left + extent.cx + 6, area->top + extent.cy + 1};
  dc.SetPen(platform::Pen{0, 1, platform::PenStyle::None});
  dc.SetBrush(kBadgeColour);
  dc.RoundRect(badge, 4, 4);
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(RGB(0, 0, 0));
  dc.DrawText(text, &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.Restore();
}

// --- text form

std::string OvStolikButton::TableFormText(int width) const {
  if (faceColour == kNoColour) return {};
  std::string seatText = seats == 0 ? "X" : std::to_string(seats);
  if (tableNumber == -2) {
    std::string inner = (variant == 0 ? "(" : "[") + seatText + (variant == 0 ? ")" : "]");
    int inside = std::max(width - 2, 0);
    // Right-aligning in (width + length) / 2 cells centres the text: for width 10 and "(4)" that
    // is 6, so three spaces, the text, and four cells left over.
    int centred = (width + static_cast<int>(inner.size())) / 2;
    return TextPrintf("\xDC%*s\x0B\n%*s\n\xDD%*s\x0C", inside, "", centred, inner.c_str(), inside, "");
  }
  // Keeps a negative width from turning into a huge size_t.
  size_t take = static_cast<size_t>(std::clamp(width, 0, 100));
  std::string desc(description, strnlen(description, sizeof description));
  if (desc.size() > take) desc.resize(take);
  return TextPrintf(variant == 0 ? "%d\n%s\n    (%s)" : "%d\n%s\n    [%s]", static_cast<int>(tableNumber), desc.c_str(),
                seatText.c_str());
}

std::string OvStolikButton::OrdersFormText(int width) const {
  if (tableNumber == -1) return {};
  const bool both = orders[0].openedAt != 0 && orders[1].openedAt != 0;
  // The order shown is the first record that holds one.
  const TableButtonState& first = orders[0].openedAt != 0 ? orders[0] : orders[1];
  const std::string desc(description, strnlen(description, sizeof description));
  if (width > 10) {
    std::string amountText;
    // The description and label are already in the module code page while the currency text is
    // UTF-8, so the amount is converted before they are joined.
    if (!IsZeroAmount(first.amount)) amountText = ToModuleText(FormatNumberText(0, first.amount, 2) + " zł");
    std::string head = TextPrintf("\x02%d%s%s", static_cast<int>(tableNumber), desc.empty() ? "" : "/", desc.c_str());
    // One more than the width, because the leading \x02 takes a byte of the head without being
    // part of its text. The narrow form below cuts before adding that byte and needs no allowance.
    if (static_cast<int>(head.size()) > width + 1) head.resize(static_cast<size_t>(width + 1));
    // The literal is split before "c" on purpose: a hex escape takes every hex digit that follows,
    // so "\x01c" would be the single byte 0x1C. The letters t and p are no hex digits and need no
    // split.
    return head + TextPrintf("\x01\n\x01td%d\x01%s\t%s\n\x01" "c\x01#%04d", width - 7, FieldText(first.label).c_str(),
                         amountText.c_str(), static_cast<int>(first.orderNumber));
  }
  std::string head = TextPrintf("%d %s", static_cast<int>(tableNumber), desc.c_str());
  if (static_cast<int>(head.size()) > std::max(width, 0)) head.resize(static_cast<size_t>(std::max(width, 0)));
  // With two orders the narrow form has room only for their numbers, so the amount is left out.
  if (both)
    return TextPrintf("\x02%s\x01\n#%04d\n#%04d", head.c_str(), static_cast<int>(orders[0].orderNumber),
                  static_cast<int>(orders[1].orderNumber));
  // Passing table 0 selects the limit of 100 for decimals, whatever this table's number is.
  std::string amountText = ToModuleText(ValueLineAmountText(first.amount, 0));
  return TextPrintf("\x02%s\x01\n\x01" "c\x01%s\n\x01p\x01#%04d", head.c_str(), amountText.c_str(),
                static_cast<int>(first.orderNumber));
}

int OvStolikButton::GetText(char* out, int outSize, int width, int lines) {
  return GuardedCallback(0, [&] { return Text(out, outSize, width, lines); });
}

int OvStolikButton::Text(char* out, int outSize, int width, int lines) {
  MESORA_TRACE(-60815);
  if (!out || outSize <= 0) return 1;
  std::string text = OrdersShown() ? OrdersFormText(width) : TableFormText(width);
  // A text that is too long is cut to leave room for the terminator. The result is 1 either way,
  // even when there is no buffer to write to, so it says nothing about the length.
  size_t n = std::min(text.size(), static_cast<size_t>(outSize - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return 1;
}

}  // namespace mesora
