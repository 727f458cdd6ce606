#pragma once
// The operator rights dialog (template 31854 "Uprawnienia operatora"): the
// nine rights words of an operator, one page of check boxes each.
#include "hostapi/dialogs.h"
#include "module/operators/operator_editor.h"

namespace mesora {

inline constexpr int kRightsTemplate = 31854;
inline constexpr int kRightsAllButton = 17408;
// The page tabs and the first box of each page.
inline constexpr int kRightsFirstTab = 0x4701;
inline constexpr int RightsBoxId(int page, int bit) { return 0x4600 + page * 16 + bit; }
// Boxes on each page (groups 1 to 9).
inline constexpr int kRightsBoxes[9] = {11, 16, 11, 15, 16, 15, 16, 9, 8};

// The dialog's record: nine pairs of page marker and rights word.
struct RightsBlock {
  RightsPair pages[9];
};
static_assert(sizeof(RightsBlock) == 36);

class CKelnerUprawnienia : public WDialogBase {
 public:
  // The block and the name stay the caller's. The answer of the screen.
  int Run(RightsBlock* block, const char* name);
  int HandleEvent(short controlId, short eventCode) override;

 private:
  int Event(short controlId, short eventCode);
  void ShowPage(int page);

  RightsBlock* block_ = nullptr;
  const char* name_ = "";
};

// Edits the block on the page shown last time (the first at first); the
// page left shown is remembered. The screen's answer.
int EditOperatorRights(RightsBlock* block, const char* name);

}  // namespace mesora
