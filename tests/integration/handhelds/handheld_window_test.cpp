// The handheld exchange run by the host program in a window (Xvfb started
// by the test, xdotool acting as a person): the progress window is a
// window of its own titled as the exchange, its picture shows the loop's
// lines, and Esc pressed in it ends the exchange and the program. F4 of
// the exchange's settings opens the exchange folder in the desktop's file
// manager.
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
#include "window_host.h"

namespace {

namespace fs = std::filesystem;

TEST(HandheldWindow, TheExchangeShowsItsWindowAndEscInItEndsIt) {
  std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (display.empty()) GTEST_SKIP() << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const fs::path top = fs::temp_directory_path() / ("mesora-handheld-window-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "data");
  fs::create_directories(top / "out");
  // The pads' server on a free port of its own.
  std::ofstream(top / "data" / "Lodrik.INI", std::ios::binary) << "[Mobilizator]\nPort=0\n";
  auto run = std::async(std::launch::async, [&] {
    return itest::RunHostIn((top / "data").string(), "",
                            "--window --script '" MESORA_SOURCE_DIR "/demo/scripts/handheld-progress-window.txt' --pictures '" +
                                (top / "out").string() + "'");
  });
  const std::string window = testsupport::WindowNamed("^Mesora - komunikacja$");
  ASSERT_FALSE(window.empty()) << "no exchange window";
  // The picture of the lines, then Esc in the window ends the exchange.
  const fs::path picture = top / "out" / "handheld-window-exchange.png";
  for (int i = 0; i < 3000 && !fs::exists(picture); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  testsupport::Shell("xdotool windowfocus --sync " + window + " key Escape");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const itest::CommandRun r = run.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(fs::exists(picture)) << r.output;
  // The template's window face and the list's lines in black on it.
  const platform::Image image = platform::Image::LoadPng(picture.string());
  ASSERT_GT(image.Width(), 200);
  ASSERT_GT(image.Height(), 100);
  int dark = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const COLORREF c = image.Pixel(x, y);
      if (GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60) ++dark;
    }
  EXPECT_GT(dark, 200) << "the lines' text";
  fs::remove_all(top);
}

// F4 of "Konfiguracja mobilnych bonowników": the exchange folder (the
// default "C:\inetpub\ftproot", the host's folder of drive C) goes to the
// desktop's opener as its one argument; while the folder is not there a
// box says so and nothing is opened.
TEST(HandheldWindow, F4OfTheSettingsOpensTheExchangeFolder) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-handheld-folder-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const fs::path opener = demo.Top() / "opener.sh", seen = demo.Top() / "seen.txt";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << seen.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  const fs::path folder = fs::path(demo.Data()) / "dyski" / "c" / "inetpub" / "ftproot";
  itest::WindowHost host(demo, "ORVANTA_BROWSER='" + opener.string() + "'",
                         "menu \"Konfiguracja współpracy z bonownikami\"\n");
  const auto settings = host.Await("Konfiguracja mobilnych bonowników");
  ASSERT_TRUE(settings) << host.WaitsIn();
  settings->Keys("F4");
  const auto box = host.Await("Uwaga");
  ASSERT_TRUE(box) << host.WaitsIn();
  box->Keys("Return");
  ASSERT_TRUE(host.Await("Konfiguracja mobilnych bonowników")) << host.WaitsIn();
  EXPECT_FALSE(fs::exists(seen));
  fs::create_directories(folder);
  settings->Keys("F4");
  std::string got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = itest::ReadText(seen.string());
  }
  EXPECT_EQ(got, "1|" + folder.string() + "|");
  ASSERT_TRUE(host.Await("Konfiguracja mobilnych bonowników")) << host.WaitsIn();
  settings->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nie ma katalogu plików wymiany:\nC:\\inetpub\\ftproot"), std::string::npos) << r.output;
}

}  // namespace
