// The group buttons and the order window's group list.
#include "module/buttons/group_buttons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/button_faces.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

constexpr COLORREF kWindowText = RGB(0, 0, 0);
constexpr COLORREF kNumberColour = 0xFF8080;
constexpr int kPanelFirst = 26022;
constexpr int kPanelSecond = 26023;
constexpr uint32_t kNormalColour = 0xC8FF8080;
constexpr uint32_t kChosenColour = 0xC888C0FF;
// The product buttons' layouts: the reference buttons whose places make
// the grid, the first button of each layout and the page-scroll pair.
constexpr int kReferenceButton = 17725;
constexpr int kWideFirst = 17725;
constexpr int kNormalFirst = 17734;
// The nine controls 17725-17733 that only the wide layout uses. The count rises or falls by this
// number at each change, so 22 buttons become 31 and then 22 again.
constexpr int kWideExtra = 9;
constexpr int kPageUp = 17775;
constexpr int kPageDown = 17776;

}  // namespace

// ---- the group picture button

OvGrupaObrazekButton::OvGrupaObrazekButton(int controlId) : OvCustomButton(controlId, 5, 0) {}

OvGrupaObrazekButton::~OvGrupaObrazekButton() = default;

// The caption is stored first because its emptiness decides the noPicture argument: a button with
// neither file nor caption shows a bare face, not the default picture. A null or empty file leaves
// the path empty, without the folder in front.
void OvGrupaObrazekButton::SetPictureAndCaption(const char* file, const char* caption) {
  MESORA_TRACE(-637601);
  PutText(caption_, caption);
  std::string path;
  if (file && *file) path = std::string(kGroupPictureFolder) + file;
  SetPicture(path.c_str(), caption_[0] == 0, 1);
}

// Only an empty path with noPicture 0 selects the default picture. The flag is worked out here, so
// a change of path_ or noPicture_ elsewhere would not reach the paint.
void OvGrupaObrazekButton::SetPicture(const char* path, int noPicture, int mode) {
  MESORA_TRACE(-637602);
  noPicture_ = noPicture;
  PutText(path_, path);
  // The picture itself is read from the host's cache at each paint, at
  // the size the button has then.
  defaultPicture_ = !path_[0] && !noPicture ? 1 : 0;
  Refresh();
}

int OvGrupaObrazekButton::GetText(char* out, int outSize, int, int) {
  return GuardedCallback(0, [&] {
    if (!out || outSize <= 0) return 0;
    PutText(out, static_cast<size_t>(outSize), caption_);
    return 1;
  });
}

void OvGrupaObrazekButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintFace(dc, state, r); });
}

// Three faces are possible: the default picture with the caption over it, the group's own picture
// with the caption on one line at the bottom, or the caption alone in the middle. The last also
// serves when the cache returns no picture, so a missing file still leaves a readable button.
void OvGrupaObrazekButton::PaintFace(platform::Canvas& dc, int state, RECT* r) {
  RECT area = *r;
  FillButtonFace(dc, &area, colour_, state);
  const int w = r->right - r->left, h = r->bottom - r->top;
  const std::string caption = ShownText(caption_, sizeof caption_);
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(kWindowText);
  // The text height is a quarter of the button but at least 10: a button 60 high gets 15, one 30
  // high gets 10.
  dc.SetFont(LookFont(4, std::max(10, h / 4), FW_NORMAL));
  if (defaultPicture_) {
    // The default picture over the whole button with the caption over it.
    if (HostIcon* icon = HostLoadIconSized(kDefaultGroupPicture, std::min(w, h))) {
      // The icon is a square of the shorter side, centred along the longer one. On a 100 by 60
      // button it is 60 wide and starts 20 from the left and 0 from the top.
      HostDrawIcon(&dc, icon, r->left + (w - std::min(w, h)) / 2, r->top + (h - std::min(w, h)) / 2, std::min(w, h));
      // This icon is loaded anew at each paint and must be released here; the cached picture
      // further down is not released by the paint.
      HostDestroyIcon(icon);
    }
    RECT text{r->left + 3, r->top + 2, r->right - 3, r->bottom - 2};
    dc.DrawText(caption, &text, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    return;
  }
  RECT text{r->left + 3, r->top + 2, r->right - 3, r->bottom - 2};
  // A path starting with a blank counts as no picture; path_ holds a single blank until SetPicture
  // is first called.
  if (path_[0] && path_[0] != ' ') {
    // Six pixels stay free on each side. The lower limit of 1 keeps the requested size positive on
    // a button of 12 pixels or less.
    const int pw = std::max(1, w - 12), ph = std::max(1, h - 12);
    if (const HostPicture* picture = HostImageCacheGet(path_, pw, ph)) {
      const RECT at{r->left + 6, r->top + 6, r->left + 6 + pw, r->top + 6 + ph};
      HostDrawPicture(&dc, picture, &at);
      dc.DrawText(caption, &text, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
      return;
    }
  }
  dc.DrawText(caption, &text, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
}

// ---- the number and name button

OvGrupaNazwaButton::OvGrupaNazwaButton(int controlId) : OvCustomButton(controlId, 5, 0) {}

int OvGrupaNazwaButton::GetText(char* out, int outSize, int, int) {
  return GuardedCallback(0, [&] {
    if (!out || outSize <= 0 || group_ < 0) return 0;
    const uint8_t* row = HostProductGroupTable(group_);
    char name[33] = {};
    // The name is taken from offset 2 of the group's row, at most 31 bytes. The zeroed 33-byte
    // buffer keeps it terminated even when the field is full, and a group without a row gives just
    // the number and the dot, such as "7.".
    if (row) std::memcpy(name, row + 2, 31);
    std::snprintf(out, static_cast<size_t>(outSize), "%d.%s", group_, name);
    return 1;
  });
}

void OvGrupaNazwaButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintFace(dc, state, r); });
}

void OvGrupaNazwaButton::PaintFace(platform::Canvas& dc, int state, RECT* r) {
  // Without a group not even the face is painted, so whatever was under the button stays.
  if (group_ < 0) return;
  RECT area = *r;
  FillButtonFace(dc, &area, kNoColour, state);
  RECT inner{r->left + 4, r->top + 4, r->right - 4, r->bottom - 4};
  dc.SetTextBackground(kNoColour);
  dc.SetFont(LookFont(3, 16, FW_BOLD));
  dc.SetTextColour(kNumberColour);
  char number[16];
  std::snprintf(number, sizeof number, "%d", group_);
  // The number gets its own copy of the rectangle, so the name below is still centred in the whole
  // inside.
  RECT corner = inner;
  dc.DrawText(number, &corner, DT_LEFT | DT_TOP | DT_SINGLELINE);
  const uint8_t* row = HostProductGroupTable(group_);
  char name[33] = {};
  if (row) std::memcpy(name, row + 2, 31);
  dc.SetTextColour(kWindowText);
  dc.DrawText(ShownText(name, sizeof name), &inner, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
}

// ---- the group list

ListaGrupTowarow::ListaGrupTowarow(WDialogBase* owner, int rowSlot, int firstButton, int buttonCount, int columns,
                                   int pageBack, int pageForward, GroupOfRow groupOfRow, void* groupOwner)
    : ListaPrzyciskowa(owner, rowSlot, 0, firstButton, buttonCount, columns),
      groupOfRow_(groupOfRow),
      groupOwner_(groupOwner) {
  SetScrollButtons(-1, 0, pageBack, pageForward, 0, 0, 0);
}

// A refused object is deleted here. After a successful attach the host's control slot refers to it
// too, so the caller must not delete the returned pointer.
OvGrupaObrazekButton* CreateGroupPictureButton(int firstButton, int cell) {
  MESORA_TRACE(-637604);
  auto* b = new OvGrupaObrazekButton(firstButton + cell);
  if (HostAttachControlObject(firstButton + cell, b) < 0) {
    delete b;
    return nullptr;
  }
  HostSetControlFlag(firstButton + cell, OddEvenState(cell), 1);
  b->SetState(0);
  return b;
}

void ListaGrupTowarow::AttachButtons() {
  MESORA_TRACE(-637603);
  // The list keeps pointers for at most 64 cells. Cells beyond that, and those whose control took
  // no object, are filled by the base class in FillItemText.
  const int n = std::min(ButtonCount(), static_cast<int>(sizeof buttons_ / sizeof buttons_[0]));
  for (int i = 0; i < n; ++i) buttons_[i] = CreateGroupPictureButton(FirstButton(), i);
}

int LayOutProductButtons(ListaPrzyciskowa& products, int wide) {
  MESORA_TRACE(-6880001);
  const bool isWide = products.FirstButton() == kWideFirst;
  // The first button is the only record of the present layout, so asking for the layout already in
  // force returns before anything moves.
  if ((wide != 0) == isWide) return 0;
  // All four places are read before any control is moved, so a failure leaves the window as it
  // was. The wide grid puts these same four controls back on their own places, which keeps the
  // references valid for the next change.
  HostPlacement ref[4] = {};
  for (int i = 0; i < 4; ++i)
    if (HostGetControlPlacement(kReferenceButton + i, &ref[i]) < 0) return -1;
  auto place = [](int id, const HostPlacement& from, int rows) {
    HostPlacement p = from;
    p.y = static_cast<int16_t>(from.y + rows * from.height);
    HostSetControlPlacement(id, &p);
  };
  int count = products.ButtonCount();
  int first = 0;
  if (wide) {
    count += kWideExtra;
    first = kWideFirst;
    // Cell k goes to column k % 4 and row k / 4: the last of 31, k = 30, stands in column 2 of row
    // 7.
    for (int k = 0; k < count; ++k) place(first + k, ref[k % 4], k / 4);
  } else {
    for (int id = kWideFirst; id < kNormalFirst; ++id) HostSetControlFlag(id, dialogs::kHidden, 1);
    count = std::max(count - kWideExtra, 1);
    first = kNormalFirst;
    for (int k = 0; k < count && k < 16; ++k) place(first + k, ref[k % 4], k / 4);
    // The buttons after the sixteenth continue below in the first two columns only: i = 5 gives
    // column 1, row 6.
    for (int i = 0; i < 6 && 16 + i < count; ++i) place(first + 16 + i, ref[i % 2], 4 + i / 2);
  }
  // The page-scroll pair takes the place of one reference button: the
  // last column in the wide grid, the first in the normal one.
  const HostPlacement& half = ref[wide ? 3 : 0];
  HostPlacement up{}, down{};
  if (HostGetControlPlacement(kPageUp, &up) >= 0 && HostGetControlPlacement(kPageDown, &down) >= 0) {
    up.x = half.x;
    up.width = static_cast<int16_t>(half.width / 2);
    down.x = static_cast<int16_t>(up.x + up.width);
    // The second button takes the remainder, so an odd width loses no pixel: 85 splits into 42 and
    // 43. Only x and width change; both keep their own y and height.
    down.width = static_cast<int16_t>(half.width - up.width);
    HostSetControlPlacement(kPageUp, &up);
    HostSetControlPlacement(kPageDown, &down);
  }
  // This records the new layout in the list, since the next call tells the layouts apart by the
  // first button.
  products.SetButtons(first, count);
  // The drawn buttons on the moved controls take their new size.
  for (int i = 0; i < count; ++i)
    if (auto* b = dynamic_cast<OvCustomButton*>(HostControlObjectSlot(first + i))) b->Refresh();
  products.Refresh();
  return 1;
}

int ListaGrupTowarow::SetLayout(int wide) {
  MESORA_TRACE(-637605);
  return products_ ? LayOutProductButtons(*products_, wide) : -1;
}

int ListaGrupTowarow::HandleEvent(short controlId, short eventCode, int* handled) {
  if (eventCode == dialogs::kStart) {
    GuardedCallback([&] {
      // The panels take their colours where the template gives them the
      // place of the group and product panels (a panel elsewhere stays
      // as the template paints it).
      for (int i = 0; i < 2; ++i) {
        const int id = i == 0 ? kPanelFirst : kPanelSecond;
        HostPlacement panel{}, first{};
        if (HostGetControlPlacement(id, &panel) < 0 || HostGetControlPlacement(FirstButton(), &first) < 0) continue;
        // The test is horizontal only: a panel at x 20 and 180 wide qualifies when the first group
        // button starts at 20 to 199.
        if (first.x < panel.x || first.x >= panel.x + panel.width) continue;
        HostAttachStaticObject(id, new OvCustomBackground(id, static_cast<uint32_t>(panelColours_[i])));
      }
      SetColours(kNormalColour, kChosenColour);
      SetScrollColours(0xC866AA4D, 0x325CC05C);
    });
  }
  // The base class gets each event, the start included, after the colours are set.
  return ListaPrzyciskowa::HandleEvent(controlId, eventCode, handled);
}

void ListaGrupTowarow::FillItemText(int buttonId, int row, const char* text) {
  GuardedCallback([&] {
    const int cell = buttonId - FirstButton();
    OvGrupaObrazekButton* b =
        cell >= 0 && cell < static_cast<int>(sizeof buttons_ / sizeof buttons_[0]) ? buttons_[cell] : nullptr;
    if (!b) {
      ListaPrzyciskowa::FillItemText(buttonId, row, text);
      return;
    }
    // The control keeps the caption too (the host's text form of the window).
    HostSetControlText(buttonId, text);
    // Without the callback the group is -1, which like group 0 gives an empty file name, so a row
    // with text shows the default picture.
    const int group = groupOfRow_ ? groupOfRow_(groupOwner_, row) : -1;
    // Group 0 ("Inne") never has a picture of its own.
    b->SetPictureAndCaption(group > 0 ? HostGroupPictureFile(group) : "", text);
    // The drawn button keeps a colour of its own, so it is set at each fill from the same two
    // constants the list was given at the start.
    b->SetColour(row == CurrentRow() ? kChosenColour : kNormalColour);
  });
}

}  // namespace mesora
