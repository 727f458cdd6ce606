#pragma once
// Money and quantity helpers. Money is a double scaled by 10,000,
// quantities are thousandths.
#include <cmath>

namespace mesora {

// An amount, price or rate whose magnitude is below this counts as zero.
inline constexpr double kZero = 0.00001;

inline bool IsZeroAmount(double amount) { return std::fabs(amount) < kZero; }

}  // namespace mesora
