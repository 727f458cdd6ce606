// The waiter's script replayed by the host program with the real module on
// the demo restaurant: table 5's order opened by PIN, another waiter logged
// in at the window, a search, the kitchen, leaving, and the order opened
// again as it was stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_run.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WaiterScript, TheDemoWaiterOpensTable5SendsToTheKitchenAndLeaves) {
  const auto top = std::filesystem::temp_directory_path() / ("mesora-waiter-" + std::to_string(getpid()));
  std::filesystem::remove_all(top);
  std::filesystem::create_directories(top);
  const std::string data = (top / "data").string();
  const std::string pictures = (top / "pictures").string();
  std::filesystem::create_directories(pictures);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_NE(made.output.find("Demo floor written: 3 waiters, 3 tables, the order of table 5"), std::string::npos)
      << made.output;
  const itest::CommandRun r = itest::RunHostIn(
      data, "", "--headless --script '" MESORA_SOURCE_DIR "/demo/scripts/waiter.txt' --pictures '" + pictures + "'");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nic nie wydrukowano."), std::string::npos) << r.output;
  const std::string log = ReadText(std::filesystem::path(data) / "LOG" / "MESORA.LOG");
  const size_t first = log.find("PokazOknoZamowienia - start #0012 nr kelnera:1");
  const size_t again = log.find("PokazOknoZamowienia - start #0012 nr kelnera:2");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(again, std::string::npos) << log;
  EXPECT_LT(first, again) << log;
  // The tap on table 5 of the working screen reached the table modes: in
  // the order mode the demo's waiter, who has no tables assigned, is refused.
  EXPECT_NE(r.output.find("Nie masz uprawnień\ndo obsługi tego stolika!"), std::string::npos) << r.output;
  for (const char* png : {"waiter-1-stolik-5.png", "waiter-2-zalogowany.png", "waiter-3-szukanie.png",
                          "waiter-4-ponownie.png", "waiter-5-start.png", "waiter-6-sala.png"})
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(pictures) / png), 1000u) << png;
  std::filesystem::remove_all(top);
}

}  // namespace
