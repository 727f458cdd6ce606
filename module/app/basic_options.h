#pragma once
// The basic options screen's operator tools: copying rights, tables and
// settings from another operator.
#include "hostapi/dialogs.h"
#include "module/operators/kelner.h"

namespace mesora {

inline constexpr int kBasicOptionsTemplate = 31832;

// The basic options screen (31832 "Dane podstawowe"): the hall, products,
// groups, local options, happy hours, operators, customers, kitchen and
// system printers, the on-screen keyboard and the colour scheme. The
// operator's rights word 9 disables the first eight.
class COpcjePodstawowe : public WDialogBase {
 public:
  // Controls of 31832.
  enum Control : int {
    kBackground = 26034,
    kTitle = 17930,
    kHall = 15360,               // F2
    kProducts = 15616,           // F3
    kGroups = 15872,             // F4
    kLocalOptions = 16128,       // F5
    kHappyHours = 17408,         // F10
    kOperators = 16384,          // F6
    kKitchenPrinters = 16896,    // F8
    kSystemPrinter = 17152,      // F9
    kCustomers = 16640,          // F7
    kScreenKeyboard = 34048,     // F11
    kColourScheme = 17410,
    kExit = 17409,
  };
  int Run(const WaiterRecord* op);
  int HandleEvent(short controlId, short eventCode) override;

 private:
  int Event(int controlId, int eventCode);
  int Command(int controlId);
  WaiterRecord operator_{};
};

// The basic options screen for the operator (null: nobody, nothing
// disabled). The screen's answer.
int RunBasicOptions(const WaiterRecord* op);

// The controls of 31832 the bits 0-7 of rights word 9 disable, in bit order.
inline constexpr int kBasicOptionsGuarded[8] = {
    COpcjePodstawowe::kHall,          COpcjePodstawowe::kProducts,      COpcjePodstawowe::kGroups,
    COpcjePodstawowe::kLocalOptions,  COpcjePodstawowe::kHappyHours,    COpcjePodstawowe::kOperators,
    COpcjePodstawowe::kKitchenPrinters, COpcjePodstawowe::kSystemPrinter};

inline constexpr int kCopyOperatorTemplate = 31952;
// The choice bits of 31952.
namespace copy_choice {
inline constexpr int kRights = 0x01, kPrices = 0x02, kDiscount = 0x04, kButtons = 0x08, kTables = 0x10,
                     kGroups = 0x20;
}

// Lets the user pick a source operator and what to copy, then copies it
// into the target (the caller stores the target). 0 copied, -1 cancelled.
int CopyOperatorSettings(WaiterRecord* target);
// The target's table assignment becomes the source's (none when the source
// has none). The source's file is copied aside first: a failed copy leaves
// the target's tables as they were. 0 done, -1 failed (told).
int CopyOperatorTables(int sourceNumber, int targetNumber);
// The choice word 31952 offers next (the one made last).
int& RememberedCopyChoice();

}  // namespace mesora
