// The operator tools of the basic options.
#include "module/app/basic_options.h"

#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"
#include "module/operators/operator_list.h"

namespace mesora {

int& RememberedCopyChoice() {
  static int choice = 0;
  return choice;
}

int CopyOperatorTables(int sourceNumber, int targetNumber) {
  MESORA_TRACE(-23050);
  char source[260] = {}, target[260] = {};
  if (!HostOpenRegister(GASTRO_STOLIKI_OPERATORA, nullptr, target, targetNumber) || !*target ||
      !HostOpenRegister(GASTRO_STOLIKI_OPERATORA, nullptr, source, sourceNumber) || !*source)
    return -1;
  if (sourceNumber == targetNumber) return 0;
  FILE* probe = std::fopen(source, "rb");
  if (!probe) {
    // The source has no tables: neither has the target afterwards.
    return HostDeleteRegisterFile(GASTRO_STOLIKI_OPERATORA, target, 0) < 0 ? -1 : 0;
  }
  std::fclose(probe);
  const std::string aside = std::string(target) + ".NEW";
  if (HostCopyFile(source, aside.c_str(), 0) != 0) {
    ShowMessageBox("uwaga", "Nie udało się skopiować stolików operatora."_mz, 1);
    return -1;
  }
  if (HostDeleteRegisterFile(GASTRO_STOLIKI_OPERATORA, target, 0) < 0 || HostCopyFile(aside.c_str(), target, 0) != 0) {
    std::remove(aside.c_str());
    ShowMessageBox("uwaga", "Nie udało się skopiować stolików operatora."_mz, 1);
    return -1;
  }
  std::remove(aside.c_str());
  return 0;
}

int CopyOperatorSettings(WaiterRecord* target) {
  MESORA_TRACE(-23051);
  if (!target) return -1;
  CKelner operators;
  const int index = ShowPlainList(operators);
  if (index < 0) return -1;
  const WaiterRecord* source = operators.GetOperator(index + 1);
  if (!source) return -1;
  uint16_t choice = static_cast<uint16_t>(RememberedCopyChoice());
  if (HostRunDataDialog(kCopyOperatorTemplate, &choice, nullptr) == dialogs::kCancel) return -1;
  RememberedCopyChoice() = choice;
  WaiterRecord s;
  std::memcpy(&s, source, sizeof s);
  if (choice & copy_choice::kRights) std::memcpy(target->rights, s.rights, sizeof s.rights);
  if (choice & copy_choice::kTables) CopyOperatorTables(s.number, target->number);
  if (choice & copy_choice::kPrices) target->allowedPrices = s.allowedPrices;
  if (choice & copy_choice::kDiscount) target->maxDiscount = s.maxDiscount;
  if (choice & copy_choice::kButtons) std::memcpy(target->buttonLayout, s.buttonLayout, sizeof s.buttonLayout);
  if (choice & copy_choice::kGroups) {
    std::memcpy(target->groupAccess, s.groupAccess, sizeof s.groupAccess);
    target->closingWord = s.closingWord;
  }
  return 0;
}

}  // namespace mesora
