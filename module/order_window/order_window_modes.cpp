// The order window's armed item commands (pressed, they wait for the line
// the waiter taps next) and logging its operator out.
#include <cstdint>
#include <cstdio>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/buttons/order_captions.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr uint32_t kArmedColour = 0xC8FF00FF;
constexpr uint32_t kDefaultColour = 0xFFFFFFFF;
// The commands that arm; control 12 is the separator button.
constexpr int kArmable[] = {16800, 16801, 16812, 16813, 16735, 16714, 16778, 16739,
                            16736, 16738, 16761, 16767, 16772, 16773, 16818, 12};
constexpr int kArmableCount = static_cast<int>(sizeof kArmable / sizeof kArmable[0]);
constexpr int kLineOrdering = 16772;

// The index found here is also the command's bit in armedMask, so reordering kArmable changes what
// each bit means: 16801 at index 1 is bit 0x2.
int ArmIndex(int command) {
  for (int i = 0; i < kArmableCount; ++i)
    if (kArmable[i] == command) return i;
  return -1;
}

// Commands that stay armed together: the weight commands, the timers.
int Family(int command) {
  if (command == 16801 || command == 16812 || command == 16813) return 1;
  if (command == 16736 || command == 16738) return 2;
  // 0 means no family: such a command shares its armed state with no other.
  return 0;
}

}  // namespace

bool CZamowienie2::IsArmed(int command) const {
  const int i = ArmIndex(command);
  // The index check comes first because -1 must not reach the shift.
  return i >= 0 && (armedMask >> i) & 1;
}

// Clears each armed command except the pressed one and its family. With 16801 armed (0x2),
// pressing 16812 leaves 0x2 and ToggleArmed makes it 0x6; pressing 16736 instead ends at 0x100.
void CZamowienie2::DisarmOtherModes(int pressed) {
  MESORA_TRACE(-63550);
  const int family = Family(pressed);
  for (int i = 0; i < kArmableCount; ++i) {
    const int command = kArmable[i];
    if (command == pressed || !((armedMask >> i) & 1)) continue;
    if (family != 0 && Family(command) == family) continue;
    armedMask &= ~(1u << i);
    if (command == kLineOrdering) orderingPosition = 0;
    ColourCommand(command, kDefaultColour);
  }
}

// Returns 1 only when the command ends up armed; 0 means it was just disarmed or is not in
// kArmable.
int CZamowienie2::ToggleArmed(int command) {
  MESORA_TRACE(-63551);
  const int i = ArmIndex(command);
  if (i < 0) return 0;
  if ((armedMask >> i) & 1) {
    armedMask &= ~(1u << i);
    // A position left here would carry over into the next time line ordering is armed.
    if (command == kLineOrdering) orderingPosition = 0;
    ColourCommand(command, kDefaultColour);
    return 0;
  }
  DisarmOtherModes(command);
  armedMask |= 1u << i;
  ColourCommand(command, kArmedColour);
  return 1;
}

void CZamowienie2::LogOutOperator() {
  MESORA_TRACE(-63552);
  // Must run before windowOperator is reset, which wipes the number recorded here.
  if (operatorIndex > 0 && windowOperator.number > 0) RecordLoginTime(windowOperator.number, 1);
  operatorIndex = 0;
  windowOperator = WaiterRecord{};
  HostSetControlText(0x4121, "");
  SetOperatorCaption(nullptr);
  ApplyOperatorRights(0);
}

}  // namespace mesora
