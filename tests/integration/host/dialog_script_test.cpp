// orvanta --script: the host program runs a template of the real module's
// block from a script and writes its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "host_run.h"

namespace {

using ScriptRun = itest::CommandRun;
using itest::RunHostIn;

ScriptRun RunScript(const std::string& folder, const std::string& script) {
  return RunHostIn(folder, "", "--headless --script '" + script + "' --pictures '" + folder + "/out'");
}

uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(DialogScript, DemoScriptPaintsTheTemplate) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-script-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  ScriptRun r = RunScript(folder.string(), std::string(MESORA_SOURCE_DIR) + "/demo/scripts/template-31822.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Orvanta: okno 31822 zamknięte (0x5002)"), std::string::npos) << r.output;
  std::ifstream png(folder / "out" / "template-31822.png", std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
  EXPECT_EQ(Be32(bytes, 16), 60u * 9);        // 60 cells of 9 pixels
  EXPECT_EQ(Be32(bytes, 20), 26u + 20 * 20);  // the title bar and 20 rows of 20 pixels

  // A failed expectation and a template the module lacks: reported, exit 4.
  const std::filesystem::path bad = folder / "bad.txt";
  std::ofstream(bad) << "template 31822\nexpect-text 0 \"Inny\"\nend 0x5002\ntemplate 1\n";
  r = RunScript(folder.string(), bad.string());
  EXPECT_EQ(r.exitCode, 4) << r.output;
  EXPECT_NE(r.output.find("line 2: expect-text 0: \"Wskaż rachunek\" shown, \"Inny\" expected"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("template 1 is not in the module's block"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("moduł Mesora zatrzymany (0)"), std::string::npos) << r.output;
  std::filesystem::remove_all(folder);
}

// The demo's tour: every screen painted headless, and the run ends by itself.
TEST(DialogScript, DemoTourWritesItsPicturesAndEnds) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-tour-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const ScriptRun r = RunScript(folder.string(), std::string(MESORA_SOURCE_DIR) + "/demo/scripts/tour.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  int pictures = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder / "out")) {
    const std::vector<unsigned char> bytes = [&] {
      std::ifstream png(e.path(), std::ios::binary);
      return std::vector<unsigned char>{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
    }();
    ASSERT_GT(bytes.size(), 24u) << e.path();
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG") << e.path();
    ++pictures;
  }
  EXPECT_EQ(pictures, 10);  // eight screens, a message box and the number pad
  EXPECT_NE(r.output.find("Orvanta: okno komunikatu (0x5009)"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Orvanta: klawiatura numeryczna (42)"), std::string::npos) << r.output;
  std::filesystem::remove_all(folder);
}

// A window asked for without a display: one line, a non-zero end, no wait.
TEST(DialogScript, WindowWithoutDisplaySaysSoAndEnds) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-nodisplay-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY", "-u WAYLAND_DISPLAY DISPLAY=:4321"}) {
    const ScriptRun r = RunHostIn(folder.string(), environment, "--window");
    EXPECT_EQ(r.exitCode, 5) << r.output;
    EXPECT_EQ(r.output.rfind("orvanta: --window: ", 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  std::filesystem::remove_all(folder);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Numbers that do not fit are refused, not wrapped; a huge bad step is one
// failure with its text cut.
TEST(DialogScript, BadNumbersAndHugeStepsFailOnceEach) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("mesora-script-bad-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "out");
  const std::string huge(1 << 20, 'x');
  const std::filesystem::path script = folder / "numbers.txt";
  std::ofstream(script) << "template 4294999118\nanswer 12junk\ntemplate 31822\nend 99999999999999999999\n"
                        << "type \"" << huge << "\"\nkey 99999999999\nend 0x5002\n";
  ScriptRun r = RunScript(folder.string(), script.string());
  EXPECT_EQ(r.exitCode, 4) << r.output.substr(0, 4000);
  EXPECT_LT(r.output.size(), 8000u) << r.output.substr(0, 4000);
  EXPECT_NE(r.output.find("line 1: template: \"4294999118\" is not a number"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("line 2: answer: \"12junk\" is not a number"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("line 4: end: \"99999999999999999999\" is not a code"), std::string::npos) << r.output;
  EXPECT_EQ(Count(r.output, "line 5: "), 1u) << r.output;
  EXPECT_NE(r.output.find("line 6: key: \"99999999999\" is not a key"), std::string::npos) << r.output;
  // Only the third line ran the window, and the last one closed it.
  EXPECT_EQ(Count(r.output, "okno 31822"), 1u) << r.output;
  EXPECT_NE(r.output.find("Orvanta: okno 31822 zamknięte (0x5002)"), std::string::npos) << r.output;

  // A huge unknown step: the script is refused with the step's name cut.
  std::ofstream(script) << huge << "\n";
  r = RunScript(folder.string(), script.string());
  EXPECT_EQ(r.exitCode, 2) << r.output.substr(0, 4000);
  EXPECT_LT(r.output.size(), 2000u) << r.output.substr(0, 4000);
  EXPECT_NE(r.output.find("line 1: unknown step \"xxxx"), std::string::npos) << r.output.substr(0, 4000);
  std::filesystem::remove_all(folder);
}

}  // namespace
