#pragma once
// The handheld exchange folder: the handhelds' command files answered with
// a package of export files each, and their order files booked. Paths are
// narrow, in the module code page; the folder's path ends with a separator
// or gets one.
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/safefile.h"
#include "module/handheld/settings.h"

namespace mesora {

class CTowaryGastro;
class MobileLoggerRegistry;

// The last byte of a file a handheld has finished writing.
inline constexpr char kHandheldEndMark = 26;
// A handheld's order file while it is being booked (taken aside by rename,
// so a kill before its booking ends loses nothing: it is booked again).
inline constexpr const char* kTakenOrderSuffix = ".booking";

// The handheld number of a file name: the value of its leading digits (0
// when there are none; at most 99,999,999, larger numbers give 0).
int HandheldNumberOfName(const char* name);
// The handheld's export folder NN\ of the exchange folder.
std::string HandheldFolderPath(const char* directory, int handheld);
// Moves a finished file to its place, an older file of that name replaced:
// 0 moved, -1 failed (the source stays).
int MoveIntoPlace(const std::string& from, const std::string& to);
// The names of the plain files of a folder matching a mask ('*', '?',
// letter case not compared), sorted.
std::vector<std::string> ListExchangeFiles(const std::string& folder, const char* mask);
// A text in the module code page in the Windows code page, and back (at
// most maxBytes bytes of the result kept).
std::string ToWindowsText(const char* text);
std::string FromWindowsText(const char* text, size_t maxBytes);

// A file for a handheld, written aside in its folder and moved to its name
// (lower-cased, an older file replaced) when finished, so a handheld never
// takes half a file. Lines end in CR LF.
class ExchangeFile {
 public:
  ExchangeFile() = default;
  ~ExchangeFile();
  ExchangeFile(const ExchangeFile&) = delete;
  ExchangeFile& operator=(const ExchangeFile&) = delete;
  // The folder is made when missing. False when the file cannot be made.
  bool Open(const std::string& folder, const char* name);
  bool IsOpen() const { return file_.IsOpen(); }
  FILE* Get() const { return file_.Get(); }
  // One line (its '\n' at the end becomes CR LF), in the Windows code page
  // when convert is set.
  void PutLine(const char* line, bool convert);
  // The same of n bytes as they are (no zero needed after them).
  void PutText(const char* text, size_t n);
  // n bytes written as they are, their line ends already CR LF.
  void PutBytes(const char* bytes, size_t n);
  // Closes and moves the file to its name: 0, -1 (nothing is left then).
  int Finish();

 private:
  // The file's buffer: large, as export files are written line by line
  // (it outlives the file).
  std::unique_ptr<char[]> buffer_;
  SAFEFILE file_;
  std::string temp_, target_;
  bool failed_ = false;
};

// One step of the exchange logged (printf-style, module code page) and the
// host's messages let through.
void HandheldStep(MobileLoggerRegistry* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void HandheldStepV(MobileLoggerRegistry* log, const char* format, va_list values);

// Whether the file's last byte is the end mark and no one else has it
// open: the mark is then overwritten with NUL in place (the length stays),
// so asking again answers false.
bool IsFileComplete(const char* directory, const char* name);
// Whether the file's last byte is the end mark, leaving the file as it is.
bool HasEndMark(const char* directory, const char* name);
// Removes the handheld's files from the exchange folder (inFolder 0:
// NN_*.*) or from its export folder (1: NN\*.*), every ".pal" file kept.
void ClearHandheldFolder(const char* directory, int handheld, int inFolder);
// Packs the handheld's export files NN\*.txt (an empty info.txt when there
// are none) into NN_paczka.zip and removes them: 0 written, 2 out of
// memory, else the zip's error code.
int PackHandheldFiles(const char* directory, int handheld);
// Serves every handheld's command file ("??_komendy.pal"): fresh exports
// into the handheld's folder, packed, the command file removed.
void HandleHandheldCommands(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue);
// Books every complete order file ("*.pal" without "komendy"), and the
// ones a killed booking left taken aside; each booked file is removed.
void ImportHandheldOrders(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue);

}  // namespace mesora
