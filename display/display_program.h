#pragma once
// The display program: start-up, the show and its end.
#include <string>
#include <vector>

#include "display_options.h"

namespace display {

// Runs the display with the argument text (the command line behind the
// program and entry tokens): 0 normal end, 1 "/stop" could not close the
// running display, or an option error. interactive: messages are shown
// (and the tray icon is offered).
int RunCustomerDisplay(const char16_t* arguments, int interactive);

// The options in force (set by RunCustomerDisplay).
const DisplayOptions& CurrentOptions();
// The slide file's folder (with its separator; empty when none).
std::string SlideFolder();

// The folder of the library itself (with a trailing "/").
std::string LibraryFolder();

// How a run without a window goes: the frame written to pngPath (when
// not empty) whenever it changes, the run ended after runForMs (0: only by
// its commands), the overlay's clock fixed at clockText ("HH:MM", empty:
// the real time).
struct HeadlessSettings {
  std::string pngPath;
  int runForMs = 0;
  std::string clockText;
  std::string scriptPath;     // a scripted run (display_script.h) when not empty
  std::string pictureFolder;  // where its pictures go
  bool window = false;        // on a real screen (display_window.h)
};
void SetHeadlessSettings(const HeadlessSettings& settings);

// The monitors: $ORVANTA_SCREENS ("WxH+X+Y" separated by commas), else
// one of 1920 x 1080.
std::vector<RECT> ScreenList();

// Messages to the user: in interactive mode with a window a message box
// (caption "Ekran reklamowy", error icon), else a line on stderr.
void ShowDisplayMessage(const std::string& text, bool interactive);

// The about box's product text: the product, then "\nWersja " with the
// file version, trailing zero parts left out (at least the first stays),
// then a blank and the special-build text when there is one.
std::string DisplayAboutText(const std::string& product, const int version[4], const std::string& specialBuild);

}  // namespace display
