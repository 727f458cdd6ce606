#pragma once
// An order folder with the dialog templates, and lines put straight into an
// order's lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

class Helpers : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestPassedDocumentCount(1);
    HostTestPlayedSounds(1);
    OrderFolderTest::TearDown();
  }
  static void Put(CZamowienie& o, int list, const std::vector<OrderItemRecord>& lines) {
    std::free(o.lists[list]);
    o.lists[list] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
    for (size_t i = 0; i < lines.size(); ++i) o.lists[list][i] = lines[i];
    o.counts[list] = static_cast<int>(lines.size());
  }
  static std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }
};

}  // namespace mesora::test
