#pragma once
// The caller-identification configuration dialog (template 31896: the
// device and its parameters, the phone books, the day's calls), its modem
// commands dialog (31944) and the day's call list (31897). The same object,
// without its main page, holds the day's call log for the delivery form.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/callerid/call_log.h"
#include "module/callerid/settings.h"

namespace mesora {

inline constexpr int kCallerIdConfigTemplate = 31896;
inline constexpr int kCallListTemplate = 31897;
inline constexpr int kExchangePasswordTemplate = 31940;
inline constexpr int kModemCommandsTemplate = 31944;

class CKonfiguracjaCallerID : public WDialogBase {
 public:
  CKonfiguracjaCallerID();
  ~CKonfiguracjaCallerID() override;

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // The modem commands dialog.
  int HandleEvent3(short controlId, short eventCode);
  // Rows of the recent-calls page and of the call list (-1: the count),
  // newest call first.
  intptr_t HandleEvent22(int row);
  intptr_t HandleEvent23(int row);

  // Reloads the day's calls.
  int LoadCallLog();
  // The call list: the chosen call's number into number (size bytes) on
  // OK. The dialog's end code.
  int RunCallLog(char* number, int size);
  // The configuration dialog: 1 when changed settings were applied on
  // closing, else 0.
  int RunConfiguration();

  CallerIdSettings settings{};
  CallerIdSettings saved{};
  CallLogEntryList log;

 private:
  intptr_t Row(int row, bool withDate);
  int Command(short controlId, const CallerIdSettings& work);
  void UpdateDeviceControls(const CallerIdSettings& work, bool redraw);
  int CheckModem();
  char row_[512] = {};
  uint16_t chosenRow_ = 0;
};

// The newest call of the day's log (1), or 0 when there is none.
// (Declared with the log: LastLoggedCall.)
// The day's call list for the delivery form: the chosen number into
// number (40 bytes) on OK; the list's end code (20481 for OK).
int PickCallFromLog(char* number);

// The module menu's entry: the configuration dialog in touch mode.
int OpenCallerIdConfiguration(int parameter);

}  // namespace mesora
