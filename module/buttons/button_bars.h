#pragma once
// The order window's function-button bar: nine positions in six sets, each
// position holding one command of the order command table (or nothing),
// and the "Przyciski" switch that goes from one set to the next. Every
// waiter has a layout of his own, packed into 54 bytes of his operator
// record; the window unpacks it into the current layout when it starts and
// when another waiter logs in.
#include <cstdint>

#include "hostapi/buttons.h"

namespace mesora {

struct OrderCommand;

inline constexpr int kBarSets = 6;
inline constexpr int kBarPositions = 9;
inline constexpr int kBarLayoutSize = kBarSets * kBarPositions;  // 54
// Control ids: the nine positions and the set switch.
inline constexpr int kBarFirstButton = 17932;
inline constexpr int kBarLastButton = kBarFirstButton + kBarPositions - 1;
inline constexpr int kBarSetSwitch = 17857;

// A layout: command indices (1-95 an entry of the command table, 0 empty)
// set after set, position p of set s at s * 9 + p.
using ButtonBarLayout = int32_t[kBarLayoutSize];

// The built-in layout and the current one (module data; one order window
// at a time uses it). At load the current layout is the default with set 4,
// position 4 empty.
const int32_t* DefaultButtonBarLayout();
int32_t* CurrentButtonBarLayout();

// direction 1: the current layout into the 54 bytes (54 zeros when it is
// the default; a negative index as 0); direction 0: the bytes into the
// current layout (54 zeros give the default).
void PackButtonBarLayout(uint8_t* packed, int direction);

// The command index at (set, position) of the current layout; 0 for an
// empty position, a position outside the layout, or an index that names no
// command of the table (stored bytes go up to 255, the table has 95).
int BarCommandIndex(int set, int position);

// The set after a press on "Przyciski": the next set (cyclically, a
// negative set counting as 5) holding a command; the set itself when no
// other does.
int NextButtonSet(int set);

// For a bar position's control id the control id of the command standing
// there (-1 for an empty position); any other id unchanged.
int MapBarButtonToCommand(int set, int controlId);

// Shows the set on the running window's bar (a negative set does nothing).
void ShowButtonSet(int set);
// Shows one bar control with the command of that index (-1: empty); the
// icon size is worked out by the first call (negative *iconSize) and kept.
void ShowBarButton(int controlId, int commandIndex, int* iconSize);

// Gives the first command with that control id new pictures and caption
// (the caption is copied; null keeps none). 1 when the command stands on
// the set (set >= 0), so the caller shows the set again; else 0.
int SetOrderCommandLook(int set, int commandId, int picture, int picture2, const char* caption);

// Host calls on every bar button of the set whose command has the id.
void RedrawCommandOnBar(int set, int commandId);
void ColourCommandOnBar(int set, int commandId, uint32_t colour);
void FlagCommandOnBar(int set, int commandId, uint32_t mask, int on);
// FlagCommandOnBar for each id of the list ended by 0 or -1.
void FlagCommandsOnBar(int set, uint32_t mask, int on, ...);

// A caption-and-picture button of the bar (and of the bar editor): the
// picture above, the caption word-wrapped below, in the face colour and
// state the control has in its dialog. The second picture is shown while
// the button is pressed. With drawing off it paints nothing.
class OvNapisIkonaButton : public OvCustomButton {
 public:
  // iconSize: the pictures' size in pixels (0 or less: worked out from the
  // button's height at each paint); a null caption is the control's own
  // text in its dialog; fontKind: the host's look font of the caption.
  OvNapisIkonaButton(int controlId, int picture, int picture2, const char* caption, int iconSize = 0,
                     int fontKind = 4);
  ~OvNapisIkonaButton() override;
  // The caption is the control's own: nothing here.
  int GetText(char* out, int outSize, int width, int lines) override { return 0; }
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;
  void SetDrawing(int on) { draw_ = on; }
  const char* Caption() const { return caption_; }
  int Picture() const { return picture_; }

 private:
  void PaintFace(platform::Canvas& dc, int state, RECT* r);
  char caption_[128] = {};
  bool ownCaption_ = true;
  int fontKind_ = 4;
  int picture_ = -1;
  int picture2_ = -1;
  int iconSize_ = 0;
  int draw_ = 1;
};

// Attaches a new caption-and-picture button to the control (the dialog
// owns it); null when the control takes none.
OvNapisIkonaButton* AttachBarButton(int controlId, int picture, int picture2, const char* caption,
                                    int iconSize = 0, int fontKind = 4);

// The command buttons of a screen of its own (the working screen's): a
// caption-and-picture button on every control of the entries of the
// picture-table object (OrderCommand entries up to one with control id 0)
// with the entry's pictures, the caption the control has, the host's look
// font 3 and the icon size of each control; the first entry's button gets
// the host's current colour scheme. The buttons made.
int CreateFunctionButtons(const HostPictureTable* pictures);

// The window's share: the set on show, the start (the waiter's layout
// unpacked and set 0 shown) and the switch.
struct ButtonBar {
  int shown = 0;
  // Unpacks the waiter's packed layout (null: the default) and shows set 0.
  void Start(const uint8_t* packed);
  // A press on the switch: the next set shown.
  void Switch();
  // The command a control id stands for on the set shown.
  int Command(int controlId) const { return MapBarButtonToCommand(shown, controlId); }
};

}  // namespace mesora
