// The operator tools of the basic options.
#include "module/app/basic_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/options_pages.h"
#include "module/screen/custom_background.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/floor/hall_editor.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/printing/printer_dialog.h"
#include "module/operators/operator_list.h"
#include "module/products/group_button_editor.h"
#include "module/products/happy_hours.h"
#include "module/products/towary.h"

namespace mesora {

namespace {

constexpr uint32_t kScreenColour = 0xE0FFFF;
constexpr uint32_t kTitleColour = 0xC888C0FF;
constexpr int kContractorRegister = 35;
constexpr int kContractorTemplate = 3068;

// The picture each button of 31832 gets at the start.
constexpr struct {
  int control;
  int picture;
} kBasicOptionsPictures[] = {
    {COpcjePodstawowe::kHall, 28096},           {COpcjePodstawowe::kProducts, 28094},
    {COpcjePodstawowe::kGroups, 28095},         {COpcjePodstawowe::kLocalOptions, 16436},
    {COpcjePodstawowe::kHappyHours, 28134},     {COpcjePodstawowe::kOperators, 28092},
    {COpcjePodstawowe::kKitchenPrinters, 16635}, {COpcjePodstawowe::kSystemPrinter, 16634},
    {COpcjePodstawowe::kCustomers, 28093},      {COpcjePodstawowe::kScreenKeyboard, 28030},
    {COpcjePodstawowe::kColourScheme, 28031},   {COpcjePodstawowe::kExit, 16647},
};

}  // namespace

int COpcjePodstawowe::Run(const WaiterRecord* op) {
  MESORA_TRACE(-23052);
  // The record is copied, so Event and Command read the same rights for as long as the dialog
  // runs, whatever the caller does with its own. Zeroing for a null operator also wipes the rights
  // and name left by an earlier Run of the same object.
  if (op) std::memcpy(&operator_, op, sizeof operator_);
  else std::memset(&operator_, 0, sizeof operator_);
  return RunDialogWithSlots(this, kBasicOptionsTemplate, nullptr);
}

// The cast to uint16_t undoes the sign: F11's 34048 comes in as -31488 and is 34048 again before
// Event sees it. Without it the kScreenKeyboard case would never match.
int COpcjePodstawowe::HandleEvent(short controlId, short eventCode) {
  // Ids above 32767 (F11's 34048) arrive as negative shorts.
  return GuardedDialogEvent(controlId, eventCode,
                            [&] { return Event(static_cast<uint16_t>(controlId), eventCode); });
}

// Prepares the screen on the start event and passes commands to Command; other events are left to
// the dialog's default handling.
int COpcjePodstawowe::Event(int controlId, int eventCode) {
  MESORA_TRACE(-23053);
  if (eventCode == dialogs::kStart) {
    OvCustomBackground::Create(kBackground, kScreenColour);
    HostSetControlColor(kTitle, kTitleColour);
    if (HostScreenKeyboardVisible()) HostSetScreenKeyboardColor(kScreenColour);
    for (const auto& p : kBasicOptionsPictures) HostSetControlIcon(p.control, p.picture, -1, 0, nullptr);
    // The screen says whose rights it shows.
    if (operator_.name[0]) {
      char title[96];
      // The precision bounds the read to the size of the name field, so a name that fills it
      // without a closing zero isn't read past its end.
      std::snprintf(title, sizeof title, "%s - %.*s", "Dane podstawowe", static_cast<int>(sizeof operator_.name),
                    operator_.name);
      HostSetControlText(0, title);
    }
    // Words are counted from 1, so word 9 is rights[8]. A set bit takes the right away: 0x0021
    // disables the buttons of bits 0 and 5, the hall and the operators. Bits 8-15 are not looked
    // at here.
    const uint16_t word9 = operator_.rights[8];
    for (int bit = 0; bit < 8; ++bit)
      HostSetControlsFlag(dialogs::kDisabled, (word9 >> bit) & 1, kBasicOptionsGuarded[bit], -1);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  return Command(controlId);
}

// Answers kHandled for the buttons it serves and kDefault for the rest. kExit has no case, so
// leaving the screen is left to the dialog's default handling.
int COpcjePodstawowe::Command(int controlId) {
  MESORA_TRACE(-23054);
  // A disabled button's hot key still arrives: the rights decide here too.
  const uint16_t word9 = operator_.rights[8];
  // With word 9 equal to 0x0002, the id 15616 (products) matches at bit 1 and is swallowed before
  // the switch. Customers, the screen keyboard and the colour scheme are not in the guarded table,
  // so no bit refuses them.
  for (int bit = 0; bit < 8; ++bit)
    if (kBasicOptionsGuarded[bit] == controlId && ((word9 >> bit) & 1)) return dialogs::kHandled;
  switch (controlId) {
    case kHall:
      OpenHallEditor();
      break;
    case kProducts:
      OpenProductsDialog(0);
      break;
    case kGroups:
      OpenGroupButtonEditor();
      break;
    case kLocalOptions:
      RunGeneralOptions(kLocalPage);
      break;
    case kHappyHours:
      OpenHappyHoursDefinition(0);
      break;
    case kOperators:
      OpenOperatorList();
      break;
    case kKitchenPrinters:
      OpenPrinterConfiguration();
      break;
    case kSystemPrinter:
      OpenSystemPrinterOptions();
      break;
    case kCustomers:
      HostPrepareContractors(0, 0);
      HostInitRegisterBuffer(HostGetRegisterDescriptor(kContractorRegister), 255);
      HostSelectContractor(kContractorTemplate, 2, 0, "Gastro", 0);
      break;
    case kScreenKeyboard:
      HostScreenKeyboardInit(1);
      // The state is read after the init call; a set switches[1] selects mode 3, otherwise mode 0.
      HostConfigureScreenKeyboard(HostScreenKeyboardState().switches[1] != 0 ? 3 : 0);
      break;
    case kColourScheme:
      HostChooseColourScheme(-1);
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      break;
    // The title is answered as handled although it does nothing; without this case it would fall
    // to the default answer.
    case kTitle:
      break;
    default:
      return dialogs::kDefault;
  }
  return dialogs::kHandled;
}

int RunBasicOptions(const WaiterRecord* op) {
  MESORA_TRACE(-23055);
  COpcjePodstawowe screen;
  return screen.Run(op);
}

// The static lives as long as the program and starts at 0, with nothing chosen. It is returned by
// reference so that CopyOperatorSettings can store the new choice through it.
int& RememberedCopyChoice() {
  static int choice = 0;
  return choice;
}

int CopyOperatorTables(int sourceNumber, int targetNumber) {
  MESORA_TRACE(-23050);
  char source[260] = {}, target[260] = {};
  // Both file names are resolved before anything is changed; an empty name counts as a failure
  // just as a refused open does.
  if (!HostOpenRegister(GASTRO_STOLIKI_OPERATORA, nullptr, target, targetNumber) || !*target ||
      !HostOpenRegister(GASTRO_STOLIKI_OPERATORA, nullptr, source, sourceNumber) || !*source)
    return -1;
  // One operator means one file: going on would delete and rewrite the very tables being copied.
  if (sourceNumber == targetNumber) return 0;
  // Opened just to learn whether the file exists, and closed again before the copying starts.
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
  // The order matters: the copy back runs only when the delete succeeded. The two calls report
  // failure differently, the delete by a negative result and the copy by a nonzero one.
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
  // The list answers a row counted from 0, or a negative number when nothing was picked, while
  // GetOperator counts from 1: the first row gives 0 and asks for operator 1.
  const int index = ShowPlainList(operators);
  if (index < 0) return -1;
  const WaiterRecord* source = operators.GetOperator(index + 1);
  if (!source) return -1;
  uint16_t choice = static_cast<uint16_t>(RememberedCopyChoice());
  if (HostRunDataDialog(kCopyOperatorTemplate, &choice, nullptr) == dialogs::kCancel) return -1;
  // Stored only once the dialog was accepted, so a cancelled one leaves the earlier choice to be
  // offered again.
  RememberedCopyChoice() = choice;
  // Working from a local copy keeps the values read below independent of what is written into the
  // target.
  WaiterRecord s;
  std::memcpy(&s, source, sizeof s);
  // The bits are independent: 0x05 copies the rights and the discount limit and nothing else. The
  // target's own number is not overwritten, and the table copy below relies on it.
  if (choice & copy_choice::kRights) std::memcpy(target->rights, s.rights, sizeof s.rights);
  // Unlike the other choices this changes a file at once, so it stays done even if the caller
  // never stores the target.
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
