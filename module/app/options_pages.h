#pragma once
// The general settings' three pages (local 31837, login 31920, global
// 31928) and the reader dialogs of the login page.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/core/opcje.h"

namespace mesora {

inline constexpr int kLocalPage = 0, kLoginPage = 1, kGlobalPage = 2;
inline constexpr int kLocalOptionsTemplate = 31837;
inline constexpr int kLoginOptionsTemplate = 31920;
inline constexpr int kGlobalOptionsTemplate = 31928;
inline constexpr int kDallasReaderTemplate = 31917;
inline constexpr int kMeraReaderTemplate = 31937;
inline constexpr int kKeyboardMagneticTemplate = 31847;
inline constexpr int kMagneticReaderTemplate = 31894;
inline constexpr int kProximityReaderTemplate = 31891;

// The pages over one settings object. Each handler is a numbered slot of
// the object: 1 the local page, 3 the login page and 22 its mode list, 5
// the global page with 23 its key lists and 24 its group lists, 4, 7 and 8
// the proximity, keyboard-magnetic and USB reader dialogs.
class COpcjeOgolneDialog : public WDialogBase {
 public:
  enum Slot : int {
    kLocalSlot = 1,
    kLoginSlot = 3,
    kProximitySlot = 4,
    kGlobalSlot = 5,
    kKeyboardMagneticSlot = 7,
    kMeraSlot = 8,
    kPlainSlot = 9,  // the reader dialogs without a procedure of their own
    kLoginModeRowsSlot = 22,
    kKeyRowsSlot = 23,
    kGroupRowsSlot = 24,
  };
  explicit COpcjeOgolneDialog(COpcjeOgolne& options);
  intptr_t HandleSlot(int slot, short a, short b) override;

  // Runs a page over the settings' data; the page's answer. The login
  // page shows the stored mode as its row of the sorted list and stores
  // the row's mode back.
  int RunPage(int page);

  int HandleEvent(short controlId, short eventCode) override;  // local page
  int HandleEvent3(int controlId, int eventCode);               // login page
  int HandleEvent4(int controlId, int eventCode);               // proximity reader
  int HandleEvent5(int controlId, int eventCode);               // global page
  int HandleEvent7(int controlId, int eventCode);               // keyboard-magnetic reader
  int HandleEvent8(int controlId, int eventCode);               // USB 1-Wire reader
  intptr_t HandleEvent22(int row);                              // login modes
  intptr_t HandleEvent23(int row);                              // order commands
  intptr_t HandleEvent24(int row);                              // product groups

  // The login mode of a row of the sorted list, and the row of a mode
  // (a mode outside 0-13 shows as mode 0's row).
  int ModeOfRow(int row) const;
  int RowOfMode(int mode) const;
  // Whether the reader test wrote the reader's line parameters.
  bool ReaderParamsWritten() const { return readerParamsWritten_; }

 private:
  int LocalEvent(int controlId, int eventCode);
  int LoginEvent(int controlId, int eventCode);
  int GlobalEvent(int controlId, int eventCode);
  void ShowLoginControls();
  void ShowProductionControls(bool redraw);
  void ShowTipControls();
  void ShowDeliveryProduct();
  int ChooseProgram(int button);
  int ChooseFont(int index, bool colourOnly);
  int TestReader();
  int RunReaderDialog(int templateId, void* data, int slot);
  int GlobalOptionClicked(int controlId);
  int ChooseDeliveryProduct();

  COpcjeOgolne& options_;
  OptionsData& d_;
  int order_[kLoginModeCount] = {};
  bool readerParamsWritten_ = false;
  char row_[160] = {};
};

// Runs one page over the settings; OK stores the reader parameters and
// the settings when the page changed anything, any other answer leaves
// every store as it was (also the reader parameters a test wrote). 0.
int RunGeneralOptions(int page);

}  // namespace mesora
