#include "module/screen/text_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "platform/types.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/screen/chooser_rows.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {
constexpr short kEdit = 0x4501;
// The host's screen in character cells.
constexpr int kScreenColumns = 100, kScreenRows = 30;
// OK and Cancel side by side.
constexpr int kButtonsWidth = 32;
}

OvNapisWprowadz::OvNapisWprowadz(int callerControl, char* text, int maxLength, int rows, int keyboardOptions)
    : callerControl_(callerControl),
      text_(text),
      maxLength_(maxLength < 1 ? 1 : maxLength > 400 ? 400 : maxLength),
      rows_(rows < 1 ? 1 : rows),
      keyboardOptions_(keyboardOptions) {}

int OvNapisWprowadz::Validate(const char*, char* message) {
  if (message) message[0] = 0;
  return 0;
}

int OvNapisWprowadz::HandleEvent(short id, short event) {
  return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
}

int OvNapisWprowadz::Event(short id, short event) {
  MESORA_TRACE(-41130);
  if (event == dialogs::kStart) {
    // The field as long as the text can be (one more for a single row).
    // The field as long as the text can be (one more for a single row),
    // within the screen; the screen fitted around it at the caller's place.
    const int width = std::min(maxLength_ + 2 + (rows_ == 1 ? 1 : 0), kScreenColumns - 4);
    const int height = std::min(rows_, kScreenRows - 4);
    const HostPlacement field{1, 1, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    HostSetControlPlacement(kEdit, &field);
    // The two buttons under the field.
    for (const short button : {dialogs::kOk, dialogs::kCancel}) {
      HostPlacement b{};
      if (HostGetControlPlacement(button, &b) != 0) continue;
      b.y = static_cast<int16_t>(height + 2);
      HostSetControlPlacement(button, &b);
    }
    HostPlacement self{};
    if (HostGetControlPlacement(0, &self) == 0) {
      self.width = static_cast<int16_t>(std::max(width + 2, kButtonsWidth));
      self.height = static_cast<int16_t>(height + 4);
      if (haveOwner_) {
        self.x = static_cast<int16_t>(std::clamp<int>(ownerX_, 0, std::max(0, kScreenColumns - self.width)));
        self.y = static_cast<int16_t>(std::clamp<int>(ownerY_, 0, std::max(0, kScreenRows - self.height)));
      }
      HostSetControlPlacement(0, &self);
    }
    if (keyboardOptions_ & kKeyboardSwitch1) HostScreenKeyboardState().switches[0] = 1;
    if (keyboardOptions_ & kKeyboardSwitch2) HostScreenKeyboardState().switches[1] = 1;
    if (keyboardOptions_ & kKeyboardKind2) HostSelectScreenKeyboard(2);
    if (keyboardOptions_ & kKeyboardAtField) {
      RECT area{};
      HostScreenKeyboardInit(0);
      if (HostGetControlArea(kEdit, &area, nullptr) >= 0) HostPlaceScreenKeyboard(area.left, area.bottom);
    }
    return dialogs::kDefault;
  }
  if (event == dialogs::kCommand && id == dialogs::kOk) {
    HostUpdateDialogData(work_, dialogs::kControlsToData);
    work_[maxLength_] = 0;
    char message[256] = {};
    if (Validate(work_, message) != 0) {
      HostShowNotice(message);
      return kEdit;
    }
  }
  return dialogs::kDefault;
}

int OvNapisWprowadz::Run() {
  MESORA_TRACE(-41131);
  PutText(work_, static_cast<size_t>(maxLength_) + 1, text_);
  // The calling button's place, while its screen is the running one.
  HostPlacement caller{};
  haveOwner_ = callerControl_ >= 0 && HostGetControlPlacement(callerControl_, &caller) == 0;
  ownerX_ = caller.x;
  ownerY_ = caller.y;
  // The keyboard switches the entry turns on are the caller's again after it.
  const HostScreenKeyboardSwitches keyboard = HostScreenKeyboardState();
  const int answer = RunDialogWithSlots(this, 32206, work_);
  if (keyboardOptions_ & (kKeyboardSwitch1 | kKeyboardSwitch2)) HostScreenKeyboardState() = keyboard;
  if (answer == dialogs::kOk && text_) {
    work_[maxLength_] = 0;
    std::memcpy(text_, work_, std::strlen(work_) + 1);
  }
  return answer;
}

}  // namespace mesora
