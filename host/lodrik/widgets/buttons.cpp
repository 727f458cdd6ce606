// The host's owner-drawn control classes: adjustable proxy, custom static
// and custom button.
#include "hostapi/buttons.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// Screen scale in thousandths, 1000 being unscaled. It is shared by every proxy in the process and
// is atomic, so it can be read while another thread sets it.
std::atomic<int> g_scaleX{1000};
std::atomic<int> g_scaleY{1000};

// value * num / den rounded to the nearest whole number, halves away from 0.
int MulDivRound(int64_t value, int64_t num, int64_t den) {
  // A zero denominator gives 0 instead of a division fault.
  if (den == 0) return 0;
  int64_t p = value * num;
  if (den < 0) {
    p = -p;
    den = -den;
  }
  // Rounds the magnitude and then restores the sign, so 5 / 2 gives 3 and -5 / 2 gives -3.
  int64_t q = p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
  return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// A mode of 0 or less scales pixels directly. A positive mode is the number of units per inch,
// brought to 96 pixels per inch: 12 at mode 72 and scale 1000 gives 12 * 96000 / 72000 = 16.
int Scale(int value, int mode, int perMille) {
  if (mode <= 0) return MulDivRound(value, perMille, 1000);
  return MulDivRound(value, int64_t{96} * perMille, int64_t{mode} * 1000);
}

}  // namespace

OvAdjustableProxy::OvAdjustableProxy() = default;
OvAdjustableProxy::~OvAdjustableProxy() = default;

void OvAdjustableProxy::ConstructDefault() { parent_ = nullptr; }
void OvAdjustableProxy::SetParent(void* parent) { parent_ = parent; }
int OvAdjustableProxy::ScaleX(int value, int mode) const { return Scale(value, mode, g_scaleX.load()); }
int OvAdjustableProxy::ScaleY(int value, int mode) const { return Scale(value, mode, g_scaleY.load()); }

void OvAdjustableProxy::SetScreenScale(int xPerMille, int yPerMille) {
  // A scale below 1 is raised to 1, so sizes never turn negative or vanish through a zero scale.
  g_scaleX = std::max(1, xPerMille);
  g_scaleY = std::max(1, yPerMille);
}
int OvAdjustableProxy::ScreenScaleX() { return g_scaleX.load(); }
int OvAdjustableProxy::ScreenScaleY() { return g_scaleY.load(); }

OvCustomStatic::OvCustomStatic(int controlId) : controlId_(controlId) {}
OvCustomStatic::~OvCustomStatic() = default;

void OvCustomStatic::Refresh() { ++refreshRequests_; }
void OvCustomStatic::Paint(platform::Canvas&, int, RECT*) {}
void OvCustomStatic::PaintBackground(platform::Canvas&, int, RECT*) {}

int OvCustomStatic::GetText(char* out, int outSize, int, int) {
  // The base control has no text, but the caller's buffer is still made a valid empty string.
  if (out && outSize > 0) out[0] = 0;
  return 0;
}

void OvCustomStatic::OnFocus(int) {}
int OvCustomStatic::AcceptsFocus() { return 0; }

void OvCustomStatic::Paint(platform::Canvas& canvas, const RECT& area) {
  rect_ = area;
  // Reset before painting, so a Refresh made while painting still counts as a new request.
  refreshRequests_ = 0;
  // Background and face each get their own copy of the area, so a change made by the first does
  // not reach the second.
  RECT background = area;
  PaintBackground(canvas, state_, &background);
  RECT face = area;
  Paint(canvas, state_, &face);
}

OvCustomButton::OvCustomButton(int controlId, int style, int flags)
    : OvCustomStatic(controlId), style_(style), flags_(flags) {}
OvCustomButton::~OvCustomButton() = default;

// Kind 1 sets the pressed bit and kind 2 clears it, each with a refresh; other kinds change
// nothing. The remaining state bits are kept.
int OvCustomButton::OnMouse(int kind, int, int) {
  if (kind == 1) {
    SetState(State() | kButtonPressed);
    Refresh();
  } else if (kind == 2) {
    SetState(State() & ~kButtonPressed);
    Refresh();
  }
  return 0;
}

int OvCustomButton::Event(int) { return 0; }

// Stores the two values without asking for a refresh.
void OvCustomButton::SetStyle(int look, int frame) {
  look_ = look;
  frame_ = frame;
}
