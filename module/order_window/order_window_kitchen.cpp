// The order window's kitchen commands: the order (or one course of it) to
// the kitchen and a full copy of the order printed again.
#include "hostapi/dialogs.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/kitchen/disabled_printers.h"
#include "module/order_commands/user_programs.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kYesNo = 0x16006;
constexpr int kYes = 0x5009;
// Print options: "Pokazuj komunikaty o wysłaniu do kuchni".
constexpr uint16_t kShowKitchenMessages = 0x0010;

}  // namespace

int CZamowienie2::KitchenCommand(int copy) {
  MESORA_TRACE(-6245);
  if (!CheckAddOnsBeforeKitchen(1) || CheckOrderLimit()) return dialogs::kHandled;
  if (const int command = RunUserProgramHook(kProgramBeforePrint); command > 0)
    HandleEvent(static_cast<short>(command), dialogs::kCommand);
  int choice = 0;
  if (!copy) {
    choice = CheckDisabledKitchenPrinters(lists, counts);
    if (choice == 1) return dialogs::kHandled;
  }
  lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
  if (lineSaveResult != 0) {
    ShowMessageBoxF("Uwaga", "Nie zapisano pozycji zamówienia (%d)."_mz, 0x3C008, lineSaveResult);
    return dialogs::kHandled;
  }
  CopyToHeader(CRachunki::Current());
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);

  const int course = ChooseCourseToSend(currentList);
  if (course < 0) return dialogs::kHandled;
  const int list = course ? currentList : 0;
  int result = 0;
  if (copy) result = PrintKitchenCopy(list, course) == 0 ? 0 : -1;
  else result = SendToKitchen((opcje.Data().local.printOptions & kShowKitchenMessages) ? 1 : 0, 0, 0, list, course);
  if (result == -1 || result == 2) {
    if (choice == 2) {
      if (ShowMessageBox("Uwaga", "Zatwierdzić wysłanie do kuchni\npomimo braku wydruku?"_mz, kYesNo) == kYes) {
        // A send of the whole order marks all its lists.
        for (int l = course ? list : 0; l <= (course ? list : 2); ++l) MarkListSentWithoutPrinting(l);
      }
    } else {
      ShowMessageBox("Uwaga", "Nic nie wydrukowano."_mz, 0x3C008);
    }
  }
  lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
  if (const int command = RunUserProgramHook(kProgramAfterPrint); command > 0)
    HandleEvent(static_cast<short>(command), dialogs::kCommand);
  RebuildCurrentList();
  return dialogs::kShowData;
}

}  // namespace mesora
