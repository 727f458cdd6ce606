// The order as handed to the installation's programs (Zamowienie.txt):
// the status is followed by its flag letters, as the order lists show it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

class OrderExportStatusTest : public OrderFolderTest {};

TEST_F(OrderExportStatusTest, StatusCarriesItsFlagLetters) {
  InitOrdersListGlobals();
  struct Case {
    uint32_t status;
    const char* line;
  } cases[] = {
      {0, "StatusZam=0 ()\n"},
      {0x5, "StatusZam=5 (KD)\n"},
      {0x2 | 0x8 | 0x200, "StatusZam=522 (WPN)\n"},
      {0x10, "StatusZam=16 ()\n"},  // a bit without a letter
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    Put(w, 0, {Line("Zupa", 5, 1000, 600000)});
    w.status = c.status;
    const std::string path = (folder_ / "Zamowienie.txt").string();
    ASSERT_EQ(ExportOrderForUserProgram(path, -1, -1, w, nullptr, nullptr), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(c.line), std::string::npos) << text.str();
  }
}

}  // namespace
}  // namespace mesora::test
