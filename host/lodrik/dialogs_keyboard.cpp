// The on-screen keyboard calls of the dialogs. Headless there is no
// keyboard: the calls go to the on-screen keyboard journal.
#include "host/lodrik/dialog_host.h"
#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

void HostSetScreenKeyboardLayout(int layout, int option) { JournalScreenCall(Format("Layout(%d,%d);", layout, option)); }
void HostPlaceScreenKeyboard(int x, int y) { JournalScreenCall(Format("PlaceAt(%d,%d);", x, y)); }
void HostShowScreenKeyboard(int show) { JournalScreenCall(Format("Show(%d);", show)); }

}  // namespace lodrik
