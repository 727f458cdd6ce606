#pragma once
// The login path of every screen that acts for an operator, and the
// quick-read screens of keyboard-like readers (31823 for a scanner or
// typing, 31834 for a magnetic card reader that types its tracks).
#include <cstddef>
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/operators/kelner.h"

namespace mesora {

struct OptionsData;

// Templates and controls of the login screens.
inline constexpr int kLoginTemplate = 31867;
inline constexpr int kLoginListField = 16673;
inline constexpr int kLoginPrompt = 17415;
inline constexpr int kQuickReadTemplate = 31823;
inline constexpr int kCardReadTemplate = 31834;
inline constexpr int kQuickReadField = 16639;
// The End key typed back so that the next track continues the field.
inline constexpr int kEndKey = 0x4F00;

// A second person identifies himself (the login screen on a fresh list of
// every operator) while the logged-in operator's code stays with the
// reader; his record is copied to out (unchanged when nobody). 0.
int ChooseOperator(WaiterRecord* out);
// The same over the operators of the type mask, the list's command row
// cancelling: 1 when an operator was chosen (copied to out when given).
int ChooseOperatorOfTypes(int typeMask, WaiterRecord* out);

// The PIN on the hidden number pad, in decimal without leading zeros, into
// out and the reader's identifier: 0 entered, 1 cancelled (logged out).
int ReczneWpisaniePIN(void* owner, char* out, int size);

// A code from a keyboard-like reader on 31823 (login mode 8) or 31834
// (mode 12, tracks decoded by the settings' keyboard card-reader options)
// into out and the reader's identifier: 0 read, 1 cancelled (logged out).
int ReadCardCode(char* out, int size, int loginMode, const OptionsData* settings, int showDecoded);

// The tracks of a magnetic card's text, each up to 255 characters (256
// bytes each): bits 0x1, 0x2, 0x4 for the tracks ended by "?".
int ParseMagneticTracks(const char* data, char* track1, char* track2, char* track3);

// Appends to out (outSize bytes, always ended) the whole track (part 0) or
// its field 1 to 4 (parts 2 to 5) split at the separator; other parts
// append nothing. What does not fit is cut off.
void CardFieldToPin(int part, char* out, size_t outSize, const char* track, const char* separator);

// The quick-read screen's working area.
struct QuickReadData {
  char input[256];
  char tracks[3][256];
  char raw[256];
};
static_assert(sizeof(QuickReadData) == 1280);

class CSzybkieWczytanieDialog : public WDialogBase {
 public:
  CSzybkieWczytanieDialog(char* out, int size, int loginMode, const OptionsData* settings);
  // Runs the screen of the login mode: 0 a code was read into out, 1
  // cancelled.
  int Run();
  int HandleEvent(short controlId, short eventCode) override;
  // Mode 8: a code of an operator (looked up a second after its first
  // character) closes the screen, any other code is wiped.
  int HandleEvent1(short controlId, short eventCode);
  // Mode 12: every Enter of the reader splits the text into tracks until
  // the tracks the reader kind sends have ended, or the reading time is up.
  int HandleEvent2(short controlId, short eventCode);
  const QuickReadData& Data() const { return data_; }
  int TrackBits() const { return trackBits_; }

 private:
  void ReadField();

  char* out_;
  int size_;
  int loginMode_;
  uint16_t readerKind_ = 0;
  uint16_t parts_[3] = {};
  uint16_t readTimeMs_ = 0;
  int trackBits_ = 0;
  bool timerRunning_ = false;
  QuickReadData data_{};
};

}  // namespace mesora
