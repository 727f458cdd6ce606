// The library's exports, by ordinal under the prefix reklama_ord_.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "display_options.h"
#include "display_scene.h"
#include "receipt_overlay.h"
#include "slide_show.h"
#include "platform/canvas.h"
#include "display_program.h"
#include "display_text.h"
#include "platform/shared_open.h"
#include "slide_record.h"

#define REKLAMA_EXPORT extern "C" __attribute__((visibility("default")))

using namespace display;

namespace {

std::mutex gCommandLineLock;
std::u16string gCommandLine;
bool gCommandLineSet = false;

// The process's command line: the one the runner set, else the process's
// own arguments, each quoted.
std::u16string CommandLine() {
  std::lock_guard<std::mutex> lock(gCommandLineLock);
  if (gCommandLineSet) return gCommandLine;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string raw = all.str();
  std::string joined;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    if (!joined.empty()) joined += ' ';
    joined += '"' + raw.substr(start, end - start) + '"';
    start = end + 1;
  }
  return Utf16Of(joined);
}

// The library's own show for callers of the slide interface (an outside
// editor): on the slide file of the options in force.
struct LibraryShow {
  ReceiptOverlay overlay;
  SlideShow show;
  OverlayPictures pictures;
  LibraryShow()
      : show(CurrentOptions().slideFile, CurrentOptions().slideFolderLength, &overlay) {}
};
std::mutex gShowLock;

LibraryShow& TheShow() {
  static LibraryShow* show = new LibraryShow();  // lives as long as the process
  return *show;
}

[[noreturn]] void RunAndExit(int interactive) {
  const std::u16string line = CommandLine();
  const char16_t* rest = SkipCommandLineToken(SkipCommandLineToken(line.c_str()));
  std::exit(RunCustomerDisplay(rest, interactive));
}

}  // namespace

// Sets the command line the entries read (the runner's joined arguments,
// UTF-8).
REKLAMA_EXPORT void reklama_SetCommandLine(const char* text) {
  std::lock_guard<std::mutex> lock(gCommandLineLock);
  gCommandLine = Utf16Of(text ? text : "");
  gCommandLineSet = true;
}

// The runner's choices: a run without a window, a scripted run or the
// window (texts UTF-8).
REKLAMA_EXPORT void reklama_SetHeadless(const char* pngPath, int runForMs, const char* clockText,
                                        const char* scriptPath, const char* pictureFolder, int window) {
  SetHeadlessSettings({pngPath ? pngPath : "", runForMs, clockText ? clockText : "", scriptPath ? scriptPath : "",
                       pictureFolder ? pictureFolder : "", window != 0});
}

// PR2: the display without messages or tray icon.
REKLAMA_EXPORT void reklama_ord_1000() { RunAndExit(0); }
// PR: the interactive display.
REKLAMA_EXPORT void reklama_ord_1001() { RunAndExit(1); }
// GetSlideRecordVersion.
REKLAMA_EXPORT int reklama_ord_1002() { return kSlideRecordVersion; }
// GdiWatchDog::operator=: copies nothing.
REKLAMA_EXPORT void* reklama_ord_1003(void* self, const void*) { return self; }
// _fsopen_ex_C.
REKLAMA_EXPORT FILE* reklama_ord_1004(const char* name, const char* mode, int shareFlag, int createIfMissing,
                                      int timeoutMs) {
  if (!name || !mode) return nullptr;
  return platform::OpenSharedWaiting(OpenablePath(name), mode, shareFlag, createIfMissing != 0, timeoutMs);
}
// PaintSlide: the slide over the rectangle of a cairo context.
REKLAMA_EXPORT int reklama_ord_1005(cairo_t* context, const RECT* rect, SlideRecord* slide) {
  if (!context || !rect || !slide || rect->right <= rect->left || rect->bottom <= rect->top) return 0;
  std::lock_guard<std::mutex> lock(gShowLock);
  LibraryShow& s = TheShow();
  platform::Canvas canvas(context, rect->right, rect->bottom);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  PaintSlide(canvas, *rect, *slide, s.show, s.overlay, s.pictures, local);
  return 1;
}
// ParseSlideSection.
REKLAMA_EXPORT int reklama_ord_1006(SlideRecord* record, const char* section, int length) {
  if (!record) return kSlideSyntax;
  return ParseSlideSection(record, section, length < 0 ? 0 : static_cast<size_t>(length));
}
// ApplySlideDefaults.
REKLAMA_EXPORT SlideRecord* reklama_ord_1007(SlideRecord* record, const SlideRecord* defaults) {
  return record ? ApplySlideDefaults(record, defaults) : nullptr;
}
// ClearSlide.
REKLAMA_EXPORT void reklama_ord_1008(SlideRecord* record) {
  if (record) ClearSlide(record);
}
// ReduceSlideToDifferences.
REKLAMA_EXPORT SlideRecord* reklama_ord_1009(SlideRecord* out, const SlideRecord* record,
                                             const SlideRecord* defaults) {
  return out && record ? ReduceSlideToDifferences(out, record, defaults) : nullptr;
}
// WriteSlideSection.
REKLAMA_EXPORT int reklama_ord_1010(char* out, int size, const SlideRecord* record, const SlideRecord* defaults,
                                    int section) {
  return WriteSlideSection(out, size, record, defaults, section);
}
// PrepareSlideBackground: 0 ready, -1 error (its text in error, UTF-16).
REKLAMA_EXPORT int reklama_ord_1011(const char16_t* source, const RECT* rect, char16_t* error, int errorSize) {
  std::lock_guard<std::mutex> lock(gShowLock);
  LibraryShow& s = TheShow();
  std::string why;
  int r;
  if (!source && !rect) {
    r = s.show.PrepareSlideBackground(nullptr, 0, 0, &why);
  } else {
    const std::string text = source ? Utf8Of(source) : std::string();
    const int w = rect ? rect->right - rect->left : 0, h = rect ? rect->bottom - rect->top : 0;
    if (w <= 0 || h <= 0) {
      why = "Nazwa pliku tła jest pusta!";
      r = -1;
    } else {
      r = s.show.PrepareSlideBackground(&text, w, h, &why);
    }
  }
  if (error && errorSize > 0) {
    std::u16string e = Utf16Of(why);
    e.resize(std::min<size_t>(e.size(), static_cast<size_t>(errorSize - 1)));
    std::memcpy(error, e.c_str(), (e.size() + 1) * sizeof(char16_t));
  }
  return r;
}
// ResolveSlidePath.
REKLAMA_EXPORT char* reklama_ord_1012(char* out, int size, const char* name, const char* base) {
  return ResolveSlidePath(out, size, name, base, SlideFolder());
}
// FreeSlideResources.
REKLAMA_EXPORT void reklama_ord_1013() {
  std::lock_guard<std::mutex> lock(gShowLock);
  TheShow().show.FreeSlideResources();
  TheShow().pictures.Release();
}
// SetWholePictures: the previous mode.
REKLAMA_EXPORT int reklama_ord_1014(int mode) {
  std::lock_guard<std::mutex> lock(gShowLock);
  return TheShow().show.SetWholePictures(mode);
}
// del_double_spacesW.
REKLAMA_EXPORT char16_t* reklama_ord_1015(char16_t* text) { return text ? del_double_spacesW(text) : text; }
// strinsW.
REKLAMA_EXPORT char16_t* reklama_ord_1016(char16_t* text, char16_t c) { return text ? strinsW(text, c) : text; }
// strn0cpy.
REKLAMA_EXPORT char* reklama_ord_1017(char* destination, const char* source, int length) {
  if (!destination || !source || length < 0) return destination;
  return strn0cpy(destination, source, static_cast<size_t>(length));
}
// strplcpy.
REKLAMA_EXPORT char* reklama_ord_1018(char* destination, const char* source, int from, int to) {
  if (!destination || !source) return destination;
  return strplcpy(destination, source, from, to);
}
