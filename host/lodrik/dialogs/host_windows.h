#pragma once
// The host's own small windows, drawn by the dialog runtime like any
// screen: the message box, the number pad, the progress window and the
// on-screen keyboard. Headless the host answers them without a window
// (queued answers, defaults); with a window system (orvanta --window) they
// appear as windows a person answers. A script can run the box and the
// number pad headless too (the host program's `box` and `numberpad`
// lines), which is how their pictures are made.
#include <cstdint>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "platform/types.h"

namespace lodrik __attribute__((visibility("default"))) {

// Runs a message box as a dialog and returns the code of the button
// pressed: OK 0x5001, Cancel (Esc, the window's close) 0x5002, Yes 0x5009,
// Retry 0x5005, Ignore 0x5006; the caller's own buttons give 0x5009,
// 0x5003, 0x5004, ... in their order. A timed box ends by itself after its
// time with the answer it has headless. `scripted`: the script's steps
// drive it (else only the user does).
int RunBoxWindow(const ShownBox& box, bool scripted = false);
// Runs the number pad: the number taken with OK (the preset when nothing
// was typed), -1 when cancelled; a maximum above 0 caps what can be typed.
// With autoCloseMs above 0 it closes by itself (-2) when no key was pressed
// for that long (each key starts the time again).
int RunNumberPadWindow(const std::string& promptUtf8, int maximum, int preset, bool scripted = false,
                       int autoCloseMs = 0);
// The PIN pad: the number pad whose display shows a dot for each digit
// typed (the digits are never shown); the PIN taken with OK (0 when
// nothing was typed), -1 when cancelled.
int64_t RunPinPadWindow(const std::string& promptUtf8, int64_t maximum, bool scripted = false);

// The progress window (with a window system only; nothing headless): shown
// by Begin, moved by Position, closed by End. Cancelled says whether the
// user closed it or pressed its button since Begin.
void ProgressWindowBegin(const std::string& titleUtf8, int from, int to);
void ProgressWindowPosition(int position);
bool ProgressWindowCancelled();
void ProgressWindowEnd();

// The on-screen keyboard window (with a window system only): while it is
// shown, its keys type into the dialog on top as typed keys do.
void ScreenKeyboardWindow(bool show);
bool ScreenKeyboardWindowShown();
// The colour behind the keys of the shown keyboard (a screen gives it
// its own background's), until the keyboard closes.
void ColourScreenKeyboardWindow(COLORREF colour);
// Moves the on-screen keyboard's window (when shown) clear of the lower
// part of the dialog on top, and the dialog where it has to go for that
// (ScreenKeyboardSpot).
// A dialog too tall for the keyboard to lie beside it has it over itself:
// under the point it put the keyboard under (HostPlaceScreenKeyboard, in
// the dialog's pixels) when it gave one since the keyboard last opened
// otherwise, else along the monitor's upper edge.
void PlaceScreenKeyboardWindow();
bool ScreenKeyboardPoint(POINT* at);
void ForgetScreenKeyboardPoint();
// The top left corners of an on-screen keyboard of the size given and of
// the dialog's window (empty: no dialog) on the monitor.
struct ScreenKeyboardPlaces {
  POINT keyboard{}, dialog{};
};
ScreenKeyboardPlaces ScreenKeyboardSpot(const RECT& monitor, const RECT& dialog, int width, int height);

}  // namespace lodrik
