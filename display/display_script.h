#pragma once
// Scripted runs of the display: the show on a clock of the script's own,
// datagrams and commands from the script, frames written to PNG. One step
// a line, words separated by blanks, texts in double quotes with the
// escapes \t \n \r \" \\ and \xNN; "#" starts a comment line:
//   tick <ms>            the clock moves on; the timers fire on the way
//   send "<datagram>"    a datagram of the receipt feed
//   command <id>         4001 start, 4002 stop, 4006 end
//   clock <HH:MM>        the time the overlay's clock shows
//   png <file>           the frame, written into the picture folder
#include <string>
#include <vector>

#include "display_options.h"

namespace display {

// Runs the script (its text): 0, or 1 when a line was faulty or a picture
// could not be written (the faults in *faults, one a line).
int RunDisplayScript(const std::string& script, const DisplayOptions& options, int width, int height,
                     const std::string& pictureFolder, std::vector<std::string>* faults);

// A quoted script text with its escapes; false when it is not one.
bool ScriptText(const std::string& word, std::string* text);

}  // namespace display
