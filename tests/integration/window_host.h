#pragma once
// The host program in the real window for the window tests: started on a
// demo copy with a script that leads to the screen a test needs (where
// the script ends the window waits for the person), the dialog it waits
// in reported through ORVANTA_WINDOW_STATE; a test cut short ends it. And
// what a person does and sees in a window that is not the host's own (a
// chooser of GTK's): clicks at its pixels, its picture awaited.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_picture.h"

namespace itest {

class WindowHost {
 public:
  // Starts the host on the copy's data folder with the settings of the
  // environment (`NAME='value' ...`), the program's options ("-wh=kiosk")
  // and the script's lines.
  WindowHost(const DemoCopy& demo, const std::string& environment, const std::string& script,
             const std::string& options = "")
      : state_((demo.Top() / "window-state").string()), pidFile_((demo.Top() / "host.pid").string()) {
    std::filesystem::remove(state_);  // an earlier run's dialog is none of this one's
    const std::filesystem::path lines = demo.Top() / "window-script.txt";
    std::ofstream(lines) << script;
    run_ = std::async(std::launch::async, [this, data = demo.Data(), environment, lines, options] {
      return RunCommand("cd '" + data + "' && echo $$ > '" + pidFile_ + "' && exec env " + environment +
                        " ORVANTA_WINDOW_STATE='" + state_ + "' ORVANTA_DATA='" + data +
                        "' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR
                        "/cmake/lsan.supp timeout 300 '" MESORA_BIN_DIR "/orvanta' " + options + " --window --script '" +
                        lines.string() + "' 2>&1");
    });
  }
  ~WindowHost() {
    if (!run_.valid() || run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    if (const int n = std::atoi(ReadText(pidFile_).c_str()); n > 0) ::kill(n, SIGTERM);
    run_.wait();
  }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The host's dialog of the title once the host waits in it.
  std::optional<testsupport::WaitingDialog> Await(const std::string& title) const {
    return testsupport::WaitForTitle(state_, title);
  }
  std::string WaitsIn() const { return ReadText(state_); }
  // The file the host reports the dialog it waits in to.
  const std::string& State() const { return state_; }
  // The host's end.
  CommandRun End() { return run_.get(); }

 private:
  std::string state_, pidFile_;
  std::future<CommandRun> run_;
};

// Whether a file of the folder holds the text.
inline bool FolderHolds(const std::filesystem::path& folder, const std::string& text) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

// Waits (a minute at most) until the test holds for the window's picture.
inline bool WaitForPicture(const std::string& window, const std::function<bool(const platform::Image&)>& test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    const platform::Image p = GrabWindow(window);
    if (!p.Empty() && test(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A pixel of the window's picture now (0xRRGGBB; all ones when none).
inline uint32_t PixelAt(const std::string& window, int x, int y) {
  const platform::Image p = GrabWindow(window);
  return p.Empty() || x >= p.Width() || y >= p.Height() ? 0xFFFFFFFFu : p.PixelArgb(x, y) & 0xFFFFFFu;
}

// A press at a pixel of the window; x or y below 0 count from its right
// or bottom edge.
inline void ClickAt(const std::string& window, int x, int y) {
  if (x < 0 || y < 0) {
    const platform::Image p = GrabWindow(window);
    if (x < 0) x += p.Width();
    if (y < 0) y += p.Height();
  }
  testsupport::Shell("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                     " click 1");
}

// Waits (a minute at most) until no window of the title is shown.
inline bool Gone(const std::string& title) {
  for (int i = 0; i < 600; ++i) {
    if (testsupport::Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace itest
