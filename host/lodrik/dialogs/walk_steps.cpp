// Script steps of scripted walks through several screens and stations:
//   group <n>                        the answer of the next product-group chooser
//                                    (-1 cancels)
//   signal "<name>"                  tells the other stations' scripts a point is
//                                    reached: an empty file <name> in the data
//                                    folder's SKRYPTY folder
//   wait "<name>" [<ms>]             waits (30 s unless given) until a station
//                                    signalled <name>
//   event "<name>" <table> "<plan>"  the host plans an event for today (ready):
//                                    plan entries "warehouse:product:quantity:price[:name]"
//                                    separated by ';' (whole pieces, gross prices)
//   file "<path>"                    the answer of the next file chooser ("-" cancels)
//   scheme <n>                       the answer of the next colour-scheme chooser
//                                    (-1 cancels)
//   list-key <key>...                keys for the host's list windows, taken in order
//                                    by the lists that run next (Up, Down, Enter, Esc,
//                                    Ins, Del, F2-F12 or a number)
// Names of signals are plain file names (letters, digits, '-', '_', '.').
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/widgets/list_window.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/event_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// Carries out the script verbs that prepare answers for choosers and lists, store a planned event,
// or keep several stations in step. RunWalkScriptStep picks a handler by verb; the handler checks
// its arguments and then queues an answer, writes or awaits a signal file, or saves the event. A
// handler returns true even when the step fails, and reports the failure through
// AddDialogScriptFailure with the script line. Queued answers are for windows that open later, so
// their steps belong before the step that opens the window.
constexpr int kDefaultWaitMs = 30000;
// Ten minutes. The failure text in Wait spells the number out, so the two change together.
constexpr int kLongestWaitMs = 600000;

bool PlainName(const std::string& name) {
  // The name becomes the last part of a path. A slash fails the character test below, but "." and
  // ".." would pass it and name folders, so they are refused here.
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

std::filesystem::path SignalPath(const std::string& name) {
  return std::filesystem::path(Settings().dataFolder) / "SKRYPTY" / name;
}

// The signal file stays after it is made, and no step here deletes it: a later wait for the same
// name in the same data folder passes at once.
bool Signal(const ScriptStep& s) {
  if (s.args.empty() || !PlainName(s.args[0])) {
    AddDialogScriptFailure(s.line, "signal: a plain name is needed");
    return true;
  }
  std::error_code ec;
  // An error here needs no test of its own: without the folder the fopen below fails and sets ec.
  std::filesystem::create_directories(SignalPath(s.args[0]).parent_path(), ec);
  // Written aside and renamed: a waiting station never sees half of it.
  const std::filesystem::path path = SignalPath(s.args[0]);
  // The process id keeps two stations that signal the same name from sharing one temporary file.
  // It lies in the same folder as the target, so the rename stays within one file system.
  const std::filesystem::path aside = path.string() + ".tmp" + std::to_string(::getpid());
  if (FILE* f = std::fopen(aside.c_str(), "wb")) {
    std::fclose(f);
    std::filesystem::rename(aside, path, ec);
  } else {
    ec = std::make_error_code(std::errc::io_error);
  }
  if (ec) AddDialogScriptFailure(s.line, "signal: " + path.string() + " could not be made");
  return true;
}

bool Wait(const ScriptStep& s) {
  int ms = kDefaultWaitMs;
  if (s.args.empty() || !PlainName(s.args[0]) ||
      (s.args.size() > 1 && (!ScriptNumber(s.args[1], &ms) || ms < 0 || ms > kLongestWaitMs))) {
    AddDialogScriptFailure(s.line, "wait: a plain name and at most 600000 ms are needed");
    return true;
  }
  // The steady clock keeps the deadline right when the system time is changed during the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  const std::filesystem::path path = SignalPath(s.args[0]);
  std::error_code ec;
  // The file is looked for before the deadline is tested, so a wait of 0 ms still succeeds when
  // the signal is already there. With ec given, an error while looking counts as not there yet
  // instead of throwing. The calling thread is blocked meanwhile.
  while (!std::filesystem::exists(path, ec)) {
    if (std::chrono::steady_clock::now() >= until) {
      AddDialogScriptFailure(s.line, "wait: no signal \"" + s.args[0] + "\" within " + std::to_string(ms) + " ms");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool Group(const ScriptStep& s) {
  int group = 0;
  // -1 is let through as the cancel answer; anything lower is a mistake in the script.
  if (s.args.empty() || !ScriptNumber(s.args[0], &group) || group < -1) {
    AddDialogScriptFailure(s.line, "group: a group number (or -1) is needed");
    return true;
  }
  HostTestQueueGroupChoice(group);
  return true;
}

bool File(const ScriptStep& s) {
  if (s.args.empty() || s.args[0].empty()) {
    AddDialogScriptFailure(s.line, "file: a path (or -) is needed");
    return true;
  }
  // A null path stands for cancelling, so a file really named "-" has to be written as "./-".
  HostTestQueueFileChoice(s.args[0] == "-" ? nullptr : s.args[0].c_str());
  return true;
}

bool Scheme(const ScriptStep& s) {
  int scheme = 0;
  if (s.args.empty() || !ScriptNumber(s.args[0], &scheme) || scheme < -1) {
    AddDialogScriptFailure(s.line, "scheme: a scheme number (or -1) is needed");
    return true;
  }
  // The chooser answer is a text, so the number is turned into one, with "-" for cancel. The
  // temporary string lives until the call returns.
  HostTestQueueChooserAnswer(scheme < 0 ? "-" : std::to_string(scheme).c_str());
  return true;
}

bool Font(const ScriptStep& s) {
  if (s.args.empty() || s.args[0].empty()) {
    AddDialogScriptFailure(s.line, "font: a font text (or -) is needed");
    return true;
  }
  HostTestQueueChooserAnswer(s.args[0].c_str());
  return true;
}

bool Colour(const ScriptStep& s) {
  // With no argument this is an empty text, which is neither "-" nor six digits and so fails
  // below. The reference keeps the temporary alive to the end of the function.
  const std::string& a = s.args.empty() ? std::string() : s.args[0];
  const bool hex = a.size() == 6 && a.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (a != "-" && !hex) {
    AddDialogScriptFailure(s.line, "colour: RRGGBB (six hexadecimal digits) or - is needed");
    return true;
  }
  // The script gives bare digits and the queue gets them with a prefix: 1A2B3C is passed on as
  // 0x1A2B3C.
  HostTestQueueChooserAnswer(a == "-" ? "-" : ("0x" + a).c_str());
  return true;
}

// A list window's key word: the names the lists know, else a number.
bool ListKeyCode(const std::string& word, int* code) {
  // Names match exactly, capitals included. F11 and F12 have negative codes, so the code must stay
  // signed on its way to the queue.
  static const struct {
    const char* name;
    int code;
  } kKeys[] = {{"Up", 0x4800},  {"Down", 0x5000}, {"Enter", 13},     {"Esc", 27},      {"Ins", 0x5200},
               {"Del", 0x5300}, {"F2", 0x3C00},   {"F3", 0x3D00},    {"F4", 0x3E00},   {"F5", 0x3F00},
               {"F6", 0x4000},  {"F7", 0x4100},   {"F8", 0x4200},    {"F9", 0x4300},   {"F10", 0x4400},
               {"F11", -0x7B00}, {"F12", -0x7A00}};
  for (const auto& k : kKeys)
    if (word == k.name) {
      *code = k.code;
      return true;
    }
  return ScriptNumber(word, code);
}

bool ListKeys(const ScriptStep& s) {
  // Words are all translated before any is queued, so one bad word leaves the list queue as it
  // was.
  std::vector<int> codes;
  for (const std::string& word : s.args) {
    int code = 0;
    if (!ListKeyCode(word, &code)) {
      AddDialogScriptFailure(s.line, "list-key: \"" + ScriptTextForMessage(word) + "\" is no key");
      return true;
    }
    codes.push_back(code);
  }
  for (int code : codes) QueueListKey(code);
  return true;
}

// One plan entry "warehouse:product:quantity:price[:name]".
bool PlanEntry(const std::string& text, HostEventProductRecord* out) {
  int warehouse = 0, product = 0, quantity = 0, used = 0;
  double price = 0;
  // %n stores how many characters were used and is not counted in the result, hence 4 and not 5.
  // For "1:25:3:12.50:Tort" used is 12, the place of the colon before the name.
  if (std::sscanf(text.c_str(), "%d:%d:%d:%lf%n", &warehouse, &product, &quantity, &price, &used) != 4) return false;
  // The quantity limit also keeps the multiplication by 1000 below within an int: 100000 becomes
  // 100000000.
  if (warehouse < 0 || warehouse > 99 || product <= 0 || product > 0x7FFF || quantity <= 0 || quantity > 100000 ||
      price < 0 || price > 1e7)
    return false;
  std::string name;
  // At the end of the text this index reads the string's closing zero, which means that no name
  // was given. Any other character is left-over text and spoils the entry.
  if (text[static_cast<std::size_t>(used)] == ':') name = text.substr(static_cast<std::size_t>(used) + 1);
  else if (text[static_cast<std::size_t>(used)] != 0) return false;
  *out = HostEventProductRecord{};
  const std::string shown = ConvertText(trubek::kUtf8, trubek::kMazovia, name);
  // Cuts a name that is too long for the record and still ends it with a zero.
  std::snprintf(out->name, sizeof out->name, "%s", shown.c_str());
  out->warehouse = warehouse;
  out->productId = product;
  // Quantities are kept in thousandths and prices in ten-thousandths: 3 pieces at 12.50 are stored
  // as 3000 and 125000.
  out->quantity = quantity * 1000;
  out->price = price * 10000;
  out->netPrice = out->price;
  return true;
}

bool Event(const ScriptStep& s) {
  int table = 0;
  if (s.args.size() < 3 || !ScriptNumber(s.args[1], &table) || table < 0 || table > 9999) {
    AddDialogScriptFailure(s.line, "event: a name, a table and a plan are needed");
    return true;
  }
  HostEventRecord e{};
  const std::string name = ConvertText(trubek::kUtf8, trubek::kMazovia, s.args[0]);
  std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
  std::snprintf(e.part, sizeof e.part, "%s", name.c_str());
  char today[16] = {};
  HostTodayDate(today);
  // Copies exactly the 8 characters of the date, without a closing zero.
  std::memcpy(e.date, today, 8);
  // Times are minutes since midnight: the event runs from 720 to 1080, noon to six in the evening.
  e.timeFrom = 12 * 60;
  e.timeTo = 18 * 60;
  e.table = static_cast<int16_t>(table);
  e.status = kEventReady;
  std::vector<HostEventProductRecord> plan;
  std::string rest = s.args[2];
  while (!rest.empty()) {
    const std::size_t cut = rest.find(';');
    const std::string entry = rest.substr(0, cut);
    rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    // Doubled or trailing semicolons do no harm, and an empty plan stores an event without
    // products.
    if (entry.empty()) continue;
    HostEventProductRecord p{};
    if (!PlanEntry(entry, &p)) {
      AddDialogScriptFailure(s.line, "event: \"" + ScriptTextForMessage(entry) +
                                         "\" is no warehouse:product:quantity:price[:name]");
      // Leaves before HostSaveEvent, so one bad entry means that no part of the event is stored.
      return true;
    }
    // Dividing by 1000 takes out the thousandths of the quantity and leaves the amount in the
    // price's unit: 125000 * 3000 / 1000 is 375000, that is 37.50.
    e.amount += p.price * p.quantity / 1000;
    plan.push_back(p);
  }
  if (HostSaveEvent(&e, plan.data(), static_cast<int32_t>(plan.size())) <= 0)
    AddDialogScriptFailure(s.line, "event: the event could not be stored");
  return true;
}

}  // namespace

// False means only that the verb is not one of these, so the caller can tell an unknown verb from
// a step that failed.
bool RunWalkScriptStep(const ScriptStep& s) {
  if (s.verb == "signal") return Signal(s);
  if (s.verb == "wait") return Wait(s);
  if (s.verb == "group") return Group(s);
  if (s.verb == "event") return Event(s);
  if (s.verb == "file") return File(s);
  if (s.verb == "scheme") return Scheme(s);
  if (s.verb == "font") return Font(s);
  if (s.verb == "colour") return Colour(s);
  if (s.verb == "list-key") return ListKeys(s);
  return false;
}

}  // namespace lodrik
