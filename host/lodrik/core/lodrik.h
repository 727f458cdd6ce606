#pragma once
// The stand-in host core: settings and services shared by its parts and by
// the host program. Never included by the module (it meets the host through
// hostapi/ only).
#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The host core's own interface, used by the host program and its other
// libraries (not by plug-ins), is exported from liblodrik.so.
namespace lodrik __attribute__((visibility("default"))) {

// Test knobs and settings of the host; each is also read from the
// environment when the host starts (names in brackets).
struct HostSettings {
  std::string dataFolder;         // [ORVANTA_DATA] the data folder, default "."
  std::string iniFolder;          // [ORVANTA_INI] folder of the host's INI file, default the data folder
  std::string computerName;       // [ORVANTA_COMPUTER] this station's name
  std::string hostDate;           // [ORVANTA_HOST_DATE] the host's version date
  std::vector<unsigned> lack;     // [ORVANTA_LACK] ordinals the host pretends not to have
  uint32_t features = 5;          // [ORVANTA_FEATURES] answer to query code 1
  int register49Size = 1024;      // [ORVANTA_REG49_SIZE] record size of register 49, 0 = none
  bool echoBoxes = true;          // message boxes are echoed to standard output (UTF-8)
  std::vector<std::string> commandLine;  // the host program's switches (-wh=..., -s=N)
};

HostSettings& Settings();
// Re-reads the settings from the environment (tests change it).
void ReloadSettingsFromEnvironment();

// The log folder of the host (data folder/LOG), created on demand.
std::string LogFolder();

// Text formatting with the host's printf meanings.
std::string FormatV(const char* format, va_list values);
std::string Format(const char* format, ...);
// Text scanning with the host's scanf meanings ("%ld" 32-bit, "%I64d"
// 64-bit, "%*s" with the buffer size as an argument before the buffer, a
// "%s" that runs to the next comma, a quoted text read whole). Returns the
// number of values stored, -1 when the input ended before the first.
int ScanV(const char* input, const char* format, va_list values);
int Scan(const char* input, const char* format, ...);

// Message boxes shown so far (texts in UTF-8) and answers queued for the
// next ones. With no answer queued a box takes its default: OK, or "no" for
// a question.
struct ShownBox {
  std::string caption;
  std::string text;
  int style = 0;
  int timeoutMs = 0;
  int answer = 0;
  std::vector<std::string> buttons;  // the caller's own buttons (UTF-8), in order
};
std::vector<ShownBox> ShownBoxes();
void QueueAnswer(int answer);
// An answer kept for the next box whose text (UTF-8) holds `text`; boxes
// with other texts pass it by (`line`: the script's line that gave it).
// The keyed answers no box took: their lines and texts.
void QueueAnswerFor(int answer, const std::string& text, int line = 0);
std::vector<std::pair<int, std::string>> UnaskedAnswers();
void ClearBoxes();
// Drops the answers queued for the number and PIN pads that no pad took.
void ClearPadAnswers();
// Forgets the stay choices queued for the hotel module's chooser (a new
// data folder holds other stays).
void ClearStayChoices();
int ShowBox(const char* caption, const std::string& text, int style, int timeoutMs,
            const std::vector<std::string>& buttons = {});

// The host's answer to the class-version registrations, for the report.
struct ClassRegistration {
  std::string name;
  uint32_t moduleVersion;
  uint32_t hostVersion;
};
std::vector<ClassRegistration> ClassMismatches();
int ClassRegistrationCount();

// Converts between the host's code pages (see hostapi/trubek.h).
std::string ConvertText(int fromCodePage, int toCodePage, const std::string& text);

}  // namespace lodrik
