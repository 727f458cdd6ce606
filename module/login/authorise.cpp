// Consent of a second person to an operation of the logged-in operator.
#include "module/login/authorise.h"

#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {

int AuthoriseByOtherOperator(const WaiterRecord* current) {
  MESORA_TRACE(-112503);
  if (!current) return 0;
  // Rights word 3 is index 2. With both bits set the manager's one wins, so another waiter is then
  // refused.
  const uint16_t word3 = current->rights[2];
  const bool manager = (word3 & kRightNeedsManager) != 0;
  if (!manager && !(word3 & kRightNeedsOtherWaiter)) return 0;
  const char* text = manager ? "Wymagana jest autoryzacja operacji\nprzez menedżera."_mz
                             : "Wymagana jest autoryzacja operacji\nprzez innego kelnera."_mz;
  if (ShowMessageBox("Uwaga"_mz, text, 9) != 0x5001) return 1;
  // ChooseOperator returns 0 whatever happens and leaves the record alone when nobody logs in, so
  // a number still 0 is the only sign of a failed login.
  WaiterRecord second{};
  ChooseOperator(&second);
  if (second.number == 0 || second.number == current->number) return 1;
  if (manager && second.type != kOperatorManager) return 1;
  return 0;
}

}  // namespace mesora
