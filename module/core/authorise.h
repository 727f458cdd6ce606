#pragma once
// Consent of a second person (a manager or another waiter) to an operation
// of the logged-in operator.
#include "module/core/kelner.h"

namespace mesora {

// Rights word 3 bits that ask for a second person.
inline constexpr uint16_t kRightNeedsManager = 0x0400;
inline constexpr uint16_t kRightNeedsOtherWaiter = 0x0200;

// Lets a second person identify himself and copies his record to out (out
// unchanged when nobody was identified). 0.
int ChooseOperator(WaiterRecord* out);

// How the second person is identified; the login screens put their own
// chooser here. The default asks for a PIN on the host's number pad.
using OperatorChooser = int (*)(WaiterRecord* out);
OperatorChooser& SecondOperatorChooser();

// 0 when the operation may go on, 1 when it is refused or cancelled.
int AuthoriseByOtherOperator(const WaiterRecord* current);

}  // namespace mesora
