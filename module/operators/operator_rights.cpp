/*
 * Edits an operator's nine rights words as pages of check boxes, one page visible at a time. The
 * entry function marks the remembered page with 0 and the others with -1, then runs the dialog,
 * whose start event shows the page marked 0. Afterwards the markers are read back, so the next
 * call, for whichever operator, opens on the page left marked.
 */
#include "module/operators/operator_rights.h"

#include <cstdio>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

int& LastPage() {
  static int page = 0;
  return page;
}

}  // namespace

int CKelnerUprawnienia::Run(RightsBlock* block, const char* name) {
  MESORA_TRACE(-111801);
  block_ = block;
  name_ = name ? name : "";
  return RunDialogWithSlots(this, kRightsTemplate, block);
}

int CKelnerUprawnienia::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

void CKelnerUprawnienia::ShowPage(int page) {
  // Pages count from 0 here but from 1 in the control ids: page 2, box 10 is 0x4600 + 3 * 16 + 10
  // = 0x463A.
  for (int p = 0; p < 9; ++p)
    for (int b = 0; b < kRightsBoxes[p]; ++b) HostSetControlFlag(RightsBoxId(p + 1, b), dialogs::kHidden, p != page);
}

int CKelnerUprawnienia::Event(short controlId, short eventCode) {
  MESORA_TRACE(-111802);
  if (eventCode == dialogs::kStart) {
    char title[96];
    std::snprintf(title, sizeof title, "Uprawnienia dla operatora %.40s", name_);
    HostSetControlText(0, title);
    int shown = 0;
    for (int p = 0; p < 9; ++p)
      if (block_ && block_->pages[p].pageMarker == 0) shown = p;
    ShowPage(shown);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand || !block_) return dialogs::kDefault;
  if (controlId >= kRightsFirstTab && controlId < kRightsFirstTab + 9) {
    ShowPage(controlId - kRightsFirstTab);
    return dialogs::kHandled;
  }
  if (controlId != kRightsAllButton) return dialogs::kDefault;
  // All boxes of the page on, or off when its first one is on; on a copy,
  // the caller's block changes only when the screen ends with OK.
  RightsBlock work = *block_;
  // Reads the boxes as they stand now; otherwise writing the copy back below would undo ticks not
  // yet stored in the block.
  HostUpdateDialogData(&work, dialogs::kControlsToData);
  // Bit 0 decides: 0x0005 becomes 0, while 0x0004 becomes 0xFFFF.
  for (RightsPair& page : work.pages)
    if (page.pageMarker == 0) page.word = (page.word & 1) ? 0 : 0xFFFF;
  HostUpdateDialogData(&work, dialogs::kDataToControls);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

int EditOperatorRights(RightsBlock* block, const char* name) {
  MESORA_TRACE(-111803);
  if (!block) return dialogs::kCancel;
  for (RightsPair& page : block->pages) page.pageMarker = -1;
  const int last = LastPage() >= 0 && LastPage() < 9 ? LastPage() : 0;
  block->pages[last].pageMarker = 0;
  CKelnerUprawnienia dialog;
  const int answer = dialog.Run(block, name);
  // Runs whatever the answer was; if no marker is 0, the remembered page stays.
  for (int p = 0; p < 9; ++p)
    if (block->pages[p].pageMarker == 0) LastPage() = p;
  return answer;
}

}  // namespace mesora
