#pragma once
// The host's scaling of a full screen: while an object of it lives, the
// module's screens fill the whole screen with a character grid of their
// own, on a background of their own, and the controls are drawn at the
// grid's scale. Restore (or the end of the object) gives back what the
// host had before, so scopes nest: each one gives back the state it found.
// Host class, linked from the host core library.
#include <cstdint>

#include "hostapi/adjustable.h"
#include "hostapi/buttons.h"

// The scaling description the host asks for when the grid is set: font
// faces and weights and two numbers of the scale (laid out as
// OvWejscieWMesora::GetScaleSettings fills it).
inline constexpr int kScaleSettingsSize = 114;

class HOST_CLASS_API SkalujDuzyEkran : public virtual OvAdjustableProxy {
 public:
  // screen: the window the scope fills (the module screen); flags: 0.
  // Keeps the host's scale, background and grid to give them back.
  SkalujDuzyEkran(OvAdjustable* screen, int flags);
  // The first slot: fills the host's scaling description for a grid of
  // a columns and b rows. The host's own: its fonts and the scale numbers
  // of a plain screen.
  virtual void GetScaleSettings(uint8_t* description, int a, int b);
  virtual ~SkalujDuzyEkran();
  SkalujDuzyEkran(const SkalujDuzyEkran&) = delete;
  SkalujDuzyEkran& operator=(const SkalujDuzyEkran&) = delete;

  // The full screen's background colour (0x00BBGGRR).
  void SetBackground(COLORREF colour);
  // The grid of width x height character cells the screens are laid out
  // in. The screen scale follows: the host's full screen holds 100 x 30
  // cells at scale 1000, so a grid of fewer cells draws larger. grid: the
  // caller's grid description (kept as given, may be null); flags -1.
  // Widths or heights below 1 change nothing.
  void SetGrid(int width, int height, const void* grid, int flags);
  // Gives back the scale, background and grid the object found; a second
  // call does nothing.
  void Restore();

  OvAdjustable* Screen() const { return screen_; }

 private:
  OvAdjustable* screen_;
  int savedScaleX_, savedScaleY_;
  int64_t savedBackground_;
  int savedGridWidth_, savedGridHeight_;
  int restored_ = 0;
};
