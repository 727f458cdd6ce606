// The host's dialog runtime: the running dialogs, their controls and data
// record, the answers of event procedures and the host functions of the
// module's dialogs.
#include "host/lodrik/dialogs/dialog_host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/dialogs/host_windows.h"
#include "host/lodrik/dialogs/templates.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/buttons.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/window.h"

WDialogBase::WDialogBase() = default;
WDialogBase::~WDialogBase() = default;
int WDialogBase::HandleEvent(short, short) { return dialogs::kDefault; }
intptr_t WDialogBase::HandleSlot(int slot, short a, short b) {
  return slot == dialogs::kEventSlot ? HandleEvent(a, b) : 0;
}

int WAutoCloseDialog::HandleEvent(short, short eventCode) {
  switch (eventCode) {
    case dialogs::kTypedKey:
    case dialogs::kChange:
    case dialogs::kCommand:
    case dialogs::kSelect:
    case dialogs::kHold:
      if (armed_ > 0) deadline_ = lodrik::Clock::NowMs() + armed_;
      break;
    default:
      break;
  }
  return dialogs::kDefault;
}

void WAutoCloseDialog::ArmAutoClose(int autoCloseValue, int) {
  armed_ = autoCloseValue > 0 ? autoCloseValue : 0;
  deadline_ = armed_ > 0 ? lodrik::Clock::NowMs() + armed_ : 0;
}

int WAutoCloseDialog::KeepOpen() { return 0; }

namespace lodrik {

// Dialogs run on the host's user-interface thread; only the signal comes
// from other threads.
namespace {
std::vector<RunningDialog*> g_stack;
std::atomic<int> g_signals{0};
// Dialogs running (read by other threads that signal them).
std::atomic<int> g_running{0};
// Keys typed for the running dialog (module code page), posted by any
// thread (HostTypeText) and taken by the dialog's loop.
std::mutex g_typedMutex;
std::condition_variable g_typedPosted;
std::string g_typedKeys;
std::vector<int> g_listKeys;  // list keys put into the keyboard input
std::vector<int> g_givenBack;  // keys given back to the window's input (HostPostKey)
std::mutex g_mutex;  // the script, failures, journal and the last record
std::deque<ScriptStep> g_script;
std::vector<std::string> g_failures;
std::string g_journal;
std::vector<uint8_t> g_lastRecord;
int g_lastResult = 0;
std::string g_pictureFolder = ".";
platform::WindowSystem* g_windows = nullptr;  // null: headless

RunningDialog* Top() { return g_stack.empty() ? nullptr : g_stack.back(); }

std::optional<ScriptStep> NextStep() {
  std::lock_guard lock(g_mutex);
  if (g_script.empty()) return std::nullopt;
  ScriptStep s = std::move(g_script.front());
  g_script.pop_front();
  return s;
}

void Journal(const std::string& entry) {
  std::lock_guard lock(g_mutex);
  g_journal += entry;
}

bool IsTab(const TemplateControl& c) {
  return c.type == templates::kPushButton && (c.group & templates::kDataGroupBit) != 0;
}

void ApplyAnswer(RunningDialog& d, int answer, short event);
void RequestEnd(RunningDialog& d, int code);
void RunScriptStep(RunningDialog& d, const ScriptStep& step);
void OpenWindow(RunningDialog& d);
void Refresh(RunningDialog& d);
void WaitForInput(RunningDialog& d);
bool DeliverTypedKeys(RunningDialog& d);
void WaitText(RunningDialog& d, const ScriptStep& s);
void WaitSignal(RunningDialog& d, const ScriptStep& s);
void Burst(RunningDialog& d, const ScriptStep& s);

}  // namespace

// --- the running dialog -------------------------------------------------

int RunningDialog::IndexOf(int id) const {
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].source->id == id && id != 0) return static_cast<int>(i);
  return -1;
}

ControlState* RunningDialog::Find(int id) {
  const int i = IndexOf(id);
  return i < 0 ? nullptr : &controls[static_cast<std::size_t>(i)];
}

int RunningDialog::Dispatch(short control, short event) {
  int answer = 0;
  if (procedure) {
    answer = procedure(control, event);
  } else if (!handlers.empty() && handlers[0].object) {
    answer = static_cast<int>(handlers[0].object->HandleSlot(handlers[0].slot, control, event));
  }
  Journal(Format("%d %d %d -> %d;", source->id, static_cast<int>(event), static_cast<int>(control), answer));
  return answer;
}

bool RunningDialog::IsList(const ControlState& c) const {
  return c.source->type == templates::kArea && (c.source->group & templates::kDataGroupBit) != 0;
}

const HostThunk* RunningDialog::RowSource(const ControlState& c) const {
  // The n-th list takes row handler n; the lists beyond them take the last.
  if (c.rowSlot < 0 || handlers.size() < 2) return nullptr;
  const std::size_t i = std::min(static_cast<std::size_t>(c.rowSlot), handlers.size() - 1);
  return handlers[i].object ? &handlers[i] : nullptr;
}

int RunningDialog::RowCount(const ControlState& c) {
  const HostThunk* t = RowSource(c);
  if (!t) return 0;
  const intptr_t n = t->object->HandleSlot(t->slot, -1, 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

std::string RunningDialog::RowText(const ControlState& c, int row) {
  const HostThunk* t = RowSource(c);
  if (!t || row < 0) return {};
  intptr_t text = t->object->HandleSlot(t->slot, static_cast<short>(row), 0);
  // A list marked for re-reading answers 0 once: the row is asked again.
  if (!text) text = t->object->HandleSlot(t->slot, static_cast<short>(row), 0);
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

int RunningDialog::Value(const ControlState& c) const {
  if (c.field < 0) return 0;
  const DataField& f = layout[static_cast<std::size_t>(c.field)];
  const uint8_t* p = live.data() + f.offset;
  switch (f.kind) {
    case DataKind::kPageMarker:
    case DataKind::kNumber16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case DataKind::kOptionCluster:
    case DataKind::kChoice: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case DataKind::kNumber32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    case DataKind::kNumber64: {
      double v;
      std::memcpy(&v, p, 8);
      return static_cast<int>(std::lround(v));
    }
    case DataKind::kText:
      return 0;
  }
  return 0;
}

void RunningDialog::SetValue(ControlState& c, int value) {
  if (c.field < 0) return;
  const DataField& f = layout[static_cast<std::size_t>(c.field)];
  uint8_t* p = live.data() + f.offset;
  switch (f.kind) {
    case DataKind::kPageMarker:
    case DataKind::kNumber16:
    case DataKind::kOptionCluster:
    case DataKind::kChoice: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    case DataKind::kNumber32: {
      const int32_t v = value;
      std::memcpy(p, &v, 4);
      break;
    }
    case DataKind::kNumber64: {
      const double v = value;
      std::memcpy(p, &v, 8);
      break;
    }
    case DataKind::kText:
      break;
  }
  c.editing.reset();
}

std::string RunningDialog::HelpText() const {
  if (focus < 0 || static_cast<std::size_t>(focus) >= controls.size()) return {};
  const TemplateControl& t = *controls[static_cast<std::size_t>(focus)].source;
  if (t.type != templates::kInputField || t.extra == 0 || t.extra > 0xFFFF) return {};
  const char* hint = StoredTemplateHint(static_cast<int>(t.extra));
  return hint ? hint : "";
}

std::string RunningDialog::ShownText(const ControlState& c) {
  const TemplateControl& t = *c.source;
  if (t.type == templates::kInputField && c.field >= 0) {
    if (c.editing) return *c.editing;
    const DataField& f = layout[static_cast<std::size_t>(c.field)];
    const uint8_t* p = live.data() + f.offset;
    if (f.kind == DataKind::kText) {
      const void* zero = std::memchr(p, 0, f.width);
      return std::string(reinterpret_cast<const char*>(p),
                         zero ? static_cast<const uint8_t*>(zero) - p : f.width);
    }
    return FormatNumber(*t.format, p);
  }
  if ((t.type == templates::kRadioGroup || t.type == templates::kDropDown) && c.field >= 0 &&
      (c.caption == t.caption || !c.optionValues.empty())) {
    const std::vector<std::string> options = ChoiceOptions(c.caption);
    int v = Value(c);
    // A host list's choice holds the value of its option.
    if (!c.optionValues.empty()) {
      const auto at = std::find(c.optionValues.begin(), c.optionValues.end(), v);
      v = at == c.optionValues.end() ? -1 : static_cast<int>(at - c.optionValues.begin());
    }
    return v >= 0 && v < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(v)] : std::string();
  }
  if (IsList(c)) return RowText(c, Value(c));
  // A control that paints itself without a caption of its own (a cell of a
  // list of rows of cells) shows its object's text.
  if (c.caption.empty() && c.object)
    if (auto* drawn = dynamic_cast<OvCustomStatic*>(c.object.get())) {
      char text[2048];
      if (drawn->GetText(text, sizeof text, 0, 0)) return text;
    }
  return c.caption;
}

RECT RunningDialog::Area(const ControlState& c) const {
  RECT r;
  r.left = c.place.x * kCellWidth;
  r.top = kTitleHeight + c.place.y * kCellHeight;
  r.right = r.left + c.place.width * kCellWidth;
  r.bottom = r.top + c.place.height * kCellHeight;
  return r;
}

std::vector<std::string> ChoiceOptions(const std::string& caption) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < caption.size()) {
    std::size_t end = caption.find('\n', start);
    if (end == std::string::npos) end = caption.size();
    std::string option = caption.substr(start, end - start);
    if (!option.empty() && option[0] == ' ') option.erase(0, 1);
    out.push_back(option);
    start = end + 1;
  }
  return out;
}

namespace {
int Decimals(const FieldFormat& f) { return f.kind == templates::kNumber32 && f.second <= 9 ? f.second : 0; }
}  // namespace

std::string FormatNumber(const FieldFormat& f, const uint8_t* p) {
  char out[64];
  if (f.kind == templates::kNumber16) {
    int16_t v;
    std::memcpy(&v, p, 2);
    std::snprintf(out, sizeof out, "%d", static_cast<int>(v));
  } else if (f.kind == templates::kNumber32) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const int d = Decimals(f);
    if (d == 0) {
      std::snprintf(out, sizeof out, "%d", static_cast<int>(v));
    } else {
      std::snprintf(out, sizeof out, "%.*f", d, v / std::pow(10.0, d));
    }
  } else {
    double v;
    std::memcpy(&v, p, 8);
    std::snprintf(out, sizeof out, "%.2f", v);
  }
  return out;
}

bool ParseNumber(const FieldFormat& f, const std::string& text, uint8_t* out) {
  std::string t;
  for (char ch : text) t += ch == ',' ? '.' : ch;
  if (t.empty() || t == "-") t.assign(1, '0');
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  const int d = Decimals(f);
  const double scaled = std::round(v * std::pow(10.0, d));
  if (f.hasLimits && (scaled < f.low || scaled > f.high)) return false;
  if (f.kind == templates::kNumber16) {
    if (scaled < -32768 || scaled > 32767) return false;
    const int16_t s = static_cast<int16_t>(scaled);
    std::memcpy(out, &s, 2);
  } else if (f.kind == templates::kNumber32) {
    if (scaled < INT32_MIN || scaled > INT32_MAX) return false;
    const int32_t s = static_cast<int32_t>(scaled);
    std::memcpy(out, &s, 4);
  } else {
    std::memcpy(out, &v, 8);
  }
  return true;
}

std::unique_ptr<RunningDialog> MakeDialog(const DialogTemplate& source, void* data) {
  auto d = std::make_unique<RunningDialog>();
  d->source = &source;
  d->title = source.title;
  d->place = {static_cast<int16_t>(source.column), static_cast<int16_t>(source.row),
              static_cast<int16_t>(source.width), static_cast<int16_t>(source.height)};
  d->layout = DataRecordLayout(source);
  const std::size_t size = d->layout.empty() ? 0 : d->layout.back().offset + d->layout.back().width;
  d->live.assign(size, 0);
  if (data && size) std::memcpy(d->live.data(), data, size);
  d->data = data;
  d->controls.resize(source.controls.size());
  for (std::size_t i = 0; i < source.controls.size(); ++i) {
    ControlState& c = d->controls[i];
    const TemplateControl& t = source.controls[i];
    c.source = &t;
    c.caption = t.caption;
    c.place = {t.x, t.y, t.width, t.height};
    if (t.type == templates::kDropDown) {
      if (t.extra == templates::kHostListProductGroups) ProductGroupChoiceOptions(&c.caption, &c.optionValues);
      else if (t.extra == templates::kHostListWarehouses) WarehouseChoiceOptions(&c.caption, &c.optionValues);
      else if (t.extra == templates::kHostListVat) VatChoiceOptions(&c.caption, &c.optionValues);
    }
  }
  int lists = 0;
  for (std::size_t f = 0; f < d->layout.size(); ++f) {
    const DataField& field = d->layout[f];
    for (std::size_t k = 0; k < field.controls.size(); ++k) {
      ControlState& c = d->controls[field.controls[k]];
      c.field = static_cast<int>(f);
      c.bit = static_cast<int>(k);
      if (d->IsList(c)) c.rowSlot = 1 + lists++;
    }
  }
  return d;
}

// --- the run -------------------------------------------------------------

namespace {

// Ends a dialog left alone past its auto-close time (event 2 with 20486;
// a procedure that refuses keeps it open until the next input).
bool AutoCloseDue(RunningDialog& d, int64_t now) {
  if (!d.autoClose || d.ended) return false;
  const int64_t deadline = d.autoClose->AutoCloseDeadline();
  if (deadline <= 0 || deadline > now) return false;
  d.autoClose->DisarmAutoClose();
  RequestEnd(d, dialogs::kAutoClosed);
  return true;
}

void ReleaseObjects(RunningDialog& d) {
  for (ControlState& c : d.controls) c.object.reset();
}

void RequestEnd(RunningDialog& d, int code) {
  if (d.ended) return;
  const int answer = d.Dispatch(static_cast<short>(code), dialogs::kClosing);
  if (answer == dialogs::kHandled) return;
  d.ended = true;
  d.result = code;
}

void ApplyAnswer(RunningDialog& d, int answer, short event) {
  if (d.ended) return;
  if (answer == dialogs::kShowData) {
    for (ControlState& c : d.controls) c.editing.reset();
    ++d.repaints;
    return;
  }
  if (answer == dialogs::kEndAsOk) {
    RequestEnd(d, dialogs::kOk);
    return;
  }
  if (answer == dialogs::kDefault || answer == dialogs::kHandled) return;
  (void)event;
  const int i = d.IndexOf(answer);
  if (i < 0) return;
  d.focus = i;
  if (d.IsList(d.controls[static_cast<std::size_t>(i)])) ++d.repaints;
}

// A command (event 1) and its default: OK and Cancel end the dialog with
// their code, Esc with Cancel, any other push button (not a page tab) with
// its id.
void Command(RunningDialog& d, int id, const ControlState* button) {
  const int answer = d.Dispatch(static_cast<short>(id), dialogs::kCommand);
  if (answer != dialogs::kDefault) {
    ApplyAnswer(d, answer, dialogs::kCommand);
    return;
  }
  if (id == dialogs::kOk || id == dialogs::kCancel) {
    RequestEnd(d, id);
  } else if (id == 0x1B) {
    RequestEnd(d, dialogs::kCancel);
  } else if (button && button->source->type == templates::kPushButton && !IsTab(*button->source)) {
    RequestEnd(d, id);
  }
}

}  // namespace

namespace {
int RunDialogWith(const DialogTemplate& source, void* data, HostDialogProc procedure, std::vector<HostThunk> handlers,
                  const HostDialogOptions& options = {}) {
  std::unique_ptr<RunningDialog> owned = MakeDialog(source, data);
  RunningDialog& d = *owned;
  d.procedure = procedure;
  d.scripted = options.scripted;
  d.at = options.at;
  d.handlers = std::move(handlers);
  if (!d.handlers.empty()) d.autoClose = dynamic_cast<WAutoCloseDialog*>(d.handlers[0].object);
  g_stack.push_back(&d);
  g_running.fetch_add(1);
  struct Pop {
    RunningDialog& d;
    ~Pop() {
      const bool hadWindow = d.window != nullptr;
      d.window.reset();
      g_stack.pop_back();
      if (hadWindow) PlaceScreenKeyboardWindow();  // beside the dialog under it now
      // Keys typed while no dialog runs reach no one.
      if (g_running.fetch_sub(1) == 1) {
        std::lock_guard lock(g_typedMutex);
        g_typedKeys.clear();
        g_listKeys.clear();
        g_givenBack.clear();
      }
    }
  } pop{d};
  ApplyAnswer(d, d.Dispatch(0, dialogs::kStart), dialogs::kStart);
  OpenWindow(d);
  // In a window the keyboard goes to the first field a person can type
  // into, or the first list, unless the procedure gave it elsewhere, as
  // the window system's dialogs do (a script names its controls).
  if (d.window && d.focus < 0)
    for (std::size_t i = 0; i < d.controls.size(); ++i)
      if ((d.controls[i].source->type == templates::kInputField || d.IsList(d.controls[i])) &&
          !(d.controls[i].state & (dialogs::kDisabled | dialogs::kHidden)) && d.controls[i].source->width > 1) {
        d.focus = static_cast<int>(i);
        break;
      }
  while (!d.ended) {
    Refresh(d);
    if (g_signals.exchange(0) > 0) {
      ++d.signalled;
      ApplyAnswer(d, d.Dispatch(0, dialogs::kTick), dialogs::kTick);
      continue;
    }
    if (DeliverTypedKeys(d)) continue;
    if (AutoCloseDue(d, Clock::NowMs())) continue;
    std::optional<ScriptStep> step = d.scripted ? NextStep() : std::nullopt;
    if (!step && d.window) {  // in a window the user goes on where the script ends
      WaitForInput(d);
      continue;
    }
    if (!step) {
      RequestEnd(d, dialogs::kCancel);
      if (!d.ended) {  // nothing left to close it: it ends all the same
        d.ended = true;
        d.result = dialogs::kCancel;
      }
      break;
    }
    RunScriptStep(d, *step);
  }
  if (d.result != dialogs::kCancel && d.data && !d.live.empty()) std::memcpy(d.data, d.live.data(), d.live.size());
  {
    std::lock_guard lock(g_mutex);
    g_lastRecord = d.live;
    g_lastResult = d.result;
  }
  ReleaseObjects(d);
  return d.result;
}
}  // namespace

int RunDialogTemplate(const DialogTemplate& source, void* data, HostDialogProc procedure,
                      const HostDialogOptions& options) {
  return RunDialogWith(source, data, procedure, {}, options);
}

int RunDialogTemplateWithRows(const DialogTemplate& source, void* data, HostDialogProc procedure,
                              const std::vector<HostThunk>& rowSources, const HostDialogOptions& options) {
  std::vector<HostThunk> handlers{{nullptr, 0}};
  handlers.insert(handlers.end(), rowSources.begin(), rowSources.end());
  return RunDialogWith(source, data, procedure, std::move(handlers), options);
}

TemplateControl HostButton(int id, int x, int y, int width, int height, const std::string& caption, int hotKey) {
  TemplateControl c;
  c.type = templates::kPushButton;
  c.id = static_cast<uint16_t>(id);
  c.hotKey = static_cast<uint16_t>(hotKey);
  c.x = static_cast<int16_t>(x);
  c.y = static_cast<int16_t>(y);
  c.width = static_cast<int16_t>(width);
  c.height = static_cast<int16_t>(height);
  c.caption = ConvertText(trubek::kUtf8, trubek::kMazovia, caption);
  return c;
}

TemplateControl HostLabel(int id, int x, int y, int width, const std::string& caption) {
  TemplateControl c = HostButton(id, x, y, width, 1, caption);
  c.type = templates::kLabel;
  return c;
}

TemplateControl HostTextField(int id, int x, int y, int width, int length) {
  TemplateControl c = HostButton(id, x, y, width, 1, "");
  c.type = templates::kInputField;
  FieldFormat f;
  f.kind = static_cast<uint16_t>(length);
  c.format = f;
  return c;
}

TemplateControl HostNumberField(int id, int x, int y, int width, int low, int high) {
  TemplateControl c = HostTextField(id, x, y, width, 0);
  FieldFormat f;
  f.kind = templates::kNumber16;
  f.flags = templates::kNumberFieldFlag;
  f.hasLimits = true;
  f.low = low;
  f.high = high;
  c.format = f;
  return c;
}

int RunTemplate(int templateId, void* data, HostDialogProc procedure) {
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) return -1;
  return RunDialogWith(*t, data, procedure, {});
}

// --- the script's steps ---------------------------------------------------

namespace {

int KeyCode(const std::string& name, bool* ok) {
  *ok = true;
  static const struct {
    const char* name;
    int code;
  } kKeys[] = {{"Enter", 0x0D}, {"Esc", 0x1B},     {"Tab", 0x09},     {"Backspace", 0x08}, {"Home", 0x4700},
               {"Up", 0x4800},  {"PgUp", 0x4900},  {"Left", 0x4B00},  {"Right", 0x4D00},   {"End", 0x4F00},
               {"Down", 0x5000}, {"PgDn", 0x5100}, {"Ins", 0x5200},   {"Del", 0x5300}};
  for (const auto& k : kKeys)
    if (name == k.name) return k.code;
  // F1..F12, also with Shift+, Ctrl+ or Alt+ before them.
  static const struct {
    const char* prefix;
    int first, eleventh;
  } kFunctionKeys[] = {{"F", 0x3B00, 0x8500}, {"Shift+F", 0x5400, 0x8700}, {"Ctrl+F", 0x5E00, 0x8900}, {"Alt+F", 0x6800, 0x8B00}};
  for (const auto& f : kFunctionKeys) {
    const std::size_t n = std::strlen(f.prefix);
    if (name.size() <= n || name.compare(0, n, f.prefix) != 0) continue;
    const int k = std::atoi(name.c_str() + n);
    if (k < 1 || k > 12 || std::to_string(k) != name.substr(n)) continue;
    return k <= 10 ? f.first + (k - 1) * 0x100 : f.eleventh + (k - 11) * 0x100;
  }
  int v = 0;
  if (ScriptNumber(name, &v)) return v;
  *ok = false;
  return 0;
}

bool ParseInt(const std::string& text, int* out) { return ScriptNumber(text, out); }

std::string ToMazovia(const std::string& utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }
std::string ToUtf8(const std::string& mazovia) { return ConvertText(trubek::kMazovia, trubek::kUtf8, mazovia); }

// Input from a window comes as steps of line -1: what it cannot do is
// simply not done.
void Fail(const ScriptStep& s, const std::string& text) {
  if (s.line >= 0) AddDialogScriptFailure(s.line, text);
}

// The control a step names; a failure when there is none or it takes no input.
ControlState* Target(RunningDialog& d, const ScriptStep& s, bool input) {
  int id = 0;
  if (s.args.empty() || !ParseInt(s.args[0], &id)) {
    Fail(s, s.verb + ": a control id is missing");
    return nullptr;
  }
  ControlState* c = d.Find(id);
  if (!c) {
    Fail(s, Format("%s: template %d has no control %d", s.verb.c_str(), d.source->id, id));
    return nullptr;
  }
  if (input && (c->state & (dialogs::kDisabled | dialogs::kHidden))) {
    Fail(s, Format("%s: control %d is %s", s.verb.c_str(), id, (c->state & dialogs::kHidden) ? "hidden" : "disabled"));
    return nullptr;
  }
  return c;
}

// Puts typed text into a field's working copy.
bool PutText(RunningDialog& d, ControlState& c, const std::string& mazovia, bool replace) {
  const DataField& f = d.layout[static_cast<std::size_t>(c.field)];
  uint8_t* p = d.live.data() + f.offset;
  if (f.kind == DataKind::kText) {
    std::string now = replace ? std::string() : d.ShownText(c);
    now += mazovia;
    if (now.size() > f.width - 1) now.resize(f.width - 1);
    std::memset(p, 0, f.width);
    std::memcpy(p, now.data(), now.size());
    return true;
  }
  const std::string text = (replace ? std::string() : d.ShownText(c)) + mazovia;
  if (!ParseNumber(*c.source->format, text, p)) return false;
  c.editing = text;
  return true;
}

// False when the character was refused (the failure is recorded).
bool TypeCharacter(RunningDialog& d, const ScriptStep& s, const std::string& mazovia) {
  const short code = static_cast<short>(static_cast<uint8_t>(mazovia[0]));
  const int answer = d.Dispatch(code, dialogs::kTypedKey);
  if (answer != dialogs::kDefault) {
    ApplyAnswer(d, answer, dialogs::kTypedKey);
    return true;
  }
  if (d.focus < 0 || d.controls[static_cast<std::size_t>(d.focus)].source->type != templates::kInputField) {
    Fail(s, "type: no input field has the focus");
    return false;
  }
  ControlState& c = d.controls[static_cast<std::size_t>(d.focus)];
  if (!PutText(d, c, mazovia, false)) {
    Fail(s, Format("type: control %d takes no \"%s\"", c.source->id, ToUtf8(mazovia).c_str()));
    return false;
  }
  ApplyAnswer(d, d.Dispatch(static_cast<short>(c.source->id), dialogs::kChange), dialogs::kChange);
  return true;
}

void Click(RunningDialog& d, ControlState& c) {
  const TemplateControl& t = *c.source;
  if (c.object && !c.staticObject) {
    const int answer = c.object->Event(1);
    if (answer != 0) {
      ApplyAnswer(d, answer, dialogs::kCommand);
      return;
    }
  }
  if (t.type == templates::kCheckBox && c.field >= 0) {
    d.SetValue(c, d.Value(c) ^ (1 << c.bit));
  } else if (IsTab(t)) {
    for (ControlState& other : d.controls)
      if (IsTab(*other.source)) d.SetValue(other, &other == &c ? 0 : -1);
  } else if (t.type == templates::kInputField) {
    d.focus = static_cast<int>(&c - d.controls.data());
  }
  Command(d, t.id, &c);
}

// A letter: typed into the focused field, else the control whose hot
// letter it is, else a typed key.
void PressLetter(RunningDialog& d, const ScriptStep& s, const std::string& mazovia) {
  const bool inField =
      d.focus >= 0 && d.controls[static_cast<std::size_t>(d.focus)].source->type == templates::kInputField;
  const int upper = std::toupper(static_cast<unsigned char>(mazovia[0]));
  if (!inField)
    for (ControlState& c : d.controls)
      if (c.source->hotKey == upper && !(c.state & (dialogs::kDisabled | dialogs::kHidden))) return Click(d, c);
  TypeCharacter(d, s, mazovia);
}

// A key: the button with that hot key (or, for a key word, that id), else
// a command with the code.
void PressKey(RunningDialog& d, int code) {
  for (ControlState& c : d.controls)
    if ((c.source->hotKey == code || (code > 0xFF && c.source->id == code)) && c.source->type == templates::kPushButton &&
        !(c.state & (dialogs::kDisabled | dialogs::kHidden)))
      return Click(d, c);
  Command(d, code, nullptr);
}

void Pick(RunningDialog& d, ControlState& c, int n);

void Choose(RunningDialog& d, const ScriptStep& s, ControlState& c) {
  int n = 0;
  if (s.args.size() < 2 || !ParseInt(s.args[1], &n) || n < 0) {
    Fail(s, "choose: an option number is missing");
    return;
  }
  const TemplateControl& t = *c.source;
  int count = -1;
  if (t.type == templates::kRadioGroup || t.type == templates::kDropDown) {
    count = static_cast<int>(ChoiceOptions(c.caption).size());
  } else if (d.IsList(c)) {
    count = d.RowCount(c);
  } else {
    Fail(s, Format("choose: control %d is not a choice", t.id));
    return;
  }
  if (n >= count) {
    Fail(s, Format("choose: control %d has %d options", t.id, count));
    return;
  }
  Pick(d, c, n);
}

void Pick(RunningDialog& d, ControlState& c, int n) {
  const TemplateControl& t = *c.source;
  const bool hostList = n >= 0 && static_cast<std::size_t>(n) < c.optionValues.size();
  d.SetValue(c, hostList ? c.optionValues[static_cast<std::size_t>(n)] : n);
  d.focus = static_cast<int>(&c - d.controls.data());
  if (t.type == templates::kRadioGroup) {
    Command(d, t.id, &c);
  } else {
    ApplyAnswer(d, d.Dispatch(static_cast<short>(t.id), dialogs::kSelect), dialogs::kSelect);
  }
}

void Tick(RunningDialog& d, const ScriptStep& s) {
  int ms = 0;
  if (s.args.empty() || !ParseInt(s.args[0], &ms) || ms < 0) {
    Fail(s, "tick: a number of milliseconds is missing");
    return;
  }
  // The clock is fixed where it stands, then moved on tick by tick.
  const int64_t now = Clock::NowMs();
  Clock::Fix(now / 1000);
  Clock::Advance(now % 1000);
  const int64_t target = now + ms;
  while (!d.ended) {
    const int64_t tick = d.timerPeriod > 0 ? d.nextTickMs : INT64_MAX;
    const int64_t close = d.autoClose && d.autoClose->AutoCloseDeadline() > 0 ? d.autoClose->AutoCloseDeadline()
                                                                             : INT64_MAX;
    const int64_t next = std::min(tick, close);
    if (next > target) break;
    if (next > Clock::NowMs()) Clock::Advance(next - Clock::NowMs());
    if (close <= tick) {
      AutoCloseDue(d, Clock::NowMs());
      continue;
    }
    d.nextTickMs += d.timerPeriod;
    ApplyAnswer(d, d.Dispatch(0, dialogs::kTick), dialogs::kTick);
  }
  if (Clock::NowMs() < target) Clock::Advance(target - Clock::NowMs());
}

std::string SafePicturePath(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return {};
  return PictureFolder() + "/" + name;
}

void Expect(RunningDialog& d, const ScriptStep& s) {
  if (s.verb == "expect-text") {
    if (s.args.size() < 2) return Fail(s, "expect-text: a control id and a text are needed");
    int id = 0;
    if (!ParseInt(s.args[0], &id)) return Fail(s, "expect-text: a control id is missing");
    std::string shown;
    if (id == 0) {
      shown = d.title;
    } else if (ControlState* c = Target(d, s, false)) {
      shown = d.ShownText(*c);
    } else {
      return;
    }
    const std::string utf8 = ToUtf8(shown);
    if (utf8 != s.args[1])
      Fail(s, Format("expect-text %d: \"%s\" shown, \"%s\" expected", id, utf8.c_str(), s.args[1].c_str()));
    return;
  }
  if (s.verb == "expect-help") {  // expect-help "<the help line's beginning>" ("": none)
    if (s.args.empty()) return Fail(s, "expect-help: a text is needed");
    const std::string utf8 = ToUtf8(d.HelpText());
    if (s.args[0].empty() ? !utf8.empty() : utf8.rfind(s.args[0], 0) != 0)
      Fail(s, Format("expect-help: \"%s\" shown, \"%s...\" expected", ScriptTextForMessage(utf8).c_str(),
                     s.args[0].c_str()));
    return;
  }
  if (s.verb == "expect-value") {
    int want = 0;
    ControlState* c = Target(d, s, false);
    if (!c) return;
    if (s.args.size() < 2 || !ParseInt(s.args[1], &want)) return Fail(s, "expect-value: a value is missing");
    int got = d.Value(*c);
    if (c->source->type == templates::kCheckBox) got = (got >> c->bit) & 1;
    if (got != want) Fail(s, Format("expect-value %d: %d, %d expected", c->source->id, got, want));
    return;
  }
  if (s.verb == "expect-state") {  // expect-state <id> <mask> <0|1>
    int mask = 0, on = 0;
    ControlState* c = Target(d, s, false);
    if (!c) return;
    if (s.args.size() < 3 || !ParseInt(s.args[1], &mask) || !ParseInt(s.args[2], &on))
      return Fail(s, "expect-state: a mask and 0 or 1 are needed");
    const bool set = (c->state & static_cast<uint32_t>(mask)) == static_cast<uint32_t>(mask);
    if (set != (on != 0)) Fail(s, Format("expect-state %d: 0x%X is %s", c->source->id, mask, set ? "set" : "clear"));
  }
}

// press|move|release <id> <x> <y> [<kind>]: the pointer at a pixel of the
// control (from its top left corner) for the control's button object
// (OnMouse kind 1, 4 or 8, 2). The dialog is painted first, so the
// controls' drawing rectangles are where the user would see them; a
// release inside the control then clicks it as a tap does.
void PointerStep(RunningDialog& d, const ScriptStep& s) {
  ControlState* c = Target(d, s, true);
  if (!c) return;
  int x = 0, y = 0;
  if (s.args.size() < 3 || !ParseInt(s.args[1], &x) || !ParseInt(s.args[2], &y))
    return Fail(s, s.verb + ": a point (x y) inside the control is needed");
  int kind = s.verb == "press" ? 1 : s.verb == "release" ? 2 : 4;
  if (s.verb == "move" && s.args.size() > 3 && (!ParseInt(s.args[3], &kind) || (kind != 4 && kind != 8)))
    return Fail(s, "move: the kind is 4 or 8");
  auto* button = dynamic_cast<OvCustomButton*>(c->object.get());
  if (!button) return Fail(s, Format("%s: control %d takes no pointer", s.verb.c_str(), c->source->id));
  PaintDialog(d);
  const int answer = button->OnMouse(kind, x, y);
  if (answer != dialogs::kDefault) return ApplyAnswer(d, answer, dialogs::kCommand);
  const RECT r = d.Area(*c);
  if (kind == 2 && !d.ended && x >= 0 && y >= 0 && x < r.right - r.left && y < r.bottom - r.top) Click(d, *c);
}

void RunScriptStep(RunningDialog& d, const ScriptStep& s) {
  const std::string& v = s.verb;
  if (v == "click" || v == "hold" || v == "focus") {
    ControlState* c = Target(d, s, true);
    if (!c) return;
    if (v == "click") {
      Click(d, *c);
    } else if (v == "hold") {
      ApplyAnswer(d, d.Dispatch(static_cast<short>(c->source->id), dialogs::kHold), dialogs::kHold);
    } else {
      d.focus = static_cast<int>(c - d.controls.data());
    }
  } else if (v == "press" || v == "move" || v == "release") {
    PointerStep(d, s);
  } else if (v == "choose") {
    if (ControlState* c = Target(d, s, true)) Choose(d, s, *c);
  } else if (v == "set") {
    ControlState* c = Target(d, s, true);
    if (!c) return;
    if (c->source->type != templates::kInputField || c->field < 0 || s.args.size() < 2)
      return Fail(s, "set: an input field and a text are needed");
    if (!PutText(d, *c, ToMazovia(s.args[1]), true))
      return Fail(s, Format("set: control %d takes no \"%s\"", c->source->id, s.args[1].c_str()));
    ApplyAnswer(d, d.Dispatch(static_cast<short>(c->source->id), dialogs::kChange), dialogs::kChange);
  } else if (v == "type") {
    const std::string text = ToMazovia(s.args.empty() ? std::string() : s.args[0]);
    // One failure for the step: the rest of its text is not typed.
    for (std::size_t i = 0; i < text.size() && !d.ended; ++i)
      if (!TypeCharacter(d, s, text.substr(i, 1))) break;
  } else if (v == "burst") {
    Burst(d, s);
  } else if (v == "expect-sounds") {
    const std::string played = HostTestPlayedSounds(1);
    if (played != s.args[0])
      Fail(s, "expect-sounds: \"" + ScriptTextForMessage(played) + "\", not \"" + ScriptTextForMessage(s.args[0]) + "\"");
  } else if (v == "key") {
    if (s.args.empty()) return Fail(s, "key: a key is missing");
    const std::string& k = s.args[0];
    bool ok = false;
    const int code = KeyCode(k, &ok);
    if (!ok) {
      const std::string m = ToMazovia(k);
      if (m.size() != 1) return Fail(s, "key: \"" + k + "\" is not a key");
      return PressLetter(d, s, m);
    }
    PressKey(d, code);
  } else if (v == "tick") {
    Tick(d, s);
  } else if (v == "answer") {
    int code = 0;
    if (s.args.empty()) return Fail(s, "answer: a code is missing");
    if (!ParseInt(s.args[0], &code)) return Fail(s, "answer: \"" + ScriptTextForMessage(s.args[0]) + "\" is not a code");
    if (s.args.size() > 1) QueueAnswerFor(code, s.args[1], s.line);
    else QueueAnswer(code);
  } else if (v == "pad") {
    int number = 0;
    if (s.args.empty() || !ParseInt(s.args[0], &number))
      return Fail(s, "pad: \"" + ScriptTextForMessage(s.args.empty() ? std::string() : s.args[0]) + "\" is not a number");
    HostTestQueueNumberPad(number);
  } else if (v == "png") {
    const std::string path = SafePicturePath(s.args.empty() ? std::string() : s.args[0]);
    if (path.empty()) return Fail(s, "png: a file name inside the picture folder is needed");
    std::string error;
    if (!PaintDialog(d).WritePng(path, &error)) Fail(s, "png: " + error);
  } else if (v == "window-png") {
    // What the dialog's window shows on the screen, and a failure when any
    // of it lies outside the program's monitor.
    const std::string path = SafePicturePath(s.args.empty() ? std::string() : s.args[0]);
    if (path.empty()) return Fail(s, "window-png: a file name inside the picture folder is needed");
    if (!d.window) return Fail(s, "window-png: the dialog has no window");
    const RECT placed = d.window->Placement();
    const RECT monitor = ProgramMonitor(*g_windows);
    if (placed.left < monitor.left || placed.top < monitor.top || placed.right > monitor.right || placed.bottom > monitor.bottom)
      Fail(s, Format("window-png: the window (%d,%d)-(%d,%d) lies outside the screen (%d,%d)-(%d,%d)", placed.left, placed.top,
                     placed.right, placed.bottom, monitor.left, monitor.top, monitor.right, monitor.bottom));
    std::string error;
    if (!d.window->Grab().WritePng(path, &error)) Fail(s, "window-png: " + error);
  } else if (v == "end") {
    int code = 0;
    if (s.args.empty()) return Fail(s, "end: a code is missing");
    if (!ParseInt(s.args[0], &code)) return Fail(s, "end: \"" + ScriptTextForMessage(s.args[0]) + "\" is not a code");
    RequestEnd(d, code);
  } else if (v.rfind("expect-", 0) == 0) {
    Expect(d, s);
  } else if (v == "wait-text") {
    WaitText(d, s);
  } else if (v == "wait-signal") {
    WaitSignal(d, s);
  } else if (v == "template") {
    Fail(s, Format("template: dialog %d is still running", d.source->id));
  } else if (RunRawScriptStep(s) || RunWalkScriptStep(s)) {
  } else {
    Fail(s, "unknown step \"" + v + "\"");
  }
}

// --- in a window -----------------------------------------------------------

// The control under a point of the picture: the last painted one that
// takes input (hidden controls, labels, frames and plain areas do not).
ControlState* ControlAt(RunningDialog& d, int x, int y) {
  const std::vector<int> pages = ControlPages(d);
  for (std::size_t i = d.controls.size(); i-- > 0;) {
    ControlState& c = d.controls[i];
    const uint16_t type = c.source->type;
    if ((c.state & dialogs::kHidden) || !ControlOnShownPage(d, pages, i)) continue;
    if (!c.object && (type == templates::kLabel || type == templates::kFrame || (type == templates::kArea && !d.IsList(c))))
      continue;
    const RECT r = d.Area(c);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return &c;
  }
  return nullptr;
}

// A drop-down's options in a list window of their own under the control,
// one row a finger high (each row a button that ends the list with its
// id); the row chosen, or -1 when the list was closed.
constexpr int kPopupFirstRow = 0x4100;

int ChooseFromPopup(RunningDialog& d, ControlState& c) {
  const std::vector<std::string> options = ChoiceOptions(c.caption);
  if (options.empty()) return -1;
  DialogTemplate list;
  list.id = kPopupTemplate;
  int width = std::max<int>(c.place.width, 8);
  for (const std::string& o : options) width = std::max<int>(width, static_cast<int>(ToUtf8(o).size()) + 2);
  list.width = static_cast<uint16_t>(width);
  list.title = ToMazovia("Wybierz");
  for (std::size_t i = 0; i < options.size(); ++i) {
    list.controls.push_back(HostButton(kPopupFirstRow + static_cast<int>(i), 0, static_cast<int>(2 * i), width, 2,
                                       ToUtf8(options[i])));
  }
  list.height = static_cast<uint16_t>(2 * options.size());
  HostDialogOptions o;
  o.scripted = false;
  if (d.window) {
    const RECT parent = d.window->Placement();
    const RECT monitor = ProgramMonitor(*g_windows);
    const RECT area = d.Area(c);
    const double scale = d.window->Scale();
    o.at = POINT{parent.left - monitor.left + static_cast<int>(area.left * scale),
                 parent.top - monitor.top + static_cast<int>(area.bottom * scale)};
  }
  const int answer = RunDialogTemplate(list, nullptr, nullptr, o);
  return answer >= kPopupFirstRow && answer < kPopupFirstRow + static_cast<int>(options.size()) ? answer - kPopupFirstRow
                                                                                                 : -1;
}

void Press(RunningDialog& d, const ScriptStep& s, int x, int y) {
  ControlState* c = ControlAt(d, x, y);
  if (!c || (c->state & dialogs::kDisabled)) return;
  const uint16_t type = c->source->type;
  if (!c->object && (type == templates::kRadioGroup || d.IsList(*c))) {
    const int n = ChoiceAt(d, *c, y);
    if (n >= 0) Pick(d, *c, n);
  } else if (!c->object && type == templates::kDropDown) {
    const int n = ChooseFromPopup(d, *c);
    if (n >= 0) Pick(d, *c, n);
  } else {
    // A button object sees the tap as a press and a release at the point.
    if (auto* button = dynamic_cast<OvCustomButton*>(c->object.get())) {
      const RECT r = d.Area(*c);
      button->OnMouse(1, x - r.left, y - r.top);
      button->OnMouse(2, x - r.left, y - r.top);
    }
    Click(d, *c);
  }
  (void)s;
}

void Erase(RunningDialog& d, const ScriptStep& s) {
  if (d.focus < 0) return;
  ControlState& c = d.controls[static_cast<std::size_t>(d.focus)];
  if (c.source->type != templates::kInputField || c.field < 0) return;
  std::string text = d.ShownText(c);
  if (text.empty()) return;
  text.pop_back();
  if (!PutText(d, c, text, true)) return Fail(s, "a field refused its text");
  ApplyAnswer(d, d.Dispatch(static_cast<short>(c.source->id), dialogs::kChange), dialogs::kChange);
}

// Backspace: in a focused input field the procedure sees it as a typed
// key first and, when it leaves it, the field loses its last character;
// elsewhere it is the key 0x08 as the script's "key 8" gives it (the order
// window cancels its last line with it).
void Backspace(RunningDialog& d, const ScriptStep& s) {
  const bool inField =
      d.focus >= 0 && d.controls[static_cast<std::size_t>(d.focus)].source->type == templates::kInputField;
  if (!inField) return PressKey(d, 0x08);
  const int answer = d.Dispatch(0x08, dialogs::kTypedKey);
  if (answer != dialogs::kDefault) return ApplyAnswer(d, answer, dialogs::kTypedKey);
  Erase(d, s);
}

// A second pointer (another station's touch overlay on this screen): each
// button's press goes to the control under it. The left button is the
// finger: a button object sees its press, the moves with it held and its
// release (OnMouse 1, 4, 2), and a release over the control the press took
// taps it. The right button is the secondary press: its release over the
// control its press took gives that control event 8, as a long press does.
// The middle button means nothing to a dialog's controls: it is taken and
// does nothing. A release over another control triggers nothing.
void PointerInput(RunningDialog& d, const platform::WindowEvent& e) {
  using Kind = platform::WindowEvent::Kind;
  auto pressedBy = [&d](int button) -> ControlState* {
    const int i = d.pointerControl[button - 1];
    return i >= 0 && i < static_cast<int>(d.controls.size()) ? &d.controls[static_cast<std::size_t>(i)] : nullptr;
  };
  if (e.kind == Kind::kPointerMove) {
    ControlState* pressed = pressedBy(1);
    auto* button = pressed ? dynamic_cast<OvCustomButton*>(pressed->object.get()) : nullptr;
    if (!button || !(e.held & 1)) return;
    const RECT r = d.Area(*pressed);
    const int answer = button->OnMouse(4, e.x - r.left, e.y - r.top);
    if (answer != dialogs::kDefault) ApplyAnswer(d, answer, dialogs::kCommand);
    return;
  }
  if (e.button < 1 || e.button > 3) return;
  ControlState* under = ControlAt(d, e.x, e.y);
  const RECT underArea = under ? d.Area(*under) : RECT{};
  LogDialogPointer(d.source->id, e.kind == Kind::kPointerDown ? 1 : 2, e.button, under ? under->source->id : -1,
                   e.x - underArea.left, e.y - underArea.top);
  int& slot = d.pointerControl[e.button - 1];
  if (e.kind == Kind::kPointerDown) {
    slot = under && !(under->state & dialogs::kDisabled) ? static_cast<int>(under - d.controls.data()) : -1;
    if (slot < 0 || e.button != 1) return;
    if (auto* b = dynamic_cast<OvCustomButton*>(under->object.get())) {
      const int answer = b->OnMouse(1, e.x - underArea.left, e.y - underArea.top);
      if (answer != dialogs::kDefault) ApplyAnswer(d, answer, dialogs::kCommand);
    }
    return;
  }
  ControlState* pressed = pressedBy(e.button);
  slot = -1;
  if (!pressed || e.button == 3) return;
  if (e.button == 2) {
    if (under == pressed && !d.ended && !(pressed->state & dialogs::kDisabled))
      ApplyAnswer(d, d.Dispatch(static_cast<short>(pressed->source->id), dialogs::kHold), dialogs::kHold);
    return;
  }
  const RECT r = d.Area(*pressed);
  const bool inside = e.x >= r.left && e.x < r.right && e.y >= r.top && e.y < r.bottom;
  if (auto* button = dynamic_cast<OvCustomButton*>(pressed->object.get())) {
    const int answer = button->OnMouse(2, e.x - r.left, e.y - r.top);
    if (answer != dialogs::kDefault) return ApplyAnswer(d, answer, dialogs::kCommand);
    if (inside && !d.ended && !(pressed->state & dialogs::kDisabled)) Click(d, *pressed);
    return;
  }
  if (inside && under == pressed) {
    ScriptStep s;
    s.line = -1;
    Press(d, s, e.x, e.y);
  }
}

bool IsListKey(int key);
void ApplyListKey(RunningDialog& d, int key);

// Enter typed into an input field of a window, when no button has Enter
// for its key: the procedure sees the key first and, when it leaves it,
// the dialog's OK button is pressed (OK as it ends a window system's
// dialog). False when Enter is not the field's.
bool EnterInField(RunningDialog& d) {
  if (d.focus < 0 || d.controls[static_cast<std::size_t>(d.focus)].source->type != templates::kInputField) return false;
  for (const ControlState& c : d.controls)
    if (c.source->hotKey == 0x0D && c.source->type == templates::kPushButton) return false;
  const int answer = d.Dispatch(0x0D, dialogs::kCommand);
  if (answer != dialogs::kDefault) {
    ApplyAnswer(d, answer, dialogs::kCommand);
    return true;
  }
  ControlState* ok = d.Find(dialogs::kOk);
  if (ok && !(ok->state & (dialogs::kDisabled | dialogs::kHidden))) Click(d, *ok);
  return true;
}

// A window's event, turned into what the script's steps do. Only the top
// dialog takes input: a dialog under a message box or another dialog
// waits, and its procedure is not entered.
void WindowInput(RunningDialog& d, const platform::WindowEvent& e) {
  if (Top() != &d || d.ended) return;
  ScriptStep s;
  s.line = -1;
  switch (e.kind) {
    case platform::WindowEvent::Kind::kPress:
      Press(d, s, e.x, e.y);
      break;
    case platform::WindowEvent::Kind::kKey:
      if (e.key == 0x08) {
        Backspace(d, s);
      } else if (e.key == 0x0D && EnterInField(d)) {
      } else if (IsListKey(e.key) && d.focus >= 0 && d.IsList(d.controls[static_cast<std::size_t>(d.focus)])) {
        ApplyListKey(d, e.key);  // the arrows and paging keys of a focused list move its cursor
      } else {
        PressKey(d, e.key);
      }
      break;
    case platform::WindowEvent::Kind::kText: {
      const std::string m = ToMazovia(e.text);
      if (m.size() == 1) PressLetter(d, s, m);
      break;
    }
    case platform::WindowEvent::Kind::kPointerDown:
    case platform::WindowEvent::Kind::kPointerMove:
    case platform::WindowEvent::Kind::kPointerUp:
      PointerInput(d, e);
      break;
    case platform::WindowEvent::Kind::kClose:
      // The window manager's close answers the dialog as Cancel, and the
      // dialog ends even when its procedure would keep it.
      RequestEnd(d, dialogs::kCancel);
      if (!d.ended) {
        d.ended = true;
        d.result = dialogs::kCancel;
      }
      break;
  }
}

// Keys typed by HostTypeText, as the keyboard gives them: a carriage
// return or line feed is Enter, a backspace takes a character back, any
// other byte is a typed character (into the focused field, else the
// control of that hot letter). False when none were waiting.
bool IsListKey(int key) {
  switch (key) {
    case 0x4700: case 0x4800: case 0x4900: case 0x4F00: case 0x5000: case 0x5100:
      return true;
    default:
      return false;
  }
}

// A list key moves the cursor of the list with the focus, else of the
// dialog's first shown list; the list reports its new row (event 4).
void ApplyListKey(RunningDialog& d, int key) {
  ControlState* list = nullptr;
  if (d.focus >= 0 && d.IsList(d.controls[static_cast<std::size_t>(d.focus)]))
    list = &d.controls[static_cast<std::size_t>(d.focus)];
  for (std::size_t i = 0; !list && i < d.controls.size(); ++i)
    if (d.IsList(d.controls[i]) && !(d.controls[i].state & dialogs::kHidden)) list = &d.controls[i];
  if (!list) return;
  const int count = d.RowCount(*list);
  if (count <= 0) return;
  const int page = ListPageRows(d, *list);
  const int row = std::clamp(d.Value(*list), 0, count - 1);
  int next = row;
  switch (key) {
    case 0x4700: next = 0; break;
    case 0x4F00: next = count - 1; break;
    case 0x4900: next = row - page; break;
    case 0x5100: next = row + page; break;
    case 0x4800: next = row - 1; break;
    case 0x5000: next = row + 1; break;
    default: break;
  }
  next = std::clamp(next, 0, count - 1);
  d.SetValue(*list, next);
  d.focus = static_cast<int>(list - d.controls.data());
  ++d.repaints;
  ApplyAnswer(d, d.Dispatch(static_cast<short>(list->source->id), dialogs::kSelect), dialogs::kSelect);
}

bool DeliverTypedKeys(RunningDialog& d) {
  std::string keys;
  std::vector<int> listKeys, givenBack;
  {
    std::lock_guard lock(g_typedMutex);
    keys.swap(g_typedKeys);
    listKeys.swap(g_listKeys);
    givenBack.swap(g_givenBack);
  }
  ScriptStep s;
  s.line = -1;
  // A key given back is the next the window takes: a character as typed,
  // a key word as pressed.
  for (std::size_t i = 0; i < givenBack.size() && !d.ended; ++i) {
    const int k = givenBack[i];
    if (k == '\r' || k == '\n')
      PressKey(d, 0x0D);
    else if (k == '\b')
      Backspace(d, s);
    else if (k > 0 && k < 0x100)
      TypeCharacter(d, s, std::string(1, static_cast<char>(k)));
    else
      PressKey(d, k);
  }
  for (std::size_t i = 0; i < listKeys.size() && !d.ended; ++i) ApplyListKey(d, listKeys[i]);
  if (keys.empty()) return !listKeys.empty() || !givenBack.empty();
  for (std::size_t i = 0; i < keys.size() && !d.ended; ++i) {
    const char k = keys[i];
    if (k == '\r' || k == '\n')
      PressKey(d, 0x0D);
    else if (k == '\b')
      Backspace(d, s);
    else
      PressLetter(d, s, std::string(1, k));
  }
  return true;
}

// burst "<text>" [<ms>]: keys pressed faster than the dialog takes them.
// The first reaches the dialog as a typed key while the others wait in the
// keyboard input (HostNextKey), each ms after the one before; those the
// dialog leaves there are typed after it, each in its turn.
void Burst(RunningDialog& d, const ScriptStep& s) {
  const std::string text = ToMazovia(s.args[0]);
  int ms = 0;
  if (s.args.size() > 1 && (!ParseInt(s.args[1], &ms) || ms < 0)) return Fail(s, "burst: a time in ms is needed");
  if (text.empty()) return;
  HostTestQueueKey(-2, 0);
  for (std::size_t i = 1; i < text.size(); ++i) HostTestQueueKey(static_cast<uint8_t>(text[i]), ms);
  if (!TypeCharacter(d, s, text.substr(0, 1))) {
    HostTestQueueKey(-2, 0);
    return;
  }
  for (int key = 0; !d.ended;) {
    DeliverTypedKeys(d);
    if (d.ended || !TakeQueuedKey(&key)) break;
    if (!TypeCharacter(d, s, std::string(1, static_cast<char>(key)))) break;
  }
  HostTestQueueKey(-2, 0);
}

// wait-text <id> "<text>" [<ms>]: typed keys and signals are delivered
// until the control shows the text, at most ms of real time (default 5000).
void WaitText(RunningDialog& d, const ScriptStep& s) {
  int id = 0, ms = 5000;
  if (s.args.size() < 2 || !ParseInt(s.args[0], &id)) return Fail(s, "wait-text: a control id and a text are needed");
  if (s.args.size() > 2 && (!ParseInt(s.args[2], &ms) || ms < 0)) return Fail(s, "wait-text: a time in ms is needed");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ControlState* c = d.Find(id);
    if (!c) return Fail(s, Format("wait-text: template %d has no control %d", d.source->id, id));
    const std::string shown = ToUtf8(d.ShownText(*c));
    if (shown == s.args[1]) return;
    if (d.ended || std::chrono::steady_clock::now() >= deadline)
      return Fail(s, Format("wait-text %d: \"%s\" shown, \"%s\" expected", id, shown.c_str(), s.args[1].c_str()));
    if (g_signals.exchange(0) > 0) {  // a reader's signal, as the dialog's loop takes it
      ++d.signalled;
      ApplyAnswer(d, d.Dispatch(0, dialogs::kTick), dialogs::kTick);
      continue;
    }
    if (DeliverTypedKeys(d)) continue;
    std::unique_lock lock(g_typedMutex);
    g_typedPosted.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)),
                             [] { return !g_typedKeys.empty(); });
  }
}

// wait-signal [<ms>]: waits until the dialog has been signalled (a reader
// read a code) since it started or since the last wait-signal, at most ms
// of real time (default 5000), and delivers the signal; typed keys are
// delivered meanwhile.
void WaitSignal(RunningDialog& d, const ScriptStep& s) {
  int ms = 5000;
  if (!s.args.empty() && (!ParseInt(s.args[0], &ms) || ms < 0)) return Fail(s, "wait-signal: a time in ms is needed");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (g_signals.exchange(0) > 0) {
      d.signalled = 0;
      ApplyAnswer(d, d.Dispatch(0, dialogs::kTick), dialogs::kTick);
      return;
    }
    if (d.signalled > 0) {
      d.signalled = 0;
      return;
    }
    if (d.ended) return;
    if (std::chrono::steady_clock::now() >= deadline) return Fail(s, "wait-signal: no signal came");
    if (DeliverTypedKeys(d)) continue;
    std::unique_lock lock(g_typedMutex);
    g_typedPosted.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
                             [] { return !g_typedKeys.empty(); });
  }
}

void OpenWindow(RunningDialog& d) {
  if (!g_windows || d.ended) return;
  platform::Image picture = PaintDialog(d);
  platform::WindowOptions o;
  o.title = ToUtf8(d.title);
  if (o.title.empty()) o.title = "Orvanta";
  o.width = picture.Width();
  o.height = picture.Height();
  o.monitor = ProgramMonitor(*g_windows);
  if (d.at) {
    o.x = d.at->x;
    o.y = d.at->y;
  } else if (d.place.x > 0 || d.place.y > 0) {  // a fixed position in cells
    o.x = d.place.x * kCellWidth;
    o.y = d.place.y * kCellHeight;
  }
  o.modal = g_stack.size() > 1;
  if (d.owner && d.owner->window) o.over = d.owner->window.get();
  // The program's first screen covers its monitor in a full-screen run
  // mode (a message box of the host before it stays a box).
  o.fullScreen = g_stack.size() == 1 && FullScreenRunMode() && !HostOwnTemplate(d.source->id);
  RunningDialog* self = &d;
  d.window = g_windows->Open(o, [self](const platform::WindowEvent& e) { WindowInput(*self, e); });
  d.window->Show(picture);
  PlaceScreenKeyboardWindow();  // clear of the new dialog's lower part
}

// Shows the dialog's state in its window.
void Refresh(RunningDialog& d) {
  if (!d.window || d.ended) return;
  d.window->Show(PaintDialog(d));
}

// The dialog waiting for input, for a program that drives the windows
// from outside (ORVANTA_WINDOW_STATE names the file): one line "<template
// id> <native window id> <scale> <title>" written anew, whole, each time
// another dialog (or the same with another title) starts waiting. A test
// acts on a window only once it is there and waiting.
void ReportWaitingDialog(RunningDialog& d) {
  static const char* file = std::getenv("ORVANTA_WINDOW_STATE");
  if (!file || !*file || !d.window) return;
  static std::string last;
  const uint64_t id = d.window->NativeId();
  if (!id) return;
  const std::string line = Format("%d %llu %.4f %s\n", d.source->id, static_cast<unsigned long long>(id), d.window->Scale(),
                                  ToUtf8(d.title).c_str());
  if (line == last) return;
  last = line;
  d.window->Placement();  // once its picture is on the display
  const std::string aside = std::string(file) + ".tmp";
  if (FILE* f = std::fopen(aside.c_str(), "w")) {
    const bool written = std::fputs(line.c_str(), f) >= 0;
    if (std::fclose(f) == 0 && written) std::rename(aside.c_str(), file);
  }
}

// Waits in the window system's loop for input or for the next timer (the
// dialog timer and the auto-close time, on the host's clock).
void WaitForInput(RunningDialog& d) {
  ReportWaitingDialog(d);
  int64_t next = INT64_MAX;
  if (d.timerPeriod > 0) next = d.nextTickMs;
  if (d.autoClose && d.autoClose->AutoCloseDeadline() > 0) next = std::min(next, d.autoClose->AutoCloseDeadline());
  // A clock fixed by a test moves only by the script: look again now and then.
  const int64_t now = Clock::NowMs();
  const int timeout = next == INT64_MAX ? 1000 : static_cast<int>(std::clamp<int64_t>(next - now, 0, 1000));
  g_windows->Wait(timeout);
  if (d.ended) return;
  if (d.timerPeriod > 0 && Clock::NowMs() >= d.nextTickMs) {
    d.nextTickMs = Clock::NowMs() + d.timerPeriod;
    ApplyAnswer(d, d.Dispatch(0, dialogs::kTick), dialogs::kTick);
  }
}

}  // namespace

// --- script, journal, failures -------------------------------------------

void AppendDialogScript(std::vector<ScriptStep> steps) {
  std::lock_guard lock(g_mutex);
  for (ScriptStep& s : steps) g_script.push_back(std::move(s));
}

void ResetDialogScript() {
  std::lock_guard lock(g_mutex);
  g_script.clear();
  g_failures.clear();
  g_journal.clear();
}

bool DialogScriptPending() {
  std::lock_guard lock(g_mutex);
  return !g_script.empty();
}

std::optional<ScriptStep> TakeDialogScriptStep() { return NextStep(); }

bool TakeDialogScriptStepIf(const std::function<bool(const ScriptStep&)>& accept) {
  std::lock_guard lock(g_mutex);
  if (g_script.empty() || !accept(g_script.front())) return false;
  g_script.pop_front();
  return true;
}

std::vector<std::string> DialogScriptFailures() {
  std::lock_guard lock(g_mutex);
  return g_failures;
}

void AddDialogScriptFailure(int line, const std::string& text) {
  std::lock_guard lock(g_mutex);
  // A long text of the script is cut in the message.
  g_failures.push_back(Format("line %d: %s", line, ScriptTextForMessage(text, 240).c_str()));
}

void SetPictureFolder(const std::string& folder) {
  std::lock_guard lock(g_mutex);
  g_pictureFolder = folder.empty() ? "." : folder;
}

std::string PictureFolder() {
  std::lock_guard lock(g_mutex);
  return g_pictureFolder;
}

std::vector<uint8_t> LastDialogRecord() {
  std::lock_guard lock(g_mutex);
  return g_lastRecord;
}

int LastDialogResult() {
  std::lock_guard lock(g_mutex);
  return g_lastResult;
}

std::string DialogJournal(bool clear) {
  std::lock_guard lock(g_mutex);
  std::string j = g_journal;
  if (clear) g_journal.clear();
  return j;
}

void SetDialogWindows(platform::WindowSystem* windows) {
  if (windows != g_windows) {  // the host's side windows belong to the old system
    ProgressWindowEnd();
    ScreenKeyboardWindow(false);
  }
  g_windows = windows;
}

void WindowInputToTop(const platform::WindowEvent& event) {
  if (RunningDialog* d = Top()) WindowInput(*d, event);
}

platform::WindowSystem* DialogWindows() { return g_windows; }

platform::Image GrabRunningDialogWindow() {
  RunningDialog* d = Top();
  return d && d->window ? d->window->Grab() : platform::Image();
}

RECT RunningDialogWindowPlacement() {
  RunningDialog* d = Top();
  return d && d->window ? d->window->Placement() : RECT{};
}

platform::Window* RunningDialogWindow() {
  RunningDialog* d = Top();
  return d ? d->window.get() : nullptr;
}

int RunningListPageRows(int controlId) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  return c && d->IsList(*c) ? ListPageRows(*d, *c) : 0;
}

platform::Image PaintRunningDialog() {
  RunningDialog* d = Top();
  return d ? PaintDialog(*d) : platform::Image();
}

platform::Image PaintTemplate(const DialogTemplate& dialog, const void* data) {
  std::unique_ptr<RunningDialog> d = MakeDialog(dialog, const_cast<void*>(data));
  return PaintDialog(*d);
}

// --- host functions ------------------------------------------------------

int HostRunDialog(WDialogBase* dialog, int templateId, void* data, HostThunk** handlers, int handlerCount) {
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) return -1;
  std::vector<HostThunk> bound;
  for (int i = 0; handlers && i < handlerCount; ++i)
    bound.push_back(handlers[i] ? *handlers[i] : HostThunk{nullptr, 0});
  if (bound.empty() && dialog) bound.push_back({dialog, dialogs::kEventSlot});
  return RunDialogWith(*t, data, nullptr, std::move(bound));
}

int HostRunDataDialog(int templateId, void* data, HostDialogProc procedure) {
  return RunTemplate(templateId, data, procedure);
}

HostThunk* HostMakeThunk(WDialogBase* object, int slot) {
  if (!object) return nullptr;
  return new HostThunk{object, slot};
}

void HostReleaseThunk(HostThunk* thunk) { delete thunk; }

int HostUpdateDialogData(void* data, int direction) {
  RunningDialog* d = Top();
  if (!d || !data) return -1;
  if (direction == dialogs::kControlsToData) {
    if (!d->live.empty()) std::memcpy(data, d->live.data(), d->live.size());
  } else {
    if (!d->live.empty()) std::memcpy(d->live.data(), data, d->live.size());
    for (ControlState& c : d->controls) c.editing.reset();
  }
  return 0;
}

int HostSetControlText(int controlId, const char* text) {
  RunningDialog* d = Top();
  if (!d) return -1;
  const std::string t = text ? text : "";
  if (controlId == 0) {
    d->title = t;
    return 0;
  }
  ControlState* c = d->Find(controlId);
  if (!c) return -1;
  if (c->source->type == templates::kInputField && c->field >= 0) {
    if (!PutText(*d, *c, t, true)) return -1;
  } else {
    c->caption = t;
  }
  return 0;
}

int HostLinkOwnerWindow(int flags, WDialogBase* owner) {
  RunningDialog* d = Top();
  if (!d || !owner || (flags & 0x7F7F) == 0) return -1;
  for (const RunningDialog* under : g_stack) {
    if (under == d) break;
    for (const HostThunk& h : under->handlers)
      if (h.object == owner) {
        d->owner = under;
        return 0;
      }
  }
  return -1;
}

int HostSetControlColor(int controlId, uint32_t colour) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return -1;
  c->colour = colour;
  return 0;
}

int HostSetControlFlag(int controlId, uint32_t mask, int on) {
  RunningDialog* d = Top();
  if (!d) return -1;
  if (controlId == 0) {
    if (mask & dialogs::kRepaint) ++d->repaints;
    return 0;
  }
  ControlState* c = d->Find(controlId);
  if (!c) return -1;
  const uint32_t before = c->state;
  const uint32_t kept = mask & ~dialogs::kRepaint;
  c->state = on ? (c->state | kept) : (c->state & ~kept);
  if (mask & dialogs::kRepaint) ++d->repaints;
  return static_cast<int>(before);
}

int HostSetControlsFlag(uint32_t mask, int on, va_list args) {
  int found = 0;
  for (int id = va_arg(args, int); id != -1; id = va_arg(args, int))
    if (HostSetControlFlag(id, mask, on) >= 0) ++found;
  return Top() ? found : -1;
}

int HostRedrawControls(int controlId, va_list args) {
  RunningDialog* d = Top();
  if (!d) return -1;
  for (int id = controlId; id != -1; id = va_arg(args, int)) ++d->repaints;
  return 0;
}

int HostRedrawControl(int controlId) {
  RunningDialog* d = Top();
  if (!d || (controlId != 0 && !d->Find(controlId))) return -1;
  ++d->repaints;
  return 0;
}

int HostSetControlIcon(int controlId, int image, int pressedImage, int, const void*) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return -1;
  c->image = image;
  c->pressedImage = pressedImage;
  return 0;
}

int HostGetControlPlacement(int controlId, HostPlacement* place) {
  RunningDialog* d = Top();
  if (!d || !place) return -1;
  if (controlId == 0) {
    *place = d->place;
    return 0;
  }
  ControlState* c = d->Find(controlId);
  if (!c) return -1;
  *place = c->place;
  return 0;
}

int HostSetControlPlacement(int controlId, const HostPlacement* place) {
  RunningDialog* d = Top();
  if (!d || !place || place->width < 0 || place->height < 0) return -1;
  if (controlId == 0) {
    d->place = *place;
    return 0;
  }
  ControlState* c = d->Find(controlId);
  if (!c) return -1;
  c->place = *place;
  return 0;
}

int HostGetControlArea(int controlId, RECT* outer, RECT* inner) {
  RunningDialog* d = Top();
  if (!d) return -1;
  RECT r;
  if (controlId == 0) {
    r = {0, 0, d->place.width * kCellWidth, kTitleHeight + d->place.height * kCellHeight};
  } else {
    ControlState* c = d->Find(controlId);
    if (!c) return -1;
    r = d->Area(*c);
  }
  if (outer) *outer = r;
  if (inner) {
    *inner = r;
    if (controlId == 0) {
      inner->top += kTitleHeight;
    } else if (RectWidth(r) > 4 && RectHeight(r) > 4) {
      inner->left += 2;
      inner->top += 2;
      inner->right -= 2;
      inner->bottom -= 2;
    }
  }
  return 0;
}

int HostSetControlValue(int controlId, int value) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c || c->field < 0) return -1;
  if (c->source->type == templates::kCheckBox) {
    const int v = d->Value(*c);
    d->SetValue(*c, value ? (v | (1 << c->bit)) : (v & ~(1 << c->bit)));
  } else {
    d->SetValue(*c, value);
  }
  return 0;
}

void* HostControlData(int controlId) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c || c->field < 0) return nullptr;
  c->editing.reset();
  return d->live.data() + d->layout[static_cast<std::size_t>(c->field)].offset;
}

int HostGetControlSelection(int controlId) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c || c->field < 0) return -1;
  return d->Value(*c);
}

int HostSignalDialog(int) {
  // Another thread may call this: it only leaves a mark the running
  // dialog takes before its next input (and wakes the window's loop); with
  // no dialog running there is nobody to wake.
  if (g_running.load() == 0) return -1;
  g_signals.fetch_add(1);
  g_typedPosted.notify_all();  // a script step waiting for input
  if (platform::WindowSystem* w = g_windows) w->Wake();
  return 0;
}

void PostTypedKeys(const std::string& mazovia) {
  // Any thread: the keys wait for the running dialog's loop (whose window
  // wait is woken); with no dialog running they reach no one.
  if (mazovia.empty() || g_running.load() == 0) return;
  {
    std::lock_guard lock(g_typedMutex);
    g_typedKeys += mazovia;
  }
  g_typedPosted.notify_all();
  if (platform::WindowSystem* w = g_windows) w->Wake();
}

bool GiveKeyBack(int key) {
  if (g_running.load() == 0) return false;
  {
    std::lock_guard lock(g_typedMutex);
    g_givenBack.push_back(key);
  }
  g_typedPosted.notify_all();
  if (platform::WindowSystem* w = g_windows) w->Wake();
  return true;
}

bool PostListKey(int key) {
  if (!IsListKey(key) || g_running.load() == 0) return false;
  {
    std::lock_guard lock(g_typedMutex);
    g_listKeys.push_back(key);
  }
  g_typedPosted.notify_all();
  if (platform::WindowSystem* w = g_windows) w->Wake();
  return true;
}

int HostTestPendingTypedKeys(int clear) {
  std::lock_guard lock(g_typedMutex);
  const int n = static_cast<int>(g_typedKeys.size());
  if (clear) g_typedKeys.clear();
  return n;
}

HostDialog* HostCurrentDialog(int depth) {
  if (depth < 0 || static_cast<std::size_t>(depth) >= g_stack.size()) return nullptr;
  return reinterpret_cast<HostDialog*>(g_stack[g_stack.size() - 1 - static_cast<std::size_t>(depth)]);
}

namespace {
int Attach(int controlId, HostControlObject* object, bool isStatic) {
  RunningDialog* d = Top();
  ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c || !object) return -1;
  c->object.reset(object);
  c->staticObject = isStatic;
  return 0;
}
}  // namespace

int HostAttachControlObject(int controlId, HostControlObject* object) { return Attach(controlId, object, false); }
int HostAttachStaticObject(int controlId, HostControlObject* object) { return Attach(controlId, object, true); }

int HostSetDialogTimer(int periodMs) {
  RunningDialog* d = Top();
  if (!d) return -1;
  d->timerPeriod = periodMs > 0 ? periodMs : 0;
  d->nextTickMs = Clock::NowMs() + d->timerPeriod;
  return 0;
}

int HostEndDialog(int code) {
  RunningDialog* d = Top();
  if (!d) return -1;
  RequestEnd(*d, code);
  return 0;
}

int HostTestSetDialogScript(const char* script) {
  if (!script) {
    ResetDialogScript();
    return 0;
  }
  std::string error;
  auto steps = ParseDialogScript(script, &error);
  if (!steps) {
    AddDialogScriptFailure(0, error);
    return -1;
  }
  AppendDialogScript(std::move(*steps));
  return 0;
}

int HostTestDialogRecord(void* out, int size) {
  const std::vector<uint8_t> r = LastDialogRecord();
  if (out && size > 0) std::memcpy(out, r.data(), std::min(r.size(), static_cast<std::size_t>(size)));
  return static_cast<int>(r.size());
}

int HostTestDialogResult(int) { return LastDialogResult(); }

const char* HostTestDialogFailures(int) {
  thread_local std::string keep;
  keep.clear();
  for (const std::string& f : DialogScriptFailures()) keep += f + "\n";
  return keep.c_str();
}

void HostTestSetPictureFolder(const char* folder) { SetPictureFolder(folder ? folder : "."); }

const char* HostTestDialogJournal(int clear) {
  thread_local std::string keep;
  keep = DialogJournal(clear != 0);
  return keep.c_str();
}

}  // namespace lodrik
