// A closed bill whose order file is missing (taken out of the archive) or
// cut short: the host program with the real module refuses its contents
// and its return in the closed-bills browser with the reason, and neither
// the closed bills nor the order file change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

TEST(ClosedBillOrderLost, ContentsAndReturnAreRefusedAndNothingChanges) {
  const struct {
    const char* name;
    size_t keep;  // bytes of a whole order file left; 0: no file at all
    const char* told;
  } cases[] = {
      {"missing", 0, "Nie ma już pliku zamówienia tego rachunku\n(zamówienie usunięte z archiwum)."},
      {"cut", 300, "Nie można odczytać zamówienia tego rachunku."},
  };
  for (const auto& c : cases) {
    DemoCopy demo("mesora-closed-order-lost-");
    ASSERT_TRUE(demo.Make("annabill returns"));
    const fs::path data = demo.Data();
    const fs::path order = data / "MMMI131.GAS";
    if (c.keep > 0) {
      // The demo's own order (table 5's) cut short under the bill's name.
      const std::string whole = ReadText(data / "MMMI1.GAS");
      ASSERT_GT(whole.size(), c.keep) << c.name;
      std::ofstream(order, std::ios::binary) << whole.substr(0, c.keep);
    }
    const std::string closedBefore = ReadText(data / "MMMU1862.UNR");
    const std::string orderBefore = c.keep ? ReadText(order) : std::string();
    const itest::CommandRun r = demo.Run("closed-bill-order-lost.txt");
    EXPECT_EQ(r.exitCode, 0) << c.name << r.output;
    size_t told = 0;
    for (size_t at = r.output.find(c.told); at != std::string::npos; at = r.output.find(c.told, at + 1)) ++told;
    EXPECT_EQ(told, 2u) << c.name << ": the contents and the return\n" << r.output;
    // The order model's own box names the bill's order, not a number 0.
    if (c.keep) {
      EXPECT_NE(r.output.find("zamówienia nr #0031."), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find("#0000"), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadText(data / "MMMU1862.UNR"), closedBefore) << c.name;
    EXPECT_EQ(fs::exists(order), c.keep > 0) << c.name;
    if (c.keep) EXPECT_EQ(ReadText(order), orderBefore) << c.name;
    // Nor does an index or any other file of that order appear.
    for (const auto& e : fs::directory_iterator(data))
      if (e.path().filename().string().rfind("MMMI131", 0) == 0) EXPECT_EQ(e.path(), order) << c.name;
  }
}

}  // namespace
