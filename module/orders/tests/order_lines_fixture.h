#pragma once
// An order folder with the dialog templates, whose host counts of passed
// documents and played sounds start clear for each test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {

class Helpers : public OrderDialogTest {
 protected:
  void TearDown() override {
    HostTestPassedDocumentCount(1);
    HostTestPlayedSounds(1);
    OrderDialogTest::TearDown();
  }
  static std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }
};

}  // namespace mesora::test
