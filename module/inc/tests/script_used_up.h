#pragma once
// Whether a screen used up the dialog script it was given: a screen that
// ended before its script did leaves the rest to the next dialog. The rest
// is handed here to a dialog of the module's block without controls (the
// bare "Operatorzy" frame), which records every step on a control or on
// another title as a failure; the steps the screens' tests end with (their
// title expected, their end pressed) are such steps.
#include <cstdint>

#include "hostapi/host_slots.h"

namespace mesora::test {

// The failures so far, after any steps left over were tried.
inline const char* FailuresWithScriptLeftOver() {
  uint8_t none[4] = {};
  HostTestSetDialogScript("end 0x5002\n");
  HostRunDataDialog(31825, none, nullptr);
  return HostTestDialogFailures(0);
}

}  // namespace mesora::test
