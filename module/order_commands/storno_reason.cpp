// The cancellation reason dialog.
#include "module/order_commands/storno_reason.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/order_window/order_input.h"

namespace mesora {
namespace {

// Asks for a cancellation reason in a host dialog and hands back the trimmed text.
// AskCancellationReason creates the dialog object and RunDialog runs the template on a local
// record, while HandleEvent and HandleSlot serve the host's events and phrase rows. The phrase
// list exists only during that run, and the text is copied out only when the dialog ends with kOk.
constexpr int kClearReason = 0x455A;
constexpr int kEndKey = 0xFB00;
constexpr int kListEnd = 0x4F00;
constexpr int kTitle = 0x460A;
constexpr int kQuiet[] = {0x455F, kTitle, 0x460B};
constexpr int kPhrasesSlot = 2;
constexpr ListaSlownika::Controls kPhraseControls{0x45B5, 0x45C3, 0x4603, 0x4604, 0x4605};

}  // namespace

WiadomoscStorno::WiadomoscStorno(const char* dictionaryFile, const char* groupFormat, const char* phraseFormat) {
  PutText(dictionaryFile_, dictionaryFile);
  PutText(groupFormat_, groupFormat);
  PutText(phraseFormat_, phraseFormat);
  // Built from the member copies, so it receives the cut strings and does not depend on how long
  // the caller's last.
  dictionary_ = std::make_unique<SlownikNapisow>(dictionaryFile_, groupFormat_, phraseFormat_);
}

// The list holds a pointer to the dictionary, so it goes first. The dictionary is saved after a
// cancelled dialog as well.
WiadomoscStorno::~WiadomoscStorno() {
  GuardedCallback([&] {
    list_.reset();
    if (dictionary_) dictionary_->SaveAll();
  });
}

intptr_t WiadomoscStorno::HandleSlot(int slot, short a, short b) {
  if (slot != kPhrasesSlot || !list_) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    // Row -1 asks for the number of rows, taken from the group current at that moment; other
    // values get the row's address as an integer.
    if (a == -1) return static_cast<intptr_t>(dictionary_->Group(dictionary_->current).phrases.size());
    return reinterpret_cast<intptr_t>(list_->Row(a));
  });
}

int WiadomoscStorno::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    MESORA_TRACE(-320501);
    // The phrase buttons take their events first.
    if (list_) {
      int handled = 0;
      const int answer = list_->HandleEvent(controlId, eventCode, &handled);
      if (handled) return answer;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    // Without the unsigned cast 0xFB00 would arrive as -1280 and never equal kEndKey.
    const int id = static_cast<uint16_t>(controlId);
    if (id == kClearReason) {
      HostSetControlText(field_, "");
      return field_;
    }
    // The End key goes to the dialog (the caret to the text's end).
    if (id == kEndKey) {
      HostPushKey(kListEnd);
      return field_;
    }
    for (int quiet : kQuiet)
      if (id == quiet) return dialogs::kHandled;
    return dialogs::kDefault;
  });
}

int WiadomoscStorno::RunDialog(int templateId, char* text, int maximum, int field) {
  MESORA_TRACE(-320502);
  if (!text) return dialogs::kCancel;
  maximum_ = maximum > 0 ? maximum : kMaximum;
  field_ = field;
  // The dialog's record is the field's text: room for the template's 40
  // characters whatever the caller's buffer holds.
  char record[kMaximum + 1 + 64] = {};
  // The list must exist before the dialog starts, since the phrase slot and the button events rely
  // on it.
  if (dictionary_)
    list_ = std::make_unique<ListaSlownika>(this, kPhrasesSlot, dictionary_.get(), record, record, maximum_, field_,
                                            kPhraseControls);
  const int answer = RunDialogWithSlots(this, templateId, record, kPhrasesSlot);
  // The list was given pointers into record, which dies with this call, so it must not outlive it.
  list_.reset();
  if (answer == dialogs::kOk) {
    const size_t n = strnlen(record, sizeof record);
    // With a maximum of 40, a 45-character record keeps 40 and the zero goes to text[40], so the
    // caller needs 41 bytes.
    const size_t keep = n < static_cast<size_t>(maximum_) ? n : static_cast<size_t>(maximum_);
    std::memcpy(text, record, keep);
    text[keep] = 0;
  }
  return answer;
}

int AskCancellationReason(char* reason, size_t size) {
  MESORA_TRACE(-320503);
  if (!reason || size == 0) return 0;
  // Cleared before the dialog runs, so a cancelled one leaves an empty reason. An accepted empty
  // text still returns 1, so callers must go by the result and not by the text.
  std::memset(reason, 0, size);
  char text[WiadomoscStorno::kReasonSize] = {};
  WiadomoscStorno dialog("wyrazy.ini", "Grupa%d", "Wyraz%d");
  if (dialog.RunDialog(WiadomoscStorno::kTemplate, text, WiadomoscStorno::kMaximum, WiadomoscStorno::kReasonField) !=
      dialogs::kOk)
    return 0;
  TrimBlanks(text);
  PutText(reason, size, text);
  return 1;
}

}  // namespace mesora
