// The host's message box, number pad, progress window and on-screen
// keyboard as windows of the dialog runtime.
#include "host/lodrik/dialogs/host_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

std::string Mazovia(const std::string& utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

// UTF-8 characters of a text (its width in cells).
int Characters(const std::string& utf8) {
  // Counts the bytes that don't continue a character (10xxxxxx): "Podaj liczbę" has 13 bytes and
  // gives 12. The ~ marks of a caption count too.
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Gives at least one line: an empty text is one empty line, and a newline at the end adds an empty
// one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// --- the message box ----------------------------------------------------------

struct BoxButton {
  const char* caption;  // UTF-8, ~ marks the hot letter
  int code;
  int hotKey;
};

using dialogs::kIgnore;
using dialogs::kRetry;
using dialogs::kYes;

// The low four bits choose the set, and for two sets higher bits must agree: 0x68 gives retry,
// ignore and cancel, 0x41 OK and ignore, while a plain 0x01 falls through to OK alone. "Nie"
// answers with the Cancel code, so callers can't tell it from Esc.
std::vector<BoxButton> ButtonsOfStyle(int style) {
  const int kind = style & 0xF;
  if (kind == 0x6 || kind == 0x9 || kind == 0xE) return {{"~T~ak", kYes, 'T'}, {"~N~ie", dialogs::kCancel, 'N'}};
  if (kind == 0x8 && (style & 0x60) == 0x60)
    return {{"~P~onów", kRetry, 'P'}, {"~I~gnoruj", kIgnore, 'I'}, {"Anuluj", dialogs::kCancel, 0}};
  if ((style & 0x40) && kind == 0x1) return {{"OK", dialogs::kOk, 0}, {"Z~i~gnoruj", kIgnore, 'I'}};
  return {{"OK", dialogs::kOk, 0}};
}

// The time-outs of the boxes shown (a box may open over another), and
// when the top one ends (0: never).
struct BoxTime {
  int timeoutMs;
  int64_t deadlineMs;
};
// Used as a stack: RunBoxWindow pushes an entry before its dialog runs and pops it after, so the
// last entry is the box on top.
std::vector<BoxTime> g_boxTimes;

// A timed box ends on its timer as after OK (a tick that another thread's
// signal gives the dialog on top does not end it); every button ends it
// with its code (the host's default for push buttons).
int BoxProcedure(short, short event) {
  if (g_boxTimes.empty()) return dialogs::kDefault;
  BoxTime& t = g_boxTimes.back();
  if (event == dialogs::kStart && t.timeoutMs > 0) {
    // Counted from the dialog's start, not from the push. Started at 1000 with a time-out of 5000,
    // the box ignores ticks until the clock reaches 6000.
    t.deadlineMs = Clock::NowMs() + t.timeoutMs;
    HostSetDialogTimer(t.timeoutMs);
  }
  if (event == dialogs::kTick && t.deadlineMs > 0 && Clock::NowMs() >= t.deadlineMs) return dialogs::kEndAsOk;
  return dialogs::kDefault;
}

// --- the number pad ---------------------------------------------------------

constexpr int kPadDigit = 0x4200, kPadClear = 0x4210, kPadShown = 0x4211;

// What one run of the pad holds. It lives on the stack of the function that opens the pad, and
// PadProcedure reaches it through g_pad.
struct PadState {
  std::string text;
  bool fresh = true;  // the first digit replaces the preset
  int64_t maximum = 0;
  std::size_t digits = 9;  // the most digits it takes
  bool hidden = false;     // a secret (a PIN): each digit shows as a dot
  int autoCloseMs = 0;     // closes by itself after this long without a key
  int64_t deadlineMs = 0;  // when it closes (0: never)
  bool autoClosed = false;
};
// The pad now running, null when there is none; RunPad sets it and puts the former one back.
PadState* g_pad = nullptr;

// What the pad's display shows (module code page): the digits, or for a
// secret one dot a digit.
std::string PadShown(const PadState& pad) {
  if (!pad.hidden) return pad.text;
  std::string dots;
  for (std::size_t i = 0; i < pad.text.size(); ++i) dots += kSecretDot;
  return dots;
}

// Starts the time again from now. Without an auto-close time it leaves the deadline at 0, which
// the tick check reads as never.
void ArmPadAutoClose(PadState& pad) {
  if (pad.autoCloseMs <= 0) return;
  pad.deadlineMs = Clock::NowMs() + pad.autoCloseMs;
  HostSetDialogTimer(pad.autoCloseMs);
}

int PadProcedure(short control, short event) {
  if (!g_pad) return dialogs::kDefault;
  if (event == dialogs::kStart) ArmPadAutoClose(*g_pad);
  if (event == dialogs::kTick && g_pad->deadlineMs > 0 && Clock::NowMs() >= g_pad->deadlineMs) {
    // The dialog ends as if by OK, so this flag is what lets RunPad tell a time-out from a number
    // taken.
    g_pad->autoClosed = true;
    return dialogs::kEndAsOk;
  }
  if (event != dialogs::kCommand) return dialogs::kDefault;
  ArmPadAutoClose(*g_pad);  // a key shows someone is there
  // Widened as unsigned, so an id of 0x8000 or more would not turn negative.
  const int id = static_cast<uint16_t>(control);
  if (id >= kPadDigit && id < kPadDigit + 10) {
    // With a preset of 25 shown, 7 gives "7" and a following 3 gives "73".
    std::string next = (g_pad->fresh ? std::string() : g_pad->text) + static_cast<char>('0' + id - kPadDigit);
    // A 5 after a lone 0 gives "5", and a second 0 leaves "0", so there is never more than one
    // leading zero to drop.
    if (next.size() > 1 && next[0] == '0') next.erase(0, 1);
    // A digit that would go past the limits is dropped and the old text stays: with a maximum of
    // 100, 5 after "10" would make 105, so "10" remains. A refused first digit leaves the preset,
    // still to be replaced by the next. The digit limit is checked first, which keeps atoll within
    // its range.
    if (next.size() <= g_pad->digits && (g_pad->maximum <= 0 || std::atoll(next.c_str()) <= g_pad->maximum)) {
      g_pad->text = next;
      g_pad->fresh = false;
    }
  } else if (id == kPadClear) {
    // Clearing doesn't make the result 0: OK on an empty display returns the preset.
    g_pad->text.clear();
    g_pad->fresh = false;
  } else {
    return dialogs::kDefault;
  }
  HostSetControlText(kPadShown, PadShown(*g_pad).c_str());
  return dialogs::kHandled;
}

DialogTemplate PadTemplate(const std::string& promptUtf8, const std::string& shown) {
  DialogTemplate t;
  t.id = kNumberPadTemplate;
  t.title = Mazovia(promptUtf8.empty() ? "Podaj liczbę" : promptUtf8);
  // At least the 24 cells of the keys and one on each side; a longer prompt widens the window, and
  // left keeps the keys in its middle. A width of 40 gives a left of 8.
  t.width = std::max(26, Characters(promptUtf8) + 4);
  const int left = (t.width - 24) / 2;
  TemplateControl shownLabel = HostLabel(kPadShown, left, 1, 24, "");
  // The text is in the module code page already, so it goes into the caption as it is.
  shownLabel.caption = shown;
  t.controls.push_back(shownLabel);
  // The 0 ends the last row after its two keys.
  static const char kRows[4][3] = {{'7', '8', '9'}, {'4', '5', '6'}, {'1', '2', '3'}, {'C', '0', 0}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 3 && kRows[r][k]; ++k) {
      const char ch = kRows[r][k];
      // A digit's id is kPadDigit plus its value, which PadProcedure turns back into the
      // character: '7' is 0x4207. Each key also has its own character as hot key, so digits can be
      // typed.
      const int id = ch == 'C' ? kPadClear : kPadDigit + (ch - '0');
      t.controls.push_back(HostButton(id, left + 8 * k, 3 + 3 * r, 7, 3, std::string("~") + ch + "~", ch));
    }
  t.controls.push_back(HostButton(dialogs::kOk, left, 16, 11, 2, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, left + 13, 16, 11, 2, "Anuluj", 0x1B));
  t.height = 19;
  return t;
}

// --- windows outside the dialog stack ---------------------------------------

// A host template shown in a window of its own next to the running dialogs
// (it takes no part in their modal order).
struct SideWindow {
  DialogTemplate source;
  std::unique_ptr<RunningDialog> dialog;
  std::unique_ptr<platform::Window> window;

  // atBottom: along the monitor's lower edge (else in its middle). A tool
  // (the on-screen keyboard) never takes the keyboard focus and is not
  // blocked by the dialogs' modal windows.
  void Open(platform::WindowSystem& windows, bool atBottom, platform::WindowEventHandler onEvent, bool tool = false) {
    // Painted before the window exists, because the picture's size becomes the window's.
    dialog = MakeDialog(source, nullptr);
    const platform::Image picture = PaintDialog(*dialog);
    platform::WindowOptions options;
    options.onTop = true;
    options.tool = tool;
    options.title = ConvertText(trubek::kMazovia, trubek::kUtf8, source.title);
    options.width = picture.Width();
    options.height = picture.Height();
    options.monitor = ProgramMonitor(windows);
    // An offset from the monitor's upper edge: 1080 pixels high with a picture of 200 gives 880. A
    // picture taller than the monitor starts at 0.
    if (atBottom) options.y = std::max(0, static_cast<int>(options.monitor.bottom - options.monitor.top) - options.height);
    window = windows.Open(options, std::move(onEvent));
    window->Show(picture);
  }
  // The button under a point of the picture, 0 when none.
  int ButtonAt(int x, int y) const {
    // Only push buttons count, so the progress bar and the keyboard's background never answer. The
    // right and lower edges lie outside a button.
    for (const ControlState& c : dialog->controls) {
      if (c.source->type != templates::kPushButton) continue;
      const RECT r = dialog->Area(c);
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return c.source->id;
    }
    return 0;
  }
  // The window goes first, because its event handler looks up buttons in the dialog. The callers
  // take a null window to mean that nothing is shown.
  void Close() {
    window.reset();
    dialog.reset();
  }
};

// --- the progress window ------------------------------------------------------

constexpr int kProgressBar = 0x4400, kProgressStop = 0x4401;

// There is one progress window at a time. The cancelled flag is set by the window's events and
// cleared only by the next ProgressWindowBegin.
struct Progress {
  SideWindow side;
  int from = 0, to = 100, position = 0;
  bool cancelled = false;
} g_progress;

void PaintProgress() {
  if (!g_progress.side.window) return;
  // The whole dialog is painted anew each time and the bar drawn over its label, so nothing of an
  // earlier position remains.
  platform::Image picture = PaintDialog(*g_progress.side.dialog);
  {
    platform::Canvas canvas(picture);
    const RECT bar = g_progress.side.dialog->Area(*g_progress.side.dialog->Find(kProgressBar));
    // At least 1, so a range that is empty or reversed doesn't divide by zero. From 0 to 200,
    // position 50 fills 100 pixels of a bar 400 wide; positions outside the range draw as empty or
    // full.
    const int span = std::max(1, g_progress.to - g_progress.from);
    const int done = std::clamp(g_progress.position - g_progress.from, 0, span);
    canvas.FillRect(bar, RGB(255, 255, 255));
    canvas.FillRect(RECT{bar.left, bar.top, bar.left + (bar.right - bar.left) * done / span, bar.bottom}, RGB(0, 120, 215));
    canvas.FrameRect(bar, RGB(96, 96, 96));
  }
  g_progress.side.window->Show(picture);
}

// --- the on-screen keyboard ---------------------------------------------------

constexpr int kKeyFirst = 0x4500, kKeyBackspace = 0x4580, kKeyEnter = 0x4581, kKeyboardBack = 0x4582;
// A key's id is kKeyFirst plus its character's code: 'Q' (0x51) is 0x4551. Only ASCII characters
// fit, since codes from 0x80 would run into the ids of backspace and Enter.
const char* const kKeyRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM ,.-"};

SideWindow g_keyboard;

// Four rows of keys two cells high, each row three cells further right;
// backspace beside the first row, Enter beside the third; behind the keys
// the area the keyboard's colour fills.
DialogTemplate KeyboardTemplate() {
  DialogTemplate t;
  t.id = kKeyboardTemplate;
  t.title = Mazovia("Klawiatura ekranowa");
  // The last row is the widest: its 11 keys start at cell 10, and the last one covers cells 70 to
  // 74.
  t.width = 77;
  TemplateControl back = HostLabel(kKeyboardBack, 0, 0, t.width, "");
  back.height = 10;
  t.controls.push_back(back);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; kKeyRows[r][k]; ++k) {
      const char ch = kKeyRows[r][k];
      t.controls.push_back(HostButton(kKeyFirst + static_cast<unsigned char>(ch), 1 + 3 * r + 6 * k, 1 + 2 * r, 5, 2,
                                      ch == ' ' ? "" : std::string(1, ch)));
    }
  t.controls.push_back(HostButton(kKeyBackspace, 63, 1, 9, 2, "<-"));
  t.controls.push_back(HostButton(kKeyEnter, 63, 5, 9, 2, "Enter"));
  t.height = 10;
  return t;
}

// Only a press on a key types; other events of this window are dropped. Backspace and Enter go on
// as key events, the rest as text of one character, the capital shown on the key, and the dialog
// on top takes them as its own input.
void KeyboardInput(const platform::WindowEvent& e) {
  if (e.kind != platform::WindowEvent::Kind::kPress) return;
  const int id = g_keyboard.ButtonAt(e.x, e.y);
  if (!id) return;
  platform::WindowEvent typed;
  if (id == kKeyBackspace || id == kKeyEnter) {
    typed.kind = platform::WindowEvent::Kind::kKey;
    typed.key = id == kKeyBackspace ? 0x08 : 0x0D;
  } else {
    typed.kind = platform::WindowEvent::Kind::kText;
    typed.text = std::string(1, static_cast<char>(id - kKeyFirst));
  }
  WindowInputToTop(typed);
}

}  // namespace

// Lays out the box from its text and buttons, runs it as a dialog and returns the code that ended
// it. The caller's own buttons come before those of the style.
int RunBoxWindow(const ShownBox& box, bool scripted) {
  std::vector<std::string> lines = Lines(box.text);
  // A text of a single line is kept, so the box isn't left without any.
  if (!box.buttons.empty() && lines.size() > 1) lines.pop_back();  // the buttons' line of the echo
  std::vector<BoxButton> buttons;
  // The caller's own buttons answer as scripts and tests answer them.
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    const int code = dialogs::OwnButtonAnswer(box.style, static_cast<int>(i));
    // A position without an answer code ends the list; the buttons after it are not shown.
    if (code == 0) break;
    // The caption is borrowed from box, which has to stay unchanged until the dialog ends.
    buttons.push_back({box.buttons[i].c_str(), code, 0});
  }
  if (buttons.empty()) buttons = ButtonsOfStyle(box.style);
  std::vector<int> widths;
  int row = 0;
  for (const BoxButton& b : buttons) {
    // Two cells more than the caption, ~ marks included, and at least 10: "~T~ak" counts 5, needs
    // 7 and gets 10.
    widths.push_back(std::max(10, Characters(b.caption) + 2));
    row += widths.back() + 2;
  }
  // The row counts a gap of 2 after every button, the last one too. A lone OK of 10 cells gives a
  // row of 12 and a width of 14.
  int width = row + 2;
  for (const std::string& l : lines) width = std::max(width, Characters(l) + 4);
  width = std::max(width, Characters(box.caption) + 6);
  DialogTemplate t;
  t.id = kBoxTemplate;
  t.title = Mazovia(box.caption);
  t.width = static_cast<uint16_t>(width);
  for (std::size_t i = 0; i < lines.size(); ++i)
    t.controls.push_back(HostLabel(0x4000 + static_cast<int>(i), 2, 1 + static_cast<int>(i), width - 4, lines[i]));
  // Adding 2 takes the gap after the last button out of the sum, so the buttons stand in the
  // middle: a row of 12 in a width of 40 starts at 15, leaving 15 cells on either side of the
  // 10-cell button.
  int x = (width - row + 2) / 2;
  // The text fills the rows from 1 on, one row stays empty and the buttons follow.
  const int y = static_cast<int>(lines.size()) + 2;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Enter takes the first button; a hot letter its own.
    TemplateControl b = HostButton(buttons[i].code, x, y, widths[i], 2, buttons[i].caption, buttons[i].hotKey);
    // Only a first button without a hot letter gets Enter here: OK does, while "Tak" keeps its T.
    if (i == 0 && !b.hotKey) b.hotKey = 0x0D;
    t.controls.push_back(b);
    x += widths[i] + 2;
  }
  t.height = static_cast<uint16_t>(y + 3);
  // The entry must be there before the dialog starts, as BoxProcedure fills in its deadline on the
  // start event.
  g_boxTimes.push_back({box.timeoutMs, 0});
  HostDialogOptions o;
  o.scripted = scripted;
  const int answer = RunDialogTemplate(t, nullptr, &BoxProcedure, o);
  g_boxTimes.pop_back();
  return answer;
}

namespace {
// Runs the pad on the state its caller has set up. The preset appears only when above 0, yet it is
// returned as given if the display is empty at OK.
int64_t RunPad(PadState& state, const std::string& promptUtf8, int64_t preset, bool scripted) {
  if (preset > 0) state.text = std::to_string(preset);
  // Kept so that a pad opened over another gives the outer one its state back.
  PadState* outer = g_pad;
  g_pad = &state;
  const DialogTemplate t = PadTemplate(promptUtf8, PadShown(state));
  HostDialogOptions o;
  o.scripted = scripted;
  const int answer = RunDialogTemplate(t, nullptr, &PadProcedure, o);
  g_pad = outer;
  // Asked before the answer, because a pad that closed by itself also ends as OK.
  if (state.autoClosed) return -2;
  if (answer != dialogs::kOk) return -1;
  return state.text.empty() ? preset : std::atoll(state.text.c_str());
}
}  // namespace

// The cast loses nothing: the pad takes 9 digits at most, 999999999, and the preset is an int.
int RunNumberPadWindow(const std::string& promptUtf8, int maximum, int preset, bool scripted, int autoCloseMs) {
  PadState state;
  state.maximum = maximum;
  state.autoCloseMs = autoCloseMs > 0 ? autoCloseMs : 0;
  return static_cast<int>(RunPad(state, promptUtf8, preset, scripted));
}

int64_t RunPinPadWindow(const std::string& promptUtf8, int64_t maximum, bool scripted) {
  PadState state;
  state.maximum = maximum;
  // Any number of 18 digits fits in an int64_t; one of 19 might not.
  state.digits = 18;
  state.hidden = true;
  return RunPad(state, promptUtf8, 0, scripted);
}

void ProgressWindowBegin(const std::string& titleUtf8, int from, int to) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows) return;
  // Closes a progress window still open, so its dialog is gone before the template it was made
  // from is rewritten.
  ProgressWindowEnd();
  g_progress.from = from;
  g_progress.to = to;
  g_progress.position = from;
  g_progress.cancelled = false;
  DialogTemplate& t = g_progress.side.source;
  t = DialogTemplate{};
  t.id = kProgressTemplate;
  t.title = Mazovia(titleUtf8.empty() ? "Proszę czekać" : titleUtf8);
  t.width = 44;
  TemplateControl bar = HostLabel(kProgressBar, 2, 1, 40, "");
  bar.height = 2;
  t.controls.push_back(bar);
  t.controls.push_back(HostButton(kProgressStop, 15, 4, 14, 2, "Przerwij", 0x1B));
  t.height = 7;
  // The handler only sets the flag. The window stays until ProgressWindowEnd, and the work goes on
  // until its caller asks ProgressWindowCancelled.
  g_progress.side.Open(*windows, false, [](const platform::WindowEvent& e) {
    const bool stop = e.kind == platform::WindowEvent::Kind::kClose ||
                      (e.kind == platform::WindowEvent::Kind::kKey && e.key == 0x1B) ||
                      (e.kind == platform::WindowEvent::Kind::kPress && g_progress.side.ButtonAt(e.x, e.y) == kProgressStop);
    if (stop) g_progress.cancelled = true;
  });
  // Open has shown the dialog without the bar; this draws it at the start position.
  PaintProgress();
  windows->Wait(0);
}

void ProgressWindowPosition(int position) {
  if (!g_progress.side.window) return;
  g_progress.position = position;
  PaintProgress();
  if (platform::WindowSystem* windows = DialogWindows()) windows->Wait(0);
}

// Without a window the answer is false, even if the user had stopped the work, so ask before
// ProgressWindowEnd. The wait comes before the flag is read, so a press handled in it counts at
// once.
bool ProgressWindowCancelled() {
  if (!g_progress.side.window) return false;
  if (platform::WindowSystem* windows = DialogWindows()) windows->Wait(0);
  return g_progress.cancelled;
}

void ProgressWindowEnd() { g_progress.side.Close(); }

// Showing a keyboard already shown changes nothing: its place and colour stay. Hiding one that
// isn't shown does nothing either.
void ScreenKeyboardWindow(bool show) {
  platform::WindowSystem* windows = DialogWindows();
  if (!show || !windows) {
    g_keyboard.Close();
    return;
  }
  if (g_keyboard.window) return;
  g_keyboard.source = KeyboardTemplate();
  g_keyboard.Open(*windows, true, &KeyboardInput, true);
  // The window opens along the monitor's lower edge and is then moved to suit the dialog on top.
  PlaceScreenKeyboardWindow();
}

void ColourScreenKeyboardWindow(COLORREF colour) {
  if (!g_keyboard.window) return;
  // Kept in the dialog's control, not just painted, so it lasts until the keyboard closes and its
  // dialog goes.
  if (ControlState* back = g_keyboard.dialog->Find(kKeyboardBack)) back->colour = colour;
  g_keyboard.window->Show(PaintDialog(*g_keyboard.dialog));
  if (platform::WindowSystem* windows = DialogWindows()) windows->Wait(0);
}

void PlaceScreenKeyboardWindow() {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows || !g_keyboard.window) return;
  const RECT now = g_keyboard.window->Placement();
  const RECT dialog = RunningDialogWindowPlacement();
  const RECT monitor = ProgramMonitor(*windows);
  ScreenKeyboardPlaces at = ScreenKeyboardSpot(monitor, dialog, RectWidth(now), RectHeight(now));
  POINT point{};
  // The recorded point counts only when there is a dialog, the spot found leaves its top where it
  // is, and the keyboard would begin above its lower edge, that is, lie over it.
  if (!IsRectEmpty(dialog) && at.dialog.y == dialog.top && at.keyboard.y < dialog.bottom && ScreenKeyboardPoint(&point)) {
    const int x = static_cast<int>(dialog.left + point.x), y = static_cast<int>(dialog.top + point.y);
    // The point is now in screen pixels and the keyboard is held within the monitor: 800 wide on a
    // monitor from 0 to 1920, an x of 1500 becomes 1120. If it is larger than the monitor, the
    // left and upper edges win.
    at.keyboard.x = std::max(static_cast<int>(monitor.left), std::min(x, static_cast<int>(monitor.right) - RectWidth(now)));
    at.keyboard.y = std::max(static_cast<int>(monitor.top), std::min(y, static_cast<int>(monitor.bottom) - RectHeight(now)));
  }
  // Each window is moved only when its corner changes, so a repeated call with nothing new moves
  // neither.
  if (at.dialog.x != dialog.left || at.dialog.y != dialog.top)
    if (platform::Window* top = RunningDialogWindow()) top->MoveTo(at.dialog.x, at.dialog.y);
  if (at.keyboard.x != now.left || at.keyboard.y != now.top) g_keyboard.window->MoveTo(at.keyboard.x, at.keyboard.y);
}

bool ScreenKeyboardWindowShown() { return g_keyboard.window != nullptr; }

}  // namespace lodrik
