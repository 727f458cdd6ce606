// The tick lists of the add-ons and set-components choosers.
#include "module/order_lists/tick_lists.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/screen/custom_background.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {

// Shows a chooser's rows as buttons with mark pictures and carries the dialog handling both
// choosers share. The host asks for rows through slot 2, which leads to the chooser's
// HandleEvent22; FillItemText then splits each text into picture and caption. The list is made at
// the dialog's start event, and later events go to it before the chooser acts.
TickList::TickList(WDialogBase* owner)
    : ListaPrzyciskowa(owner, tick_list::kRowSlot, tick_list::kList, tick_list::kFirstRow, tick_list::kRows,
                       tick_list::kColumns) {
  SetScrollButtons(-1, 0, tick_list::kPageBack, tick_list::kPageForward, 0, tick_list::kLineBack,
                   tick_list::kLineForward);
}

int TickList::HandleEvent(short controlId, short eventCode, int* handled) {
  MESORA_TRACE(-313402);
  return ListaPrzyciskowa::HandleEvent(controlId, eventCode, handled);
}

void TickList::FillItemText(int buttonId, int row, const char* text) {
  MESORA_TRACE(-313403);
  const char* t = text ? text : "";
  // A text of two characters or fewer has no name behind its mark and gives an empty caption.
  // RowPicture still gets the whole text, since the mark is at its front.
  HostSetControlText(buttonId, std::strlen(t) > 2 ? t + 2 : "");
  HostSetControlIcon(buttonId, RowPicture(row, t), -1, 0, nullptr);
}

TickChooser::TickChooser() = default;
TickChooser::~TickChooser() = default;

bool TickChooser::OfferToList(short controlId, short eventCode, int* answer) {
  MESORA_TRACE(-313412);
  if (eventCode == dialogs::kStart) {
    HostSetControlIcon(dialogs::kOk, tick_list::kOkPicture, -1, 0, nullptr);
    PaintChooserFrame();
    list_.reset(MakeList());
  }
  // Before the start event there is no list, and *answer is left untouched.
  if (!list_) return false;
  int handled = 0;
  *answer = list_->HandleEvent(controlId, eventCode, &handled);
  return handled != 0;
}

intptr_t TickChooser::HandleSlot(int slot, short a, short b) {
  if (slot == tick_list::kRowSlot) return GuardedCallback<intptr_t>(0, [&] { return HandleEvent22(a); });
  return WDialogBase::HandleSlot(slot, a, b);
}

int TickChooser::RunTemplate(int templateId) {
  MESORA_TRACE(-313411);
  return RunDialogWithSlots(this, templateId, &currentRow, 2);
}

int TickChooser::ReadCurrentRow() {
  // Copies the controls back first, since currentRow may lag behind the list on the screen.
  HostUpdateDialogData(&currentRow, dialogs::kControlsToData);
  return currentRow;
}

intptr_t TickRowText(std::string& buffer, bool ticked, const char* name) {
  char text[140];
  // A longer name is cut to fit the 140 bytes. The returned pointer holds only until `buffer`
  // changes.
  std::snprintf(text, sizeof text, "%c %s", ticked ? tick_list::kTicked : tick_list::kUnticked, name ? name : "");
  buffer = text;
  return reinterpret_cast<intptr_t>(buffer.c_str());
}

void PaintChooserFrame() {
  MESORA_TRACE(-313404);
  HostSetControlColor(tick_list::kTitle, tick_list::kTitleColour);
  OvCustomBackground::Create(tick_list::kPanel, tick_list::kPanelColour);
  OvCustomBackground::Create(tick_list::kListPanel, tick_list::kListPanelColour);
}

}  // namespace mesora
