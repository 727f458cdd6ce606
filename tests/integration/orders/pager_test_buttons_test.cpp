// The pager's test question ("Test przywoływacza": "~W~ydaj", "~P~rzywołaj",
// "~A~nuluj") through the host program, the customer pagers forwarded over
// the network to a listener on 127.0.0.1: answered by the script with the
// codes the host gives its buttons, and pressed by a person in the real
// window (orvanta --window under Xvfb). "Wydaj" sends the hand-out frame,
// "Przywołaj" the call frame, "Anuluj" nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/tcp_sink.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "host_run.h"
#include "window_host.h"

namespace {

const std::string kHandOut = "S1234\x03";
const std::string kCall = "\x01" "1234\x03";

// Customer pagers on the network at the listener, stored by the
// configuration's OK; then the configuration opened again.
std::string ConfiguredPager(int port) {
  return "menu \"Przywoływacz\"\nchoose 16672 1\nkey F3\nclick 16683\nset 16685 \"127.0.0.1:" + std::to_string(port) +
         "\"\nkey F12\nkey F12\nmenu \"Przywoływacz\"\nexpect-text 0 \"Konfiguracja przywoływacza\"\n";
}

TEST(PagerTestButtons, EachAnswerOfTheScriptDoesWhatItsButtonSays) {
  itest::DemoCopy demo("mesora-pager-buttons-");
  ASSERT_TRUE(demo.MakeUnseeded());
  testsupport::TcpSink pager;
  ASSERT_GT(pager.Port(), 0);
  const std::string script = (demo.Top() / "pager-buttons.txt").string();
  std::ofstream(script) << ConfiguredPager(pager.Port())
                        << "answer 0x5009 \"Test przywoływacza\"\nkey F4\n"
                           "answer 0x5003 \"Test przywoływacza\"\nkey F4\n"
                           "answer 0x5004 \"Test przywoływacza\"\nkey F4\n"
                           "answer 0x5002 \"Test przywoływacza\"\nkey F4\nkey Esc\n";
  const itest::CommandRun r = itest::RunHostIn(demo.Data(), "", "--headless --script '" + script + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Test przywoływacza\n[0:~W~ydaj][1:~P~rzywołaj][2:~A~nuluj]"), std::string::npos) << r.output;
  // "Wydaj", then "Przywołaj"; "Anuluj" and Esc send nothing.
  EXPECT_EQ(pager.Received(kHandOut.size() + kCall.size(), 2), kHandOut + kCall);
  EXPECT_EQ(pager.Connections(), 2);
}

TEST(PagerTestButtons, PersonPressesPrzywolajInTheWindow) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  itest::DemoCopy demo("mesora-pager-buttons-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  testsupport::TcpSink pager;
  ASSERT_GT(pager.Port(), 0);
  itest::WindowHost host(demo, "", ConfiguredPager(pager.Port()));
  const auto configuration = host.Await("Konfiguracja przywoływacza");
  ASSERT_TRUE(configuration) << host.WaitsIn();
  configuration->Keys("F4");
  const auto question = host.Await("uwaga");
  ASSERT_TRUE(question) << host.WaitsIn();
  // The box's one line of text over its three buttons (cells of 9 x 20
  // pixels under a 26-pixel title): "~P~rzywołaj", the second, at cells
  // 14..27 of row 3.
  question->Click(20 * 9, 26 + 4 * 20);
  ASSERT_TRUE(host.Await("Konfiguracja przywoływacza")) << host.WaitsIn();
  EXPECT_EQ(pager.Received(kCall.size(), 1), kCall);
  configuration->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(pager.Received(), kCall) << "one frame, the call";
}

}  // namespace
