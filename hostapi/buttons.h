#pragma once
// The host's owner-drawn controls: the adjustable proxy (the screen scale a
// control is drawn at and its parent window), the custom static (a control
// that paints itself) and the custom button (a static with a button state
// word). Host classes, linked from the host core library; the dialog
// runtime paints them through HostControlObject.
//
// Also the records of the host's drawing functions (hostapi/ordinals/
// buttons.def): the bevel descriptor, the icon handle and the place of a
// control in character cells.
#include <cstdint>

#include "hostapi/control_object.h"
#include "hostapi/types.h"
#include "platform/types.h"

#define HOST_CLASS_API __attribute__((visibility("default")))

// The place of a control on the screen in character cells: column x, row y,
// width w and height h.
struct ControlPlace {
  int16_t x;
  int16_t y;
  int16_t w;
  int16_t h;
};
static_assert(sizeof(ControlPlace) == 8);

// The shades of a raised frame for HostDrawBevelFrame: outer and inner dark
// edges (bottom, right), the face, inner and outer light edges (top, left),
// a reserved word and the options word, whose top byte is the width in
// pixels of each of the two bands (0 counts as 1). HostBevelInit prepares
// the descriptor for drawing and HostBevelRelease frees what it prepared;
// the colours may be read but not changed in between.
struct BevelDescriptor {
  COLORREF outerDark;
  COLORREF innerDark;
  COLORREF face;
  COLORREF innerLight;
  COLORREF outerLight;
  uint32_t reserved;
  uint32_t options;
  void* prepared;  // the host's; null before HostBevelInit
};

// Button state bits the host hands to a control's painting.
constexpr int kButtonPressed = 0x1;
constexpr int kButtonHighlight = 0x20;
constexpr int kButtonNoFrame = 0x4000;

// The screen scale and parent of an adjustable window or control. The
// scale is in thousandths of the design size (1000: a design pixel is one
// screen pixel); one scale holds for the whole screen.
class HOST_CLASS_API OvAdjustableProxy {
 public:
  OvAdjustableProxy();
  virtual ~OvAdjustableProxy();
  OvAdjustableProxy(const OvAdjustableProxy&) = delete;
  OvAdjustableProxy& operator=(const OvAdjustableProxy&) = delete;

  // Back to the state of a new proxy (no parent).
  void ConstructDefault();
  void SetParent(void* parent);
  void* Parent() const { return parent_; }
  // A size of the design in pixels of the current screen. Mode 0: value x
  // scale / 1000; mode n > 0: the value is in units of n dots per inch,
  // value x 96 x scale / (n x 1000). Rounded to the nearest pixel, halves
  // away from zero.
  int ScaleX(int value, int mode) const;
  int ScaleY(int value, int mode) const;

  // The current screen's scale (thousandths, at least 1); the host sets it
  // when a screen opens.
  static void SetScreenScale(int xPerMille, int yPerMille);
  static int ScreenScaleX();
  static int ScreenScaleY();

 private:
  void* parent_ = nullptr;
};

// A control that paints itself. The runtime's paint (HostControlObject::
// Paint) keeps the area as the drawing rectangle, then calls
// PaintBackground and Paint with the state word and a copy of the area each.
// The virtual operations are declared in the order of the host's table.
class HOST_CLASS_API OvCustomStatic : public HostControlObject, public virtual OvAdjustableProxy {
 public:
  explicit OvCustomStatic(int controlId = 0);
  ~OvCustomStatic() override;

  // Asks the runtime to paint the control again (counts the requests; the
  // runtime clears the flag when it paints).
  virtual void Refresh();
  virtual void Paint(platform::Canvas& dc, int state, RECT* r);
  virtual void PaintBackground(platform::Canvas& dc, int state, RECT* r);
  // The control's text for the host's character-cell rendering: at most
  // outSize bytes with the terminator, for width cells and lines rows.
  // Answers 1 when it wrote a text, 0 when it has none.
  virtual int GetText(char* out, int outSize, int width, int lines);
  // Told when the control gains (1) or loses (0) the focus.
  virtual void OnFocus(int gained);
  // 1 when the control takes the keyboard focus.
  virtual int AcceptsFocus();

  void Paint(platform::Canvas& canvas, const RECT& area) final;

  // The drawing rectangle: the area of the last paint.
  const RECT& Rect() const { return rect_; }
  void GetRect(RECT* out) const { *out = rect_; }
  void SetRect(const RECT& r) { rect_ = r; }
  int GetControlId() const { return controlId_; }
  void SetControlId(int id) { controlId_ = id; }
  // The control's place in character cells, as its dialog shows it.
  void GetPlacement(ControlPlace* out) const { *out = place_; }
  void SetPlacement(const ControlPlace& place) { place_ = place; }
  // The state word handed to the painting (kButton* bits).
  int State() const { return state_; }
  void SetState(int state) { state_ = state; }
  // Repaint requests since the runtime last painted.
  int PendingRefresh() const { return refreshRequests_; }

 private:
  RECT rect_{0, 0, 0, 0};
  ControlPlace place_{0, 0, 0, 0};
  int controlId_ = 0;
  int state_ = 0;
  int refreshRequests_ = 0;
};

// An owner-drawn button. Style 5 paints the face itself; SetStyle keeps
// the look and the frame options. Pointer events (kind 1 press, 2 release,
// 4 or 8 a move with a button held) arrive through OnMouse; the press sets
// the pressed bit of the state word and the release clears it.
class HOST_CLASS_API OvCustomButton : public OvCustomStatic {
 public:
  OvCustomButton(int controlId, int style, int flags);
  ~OvCustomButton() override;

  // Answers as an event procedure does (0 = not handled).
  virtual int OnMouse(int kind, int x, int y);
  int Event(int code) override;

  void SetStyle(int look, int frame);
  int Style() const { return style_; }
  int Flags() const { return flags_; }
  int Look() const { return look_; }
  int Frame() const { return frame_; }

 private:
  int style_;
  int flags_;
  int look_ = 0;
  int frame_ = -1;
};
