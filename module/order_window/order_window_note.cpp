// The kitchen note of an order line written on the phrase screen (32187)
// with the phrases of "wyrazy.ini", and the switch of what a tap on a
// line's name does (its note or its add-ons).
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/printing/phrase_dictionary.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kNoteTemplate = 32187;
constexpr int kNoteField = 0x4559;
constexpr int kNoteLength = 40;  // the line's Uwagi without its end
constexpr int kPictureNotes = 0x6D8E;
constexpr int kPictureAddOns = 0x6D9D;

}  // namespace

int CZamowienie2::SwitchNameTap() {
  MESORA_TRACE(-63570);
  addOnMode = addOnMode ? 0 : 1;
  ShowNameTapPicture();
  HostRedrawControl(kCmdNameTapSwitch);
  return dialogs::kHandled;
}

void CZamowienie2::ShowNameTapPicture() {
  HostSetControlIcon(kCmdNameTapSwitch, addOnMode ? kPictureAddOns : kPictureNotes, -1, 0, nullptr);
}

int CZamowienie2::EditItemNote(char* note) {
  MESORA_TRACE(-63571);
  if (!note) return 1;
  // The tap is put into the configured mode (a negative setting counts as
  // 1) through the window's own switch.
  long configured = -1;
  if ((IniFileCall(1, "Gastro", "ZamTrybDodatkow", "%ld", &configured) & 0xFFFF) != 0 || configured < 0)
    configured = 1;
  addOnMode = configured == 0 ? 1 : 0;
  HandleEvent(static_cast<short>(kCmdNameTapSwitch), dialogs::kCommand);
  // The note is the line's field: 40 characters and its end, never more.
  char text[kNoteLength + 1] = {};
  std::memcpy(text, note, strnlen(note, kNoteLength));
  HostUpperCase(text);
  Wiadomosc screen("wyrazy.ini", "Grupa%d", "Wyraz%d");
  const bool ok = screen.RunDialog(kNoteTemplate, text, kNoteLength, kNoteField) == dialogs::kOk;
  if (ok) {
    text[kNoteLength] = 0;
    std::memset(note, 0, kNoteLength + 1);
    std::memcpy(note, text, std::strlen(text));
  }
  SetBillPanelMode(6);
  return ok ? 0 : 1;
}

}  // namespace mesora
