#pragma once
// Adjustable windows: a screen rectangle and a value the host keeps for a
// window whose layout follows the screen. The module's global screen object
// is one of them, and every module window takes it as its owner. Host
// classes, linked from the host core library.
#include <string>

#include "platform/types.h"

class __attribute__((visibility("default"))) OvAdjustable {
 public:
  OvAdjustable() = default;
  virtual ~OvAdjustable();
  OvAdjustable(const OvAdjustable&) = delete;
  OvAdjustable& operator=(const OvAdjustable&) = delete;

  const RECT& ScreenRect() const { return screen_; }
  void SetScreenRect(const RECT& r) { screen_ = r; }
  int Value() const { return value_; }
  void SetValue(int v) { value_ = v; }
  // The screen changed under the window (a full-screen scope ended): the
  // rectangle and value it kept are forgotten, so the next layout measures
  // the screen again.
  virtual void Refresh();
  int Refreshes() const { return refreshes_; }

 private:
  int refreshes_ = 0;
  RECT screen_{};
  int value_ = -1;
};

class __attribute__((visibility("default"))) OvAdjustableWindow : public OvAdjustable {
 public:
  explicit OvAdjustableWindow(const char* name = "") : name_(name ? name : "") {}
  ~OvAdjustableWindow() override;
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

// An adjustable window whose placement is kept in the host's settings
// under its name.
class __attribute__((visibility("default"))) OvIniAdjustableWindow : public OvAdjustableWindow {
 public:
  explicit OvIniAdjustableWindow(const char* name = "") : OvAdjustableWindow(name) {}
  ~OvIniAdjustableWindow() override;
};

// The host's keeper of the drawing objects a window's layout made at its
// scale (fonts, pictures), bound to the window; they go with it.
class __attribute__((visibility("default"))) OvAdjustableManager {
 public:
  explicit OvAdjustableManager(OvAdjustable* owner = nullptr) : owner_(owner) {}
  ~OvAdjustableManager();
  OvAdjustableManager(const OvAdjustableManager&) = delete;
  OvAdjustableManager& operator=(const OvAdjustableManager&) = delete;

  void Bind(OvAdjustable* owner) { owner_ = owner; }
  OvAdjustable* Owner() const { return owner_; }

 private:
  OvAdjustable* owner_;
};
