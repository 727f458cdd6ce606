#pragma once
// The reason of a cancellation: the dialog that asks the waiter why a line
// or a whole order is cancelled (template 31959), a short free text typed
// or put together from the ready phrases.
#include <cstddef>
#include <memory>

#include "hostapi/dialogs.h"
#include "module/printing/phrase_dictionary.h"

namespace mesora {

class WiadomoscStorno : public WDialogBase {
 public:
  static constexpr int kTemplate = 31959;
  static constexpr int kReasonField = 0x4022;
  static constexpr int kMaximum = 40;
  // The reason buffer the order window hands over (40 characters and more).
  static constexpr size_t kReasonSize = 45;

  // The phrase dictionary's file and its key formats ("wyrazy.ini",
  // "Grupa%d", "Wyraz%d"), copied (cut to 300 and 30 characters).
  WiadomoscStorno(const char* dictionaryFile, const char* groupFormat, const char* phraseFormat);
  ~WiadomoscStorno() override;

  // The title and the keys that only show themselves are swallowed (-2);
  // 0x455A empties the reason; anything else gets the host's default.
  int HandleEvent(short controlId, short eventCode) override;
  // Slot 2: the rows of the phrase buttons (the current group's phrases).
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Runs the template on the text (cleared first; at most `maximum`
  // characters are kept, the buffer holding maximum + 1): the end code,
  // 0x5001 when the reason was accepted.
  int RunDialog(int templateId, char* text, int maximum, int field);

  const char* DictionaryFile() const { return dictionaryFile_; }
  const char* GroupFormat() const { return groupFormat_; }
  const char* PhraseFormat() const { return phraseFormat_; }

 private:
  // The phrases: the dictionary and, while the dialog runs, its buttons
  // (phrases 0x45B5-0x45C2, groups 0x45C3-0x45C7, pages 0x4603/0x4604,
  // mode 0x4605).
  std::unique_ptr<SlownikNapisow> dictionary_;
  std::unique_ptr<ListaSlownika> list_;
  char dictionaryFile_[301] = {};
  char groupFormat_[31] = {};
  char phraseFormat_[31] = {};
  int maximum_ = kMaximum;
  int field_ = kReasonField;
  int listPositions_[2] = {-2, -1};
};

// The order window's question before a cancellation: 1 with the reason
// typed (trimmed, at most 40 characters) in `reason`, 0 when the waiter
// cancelled (reason left empty).
int AskCancellationReason(char* reason, size_t size);

}  // namespace mesora
