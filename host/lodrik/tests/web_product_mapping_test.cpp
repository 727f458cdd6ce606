// The internet-order service's product mapping: stored whole in the data
// folder and read back; a line of an order file without a product takes
// the product of its web name (case and blanks aside), a line with its
// own product or one left out keeps what it has.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/kiosk/web_product_mapping.h"
#include "host/lodrik/tests/store_fixture.h"

namespace {

using WebProductMappings = HostDataFolder;

std::vector<char> Line(const char* name, int32_t product, int32_t warehouse) {
  std::vector<char> l(540, 0);
  std::strncpy(l.data() + 8, name, 40);
  std::memcpy(l.data() + 188, &product, 4);
  std::memcpy(l.data() + 192, &warehouse, 4);
  return l;
}

std::pair<int32_t, int32_t> ProductOf(const std::vector<char>& l) {
  int32_t product = 0, warehouse = 0;
  std::memcpy(&product, l.data() + 188, 4);
  std::memcpy(&warehouse, l.data() + 192, 4);
  return {product, warehouse};
}

TEST_F(WebProductMappings, StoredWholeAndAppliedToLinesWithoutAProduct) {
  EXPECT_TRUE(lodrik::LoadWebProductMappings().empty());
  ASSERT_TRUE(lodrik::StoreWebProductMappings({{"Pizza duza", 7, 0}, {"Cola", 12, 2}, {"Sos", 3, 1}}));
  // A shorter list written later leaves nothing of the longer one.
  ASSERT_TRUE(lodrik::StoreWebProductMappings({{"Pizza duza", 7, 0}, {"Cola", 12, 2}}));
  const std::vector<lodrik::WebProductMapping> m = lodrik::LoadWebProductMappings();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].webName, "Cola");
  EXPECT_EQ(m[1].product, 12);
  EXPECT_EQ(m[1].warehouse, 2);

  struct Case {
    const char* name;
    int32_t product, warehouse;
    bool mapped;
    std::pair<int32_t, int32_t> after;
  } cases[] = {
      {"  PIZZA DUZA ", 0, 0, true, {7, 0}},  // case and blanks aside
      {"Cola", 0, 0, true, {12, 2}},
      {"Sos", 0, 0, false, {0, 0}},            // no longer mapped
      {"Cola", 5, 1, false, {5, 1}},           // its own product stays
      {"Cola", 0, -1, false, {0, -1}},         // a line left out stays out
  };
  for (const Case& c : cases) {
    std::vector<char> l = Line(c.name, c.product, c.warehouse);
    EXPECT_EQ(lodrik::MapWebOrderLine(l.data(), m), c.mapped) << c.name;
    EXPECT_EQ(ProductOf(l), c.after) << c.name;
  }
}

TEST_F(WebProductMappings, ListsItCannotKeepAreRefusedAndChangeNothing) {
  ASSERT_TRUE(lodrik::StoreWebProductMappings({{"Zupa", 1, 0}}));
  std::vector<lodrik::WebProductMapping> tooMany(lodrik::kWebProductMappingCount + 1, {"Zupa", 1, 0});
  EXPECT_FALSE(lodrik::StoreWebProductMappings(tooMany));
  EXPECT_FALSE(lodrik::StoreWebProductMappings({{"", 1, 0}}));
  EXPECT_FALSE(lodrik::StoreWebProductMappings({{std::string(41, 'x'), 1, 0}}));
  const std::vector<lodrik::WebProductMapping> m = lodrik::LoadWebProductMappings();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].webName, "Zupa");
}

}  // namespace
