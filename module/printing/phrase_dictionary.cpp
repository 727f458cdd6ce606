/*
 * Keeps groups of ready phrases from an ini file, shows them as buttons and inserts them into a
 * message being written. Wiadomosc owns the dictionary: its constructor loads the groups,
 * RunDialog creates a ListaSlownika for the time of the dialog, and its destructor saves. Events
 * reach the list first and then the message screen; WiadomoscDoKuchni adds a mask of target
 * printers. Texts are Mazovia in memory and Windows-1250 in the file. Names and phrases in memory
 * begin with a mark, a space for unchanged or '*' for changed, which Save uses to pick what to
 * write.
 */
#include "module/printing/phrase_dictionary.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_sender.h"
#include "module/printer_settings/printers.h"
#include "module/screen/text_entry.h"

namespace mesora {

namespace {

constexpr int kIniRead = 1, kIniWrite = 9, kIniDelete = 4, kIniOpen = 5, kIniClose = 6, kIniBatch = 0x1000;
constexpr uint32_t kPickColour = 0x0064C864, kDeleteColour = 0x006464E0;
constexpr int kMessageMax = 400;

std::string Converted(int from, int to, const std::string& text) {
  // The extra 8 bytes give even an empty text a real buffer. When the conversion fails the text is
  // passed on unconverted rather than lost.
  std::vector<char> out(text.size() * 2 + 8);
  const int n = HostConvertCodePage(from, to, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  return n >= 0 ? std::string(out.data(), static_cast<size_t>(n)) : text;
}

// The format is run with a single int, so it may hold one integer conversion at most; results are
// cut at 63 characters.
std::string Formatted(const std::string& format, int n) {
  char out[64];
  std::snprintf(out, sizeof out, format.c_str(), n);
  return out;
}

// One key's whole value (commas included): false when it is missing.
bool ReadValue(const std::string& file, const std::string& section, const char* key, std::string* value) {
  // The low 16 bits of the answer are the status. The value is assigned on success alone, so a
  // missing key leaves the caller's string as it was.
  std::vector<char> buffer(4096, 0);
  if ((IniFileValueF(file.c_str(), kIniRead, section.c_str(), key, "%*[^\r\n]", static_cast<int>(buffer.size()),
                     buffer.data()) &
       0xFFFF) != 0)
    return false;
  *value = buffer.data();
  return true;
}

// An empty string counts as blank as well; a tab does not.
bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

// ---- the dictionary ---------------------------------------------------------

SlownikNapisow::SlownikNapisow(const char* file, const char* sectionFormat, const char* keyFormat)
    : file_(file ? file : "WYRAZY.INI"),
      sectionFormat_(sectionFormat ? sectionFormat : "Grupa%d"),
      keyFormat_(keyFormat ? keyFormat : "Wyraz%d"),
      groups_(kDictionaryGroups),
      storedCount_(kDictionaryGroups, 0) {
  MESORA_TRACE(-63260);
  for (int g = 0; g < kDictionaryGroups; ++g) Load(g);
}

// Groups count from 0 here and from 1 in the file: g = 0 reads "Grupa1" with the default format.
// Loading replaces the group in memory, unsaved changes included, and returns the number of
// buttons to show, not of phrases found.
int SlownikNapisow::Load(int g) {
  MESORA_TRACE(-63261);
  std::lock_guard guard(lock_);
  GrupaSlownika& group = groups_[static_cast<size_t>(g)];
  const std::string section = Formatted(sectionFormat_, g + 1);
  group.name = " " + section;
  group.phrases.clear();
  storedCount_[static_cast<size_t>(g)] = 0;
  std::string value;
  // A missing or empty "Nazwa" keeps the section's own name as the caption.
  if (ReadValue(file_, section, "Nazwa", &value) && !value.empty())
    group.name = " " + Converted(trubek::kWindows1250, trubek::kMazovia, value).substr(0, kMaxGroupName);
  int count = 0;
  if (ReadValue(file_, section, "Ilosc", &value)) {
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    // Trailing characters make the count invalid too, so "12x" is refused. The search runs down
    // from the highest number allowed and stops at the first key present; gaps below it load as
    // empty phrases. The stored count of -1 makes Save write a proper one.
    if (end == value.c_str() || *end) {
      // Not a number: the phrases stored are taken as far as they go.
      ModuleLogStepF("SlownikNapisow::Load", 'X', "%s [%s] Ilosc='%.40s' nie jest liczba", file_.c_str(),
                     section.c_str(), value.c_str());
      storedCount_[static_cast<size_t>(g)] = -1;
      for (int i = kMaxStoredPhrases; i >= 1 && count == 0; --i)
        if (ReadValue(file_, section, Formatted(keyFormat_, i).c_str(), &value)) count = i;
    } else {
      // The file's number is remembered unclamped while reading is limited to kMaxStoredPhrases.
      // Save compares the two to avoid shortening a longer list.
      storedCount_[static_cast<size_t>(g)] = static_cast<int>(std::clamp<long>(n, INT32_MIN, INT32_MAX));
      count = static_cast<int>(std::clamp<long>(n, 0, kMaxStoredPhrases));
      if (n > kMaxStoredPhrases)
        ModuleLogStepF("SlownikNapisow::Load", '!', "%s [%s] Ilosc=%ld, czytane %d", file_.c_str(), section.c_str(), n,
                       kMaxStoredPhrases);
    }
  }
  int empty = 0;
  for (int i = 1; i <= count; ++i) {
    std::string phrase;
    // A missing key leaves the phrase empty but still takes its place, so button positions keep
    // matching key numbers.
    ReadValue(file_, section, Formatted(keyFormat_, i).c_str(), &phrase);
    if (phrase.size() > kMaxPhrase) {
      ModuleLogStepF("SlownikNapisow::Load", '!', "%s [%s] Wyraz%d: %zu znakow, pokazane %zu", file_.c_str(),
                     section.c_str(), i, phrase.size(), kMaxPhrase);
      // The cut is made in memory without marking the phrase as changed, so the longer text stays
      // in the file until this button is altered.
      phrase.resize(kMaxPhrase);
    }
    phrase = Converted(trubek::kWindows1250, trubek::kMazovia, phrase);
    if (phrase.empty()) ++empty;
    group.phrases.push_back(" " + phrase);
  }
  // Whole pages of buttons, with room for a new phrase on a full page.
  size_t shown = static_cast<size_t>(count);
  // If a page held 20, then 0 phrases would show 20 buttons, 25 would show 40, and 40 would show
  // 60 when none is empty, but 40 when one is free to take a new phrase.
  if (count == 0) shown = kPhrasesPerPage;
  else if (count % kPhrasesPerPage) shown = static_cast<size_t>((count / kPhrasesPerPage + 1) * kPhrasesPerPage);
  else if (empty == 0) shown += kPhrasesPerPage;
  group.phrases.resize(shown, " ");
  return static_cast<int>(group.phrases.size());
}

// Writes the changed entries of one group and returns 0 or the store's status. Marks are cleared
// after a successful close alone, so after a failure the same changes are tried again by the next
// call.
int SlownikNapisow::Save(int g) {
  MESORA_TRACE(-63262);
  std::lock_guard guard(lock_);
  GrupaSlownika& group = groups_[static_cast<size_t>(g)];
  const std::string section = Formatted(sectionFormat_, g + 1);
  // Becomes the number of the last phrase with text; a size of 1 is the bare mark. Empty phrases
  // before it still count.
  int kept = 0;
  for (size_t i = 0; i < group.phrases.size(); ++i)
    if (group.phrases[i].size() > 1) kept = static_cast<int>(i) + 1;
  const int stored = storedCount_[static_cast<size_t>(g)];
  // The count is rewritten when it differs, unless the file claims more phrases than are held in
  // memory: lowering it then would cut off phrases that were not loaded. A negative or invalid
  // count is replaced in any case. This alone can cause a write, for example when the last phrase
  // counted in the file is empty.
  const bool count = kept != stored && (stored < 0 || static_cast<int>(group.phrases.size()) >= stored);
  bool anyChanged = group.name[0] == '*' || count;
  for (const std::string& p : group.phrases) anyChanged = anyChanged || p[0] == '*';
  if (!anyChanged) return 0;
  // The group's keys change together: the file is replaced once, whole.
  int status = IniFileValueF(file_.c_str(), kIniOpen | kIniBatch, section.c_str(), nullptr, nullptr) & 0xFFFF;
  if (status) return status;
  // Closes the batch on the failure paths as well as at the end; an earlier failure takes
  // precedence over the status of closing.
  auto finish = [&](int failed) {
    const int closed = IniFileValueF(file_.c_str(), kIniClose, section.c_str(), nullptr, nullptr) & 0xFFFF;
    return failed ? failed : closed;
  };
  if (group.name[0] == '*') {
    status = IniFileValueF(file_.c_str(), kIniWrite, "", "Nazwa", "%s",
                           Converted(trubek::kMazovia, trubek::kWindows1250, group.name.substr(1)).c_str()) &
             0xFFFF;
    if (status) return finish(status);
  }
  if (count) {
    status = IniFileValueF(file_.c_str(), kIniWrite, "", "Ilosc", "%d", kept) & 0xFFFF;
    if (status) return finish(status);
  }
  for (int i = static_cast<int>(group.phrases.size()); i >= 1; --i) {
    const std::string& p = group.phrases[static_cast<size_t>(i - 1)];
    if (p[0] != '*') continue;
    const std::string key = Formatted(keyFormat_, i);
    // Cleared phrases at the end lose their key, those in the middle are written empty so that
    // later numbers do not move. With phrases 1-5 and both 3 and 5 cleared, kept is 4: key 5 is
    // deleted and key 3 is written without text.
    if (i > kept) {
      IniFileValueF(file_.c_str(), kIniDelete, "", key.c_str(), nullptr);  // a key not there is no failure
    } else {
      status = IniFileValueF(file_.c_str(), kIniWrite, "", key.c_str(), "%s",
                             Converted(trubek::kMazovia, trubek::kWindows1250, p.substr(1)).c_str()) &
               0xFFFF;
      if (status) return finish(status);
    }
  }
  status = finish(0);
  if (status) return status;
  group.name[0] = ' ';
  for (std::string& p : group.phrases) p[0] = ' ';
  storedCount_[static_cast<size_t>(g)] = kept;
  return 0;
}

// Stops at the first group that fails; that group and the changed ones after it keep their marks.
int SlownikNapisow::SaveAll() {
  MESORA_TRACE(-63263);
  for (int g = 0; g < kDictionaryGroups; ++g)
    if (const int status = Save(g)) {
      ModuleLogStepF("SlownikNapisow::Save", 'X', "%s grupa %d: blad %d", file_.c_str(), g + 1, status);
      return status;
    }
  return 0;
}

// Gives a copy without the mark. An index out of range yields an empty text, but the group number
// is not checked.
std::string SlownikNapisow::Phrase(int g, int index) {
  std::lock_guard guard(lock_);
  const GrupaSlownika& group = groups_[static_cast<size_t>(g)];
  if (index < 0 || static_cast<size_t>(index) >= group.phrases.size()) return {};
  return group.phrases[static_cast<size_t>(index)].substr(1);
}

// Marks the phrase as changed even when the text is the same. An empty text leaves just "*", which
// Save takes as cleared.
void SlownikNapisow::SetPhrase(int g, int index, const std::string& text) {
  std::lock_guard guard(lock_);
  GrupaSlownika& group = groups_[static_cast<size_t>(g)];
  if (index < 0 || static_cast<size_t>(index) >= group.phrases.size()) return;
  group.phrases[static_cast<size_t>(index)] = "*" + text.substr(0, kMaxPhrase);
  changed = true;
}

void SlownikNapisow::SetGroupName(int g, const std::string& name) {
  std::lock_guard guard(lock_);
  groups_[static_cast<size_t>(g)].name = "*" + name.substr(0, kMaxGroupName);
  changed = true;
}

// ---- the phrase buttons ----------------------------------------------------

ListaSlownika::ListaSlownika(WDialogBase* owner, int rowSlot, SlownikNapisow* dictionary, void* data, char* message,
                             int maxLength, int editControl)
    : ListaSlownika(owner, rowSlot, dictionary, data, message, maxLength, editControl, Controls{}) {}

ListaSlownika::ListaSlownika(WDialogBase* owner, int rowSlot, SlownikNapisow* dictionary, void* data, char* message,
                             int maxLength, int editControl, const Controls& controls)
    : ListaPrzyciskowa(owner, rowSlot, 0, controls.firstPhrase, kPhrasesPerPage, 2),
      dictionary_(dictionary),
      controls_(controls),
      data_(data),
      message_(message),
      maxLength_(maxLength),
      editControl_(editControl) {
  SetScrollButtons(0, 0, controls.pageBack, controls.pageForward, 0, 0, 0);
}

// The pointer refers to the single buffer row_, so it holds only until the next call.
const char* ListaSlownika::Row(int row) {
  row_ = dictionary_->Phrase(dictionary_->current, row);
  return row_.c_str();
}

// Recolours the whole row of groups, which also takes the highlight off the group chosen before.
void ListaSlownika::ShowGroups() {
  for (int g = 0; g < kDictionaryGroups; ++g) {
    const std::string name = dictionary_->Group(g).name.substr(1);
    HostSetControlText(controls_.firstGroup + g, name.c_str());
    HostSetControlColor(controls_.firstGroup + g, g == dictionary_->current ? 0x00FFD2AC : 0xFFFFFFFFu);
  }
  HostSetControlText(controls_.modeButton, deleteMode_ ? "Kasowanie"_mz : "Wybór"_mz);
  HostSetControlColor(controls_.modeButton, deleteMode_ ? kDeleteColour : kPickColour);
}

// One press does one of three things: clears the phrase in delete mode, appends it to the message,
// or stores the message on an empty button. The message buffer must have room for maxLength_
// characters and a terminator.
int ListaSlownika::PhrasePressed(int row) {
  const int g = dictionary_->current;
  const std::string phrase = dictionary_->Phrase(g, row);
  // The controls are read first, since the buffer may lag behind what was typed and would
  // overwrite it when sent back.
  HostUpdateDialogData(data_, dialogs::kControlsToData);
  std::string text(message_, strnlen(message_, static_cast<size_t>(maxLength_)));
  if (deleteMode_) {
    if (phrase.empty()) return dialogs::kHandled;
    dictionary_->SetPhrase(g, row, "");
  } else if (!phrase.empty()) {
    // Puts one space between the parts unless either side has it: "bez" and "cebuli" give "bez
    // cebuli". The joined text is then cut to the maximum length, possibly inside the phrase.
    if (!text.empty() && text.back() != ' ' && phrase[0] != ' ') text += ' ';
    text += phrase;
    if (text.size() > static_cast<size_t>(maxLength_)) text.resize(static_cast<size_t>(maxLength_));
    PutText(message_, static_cast<size_t>(maxLength_) + 1, text.c_str());
    HostUpdateDialogData(data_, dialogs::kDataToControls);
    return editControl_;
  } else if (!IsBlank(text)) {
    // An empty button learns the text written so far.
    dictionary_->SetPhrase(g, row, text);
  } else {
    return dialogs::kHandled;
  }
  Refresh();
  return dialogs::kHandled;
}

// The handled flag tells the caller whether the answer counts; it may be null. Start events and
// commands not recognised here go on to the base list, which gets the same flag.
int ListaSlownika::HandleEvent(short controlId, short eventCode, int* handled) {
  MESORA_TRACE(-63264);
  if (handled) *handled = 0;
  auto done = [&](int answer) {
    if (handled) *handled = 1;
    return answer;
  };
  if (eventCode == dialogs::kStart) {
    deleteMode_ = false;
    ShowGroups();
    return ListaPrzyciskowa::HandleEvent(controlId, eventCode, handled);
  }
  if (eventCode != dialogs::kCommand) return ListaPrzyciskowa::HandleEvent(controlId, eventCode, handled);
  if (controlId == controls_.modeButton) {
    // Delete mode stays on until this button is pressed again or the dialog restarts, so several
    // phrases can be cleared in a row.
    deleteMode_ = !deleteMode_;
    ShowGroups();
    return done(dialogs::kHandled);
  }
  // Pressing another group switches to it. Pressing the current one again edits its name, or in
  // delete mode offers to clear its phrases.
  if (controlId >= controls_.firstGroup && controlId < controls_.firstGroup + kDictionaryGroups) {
    const int g = controlId - controls_.firstGroup;
    if (g != dictionary_->current) {
      dictionary_->current = g;
      // Back to the first row before redrawing, because the new group may have fewer rows than the
      // old position.
      SetCurrent(0);
      Refresh();
      ShowGroups();
      return done(dialogs::kHandled);
    }
    if (!deleteMode_) {
      // The name is edited in a copy and stored on OK if it differs, so cancelling or confirming
      // it unchanged does not mark the group for writing.
      char name[kMaxGroupName + 1] = {};
      PutText(name, sizeof name, dictionary_->Group(g).name.substr(1).c_str());
      OvNapisWprowadz entry(controlId, name, static_cast<int>(kMaxGroupName), 1);
      if (entry.Run() == dialogs::kOk && dictionary_->Group(g).name.substr(1) != name)
        dictionary_->SetGroupName(g, name);
    } else if (ShowMessageBox("Uwaga", "Czy wykasować wszystkie\nwyrażenia z grupy?"_mz, 0x2009) == 0x5009) {
      // Clears the entries one by one to give them the changed mark; dropping them from the vector
      // would leave their keys in the file.
      for (size_t i = 0; i < dictionary_->Group(g).phrases.size(); ++i)
        dictionary_->SetPhrase(g, static_cast<int>(i), "");
      Refresh();
    }
    ShowGroups();
    return done(dialogs::kHandled);
  }
  const int row = RowOfButton(controlId);
  if (row >= 0) return done(PhrasePressed(row));
  return ListaPrzyciskowa::HandleEvent(controlId, eventCode, handled);
}

// ---- the message screen -------------------------------------------------------

Wiadomosc::Wiadomosc(const char* file, const char* sectionFormat, const char* keyFormat)
    : dictionary_(file, sectionFormat, keyFormat) {}

// Saves the dictionary whatever answer closed the dialog, so phrases learned or cleared survive a
// cancelled message. A failed save is logged by SaveAll and its status is not passed on.
Wiadomosc::~Wiadomosc() {
  GuardedCallback([&] {
    delete list_;
    list_ = nullptr;
    dictionary_.SaveAll();
  });
}

// The data must begin with the message text and have room for maxLength + 1 characters. The list
// exists for the duration of the dialog, which is why HandleSlot and Event test it.
int Wiadomosc::RunDialog(int templateId, void* data, int maxLength, int editControl) {
  MESORA_TRACE(-63265);
  data_ = data;
  maxLength_ = maxLength;
  editControl_ = editControl;
  delete list_;
  list_ = new ListaSlownika(this, 2, &dictionary_, data, static_cast<char*>(data), maxLength, editControl);
  const int answer = RunDialogWithSlots(this, templateId, data, 2);
  delete list_;
  list_ = nullptr;
  return answer;
}

int Wiadomosc::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

// Serves rows to the host: -1 asks for their number, another value for the text, returned as a
// pointer in the integer. Slot 2 must match the row slot given to ListaSlownika in RunDialog.
intptr_t Wiadomosc::HandleSlot(int slot, short a, short b) {
  if (slot == kGroupNamesSlot) return GuardedCallback<intptr_t>(0, [&] { return HandleEvent30(a, b); });
  if (slot != 2 || !list_) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    if (a == -1) {
      const GrupaSlownika& g = dictionary_.Group(dictionary_.current);
      return static_cast<intptr_t>(g.phrases.size());
    }
    return reinterpret_cast<intptr_t>(list_->Row(a));
  });
}

// The name is copied to groupName_ so that the returned pointer stays usable after the lock is
// released, until the next call replaces it.
intptr_t Wiadomosc::HandleEvent30(short row, short /*eventCode*/) {
  MESORA_TRACE(-6180008);
  const int groups = dictionary_.GroupCount();
  if (row == -1) return groups;
  if (row < 0 || row >= groups) return 0;
  std::lock_guard guard(dictionary_.Lock());
  const std::string& name = dictionary_.Group(row).name;
  groupName_ = name.empty() ? std::string() : name.substr(1);
  return reinterpret_cast<intptr_t>(groupName_.c_str());
}

int Wiadomosc::Event(short controlId, short eventCode) {
  MESORA_TRACE(-63266);
  if (list_ && data_ && maxLength_ > 0) {
    int handled = 0;
    const int answer = list_->HandleEvent(controlId, eventCode, &handled);
    if (handled) return answer;
  }
  if (eventCode == dialogs::kCommand && controlId == kClearButton && data_) {
    // Reading the controls first keeps the record's other fields current; only the text is then
    // zeroed before everything is sent back.
    HostUpdateDialogData(data_, dialogs::kControlsToData);
    std::memset(data_, 0, static_cast<size_t>(maxLength_) + 1);
    HostUpdateDialogData(data_, dialogs::kDataToControls);
    return editControl_;
  }
  return dialogs::kDefault;
}

// ---- the message to the kitchen ----------------------------------------------

WiadomoscDoKuchni::WiadomoscDoKuchni(int mode, const std::vector<std::string>& names, int allowedMask, int presetMask)
    : Wiadomosc("WYRAZY.INI", "Grupa%d", "Wyraz%d"), mode_(mode), names_(names), allowed_(allowedMask),
      preset_(presetMask) {
  // Pads or cuts the list to twelve names so that Event can index it by printer; an empty name
  // becomes "Drukarka" with its number.
  names_.resize(kPrinterCount);
}

// Mode 0 uses the whole record, other modes the part from the printer mask on. The dialog and its
// updates must use this same address, or fields would be read into the wrong place.
void* WiadomoscDoKuchni::Data() {
  char* record = reinterpret_cast<char*>(&record_);
  return mode_ == 0 ? record : record + offsetof(MessageRecord, printers);
}

// Colours follow the record, not the check boxes, so the controls must be read into it beforehand.
void WiadomoscDoKuchni::ColourButtons() {
  const uint16_t mask = record_.printers;
  for (int p = 0; p < kPrinterCount; ++p)
    HostSetControlColor(kFirstPrinterButton + p, (mask & (1 << p)) ? 0x0064C864 : 0xFFFFFFFFu);
}

int WiadomoscDoKuchni::Event(short controlId, short eventCode) {
  MESORA_TRACE(-63267);
  void* data = Data();
  int answer = dialogs::kDefault;
  if (mode_ == 0) answer = Wiadomosc::Event(controlId, eventCode);
  if (eventCode == dialogs::kStart) {
    for (int p = 0; p < kPrinterCount; ++p) {
      char caption[64];
      if (!names_[static_cast<size_t>(p)].empty())
        std::snprintf(caption, sizeof caption, "%d. %.40s", p + 1, names_[static_cast<size_t>(p)].c_str());
      else
        std::snprintf(caption, sizeof caption, "Drukarka %d", p + 1);
      HostSetControlText(kFirstPrinterButton + p, caption);
      // Bit p stands for printer p + 1: with a mask of 5, printers 1 and 3 are enabled and the
      // other ten disabled.
      const int off = (allowed_ & (1 << p)) ? 0 : 1;
      HostSetControlFlag(kFirstCheck + p, dialogs::kDisabled, off);
      HostSetControlFlag(kFirstPrinterButton + p, dialogs::kDisabled, off);
    }
    ColourButtons();
    return answer;
  }
  if (eventCode == dialogs::kCommand && controlId >= kFirstPrinterButton &&
      controlId < kFirstPrinterButton + kPrinterCount) {
    const int p = controlId - kFirstPrinterButton;
    if (!(allowed_ & (1 << p))) return dialogs::kHandled;
    // Reads the dialog, flips one bit and sends it back in that order; otherwise the refresh would
    // undo text typed and boxes ticked since the last read.
    HostUpdateDialogData(data, dialogs::kControlsToData);
    record_.printers = static_cast<uint16_t>(record_.printers ^ (1 << p));
    HostUpdateDialogData(data, dialogs::kDataToControls);
    ColourButtons();
    return dialogs::kHandled;
  }
  if (eventCode == dialogs::kCommand && controlId >= kFirstCheck && controlId < kFirstCheck + kPrinterCount) {
    HostUpdateDialogData(data, dialogs::kControlsToData);
    ColourButtons();
  }
  return answer;
}

// Returns the mask of chosen printers, which may be 0, or -1 when the dialog was not confirmed;
// the caller's text then stays as it was.
int WiadomoscDoKuchni::Run(std::string* text) {
  MESORA_TRACE(-63268);
  std::memset(&record_, 0, sizeof record_);
  // A preset of -1 means none and must become 0, as its set bits would otherwise tick each allowed
  // printer. Preset 5 with allowed 6 leaves 4, printer 3; 0x0FFF keeps the twelve printer bits.
  record_.printers = static_cast<uint16_t>((preset_ == -1 ? 0 : preset_) & allowed_ & 0x0FFF);
  if (text) PutText(record_.text, sizeof record_.text, text->c_str());
  int answer;
  if (mode_ == 0) {
    answer = RunDialog(31846, &record_, kMessageMax, 0x4559);
  } else {
    answer = RunDialogWithSlots(this, 31849, Data());
  }
  if (answer != dialogs::kOk) return -1;
  record_.text[sizeof record_.text - 1] = 0;
  if (text && mode_ == 0) *text = record_.text;
  // The allowed mask is applied again, so a printer outside it cannot come back from the dialog's
  // data.
  return record_.printers & allowed_ & 0x0FFF;
}

namespace {

std::vector<std::string> PrinterNames(const LocalPrinterRecord* records) {
  std::vector<std::string> names;
  for (int p = 0; p < kPrinterCount; ++p)
    names.emplace_back(records[p].name, strnlen(records[p].name, sizeof records[p].name));
  return names;
}

}  // namespace

// Starts with every printer of the message role ticked. The caller's text is replaced on
// confirmation alone; the dictionary is saved when the dialog object goes out of scope.
int AskKitchenMessage(std::string* text) {
  MESORA_TRACE(-63269);
  CDrukarki holder;
  LocalPrinterRecord records[kPrinterCount];
  const int allowed = PrintersWithRole(holder, records, kRoleMessage);
  WiadomoscDoKuchni dialog(0, PrinterNames(records), allowed, allowed);
  std::string typed;
  const int mask = dialog.Run(&typed);
  if (mask < 0) return -1;
  if (text) *text = typed;
  return mask;
}

// The length is held to 1-400 and a longer starting text is cut. An empty result can mean either a
// cancelled dialog or a confirmed empty text; callers cannot tell these apart.
std::string WriteWithDictionary(const std::string& start, int maxLength) {
  MESORA_TRACE(-63271);
  maxLength = std::clamp(maxLength, 1, kMessageMax);
  std::vector<char> text(static_cast<size_t>(maxLength) + 1, 0);
  PutText(text.data(), text.size(), start.c_str());
  Wiadomosc dialog("wyrazy.ini", "Grupa%d", "Wyraz%d");
  if (dialog.RunDialog(32187, text.data(), maxLength, 0x4559) != dialogs::kOk) return {};
  text.back() = 0;
  return text.data();
}

// Uses the full message screen with a limit of 40, so the result may be typed text or several
// phrases joined.
std::string ChooseDictionaryPhrase() {
  MESORA_TRACE(-41147);
  return WriteWithDictionary("", 40);
}

}  // namespace mesora
