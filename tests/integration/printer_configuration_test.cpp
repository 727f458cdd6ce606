// The printing screens painted by the host program from their script, and
// the kitchen printers' configuration reached from the module's menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "demo_copy.h"
#include "host_run.h"
#include "tests/support/tcp_sink.h"

namespace {

namespace fs = std::filesystem;

// A PNG file of more than a blank picture's bytes.
::testing::AssertionResult Picture(const fs::path& png) {
  const std::string bytes = itest::ReadText(png);
  if (bytes.size() < 1000) return ::testing::AssertionFailure() << png << ": " << bytes.size() << " bytes";
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return ::testing::AssertionFailure() << png << ": not a PNG";
  return ::testing::AssertionSuccess();
}

TEST(PrinterConfiguration, ScriptPaintsEveryPrintingScreen) {
  const fs::path folder = fs::temp_directory_path() / ("mesora-printing-screens-" + std::to_string(getpid()));
  fs::create_directories(folder / "out");
  const std::string script = MESORA_SOURCE_DIR "/demo/scripts/printing-screens.txt";
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "", "--headless --script '" + script + "' --pictures '" + (folder / "out").string() + "'");
  // Every title the script expects was shown (a failed expectation ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Each picture the script paints, read from the script itself.
  std::vector<std::string> pngs;
  const std::string text = itest::ReadText(script);
  const std::regex line("(^|\n)png ([^\n]+)");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator(); ++m)
    pngs.push_back((*m)[2]);
  ASSERT_EQ(pngs.size(), 17u);
  for (const std::string& png : pngs) EXPECT_TRUE(Picture(folder / "out" / png)) << r.output;
  // The settings' four pages each show their own fields.
  const std::string pages[] = {"template-31850.png", "template-31850-ustawienia.png", "template-31850-zakres.png",
                               "template-31850-log.png"};
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j)
      EXPECT_TRUE(itest::ReadText(folder / "out" / pages[i]) != itest::ReadText(folder / "out" / pages[j]))
          << pages[i] << " " << pages[j];
  fs::remove_all(folder);
}

TEST(PrinterConfiguration, TheListSwitchesAPrinterAndTheSettingsAskForTheDriverAndTheAddress) {
  itest::DemoCopy demo("mesora-printer-configuration-");
  testsupport::TcpSink network;
  ASSERT_GT(network.Port(), 0);
  ASSERT_TRUE(demo.Make("manager kitchen " + std::to_string(network.Port())));
  const itest::CommandRun r = demo.Run("printer-configuration.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The OK of the settings is refused with the box that says what is missing.
  const size_t driver = r.output.find(
      "Wybrano komunikację przez sterownik systemowy Windows, a nie ustalono sterownika. Nie będzie można drukować "
      "na drukarce kuchennej. Wybierz sterownik.");
  const std::string lanBox =
      "Wybrano komunikację bezpośrednio do drukarki LAN, a nie ustalono adresu drukarki. Nie będzie można drukować "
      "na drukarce kuchennej. Wpisz adres IP drukarki.";
  const size_t lan = r.output.find(lanBox);
  ASSERT_NE(driver, std::string::npos) << r.output;
  ASSERT_NE(lan, std::string::npos) << r.output;
  EXPECT_LT(driver, lan);
  // Each box once: the typed address is taken.
  EXPECT_EQ(r.output.find(lanBox, lan + 1), std::string::npos) << r.output;
  // The switched-off printer's row reads otherwise; switched on again it is
  // as it was.
  const std::string on = itest::ReadText(demo.Pictures() / "printer-list-on.png");
  const std::string off = itest::ReadText(demo.Pictures() / "printer-list-off.png");
  EXPECT_TRUE(Picture(demo.Pictures() / "printer-list-on.png"));
  EXPECT_TRUE(Picture(demo.Pictures() / "printer-settings-lan.png"));
  EXPECT_TRUE(on != off);
  EXPECT_TRUE(on == itest::ReadText(demo.Pictures() / "printer-list-on-again.png"));
}

}  // namespace
