// What the bills read from outside: an amount typed in the payment dialog
// and an order file name found in a folder. An amount is refused, or a
// finite number within the largest amount, scaled to whole ten-thousandths;
// a name gives -1 or a number that prints back into the same digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/billing/bill_payment.h"
#include "module/billing/bill_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string cut = text.substr(0, text.find('\0'));
  double amount = 12345;
  const mesora::TypedAmount kind = mesora::ReadTypedAmount(cut.c_str(), &amount);
  if (!std::isfinite(amount) || std::fabs(amount) > 99999999.99 * 10000 + 1) std::abort();
  if (amount != std::round(amount)) std::abort();
  if (kind != mesora::TypedAmount::kNumber && amount != 0) std::abort();
  const int number = mesora::ParseOrderFileNumber(cut.c_str(), 'I', ".GAS");
  if (number < -1) std::abort();
  if (number >= 0) {
    // The digits after the letter are the number (leading zeros aside).
    const size_t point = cut.find('.');
    if (point == std::string::npos || std::strtoll(cut.substr(1, point - 1).c_str(), nullptr, 10) != number)
      std::abort();
  }
  return 0;
}
