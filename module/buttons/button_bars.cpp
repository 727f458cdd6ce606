// The function-button bar of the order window: the layouts and their
// packed form, the sets shown on the bar and the commands' looks.
#include "module/buttons/button_bars.h"

#include <cstdarg>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "platform/types.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/button_faces.h"
#include "module/buttons/order_commands.h"

namespace mesora {
namespace {

// Entries are command indices counted from 1, with 0 for an empty position. Packing stores each in
// one byte, so an index must not exceed 255.
constexpr int32_t kDefaultLayout[kBarLayoutSize] = {
    7,  8,  9,  65, 2,  14, 4,  3,  1,   // set 1
    11, 12, 13, 5,  6,  15, 16, 17, 18,  // set 2
    19, 20, 21, 22, 23, 24, 25, 29, 1,   // set 3
    26, 27, 28, 10, 31, 32, 33, 34, 1,   // set 4
    35, 36, 37, 56, 60, 0,  0,  0,  1,   // set 5
    43, 44, 45, 46, 47, 48, 49, 50, 1,   // set 6
};

// Before a layout is unpacked, the current one differs from the defaults in entry 4 * 9 + 4 = 40,
// where 60 is replaced by 0. Packing it in that state therefore writes real bytes, not the
// all-zero form.
struct CurrentLayout {
  int32_t entries[kBarLayoutSize];
  CurrentLayout() {
    std::memcpy(entries, kDefaultLayout, sizeof entries);
    entries[4 * kBarPositions + 4] = 0;
  }
};

// The layout is built on first use and lives until the program ends, so pointers handed out by
// CurrentButtonBarLayout stay valid.
CurrentLayout& Current() {
  static CurrentLayout layout;
  return layout;
}

// Captions given by SetOrderCommandLook live here, one per table entry, so
// a caller's buffer may go as soon as the call returns.
constexpr int kCaptionSize = 128;
char givenCaptions[kOrderCommandEntries][kCaptionSize];

// The table entry of a command index, null for an index that names none.
const OrderCommand* EntryOfIndex(int index) {
  // Index 0 is refused here. ShowBarButton fetches that entry itself for the set switch.
  if (index < 1 || index > OrderCommandCount()) return nullptr;
  return GetOrderCommand(kOrderCommandLeadingEmpty + index);
}

bool ValidSet(int set) { return set >= 0 && set < kBarSets; }

}  // namespace

const int32_t* DefaultButtonBarLayout() { return kDefaultLayout; }
int32_t* CurrentButtonBarLayout() { return Current().entries; }

// Direction 1 packs the current layout into the bytes; other values unpack the bytes into it. The
// buffer must hold 54 bytes. All zeros stand for the default layout in both directions.
void PackButtonBarLayout(uint8_t* packed, int direction) {
  MESORA_TRACE(-637001);
  int32_t* current = Current().entries;
  if (direction == 1) {
    if (std::memcmp(current, kDefaultLayout, sizeof kDefaultLayout) == 0) {
      std::memset(packed, 0, kBarLayoutSize);
      return;
    }
    // Indices are clamped to a byte, so -5 is stored as 0 and 300 as 255.
    for (int i = 0; i < kBarLayoutSize; ++i)
      packed[i] = static_cast<uint8_t>(current[i] < 0 ? 0 : current[i] > 255 ? 255 : current[i]);
    return;
  }
  bool allZero = true;
  for (int i = 0; i < kBarLayoutSize; ++i) allZero = allZero && packed[i] == 0;
  if (allZero) {
    std::memcpy(current, kDefaultLayout, sizeof kDefaultLayout);
    return;
  }
  for (int i = 0; i < kBarLayoutSize; ++i) current[i] = packed[i];
}

// A set or position out of range gives 0, as does an entry that names no command, so callers need
// no range checks of their own.
int BarCommandIndex(int set, int position) {
  if (!ValidSet(set) || position < 0 || position >= kBarPositions) return 0;
  const int index = Current().entries[set * kBarPositions + position];
  return EntryOfIndex(index) ? index : 0;
}

int NextButtonSet(int set) {
  MESORA_TRACE(-637002);
  // An invalid set counts as the last one, which makes the search begin at set 0.
  if (set < 0 || set >= kBarSets) set = kBarSets - 1;
  // The five other sets are tried in turn, wrapping from 5 to 0, and sets without a command are
  // skipped. If none has one, the same set is returned.
  for (int step = 1; step < kBarSets; ++step) {
    const int s = (set + step) % kBarSets;
    for (int p = 0; p < kBarPositions; ++p)
      if (BarCommandIndex(s, p) > 0) return s;
  }
  return set;
}

int MapBarButtonToCommand(int set, int controlId) {
  MESORA_TRACE(-637003);
  // Controls outside the bar keep their own id, so the caller can pass any control through. An
  // empty bar position gives -1.
  if (controlId < kBarFirstButton || controlId > kBarLastButton) return controlId;
  const OrderCommand* c = EntryOfIndex(BarCommandIndex(set, controlId - kBarFirstButton));
  return c ? c->id : -1;
}

namespace {

// The size of the pictures that fit a control of the running dialog.
int ControlIconSize(int controlId) {
  RECT outer{}, inner{};
  return HostGetControlArea(controlId, &outer, &inner) >= 0
             ? HostIconSizeFor(inner.bottom - inner.top, inner.right - inner.left)
             : 0;
}

}  // namespace

void ShowBarButton(int controlId, int commandIndex, int* iconSize) {
  MESORA_TRACE(-637004);
  // A negative size means not measured yet. The first button measured stores its size here, and
  // later calls with the same variable reuse it.
  if (*iconSize < 0) *iconSize = ControlIconSize(controlId);
  // Index 0 is the set switch's own entry. A position without a command must therefore pass -1,
  // which finds no entry and draws blank.
  const OrderCommand* c = commandIndex == 0 ? GetOrderCommand(kOrderCommandLeadingEmpty) : EntryOfIndex(commandIndex);
  const char* caption = c && c->caption ? c->caption : "";
  // The control keeps the caption and pictures too (the host's text form
  // of the window and its hints read them).
  HostSetControlIcon(controlId, c ? c->picture : -1, c ? c->picture2 : -1, 0, nullptr);
  HostSetControlText(controlId, caption);
  AttachBarButton(controlId, c ? c->picture : -1, c ? c->picture2 : -1, caption, *iconSize);
}

int CreateFunctionButtons(const HostPictureTable* pictures) {
  MESORA_TRACE(-637014);
  const auto* table = static_cast<const OrderCommand*>(HostPictureCacheEntries(pictures));
  int made = 0;
  // The table ends at the first entry with id 0; a null table makes no buttons.
  for (const OrderCommand* c = table; c && c->id != 0; ++c) {
    // The null caption makes the button draw the caption its control has at paint time.
    OvNapisIkonaButton* button = AttachBarButton(c->id, c->picture, c->picture2, nullptr, ControlIconSize(c->id), 3);
    if (!button) continue;
    // The look scheme is set through the button of the first table entry only.
    if (c == table) HostButtonUseScheme(button, HostCurrentLookScheme());
    ++made;
  }
  return made;
}

void ShowButtonSet(int set) {
  MESORA_TRACE(-637005);
  if (set < 0) return;
  // Starting at -1 lets the first position set the picture size for the whole bar, including the
  // set switch.
  int iconSize = -1;
  for (int p = 0; p < kBarPositions; ++p) {
    const int index = BarCommandIndex(set, p);
    // An empty position comes back as 0 and is turned into -1, because 0 would show the set
    // switch's look.
    ShowBarButton(kBarFirstButton + p, index > 0 ? index : -1, &iconSize);
  }
  ShowBarButton(kBarSetSwitch, 0, &iconSize);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// Changes the look in the shared command table, whichever set is shown. The result is 1 when the
// command sits on the given set, so its button needs drawing again, and 0 otherwise or when the id
// is unknown.
int SetOrderCommandLook(int set, int commandId, int picture, int picture2, const char* caption) {
  MESORA_TRACE(-637006);
  // Skipping the leading entries makes a position in this table equal to the command index, so it
  // can be compared with BarCommandIndex below.
  OrderCommand* table = OrderCommandTable() + kOrderCommandLeadingEmpty;
  int entry = -1;
  for (int i = 0; i < kOrderCommandEntries && entry < 0; ++i)
    if (table[i].id == commandId) entry = i;
  if (entry < 0) return 0;
  table[entry].picture = picture;
  table[entry].picture2 = picture2;
  if (caption) {
    char* kept = givenCaptions[entry];
    // The table's own caption may be the one given back: copy through a
    // second buffer so source and target never overlap.
    char copy[kCaptionSize];
    std::strncpy(copy, caption, kCaptionSize - 1);
    // strncpy adds no closing zero when the caption fills the buffer, so a longer one is cut to
    // 127 characters here.
    copy[kCaptionSize - 1] = 0;
    std::memcpy(kept, copy, kCaptionSize);
    table[entry].caption = kept;
  } else {
    // A null caption removes the text; ShowBarButton then shows an empty one.
    table[entry].caption = nullptr;
  }
  if (set < 0) return 0;
  for (int p = 0; p < kBarPositions; ++p)
    if (BarCommandIndex(set, p) == entry) return 1;
  return 0;
}

namespace {

// Every bar control of the set whose command has the id.
template <class F>
void ForCommandOnBar(int set, int commandId, F&& act) {
  // The action receives a control id, not a position, and runs once for each position holding the
  // command.
  if (!ValidSet(set)) return;
  for (int p = 0; p < kBarPositions; ++p) {
    const OrderCommand* c = EntryOfIndex(BarCommandIndex(set, p));
    if (c && c->id == commandId) act(kBarFirstButton + p);
  }
}

}  // namespace

void RedrawCommandOnBar(int set, int commandId) {
  MESORA_TRACE(-637007);
  ForCommandOnBar(set, commandId, [](int id) { HostRedrawControl(id); });
}

void ColourCommandOnBar(int set, int commandId, uint32_t colour) {
  MESORA_TRACE(-637008);
  ForCommandOnBar(set, commandId, [colour](int id) { HostSetControlColor(id, colour); });
}

void FlagCommandOnBar(int set, int commandId, uint32_t mask, int on) {
  MESORA_TRACE(-637009);
  ForCommandOnBar(set, commandId, [mask, on](int id) { HostSetControlFlag(id, mask, on); });
}

// The ids must be passed as int and the list must end with 0 or -1. Without that end the loop
// would read past the arguments.
void FlagCommandsOnBar(int set, uint32_t mask, int on, ...) {
  MESORA_TRACE(-637010);
  va_list ids;
  va_start(ids, on);
  for (int id = va_arg(ids, int); id != 0 && id != -1; id = va_arg(ids, int)) FlagCommandOnBar(set, id, mask, on);
  va_end(ids);
}

// A null caption differs from an empty one: null makes PaintFace read the control's caption, while
// empty text is drawn as it is. The text is copied, so the caller's buffer may go.
OvNapisIkonaButton::OvNapisIkonaButton(int controlId, int picture, int picture2, const char* caption, int iconSize,
                                       int fontKind)
    : OvCustomButton(controlId, 5, 0),
      ownCaption_(caption != nullptr),
      fontKind_(fontKind),
      picture_(picture),
      picture2_(picture2),
      iconSize_(iconSize) {
  PutText(caption_, caption ? caption : "");
}

OvNapisIkonaButton::~OvNapisIkonaButton() = default;

void OvNapisIkonaButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintFace(dc, state, r); });
}

// Draws the face first, then the picture centred at the top, then the caption in the space that
// remains.
void OvNapisIkonaButton::PaintFace(platform::Canvas& dc, int state, RECT* r) {
  if (!draw_) return;
  const int id = GetControlId();
  const int controlState = HostControlState(id);
  // A negative state has high bits set and could pass the mask test, so it is ruled out first.
  const bool disabled = controlState >= 0 && (controlState & dialogs::kDisabled);
  RECT area = *r;
  FillButtonFace(dc, &area, HostControlColour(id), state);
  const int h = area.bottom - area.top, w = area.right - area.left;
  // The second picture shows while the button is pressed, if there is one.
  const int shown = (state & kButtonPressed) && picture2_ >= 0 ? picture2_ : picture_;
  int top = area.top + 2;
  // With a height of 64 an iconSize_ of 32 is used. At 60 it would exceed half the height, so a
  // size is looked up for 30 instead.
  if (shown >= 0) {
    // The bar's size, unless it would take more than half the button.
    const int size = iconSize_ > 0 && iconSize_ <= h / 2 ? iconSize_ : HostIconSizeFor(h / 2, w);
    // The icon is loaded and destroyed on each paint. If it cannot be loaded, top stays put and
    // the caption gets the full height.
    if (HostIcon* icon = size > 0 ? HostLoadIconSized(shown, size) : nullptr) {
      HostDrawIcon(&dc, icon, area.left + (w - size) / 2, top, size);
      HostDestroyIcon(icon);
      top += size + 1;
    }
  }
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(disabled ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0));
  dc.SetFont(LookFont(fontKind_, 13, FW_NORMAL));
  if (!ownCaption_) {
    // The control's caption, its hot letter's marks left out.
    char given[sizeof caption_] = {};
    // The buffer is as large as caption_ and dropping marks can only shorten the text, so the copy
    // fits.
    HostControlCaption(id, given, sizeof given);
    size_t n = 0;
    for (const char* c = given; *c; ++c)
      if (*c != '~') caption_[n++] = *c;
    caption_[n] = 0;
  }
  RECT text{area.left + 2, top, area.right - 2, area.bottom - 2};
  dc.DrawText(ShownText(caption_, sizeof caption_), &text, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
}

OvNapisIkonaButton* AttachBarButton(int controlId, int picture, int picture2, const char* caption, int iconSize,
                                    int fontKind) {
  MESORA_TRACE(-637013);
  auto* button = new OvNapisIkonaButton(controlId, picture, picture2, caption, iconSize, fontKind);
  // When the host refuses the object it is deleted here and null is returned. After success the
  // caller must not delete it.
  if (HostAttachControlObject(controlId, button) < 0) {
    delete button;
    return nullptr;
  }
  return button;
}

void ButtonBar::Start(const uint8_t* packed) {
  MESORA_TRACE(-637011);
  // The bytes are copied because PackButtonBarLayout takes a writable pointer. A null layout
  // leaves them zero, which unpacks to the defaults.
  uint8_t bytes[kBarLayoutSize] = {};
  if (packed) std::memcpy(bytes, packed, sizeof bytes);
  PackButtonBarLayout(bytes, 0);
  shown = 0;
  ShowButtonSet(shown);
}

void ButtonBar::Switch() {
  MESORA_TRACE(-637012);
  // With no other filled set the same one is drawn again.
  shown = NextButtonSet(shown);
  ShowButtonSet(shown);
}

}  // namespace mesora
