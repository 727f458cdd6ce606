/*
 * Lets the user edit one text on a small screen of its own, leaving the caller's buffer alone
 * until OK. Run copies the text into work_, which is the dialog's data, and opens the screen;
 * Event sizes the field at the start and on OK fetches the field, cuts it and asks Validate. A
 * refusal answers with the field's id and the entry goes on. After an accepted OK, Run copies
 * work_ back.
 */
#include "module/kitchen/text_entry.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/core/messages.h"
#include "module/kitchen/phrase_dictionary.h"
#include "module/core/settings_store.h"
#include "module/kitchen/chooser_rows.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {
constexpr short kEdit = 0x4501;
}

// The length is held to 1..400 because work_ has 401 bytes: work_[maxLength_] must stay inside it
// for the terminator.
OvNapisWprowadz::OvNapisWprowadz(char* text, int maxLength, int rows)
    : text_(text), maxLength_(maxLength < 1 ? 1 : maxLength > 400 ? 400 : maxLength), rows_(rows < 1 ? 1 : rows) {}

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
    HostPlacement place{1, 1, static_cast<int16_t>(maxLength_ + 2 + (rows_ == 1 ? 1 : 0)),
                        static_cast<int16_t>(rows_)};
    // A single row of 40 characters gets 43 columns; one of 80 would get 83 and is held at 58,
    // though the text may still be 80 long.
    if (place.width > 58) place.width = 58;
    HostSetControlPlacement(kEdit, &place);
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
  const int answer = RunDialogWithSlots(this, 32206, work_);
  if (answer == dialogs::kOk && text_) {
    // Cut again before the copy, so that at most maxLength_ + 1 bytes reach the caller's buffer.
    work_[maxLength_] = 0;
    std::memcpy(text_, work_, std::strlen(work_) + 1);
  }
  return answer;
}

std::string ChooseDictionaryPhrase() {
  MESORA_TRACE(-41147);
  return WriteWithDictionary("", 40);
}

}  // namespace mesora
