#pragma once
// Consent of a second person (a manager or another waiter) to an operation
// of the logged-in operator.
#include "module/operators/kelner.h"
#include "module/login/login.h"

namespace mesora {

// Rights word 3 bits that ask for a second person.
inline constexpr uint16_t kRightNeedsManager = 0x0400;
inline constexpr uint16_t kRightNeedsOtherWaiter = 0x0200;

// 0 when the operation may go on, 1 when it is refused or cancelled. The
// second person logs in by the login mode (ChooseOperator).
int AuthoriseByOtherOperator(const WaiterRecord* current);

}  // namespace mesora
