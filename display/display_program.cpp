/*
 * Runs the customer display from its argument text to its exit code. RunCustomerDisplay reads the
 * options, handles a stop request, places the window and then takes one of three ways: a script, a
 * window, or a loop without a window that can write PNG files. The last two share a DisplayRun,
 * which receives commands from the control and datagrams from the receipt feed. The options and
 * headless settings are globals with a lock; the settings are copied early in a run, so
 * SetHeadlessSettings has to come before it.
 */
#include "display_program.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>

#include "display_run.h"
#include "display_script.h"
#include "display_window.h"
#include "display_text.h"
#include "platform/ini_sections.h"
#include "hostapi/screen_list.h"
#include "receipt_feed.h"

namespace display {
namespace {

std::mutex gOptionsLock;
DisplayOptions gOptions;
HeadlessSettings gHeadless;

RECT Union(const std::vector<RECT>& monitors) {
  // The list must not be empty; ScreenList sees to that by adding a default screen.
  RECT r = monitors.front();
  for (const RECT& m : monitors) {
    r.left = std::min(r.left, m.left);
    r.top = std::min(r.top, m.top);
    r.right = std::max(r.right, m.right);
    r.bottom = std::max(r.bottom, m.bottom);
  }
  return r;
}

}  // namespace

const DisplayOptions& CurrentOptions() { return gOptions; }

std::string SlideFolder() {
  std::lock_guard<std::mutex> lock(gOptionsLock);
  return gOptions.slideFile.substr(0, gOptions.slideFolderLength);
}

std::string LibraryFolder() {
  Dl_info info{};
  // The function's own address leads to the file it was loaded from, so the folder is that of the
  // library even when another program hosts it. The result ends in a slash, as ParseDisplayOptions
  // joins file names straight onto it.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) && info.dli_fname) {
    const std::string path = info.dli_fname;
    const size_t sep = path.rfind('/');
    if (sep != std::string::npos) return path.substr(0, sep + 1);
  }
  return "./";
}

void SetHeadlessSettings(const HeadlessSettings& settings) {
  std::lock_guard<std::mutex> lock(gOptionsLock);
  gHeadless = settings;
}

std::vector<RECT> ScreenList() {
  std::vector<RECT> out = hostapi::ScreensFromEnvironment();
  if (out.size() > 10) out.resize(10);
  if (out.empty()) out.push_back(RECT{0, 0, 1920, 1080});
  return out;
}

void ShowDisplayMessage(const std::string& text, bool interactive) {
  bool window;
  {
    std::lock_guard<std::mutex> lock(gOptionsLock);
    window = gHeadless.window;
  }
  if (interactive && window && ShowMessageBox("Ekran reklamowy", text)) return;
  std::fprintf(stderr, "Ekran reklamowy: %s\n", text.c_str());
}

std::string DisplayAboutText(const std::string& product, const int version[4], const std::string& specialBuild) {
  // Trailing zeros are dropped but the first number stays: 2,1,0,0 gives 2.1 and 3,0,0,0 gives 3.
  int last = 3;
  while (last > 0 && version[last] == 0) --last;
  std::string text = product + "\nWersja ";
  for (int i = 0; i <= last; ++i) text += (i ? "." : "") + std::to_string(version[i]);
  return specialBuild.empty() ? text : text + " " + specialBuild;
}

int RunCustomerDisplay(const char16_t* arguments, int interactive) {
  DisplayOptions options;
  const int parsed = ParseDisplayOptions(arguments ? std::u16string_view(arguments) : std::u16string_view(),
                                         LibraryFolder(), &options);
  {
    // The lock is held for the copy alone. ShowDisplayMessage takes it again, and std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(gOptionsLock);
    gOptions = options;
  }
  if (parsed != 0) {
    if (interactive) ShowDisplayMessage(OptionErrorMessage(parsed, options), true);
    return parsed;
  }
  if (options.stop) {
    const int r = StopRunningDisplay();
    if (r != 0) ShowDisplayMessage("Nie udało się zamknąć działającego ekranu reklamowego.", interactive);
    return r;
  }
  if (interactive) StopRunningDisplay();
  HeadlessSettings headless;
  {
    std::lock_guard<std::mutex> lock(gOptionsLock);
    headless = gHeadless;
  }
  const std::vector<RECT> monitors = ScreenList();
  const std::string remembered =
      platform::ReadIniValue(OpenablePath(options.slideFile), "PolozenieOkna", options.station).value_or("");
  const Placement place = PlaceWindow(options, monitors, Union(monitors), remembered);

  // A scripted run ends here, before the control and the feed are opened. Its only results are 0
  // and 4.
  if (!headless.scriptPath.empty()) {
    std::ifstream in(headless.scriptPath, std::ios::binary);
    if (!in) {
      ShowDisplayMessage("Brak skryptu: " + headless.scriptPath, false);
      return 4;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> faults;
    const int r = RunDisplayScript(text.str(), options, place.w, place.h,
                                   headless.pictureFolder.empty() ? "." : headless.pictureFolder, &faults);
    for (const std::string& f : faults) std::fprintf(stderr, "%s\n", f.c_str());
    return r ? 4 : 0;
  }
  DisplayClock clock = DisplayClock::System();
  int hh, mm;
  if (!headless.clockText.empty() && std::sscanf(headless.clockText.c_str(), "%d:%d", &hh, &mm) == 2) {
    const std::tm base = clock.localTime();
    // The time of day stands still at the given minute, with the date of the start; nowMs is left
    // alone, so intervals still run.
    clock.localTime = [base, hh, mm] {
      std::tm t = base;
      t.tm_hour = hh;
      t.tm_min = mm;
      t.tm_sec = 0;
      return t;
    };
  }
  // Declared before the control and the feed because their callbacks hold a reference to it: being
  // destroyed in reverse order, they are gone before the run is.
  DisplayRun run(options, place.w, place.h, clock);
  DisplayControl control;
  control.Open([&run](int command) { run.PostCommand(command); });
  ReceiptFeedThread feed;
  // A feed that does not start is only reported; the display runs on without it.
  if (!feed.Start(
          options.bindAddress, options.port, [&run](std::string d) { run.PostDatagram(std::move(d)); },
          options.allowedSenders))
    ShowDisplayMessage("Błędny adres odbioru komunikatów: " + options.bindAddress, false);
  run.Start();
  if (headless.window) {
    Placement final;
    std::string error;
    const int r = RunDisplayWindow(run, options, place, interactive != 0, &final, &error);
    feed.Stop();
    control.Close();
    if (r != 0) {
      ShowDisplayMessage(error, false);
      return 0;
    }
    // Only a window that was moved saves its place (not one on a chosen monitor).
    const bool chosenMonitor = options.monitor >= 1 && options.monitor <= static_cast<int>(monitors.size());
    if (!chosenMonitor && !(final == place)) {
      char value[64];
      // This is the four number form that ParseRegion reads back at the next start. Four ints with
      // signs and commas need at most 48 bytes with the terminator.
      std::snprintf(value, sizeof value, "%d,%d,%d,%d", final.x, final.y, final.w, final.h);
      if (!platform::WriteIniValue(OpenablePath(options.slideFile), "PolozenieOkna", options.station, value))
        ShowDisplayMessage("Nie zapisano położenia okna w " + options.slideFile, false);
    }
    return 0;
  }
  const uint64_t startMs = clock.nowMs();
  while (!run.Ended()) {
    if (run.Step() && !headless.pngPath.empty()) {
      std::string error;
      if (!run.Paint().WritePng(headless.pngPath, &error)) ShowDisplayMessage("PNG: " + error, false);
    }
    // Asked again after the step so that a run that has just ended does not wait another round.
    if (run.Ended()) break;
    if (headless.runForMs > 0 && clock.nowMs() - startMs >= static_cast<uint64_t>(headless.runForMs)) break;
    run.Wait(100);
  }
  feed.Stop();
  control.Close();
  return 0;
}

}  // namespace display
