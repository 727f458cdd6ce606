#pragma once
// The display program's command line: tokens, options and the window's
// placement.
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace display {

// Option errors (exit codes).
constexpr int kOptionBadFile = -3;
constexpr int kOptionUnknown = -4;
constexpr int kOptionBadPort = -5;
constexpr int kNoPictureLibrary = -6;

struct DisplayOptions {
  bool stop = false;
  std::string slideFile;          // UTF-8, at most 259 bytes
  size_t slideFolderLength = 0;   // up to and including the last separator
  int monitor = -1;               // 1 = primary; -1 none
  bool regionGiven = false;
  std::string region;
  std::string station = "Wszyscy";
  int port = 3003;
  std::string bindAddress = "0.0.0.0";  // the feed: all addresses of the computer
  std::string allowedSenders;            // the feed's senders (platform::AcceptedSender); empty: loopback and private networks
  int wholePictures = 0;
  int skipFaulty = 1;
  int screenSaver = 0;
  int positions = 12;
  std::string leftOver;           // the text of error -4
};

// Just behind the first token: leading blanks skipped; a token opened by a
// double quote runs to the next unescaped double quote (a backslash makes
// the next character literal), any other to the next blank.
const char16_t* SkipCommandLineToken(const char16_t* text);

// Reads the options (UTF-16 argument text, at most 1,023 bytes of UTF-8
// are read) into *options: 0 or an option error. A relative slide file is
// taken from libraryFolder.
int ParseDisplayOptions(std::u16string_view arguments, const std::string& libraryFolder, DisplayOptions* options);

// The message of an option error (UTF-8), usage text included.
std::string OptionErrorMessage(int code, const DisplayOptions& options);
extern const char kUsageText[];

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Placement&) const = default;
};

// "x,y,w,h" or "w,h" (at 0,0): false for any other count, text after the
// numbers, or a side that is not positive.
bool ParseRegion(std::string_view text, Placement* out);

// The window rectangle: the chosen monitor, else the region, else the
// remembered one ("PolozenieOkna"), else 10,10,800,600; a region that is
// larger than the screen falls back, one that fits is moved inside it.
Placement PlaceWindow(const DisplayOptions& options, const std::vector<RECT>& monitors, const RECT& screen,
                      std::string_view remembered);

}  // namespace display
