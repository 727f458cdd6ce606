#pragma once
// The host's dialog runtime: runs templates of the stored template block
// with a bound data record and the module's event procedures, keeps the
// controls' state, runs the dialog timer on the host's clock and paints
// through the canvas. Headless, dialogs are driven by a script (the format
// is in HACKING.md): each running dialog takes the script's next line,
// and a dialog whose script has run out is cancelled.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "platform/canvas.h"
#include "platform/window.h"

namespace platform {
class WindowSystem;
}

namespace lodrik __attribute__((visibility("default"))) {

struct DialogTemplate;

// Pixels of one character cell of a template, and the title bar's height.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 20;
inline constexpr int kTitleHeight = 26;

// One line of a dialog script.
struct ScriptStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;  // quoted texts unquoted, escapes resolved
};

// Reads a script; nothing on a line that cannot be read (the reason, with
// its line number, in *error).
std::optional<std::vector<ScriptStep>> ParseDialogScript(const std::string& text, std::string* error);
// A step's number argument: decimal, or hex after 0x, that fits an int;
// false for anything else ("12junk", 99999999999999999999).
bool ScriptNumber(const std::string& text, int* value);
// A text of a script for a message: one longer than `bytes` is cut (at a
// character) and marked with "...".
std::string ScriptTextForMessage(const std::string& text, std::size_t bytes = 80);
// The steps raw-device and raw (the script's raw pointer input, for the
// module's second pointer): true when the step was one of them (carried
// out, or its failure recorded).
bool RunRawScriptStep(const ScriptStep& step);
// Keys typed for the running dialog (module code page), from any thread:
// its loop takes them before its next script step or window input, as
// the keyboard gives them (a carriage return or line feed is Enter).
// Nothing happens when no dialog runs.
void PostTypedKeys(const std::string& mazovia);
// A list key (Home 0x4700, End 0x4F00, PgUp 0x4900, PgDn 0x5100, Up
// 0x4800, Down 0x5000) put into the keyboard input while a dialog runs:
// its loop moves the cursor of the list with the focus (else of its first
// list) before the next script step or window input. False (nothing
// done) for any other key or when no dialog runs.
bool PostListKey(int key);
// A key given back to the running dialog's input (HostPostKey): the next
// it takes, before its next script step or window input, a character as
// typed, a key word as pressed. False when no dialog runs.
bool GiveKeyBack(int key);
// The next key waiting in the keyboard input that a reader's code takes
// (HostNextKey), after its pause: false when none waits.
bool TakeQueuedKey(int* key);
// The steps of walks over several screens and stations (walk_steps.cpp):
// group, signal, wait and event; true when the step was one of them.
bool RunWalkScriptStep(const ScriptStep& step);
// Appends steps to the pending script.
void AppendDialogScript(std::vector<ScriptStep> steps);
// Forgets the pending script, the failures and the journal.
void ResetDialogScript();
bool DialogScriptPending();
// The next step when no dialog runs (the host program's `template` lines).
std::optional<ScriptStep> TakeDialogScriptStep();
// The next step, taken only when accept answers true for it (keys a
// modeless window polls for).
bool TakeDialogScriptStepIf(const std::function<bool(const ScriptStep&)>& accept);

// Expectations that failed and steps that could not be carried out, as
// "line N: ..." texts.
std::vector<std::string> DialogScriptFailures();
void AddDialogScriptFailure(int line, const std::string& text);

// The folder PNG pictures are written into (names stay inside it).
void SetPictureFolder(const std::string& folder);
std::string PictureFolder();

// Runs a template of the stored block with an event procedure (null: the
// default one) and, optionally, a dialog object's row handlers of its
// lists. -1 when there is no such template.
int RunTemplate(int templateId, void* data, HostDialogProc procedure);

// The data record and end code of the last dialog that ended.
std::vector<uint8_t> LastDialogRecord();
int LastDialogResult();

// The journal of events given to procedures and their answers.
std::string DialogJournal(bool clear);

// Paints the running dialog (empty when none runs).
platform::Image PaintRunningDialog();
// Paints a template in its initial state, with a data record (may be null).
platform::Image PaintTemplate(const DialogTemplate& dialog, const void* data);

// The window system dialogs open their windows in (null, the default:
// headless). With one, each running dialog has a window that shows its
// painting and takes presses, keys and typed characters as the script's
// steps do; a script's steps still come first, and where the script ends
// the dialog waits for the user instead of being cancelled. Closing the
// window cancels the dialog.
void SetDialogWindows(platform::WindowSystem* windows);
platform::WindowSystem* DialogWindows();
// The window system's file chooser for a host's chooser call (texts in
// the module code page): a file to open or to save under, or with no
// patterns asked for a folder; `start` a file or folder it starts at and
// `patterns` the caller's masks ("*.txt", ".wav", "C:\\*.*", several split by
// ';'); for a save, a name without wildcards in `patterns` is the name
// offered. The path chosen, empty when it was cancelled or headless.
std::string ChooseFileInWindow(platform::FileChoice::Kind kind, const char* titleMazovia, const std::string& start,
                               const std::string& patterns, const char* patternNameMazovia);
// The host's input form in a window: the title, a field of `length`
// characters with the text given and OK / Anuluj (texts in the module
// code page). The text taken with OK, trimmed; nothing when it was
// cancelled.
std::optional<std::string> TypeTextInWindow(const char* titleMazovia, const std::string& shownMazovia, int length);
// What the running dialog's window shows, where it is (empty headless) and
// the window itself (null headless).
platform::Image GrabRunningDialogWindow();
RECT RunningDialogWindowPlacement();
platform::Window* RunningDialogWindow();
// A second pointer's press or release a dialog took (the test knob's log):
// kind 1 press, 2 release; button 1 left, 2 right, 3 middle; the control
// under the point (-1 none) and the point in its pixels.
void LogDialogPointer(int templateId, int kind, int button, int controlId, int x, int y);
// The host's main window in a window system, until it is closed: the
// host's main-menu entries (the module's entry opens the module's menu
// tables, whose entries call the module's handlers), the run mode's first
// screen commands (run at once when the module's menus have them) and a
// preview of the module's screens with the host's procedure. Returns 0.
int RunHostDesk(const std::vector<int>& firstCommands);

// Adds to the on-screen keyboard journal (HostTestScreenCalls).
void JournalScreenCall(const std::string& entry);

// Hands an address or a folder to the desktop's opener (ORVANTA_BROWSER,
// default xdg-open) as its one argument, not waiting for it: 0 when it was
// started, -1 when there is no opener or the argument would read as an
// option.
int OpenWithDesktopOpener(const std::string& argument);

// The options of a drop-down that offers the host's product groups
// (templates::kHostListProductGroups): the groups in the host's order of
// groups, group 0 and each group with a name, one " name" a line in
// *caption, and each option's group number in *groups.
void ProductGroupChoiceOptions(std::string* caption, std::vector<int>* groups);
// The options of a drop-down that offers the host's warehouses
// (templates::kHostListWarehouses): each warehouse of the host's list in
// use, in the list's order, " name" a line, its number in *warehouses.
void WarehouseChoiceOptions(std::string* caption, std::vector<int>* warehouses);
// The options of a drop-down that offers the host's VAT rates
// (templates::kHostListVat): each code of the host's VAT table, " rate" a
// line, the VAT code in *codes.
void VatChoiceOptions(std::string* caption, std::vector<int>* codes);

// The rows of a list window the host opens itself (HostChooseListRow): each
// row's text, its cells ended by '\r'. What a row stands for the caller
// keeps beside it, row by row.
class ListTextRows final : public WDialogBase {
 public:
  std::vector<std::string> texts;
  intptr_t HandleSlot(int, short row, short) override {
    if (row == -1) return static_cast<intptr_t>(texts.size());
    if (row < 0 || static_cast<std::size_t>(row) >= texts.size()) return 0;
    return reinterpret_cast<intptr_t>(texts[static_cast<std::size_t>(row)].c_str());
  }
};

}  // namespace lodrik
