// The exchange folder named in the settings is found by the host's path
// rule: a drive path in the host's folder of that drive, a relative one in
// the data folder; a refused one is no folder at all (never the current
// folder). The default folder serves the handhelds end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "demo/product_world.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/settings.h"
#include "module/handheld/tests/transfer_fixture.h"

namespace mesora::test {
namespace {

namespace fs = std::filesystem;

class ExchangePathTest : public HandheldTest {
 protected:
  void SetUp() override {
    HandheldTest::SetUp();
    if (const char* d = std::getenv("ORVANTA_DRIVES")) drives_ = d;
    unsetenv("ORVANTA_DRIVES");
  }
  void TearDown() override {
    if (drives_) setenv("ORVANTA_DRIVES", drives_->c_str(), 1);
    HandheldTest::TearDown();
  }
  std::optional<std::string> drives_;
};

TEST_F(ExchangePathTest, TheSettingsFolderGoesThroughThePathRule) {
  const std::string data = folder_.string();
  struct Case {
    const char* setting;
    std::string folder;  // "" when refused
  };
  for (const Case& c : {Case{"C:\\inetpub\\ftproot", data + "/dyski/c/inetpub/ftproot/"},
                        Case{"d:/wymiana/", data + "/dyski/d/wymiana/"}, Case{"wymiana", data + "/wymiana/"},
                        Case{"/srv/pady", "/srv/pady/"}, Case{"C:\\..\\etc", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(ExchangeFolderText(c.setting), c.folder);
    EXPECT_EQ(ExchangePath(c.setting, "03_a.pal"), c.folder.empty() ? "" : c.folder + "03_a.pal");
  }
  // The drives folder of the host's settings.
  setenv("ORVANTA_DRIVES", (data + "/napędy").c_str(), 1);
  EXPECT_EQ(ExchangeFolderText("C:\\inetpub\\ftproot"), demo::Mz(data + "/napędy/c/inetpub/ftproot/"));
}

TEST_F(ExchangePathTest, TheDefaultFolderServesTheHandhelds) {
  CMobile fresh;
  fresh.LoadSettings();
  ASSERT_STREQ(fresh.settings.directory, kDefaultExchangeDirectory);
  const fs::path local = folder_ / "dyski/c/inetpub/ftproot";
  EXPECT_EQ(WriteHandheldConfigFile(fresh.settings.directory), 1);
  EXPECT_TRUE(fs::exists(local / kHandheldTestFile)) << "the folder made and writable";
  std::ofstream(local / "01_komendy.pal", std::ios::binary) << "STOLIKI\n\x1a";
  HandleHandheldCommands(fresh.settings.directory, nullptr, nullptr);
  EXPECT_TRUE(fs::exists(local / "01_paczka.zip"));
  EXPECT_FALSE(fs::exists(local / "01_komendy.pal"));
  EXPECT_FALSE(fs::exists("C:")) << "nothing beside the program";
  // A folder the rule refuses: nothing is written anywhere.
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5002);
  EXPECT_EQ(WriteHandheldConfigFile("C:\\..\\x"), 0);
  EXPECT_FALSE(fs::exists(kHandheldTestFile));
}

}  // namespace
}  // namespace mesora::test
