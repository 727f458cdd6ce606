// The host's list window in a window under Xvfb (started by the test),
// used as a person would with xdotool: the defined discounts' list
// ("Rabaty definowane") opened from the module's menu, Ins opens the edit
// form in a window of its own, the description typed and taken with
// Enter, Esc closes the list; the record is in the register's file. A
// tap on a button of the operators' key bar acts as its key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "host_run.h"

namespace {

using testsupport::Shell;
using testsupport::WindowNamed;

bool Shown(const std::string& title) {
  return !Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty();
}

// Whether a file of the folder holds the text.
bool FolderHolds(const std::filesystem::path& folder, const std::string& text) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(HostListWindowsInWindow, AListsEditFormOpensInAWindowAndItsRecordIsStored) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-lists-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "data");
  const std::filesystem::path script = folder / "lists.txt";
  std::ofstream(script) << "menu \"Rabaty definiowane\"\n";  // the menu entry's caption
  auto host = std::async(std::launch::async, [&] {
    return itest::RunHostIn((folder / "data").string(), "", "--window --script '" + script.string() + "'");
  });
  const std::string list = WindowNamed("^Rabaty definowane$");
  ASSERT_FALSE(list.empty());
  // Ins (the list runs in touch mode: the on-screen keyboard lies over its
  // lower part) opens the form; the description is column 2, its field at
  // cells 24.. of row 2. A loaded X server may take a key or a press before
  // a window is laid out: what did not arrive is done again.
  bool stored = false;
  for (int attempt = 0; attempt < 3 && !stored; ++attempt) {
    std::string form;
    for (int tries = 0; tries < 6 && form.empty(); ++tries) {
      Shell("xdotool windowfocus --sync " + list + " key Insert");
      form = WindowNamed("^Rabaty definowane - Dopisz$", 10);
    }
    ASSERT_FALSE(form.empty());
    Shell("xdotool windowfocus --sync " + form + " mousemove --window " + form + " 240 76 click 1");
    Shell("xdotool windowfocus --sync " + form + " type --delay 40 'Stali goscie'");
    Shell("xdotool windowfocus --sync " + form + " key Return");
    for (int i = 0; i < 300 && Shown("^Rabaty definowane - Dopisz$"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(Shown("^Rabaty definowane - Dopisz$"));
    stored = FolderHolds(folder / "data", "Stali goscie");
  }
  EXPECT_TRUE(stored);
  Shell("xdotool windowfocus --sync " + list + " key Escape");
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::filesystem::remove_all(folder);
}

TEST(HostListWindowsInWindow, ATapOnAKeyBarButtonActsAsItsKey) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("mesora-lists-keybar-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "data");
  const std::filesystem::path script = folder / "lists.txt";
  std::ofstream(script) << "menu \"Operatorzy\"\n";
  auto host = std::async(std::launch::async, [&] {
    return itest::RunHostIn((folder / "data").string(), "", "--window --script '" + script.string() + "'");
  });
  const std::string list = WindowNamed("^Operatorzy$");
  ASSERT_FALSE(list.empty());
  // F9 "Czas pracy operatorów": the second row of the key bar (row 25),
  // cells 36-61; a tap there opens the operators' work time.
  std::string work;
  for (int tries = 0; tries < 6 && work.empty(); ++tries) {
    Shell("xdotool windowfocus --sync " + list + " mousemove --window " + list + " 440 536 click 1");
    work = WindowNamed("^Czas pracy kelnerów$", 10);
  }
  ASSERT_FALSE(work.empty());
  Shell("xdotool windowfocus --sync " + work + " key Escape");
  for (int i = 0; i < 100 && Shown("^Czas pracy kelnerów$"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Shell("xdotool windowfocus --sync " + list + " key Escape");
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::filesystem::remove_all(folder);
}

}  // namespace
