#pragma once
// The kiosk's e-mail settings as forms a person fills in a window
// (kiosk_mail_windows.cpp), where no queued answer waits.

namespace lodrik {

// The settings of one kind in the INI file given, the keys the kiosk's
// mail reads: 0 the export file's fields (section "Eksport1859"), 1 the
// mail account, 2 the attachment (section "Poczta"). 1 when they were
// stored, 0 when the form was cancelled, -1 when they could not be stored.
int EditKioskMailInWindow(int kind, const char* file);

}  // namespace lodrik
