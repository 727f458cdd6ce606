#pragma once
// The hall editor: the "Stoliki" screen (32202) on which the halls are laid
// out, run by the hall view (OvWidokStolikow::RunEditor, HandleEvent3 in
// hall_editor.cpp), and its small dialogs: the table type chooser (32203),
// the insert chooser of a table type or a decor picture (32176) and the
// table number entry (32206).
#include <cstdint>

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "module/buttons/picture_chooser.h"

namespace mesora {

class OvStolikButton;
class OvWidokStolikow;

// Builds a hall view and runs its editor: the closing command id.
int OpenHallEditor();

// Commands and controls of the editor screen.
inline constexpr int kTouchKey = 17410;
inline constexpr int kTablesMode = 17411;
inline constexpr int kNumbersMode = 17412;
inline constexpr int kDescriptionsMode = 17422;
inline constexpr int kBackgroundKey = 17425;
inline constexpr int kNoBackgroundKey = 17426;
inline constexpr int kFirstArrowKey = 28185;
inline constexpr int kPropertiesKey = 28197;
inline constexpr int kDeleteKey = 28198;
inline constexpr uint32_t kCurrentModeColour = 0xc866aa4d;
// A table button's id plus this is what a press on the plan answers when
// a table is selected (a press passed on to that table).
inline constexpr int kPassedToTable = 512;

// The first of the 32 table type samples (variant x 16 + seats).
inline constexpr int kFirstTableType = 17765;
inline constexpr int kTableTypes = 32;

// The samples of the 32 table types on their buttons (17765..17796) of the
// running chooser, the current one marked; at the chooser's start.
void CreateShapeButtons(int currentCode);

// The table type chooser.
class OvTypStolika : public WDialogBase, public virtual OvAdjustableProxy {
 public:
  // 1 with the chosen code 0..31 written back, else 0.
  int Run(int* appearanceCode);
  int HandleEvent(short controlId, short eventCode) override;

  int32_t currentCode = -1;
};

// The picture chooser of decor elements with the pane of table types: a
// table type or a picture of the element folder.
class WyborElementu : public WyborObrazka {
 public:
  explicit WyborElementu(int templateId);
  // Nonzero when something was chosen: then *choice is the table type
  // 0..31, or -1 with the picture's file name in the buffer (cleared
  // first). The chooser opens in the pane of *choice.
  int Run(int* choice, char* nameBuffer, int bufferSize);
  int HandleEvent(short controlId, short eventCode) override;

 private:
  void ShowPane(bool tables);
  int32_t choice_ = -1;
  int32_t endCode_ = 0;
};

// The editor's insert chooser (screen 32176).
class WyborElementuSali : public WyborElementu {
 public:
  WyborElementuSali();
};

// A number typed on its own small screen (32206) over the calling button;
// the value is changed only after OK with a valid number.
template <typename T, int Kind>
class OvLiczbaWprowadz : public WDialogBase {
 public:
  OvLiczbaWprowadz(int callerControl, T* value, int keyboardFlags);
  // The closing command id.
  int Run();
  int HandleEvent(short controlId, short eventCode) override;
  // Null when the typed number is valid, else the message (module code
  // page, in message of 256 bytes).
  virtual const char* Validate(char* message);

 protected:
  // The number in the field; false when it holds none.
  bool Typed(long* out) const;
  int Event(short controlId, short eventCode);

  int callerControl_;
  T* value_;
  int fieldWidth_ = 6;
  long minimum_ = 1;
  long maximum_ = 999;
  int keyboardFlags_;
  HostPlacement caller_{};
  bool haveCaller_ = false;
  char text_[401] = {};
};

// The number of a table of the hall: refused when another table of the
// hall or a table of another hall has it.
class OvNumerStolika : public OvLiczbaWprowadz<short, 0>, public virtual OvAdjustableProxy {
 public:
  OvNumerStolika(OvWidokStolikow* owner, int callerControl, short* number, OvStolikButton* const* tables, int count,
                 int keyboardFlags);
  const char* Validate(char* message) override;

 private:
  OvWidokStolikow* owner_;
  short ownNumber_;
  OvStolikButton* const* tables_;
  int count_;
};

}  // namespace mesora
