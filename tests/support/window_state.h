#pragma once
// The dialog the host program waits in, as it reports it when started with
// ORVANTA_WINDOW_STATE: a window test acts on a window only once the host
// waits for input in it, and clicks at a picture's pixels where the
// window shows them (a window scaled to its screen shows them scaled).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"

namespace testsupport {

struct WaitingDialog {
  int templateId = 0;
  std::string window;  // the X id, as xdotool takes it
  double scale = 1;
  std::string title;   // UTF-8

  // A press at a pixel of the dialog's picture.
  void Click(int x, int y) const {
    Shell("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(x * scale + 0.5)) + " " +
          std::to_string(static_cast<int>(y * scale + 0.5)) + " click 1");
  }
  // Keys (xdotool's names) and typed text given to the dialog's window.
  void Keys(const std::string& keys) const { Shell("xdotool windowfocus --sync " + window + " key --delay 40 " + keys); }
  void Type(const std::string& text) const {
    Shell("xdotool windowfocus --sync " + window + " type --delay 40 '" + text + "'");
  }
};

inline std::optional<WaitingDialog> ReadWaitingDialog(const std::string& stateFile) {
  std::ifstream in(stateFile);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  std::istringstream fields(line);
  WaitingDialog d;
  if (!(fields >> d.templateId >> d.window >> d.scale)) return std::nullopt;
  fields.get();  // the one space before the title (which may begin with spaces)
  std::getline(fields, d.title);
  return d;
}

// Waits (at most `seconds`) until the host waits in a dialog the test
// wants; the dialog, or nothing when it did not come.
inline std::optional<WaitingDialog> WaitForDialog(const std::string& stateFile,
                                                  const std::function<bool(const WaitingDialog&)>& wanted,
                                                  int seconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (auto d = ReadWaitingDialog(stateFile); d && wanted(*d)) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

inline std::optional<WaitingDialog> WaitForTitle(const std::string& stateFile, const std::string& title, int seconds = 120) {
  return WaitForDialog(stateFile, [&](const WaitingDialog& d) { return d.title == title; }, seconds);
}

}  // namespace testsupport
