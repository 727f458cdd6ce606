#pragma once
// The host's dialogs as the module sees them: the base class of the
// module's dialog objects, the events its procedures receive and the
// answers they give, and the shapes the dialog host functions take.
//
// A dialog runs one template of the module's template block. Its data
// record is bound to the controls by position (lodrik::DataRecordLayout):
// at the start the record is shown in the controls, and when the dialog
// ends with anything but Cancel the controls are written back into it.
// Control functions act on the running (innermost) dialog; control 0 is
// the dialog itself.
#include <cstdint>

#include "hostapi/types.h"

namespace dialogs {

// Events (the second argument of an event procedure).
inline constexpr short kStart = -2;    // the dialog starts; control 0
inline constexpr short kTypedKey = -1;  // a typed character; control = the character
inline constexpr short kChange = 0;    // an input field's content changed
inline constexpr short kCommand = 1;   // a button, a key or a command; control = its id
inline constexpr short kClosing = 2;   // the dialog is about to end; control = the end code
inline constexpr short kSelect = 4;    // a list's or drop-down's current row changed
inline constexpr short kHold = 8;      // a long press on a control
inline constexpr short kTick = 10;     // a tick of the dialog timer (HostSetDialogTimer)

// Answers of event procedures; a control id answered is the control to go
// to (a list answered is also reloaded and redrawn).
inline constexpr int kDefault = 0;        // not handled: the host acts by default
inline constexpr int kHandled = -2;       // handled (to kClosing: the dialog stays)
inline constexpr int kShowData = 4098;    // handled, the controls shown again
inline constexpr int kEndAsOk = 4115;     // end the dialog as after OK

// End codes (and the ids of the OK and Cancel buttons).
inline constexpr int kOk = 0x5001;
inline constexpr int kCancel = 0x5002;
inline constexpr int kAutoClosed = 20486;  // a WAutoCloseDialog left alone

// Answers of the host's message boxes beside OK and Cancel.
inline constexpr int kYes = 0x5009;
inline constexpr int kRetry = 0x5005;
inline constexpr int kIgnore = 0x5006;

// The answer of the caller's own button `index` (from 0) of a message box
// (HostMessageBoxButtons, HostTimedMessageBoxButtons), in a window as when
// a script or test answers it: in turn 0x5009, 0x5003, 0x5004, 0x5005, ...
// A style that shows the Ignore button lends its buttons to the first
// captions: 0x40 on an OK box (kind 1) OK and Ignore, 0x60 on kind 8
// Retry, Ignore and Cancel; further captions take the answers of the turn
// that none of those has, in turn. Esc answers Cancel; 0 for a button past
// the last answer.
constexpr int OwnButtonAnswer(int style, int index) {
  const int kind = style & 0xF;
  int lent[3] = {0, 0, 0};
  int count = 0;
  if (kind == 0x8 && (style & 0x60) == 0x60) {
    lent[0] = kRetry, lent[1] = kIgnore, lent[2] = kCancel;
    count = 3;
  } else if (kind == 0x1 && (style & 0x40)) {
    lent[0] = kOk, lent[1] = kIgnore;
    count = 2;
  }
  if (index < 0) return 0;
  if (index < count) return lent[index];
  constexpr int kInTurn[] = {kYes, 0x5003, 0x5004, 0x5005, 0x5006, 0x5007, 0x5008};
  int position = 0;
  for (int code : kInTurn) {
    bool taken = false;
    for (int i = 0; i < count; ++i) taken = taken || lent[i] == code;
    if (taken) continue;
    if (position++ == index - count) return code;
  }
  return 0;
}

// Control state bits (HostSetControlFlag, HostSetControlsFlag).
inline constexpr uint32_t kDisabled = 0x2;
inline constexpr uint32_t kHidden = 0x800;
inline constexpr uint32_t kRepaint = 0x8000;       // not kept: asks for a repaint (control 0: all)
inline constexpr uint32_t kTranslatable = 0x10000;

// HostUpdateDialogData directions.
inline constexpr int kDataToControls = 0;
inline constexpr int kControlsToData = 1;

// Handler slots of WDialogBase (HostMakeThunk).
inline constexpr int kEventSlot = 1;

}  // namespace dialogs

// A control's place in its dialog, in character cells as in the template
// (control 0: the dialog's own column, row and size).
struct HostPlacement {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
};

// The base of the module's dialog objects. Its handlers are numbered slots:
// slot 1 is the event procedure HandleEvent; a dialog object binds one slot
// to a dialog with HostMakeThunk. Event slots answer as event procedures
// do; list slots give row texts: HandleSlot(slot, -1, 0) answers the number
// of rows, HandleSlot(slot, row, 0) the address of the row's text (module
// code page; columns separated by '\r') or 0 for none.
class __attribute__((visibility("default"))) WDialogBase {
 public:
  WDialogBase();
  virtual ~WDialogBase();
  WDialogBase(const WDialogBase&) = delete;
  WDialogBase& operator=(const WDialogBase&) = delete;

  // Slot 1: the event procedure. The base answers 0 (the host's default).
  virtual int HandleEvent(short controlId, short eventCode);
  // Every slot: slot 1 goes to HandleEvent; the base answers 0 to others.
  virtual intptr_t HandleSlot(int slot, short a, short b);
};

// A dialog that ends by itself with 20486 when left alone: after the armed
// time of the host's clock without input the host asks it to end (event 2
// with 20486); its procedure may refuse with -2. Input (typed keys,
// changes, commands, choices, long presses) passed to the base HandleEvent
// starts the count-down again.
class __attribute__((visibility("default"))) WAutoCloseDialog : public WDialogBase {
 public:
  int HandleEvent(short controlId, short eventCode) override;
  // (Re)starts the count-down: autoCloseValue milliseconds (the idle
  // seconds x 1000 and a few more), 0 or less stops it. The second value is
  // the callers' (0 at the first start, the auto-close value again on a
  // restart); the count-down starts afresh either way.
  void ArmAutoClose(int autoCloseValue, int value);
  // Non-zero refuses a pending end with 20486 (the base: 0).
  virtual int KeepOpen();
  // The time (host clock, ms) the dialog is to end at; 0 when not armed.
  int64_t AutoCloseDeadline() const { return deadline_; }
  void DisarmAutoClose() { deadline_ = 0; }

 private:
  int armed_ = 0;
  int64_t deadline_ = 0;
};
