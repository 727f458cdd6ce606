#pragma once
// The display's window on a real screen: borderless, above the others,
// never taking the keyboard focus, painted from the frame of the running
// display; a press drags it (or ends it in screen-saver mode); in
// interactive mode the tray menu (in the tray where the indicator library
// is present, and at the cursor on a right click) with its about box.
#include <string>

#include "display_options.h"
#include "display_run.h"

namespace display {

// Runs the window until the display ends: 0, or -1 when no screen could
// be opened (*error says why). *finalPlace is where the window was at the
// end.
int RunDisplayWindow(DisplayRun& run, const DisplayOptions& options, const Placement& place, bool interactive,
                     Placement* finalPlace, std::string* error);

// A message box with the error icon and an OK button, waited for; false
// when no screen could be opened.
bool ShowMessageBox(const std::string& caption, const std::string& text);

}  // namespace display
