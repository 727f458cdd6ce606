// The pictures on the start screen's work buttons.
#include "module/app/start_pictures.h"

#include <algorithm>
#include <memory>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/restaurant_screen.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/button_faces.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

// Swaps the dialog's buttons for objects that draw a picture beside a caption. LoadButtonPictures
// walks the table, skips the rows whose enabled picture the host cannot supply, and attaches a new
// object for each remaining row. After that the host calls GetText and Paint, which work from the
// string pointers taken from the table. Paint asks the host for the control's state on each call,
// so a button that becomes disabled changes picture and ink at its next painting.
constexpr const char* kPictureFolder = "WTYCZKI\\MESORA\\OBRAZKI\\";
constexpr COLORREF kInk = RGB(20, 20, 20);
constexpr COLORREF kGreyInk = RGB(150, 150, 150);

struct PictureRow {
  int control;
  const char* picture;
  const char* caption;
};
// The literals are split after the control bytes because a hex escape swallows the hex digits that
// follow it: "\x05F2" would be one escape, not a byte and "F2".
const PictureRow kPictureRows[] = {
    {kRsTables, "Restauracja", "\x05" "F2\x01 Obsługa sali"_mz},
    {kRsFastFood, "Fastfood", "\x05" "F5\x01 Fast-food"},
    {kRsOpenBills, "Otwarte rachunki", "\x05" "F6\x01 Otwarte rachunki"},
    {kRsClosedBills, "Zamkniete rachunki", "\x05" "F7\x01 Zamknięte rachunki"_mz},
    {kRsWebOrders, "Globe", "\x05" "F3\x01 Zamówienia z internetu"_mz},
    {kRsManager, "Raporty", "\x05" "F12\x01 Funkcje menadżera"_mz},
    {kRsReports, "Raporty kelnerskie", "\x05" "F10\x01 Raporty kelnerskie"},
    {kRsDeliveryAddresses, "Adresy dostaw", "\x05" "F11\x01 Adresy dostawy 'do domu'"},
    {kRsConfiguration, "Opcje", "\x05" "F4\x01 Konfiguracja"},
    {kRsHomeBills, "Otwarte na wynos", "\x05" "F8\x01 Otwarte rachunki 'do domu'"},
    {kRsDriverSettlement, "Rozliczenie na wynos", "\x05" "F9\x01 Rozliczenie dostawców 'do domu'"_mz},
    {kRsExit, "Koniec", "\x01" "c\x01~W~yjście"_mz},
};

}  // namespace

// Keeps the pointers without copying the text, so both strings must outlive the button; the
// table's literals do.
StartPictureButton::StartPictureButton(int controlId, const char* picture, const char* caption)
    : OvCustomButton(controlId, 3, 0), picture_(picture), caption_(caption) {}

std::string StartPictureButton::PictureFile(bool disabled) const {
  return std::string(kPictureFolder) + picture_ + (disabled ? "-disabled.png" : ".png");
}

// A null or empty buffer gives 0 and nothing is written.
int StartPictureButton::GetText(char* out, int outSize, int, int) {
  return GuardedCallback(0, [&] {
    if (!out || outSize <= 0) return 0;
    PutText(out, static_cast<size_t>(outSize), caption_);
    return 1;
  });
}

void StartPictureButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] {
    // A negative state counts as enabled, so the button is then drawn in normal ink.
    const int controlState = HostControlState(GetControlId());
    const bool disabled = controlState >= 0 && (controlState & dialogs::kDisabled);
    RECT area = *r;
    FillButtonFace(dc, &area, HostControlColour(GetControlId()), state);
    // The picture in a square on the left, the caption beside it.
    const int edge = std::max(1, std::min(area.right - area.left, area.bottom - area.top) - 4);
    // In an area 200 wide and 40 high the edge is 36: the picture spans left+2 to left+38 and the
    // caption starts at left+44.
    const RECT at{area.left + 2, area.top + 2, area.left + 2 + edge, area.top + 2 + edge};
    // Loading checks the enabled picture alone. If the disabled one is missing, its square stays
    // empty and the caption keeps its place.
    if (const HostPicture* picture = HostImageCacheGet(PictureFile(disabled).c_str(), edge, edge))
      HostDrawPicture(&dc, picture, &at);
    RECT text{at.right + 6, area.top, area.right - 2, area.bottom};
    dc.SetTextBackground(kNoColour);
    dc.SetTextColour(disabled ? kGreyInk : kInk);
    dc.SetFont(LookFont(4, std::max(10, (area.bottom - area.top) / 3), FW_NORMAL));
    dc.DrawText(ShownText(caption_, 80), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  });
}

int LoadButtonPictures() {
  MESORA_TRACE(-23095);
  if (!HostCurrentDialog(0)) return 0;
  int placed = 0;
  for (const PictureRow& row : kPictureRows) {
    // The pointer owns the button until the host accepts it, so both skips below free it.
    auto b = std::make_unique<StartPictureButton>(row.control, row.picture, row.caption);
    // A button whose picture is missing keeps the template's face.
    if (!HostImageCacheGet(b->PictureFile(false).c_str(), 16, 16)) continue;
    if (HostAttachControlObject(row.control, b.get()) < 0) continue;
    b.release();  // the dialog's now
    ++placed;
  }
  return placed;
}

}  // namespace mesora
