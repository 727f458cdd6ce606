// The manager's tools in the real window (orvanta --window under Xvfb): F5
// lists the fiscal printer's periodic reports, the person picks the one by
// daily report numbers with the arrows, types its span in the form, and
// the fiscal printer prints it; Ctrl+F2 says in a box what went to KSeF.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "walk_peers.h"
#include "window_host.h"

namespace {

// Esc on the tools and on the start screen: the host's end.
itest::CommandRun LeaveTheTools(itest::WindowHost& host, const testsupport::WaitingDialog& tools) {
  EXPECT_TRUE(host.Await("Funkcje menadżera")) << host.WaitsIn();
  tools.Keys("Escape");
  const auto start = host.Await("Mesora - Restauracja");
  EXPECT_TRUE(start) << host.WaitsIn();
  if (start) start->Keys("Escape");
  return host.End();
}

TEST(ManagerToolsWindow, F5PrintsThePeriodicReportTypedInItsForm) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-manager-tools-window-");
  ASSERT_TRUE(demo.Make("manager"));
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  const std::string printouts = (demo.Top() / "printouts.txt").string();
  std::ofstream(memory) << "receipts 3\ndaily 3\nday 1 20261222 1 1000\nday 2 20261223 0 0\nday 3 20261224 2 2500\n";
  itest::CommandRun r;
  {
    itest::FiscalPrinterProgram fiscal(memory, pty, printouts);
    ASSERT_TRUE(fiscal.Ready());
    itest::WindowHost host(demo, "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1",
                           itest::ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt"));
    const auto tools = host.Await("Funkcje menadżera");
    ASSERT_TRUE(tools) << host.WaitsIn();
    tools->Keys("F5");
    const auto list = host.Await("Raporty drukarki fiskalnej");
    ASSERT_TRUE(list) << host.WaitsIn();
    list->Keys("Down Return");
    const auto form = host.Await("Raport okresowy według numerów raportów dobowych");
    ASSERT_TRUE(form) << host.WaitsIn();
    // The first field has the keyboard; the second is pressed (cells
    // 13..25 of row 2, 9 x 20 pixels a cell under a 26-pixel title bar).
    form->Type("2");
    form->Click(160, 76);
    form->Type("3");
    form->Keys("Return");
    const auto again = host.Await("Raporty drukarki fiskalnej");
    ASSERT_TRUE(again) << host.WaitsIn();
    again->Keys("Escape");
    r = LeaveTheTools(host, *tools);
  }
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string out = itest::ReadText(printouts);
  EXPECT_EQ(out.rfind("P N 2 3 2 2 2500\nZ 2 20261223 0 0\nZ 3 20261224 2 2500\n", 0), 0u) << out << r.output;
}

TEST(ManagerToolsWindow, CtrlF2SaysWhatWentToKsef) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-manager-ksef-window-");
  ASSERT_TRUE(demo.Make("manager"));
  // The demo holds no invoice: nothing is sent, and the box says so.
  itest::WindowHost host(demo, "ORVANTA_KSEF_URL='http://127.0.0.1:9/'",
                         itest::ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt"));
  const auto tools = host.Await("Funkcje menadżera");
  ASSERT_TRUE(tools) << host.WaitsIn();
  tools->Keys("ctrl+F2");
  const auto box = host.Await("KSeF");
  ASSERT_TRUE(box) << host.WaitsIn();
  box->Keys("Return");
  const itest::CommandRun r = LeaveTheTools(host, *tools);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Brak faktur do wysłania do KSeF."), std::string::npos) << r.output;
}

}  // namespace
