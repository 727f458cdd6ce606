// The host's payment forms and second currency as the payment dialog asks
// for them.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"

namespace {

TEST(PaymentForms, TheHostsTableOfFormsAndTheSecondCurrency) {
  const struct {
    int form, index;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {12, 3}, {13, 4}, {5, 5}, {7, 7}, {4, -1}, {8, -1}, {0, -1}, {99, -1}};
  for (const auto& c : cases) EXPECT_EQ(HostPaymentFormIndex(c.form), c.index) << c.form;
  // A form renamed to nothing is not defined; renamed, it is.
  HostTestSetPaymentFormName(6, "");
  EXPECT_EQ(HostPaymentFormIndex(6), -1);
  HostTestSetPaymentFormName(6, "Przelew 14");
  EXPECT_EQ(HostPaymentFormIndex(6), 6);
  HostTestSetPaymentFormName(6, nullptr);

  EXPECT_EQ(std::string(HostCurrencyName()), "EUR");
  HostTestSetCurrencyName("USD");
  EXPECT_EQ(std::string(HostCurrencyName()), "USD");
  HostTestSetCurrencyName(nullptr);
  EXPECT_EQ(std::string(HostCurrencyName()), "EUR");
}

}  // namespace
