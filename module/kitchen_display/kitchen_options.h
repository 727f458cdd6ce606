#pragma once
// The kitchen display's options (kept per station in the settings store,
// section "Gastro") with their dialog 31871, and the kitchen terminal's
// configuration (configuration record 183, dialog 31870).
#include <cstddef>
#include <cstdint>

#include "hostapi/dialogs.h"

namespace mesora {

// Bits of the option words.
namespace kitchen_options {
// confirmations
inline constexpr uint16_t kItemConfirmArchives = 0x01;
inline constexpr uint16_t kDishNeedsAllItems = 0x02;
inline constexpr uint16_t kAskItem = 0x04;
inline constexpr uint16_t kAskDish = 0x08;
inline constexpr uint16_t kMayUndo = 0x10;
inline constexpr uint16_t kAskWeight = 0x20;
inline constexpr uint16_t kReadScale = 0x40;
inline constexpr uint16_t kNoPreparationState = 0x80;
// messages
inline constexpr uint16_t kDishTellsWaiter = 0x01;
inline constexpr uint16_t kItemTellsWaiter = 0x02;
inline constexpr uint16_t kDishDatagram = 0x04;
inline constexpr uint16_t kItemDatagram = 0x08;
inline constexpr uint16_t kDishPager = 0x10;
inline constexpr uint16_t kItemPager = 0x20;
// order view
inline constexpr uint16_t kInfoOnBar = 0x01;
inline constexpr uint16_t kInfoWaiter = 0x02;
inline constexpr uint16_t kInfoNumber = 0x04;
inline constexpr uint16_t kInfoNotes = 0x08;
inline constexpr uint16_t kAlternateNotes = 0x10;
// other
inline constexpr uint16_t kNoAutoPlace = 0x01;
inline constexpr uint16_t kNoClock = 0x02;
inline constexpr uint16_t kAutoRestart = 0x04;
// alarm
inline constexpr uint16_t kSpeaker = 0x01;
}  // namespace kitchen_options

#pragma pack(push, 1)
// The data record of dialog 31871: the words between the groups are the
// page markers of the dialog's tabs.
struct KitchenOptionsBlock {
  uint16_t page1;          // 0
  uint16_t confirmations;  // 2
  uint16_t page2;          // 4
  uint16_t messages;       // 6
  uint16_t page3;          // 8
  uint16_t narrowColumns;  // 10
  uint16_t wideColumns;    // 12
  uint16_t orderView;      // 14
  uint16_t page4;          // 16
  uint16_t other;          // 18
  uint16_t printers;       // 20
  uint16_t page5;          // 22
  uint16_t alarm;          // 24
  char alarmFile[101];     // 26
};
#pragma pack(pop)
static_assert(sizeof(KitchenOptionsBlock) == 127);
static_assert(offsetof(KitchenOptionsBlock, narrowColumns) == 10);
static_assert(offsetof(KitchenOptionsBlock, printers) == 20);
static_assert(offsetof(KitchenOptionsBlock, alarmFile) == 26);

inline constexpr uint16_t kDefaultNarrowColumns = 74;
inline constexpr uint16_t kDefaultWideColumns = 255;
inline constexpr uint16_t kDefaultPrinters = 255;

class CKlasaWlasciwosciKuchni : public WDialogBase {
 public:
  CKlasaWlasciwosciKuchni();
  ~CKlasaWlasciwosciKuchni() override;

  // The defaults, then the stored keys (a missing or unreadable key keeps
  // its default).
  void Load();
  void Save() const;
  // Runs 31871 over the block: the dialog's answer (0x5001 OK).
  int Run();
  int HandleEvent(short controlId, short eventCode) override;
  // Mode 1: the tones alone; other modes: the tones when the speaker box
  // is set, then the sound file (when one is set) without waiting.
  void PlayAlarm(int mode) const;

  KitchenOptionsBlock& Block() { return block_; }
  const KitchenOptionsBlock& Block() const { return block_; }
  // The order-view word as the display was started with.
  uint16_t OrderView() const { return orderView_; }

 private:
  uint16_t orderView_ = 0;
  KitchenOptionsBlock block_{};
};

// The alarm's tones: ten of 60 ms, 1800 and 2000 Hz in turn, ended by 0.
const int32_t* KitchenAlarmTones();

// The configuration menu entry: 31870 over the terminal's switches.
int ConfigureKitchenTerminal();

}  // namespace mesora
