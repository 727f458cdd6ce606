// The printer screens' own windows under Xvfb, used through xdotool.
// The printer settings' F11 "Wybierz": the system printers to choose from
// are the CUPS queues of the scheduler (a private cupsd started by the
// test). In a window the chooser is a window of its own, used with the
// keyboard; headless the script chooses. The chosen queue is the
// printer's Windows driver name. A test print's wait window stays above
// the program's windows while the printer is waited for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "host_run.h"
#include "tests/support/private_cups.h"
#include "tests/support/pty_reader.h"
#include "tests/support/tcp_sink.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Shell;
using testsupport::WindowNamed;

constexpr const char* kSettingsUpToTheChooser =
    "menu \"Konfiguracja drukarek kuchennych\"\n"
    "expect-text 0 \"Drukarki konfiguracja\"\n"
    "click 16643\n"
    "expect-text 0 \"Ustawienia komunikacji z drukarką kuchenną\"\n"
    // "Tekstowo przez sterownik systemowy Windows"
    "choose 16734 2\n"
    "key F11\n";

bool Shown(const std::string& title) {
  return !Shell("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null").empty();
}

// The first printer's Windows driver name as the station keeps it.
std::string DriverName(const itest::DemoCopy& demo) {
  const std::string ini = itest::ReadText(fs::path(demo.Data()) / "DrukLocal.ini");
  const size_t section = ini.find("[Drukarka0]");
  const size_t key = ini.find("PortLpt=", section);
  if (section == std::string::npos || key == std::string::npos) return "";
  std::string name = ini.substr(key + 8, ini.find(',', key + 8) - key - 8);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}

class PrinterChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cups_.Running()) GTEST_SKIP() << "cupsd cannot run here";
    ASSERT_TRUE(cups_.AddRawQueue("biuro", sink_.Port()));
    ASSERT_TRUE(cups_.AddRawQueue("kuchnia", sink_.Port()));
    ASSERT_TRUE(demo_.Make("manager kitchen " + std::to_string(sink_.Port())));
  }
  testsupport::PrivateCups cups_;
  testsupport::TcpSink sink_;
  itest::DemoCopy demo_{"mesora-printer-chooser-"};
};

TEST_F(PrinterChooser, HeadlessTheScriptChoosesAQueue) {
  const fs::path script = demo_.Top() / "chooser.txt";
  std::ofstream(script) << kSettingsUpToTheChooser << "expect-text 0 \"Wybierz drukarkę systemową\"\n"
                        << "expect-text 17920 \"biuro\"\n"
                        << "choose 17920 1\nclick 20481\n"
                        << "expect-text 16741 \"kuchnia\"\n"
                        << "click 20481\nend 0x5002\n";
  const itest::CommandRun r =
      itest::RunHostIn(demo_.Data(), "", "--headless --script '" + script.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(DriverName(demo_), "kuchnia");
}

TEST_F(PrinterChooser, InAWindowThePersonChoosesAQueue) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const fs::path script = demo_.Top() / "chooser.txt";
  std::ofstream(script) << kSettingsUpToTheChooser;
  auto host = std::async(std::launch::async, [&] {
    return itest::RunHostIn(demo_.Data(), "", "--window --script '" + script.string() + "'");
  });
  // The chooser's window: its second row (the queues by name) and OK by
  // Enter. A loaded X server may take a key before the window is laid
  // out: what did not arrive is done again.
  const std::string chooser = WindowNamed("^Wybierz drukark");
  ASSERT_FALSE(chooser.empty());
  for (int attempt = 0; attempt < 3 && Shown("^Wybierz drukark"); ++attempt) {
    Shell("xdotool windowfocus --sync " + chooser + " key Down");
    Shell("xdotool windowfocus --sync " + chooser + " key Return");
    for (int i = 0; i < 50 && Shown("^Wybierz drukark"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(Shown("^Wybierz drukark"));
  // The settings take the name with F12 "OK"; the list ends with Esc.
  const std::string settings = WindowNamed("^Ustawienia komunikacji");
  ASSERT_FALSE(settings.empty());
  Shell("xdotool windowfocus --sync " + settings + " key F12");
  for (int i = 0; i < 100 && Shown("^Ustawienia komunikacji"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string list = WindowNamed("^Drukarki konfiguracja$");
  ASSERT_FALSE(list.empty());
  Shell("xdotool windowfocus --sync " + list + " key Escape");
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(DriverName(demo_), "kuchnia") << r.output;
}

// A serial printer that never raises its ready lines: while the message
// editor's test print waits for it, the wait window is shown above the
// others; the question that follows is answered No (by the script, as the
// failure's box is), and the failure is told.
TEST(PrinterWaitWindow, StaysAboveWhileThePrinterIsWaitedFor) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool") || !testsupport::OnPath("xprop")) GTEST_SKIP() << "xdotool or xprop missing";
  testsupport::PtyReader line;
  ASSERT_FALSE(line.Path().empty());
  itest::DemoCopy demo("mesora-printer-wait-window-");
  ASSERT_TRUE(demo.Make("manager serialkitchen 4 10 2"));
  const fs::path script = demo.Top() / "wait.txt";
  std::ofstream(script) << "menu \"Konfiguracja drukarek kuchennych\"\nkey F4\n"
                        << "answer 0x5002 \"Drukarka nieaktywna. Czy kontynuować wydruk?\"\n"
                        << "answer 0x5001 \"Błąd wysłania informacji do drukarki 1.\"\n"
                        << "key F7\nend 0x5002\nend 0x5002\n";
  auto host = std::async(std::launch::async, [&] {
    return itest::RunHostIn(demo.Data(), "ORVANTA_COM4='" + line.Path() + "'", "--window --script '" + script.string() + "'");
  });
  // The ready check waits five seconds before it asks. The window manager's
  // state is set as the window is mapped: read until it is there.
  const std::string wait = WindowNamed("^Proszę czekać\\.\\.\\.$", 30);
  ASSERT_FALSE(wait.empty());
  bool above = false;
  for (int i = 0; i < 50 && !above; ++i) {
    above = Shell("xprop -id " + wait + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    if (!above) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(above);
  // It goes once the printer has been asked about and the send has failed.
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(Shown("^Proszę czekać\\.\\.\\.$"));
  EXPECT_NE(r.output.find("Błąd wysłania informacji do drukarki 1."), std::string::npos) << r.output;
  EXPECT_EQ(line.Received(1), "") << "nothing went to the printer";
}

}  // namespace
