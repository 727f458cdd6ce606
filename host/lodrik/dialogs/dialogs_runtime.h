#pragma once
// Inside the dialog runtime: a running dialog with its controls' state,
// shared by the runtime, its script and its painting.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/control_object.h"
#include "platform/window.h"

struct HostThunk {
  WDialogBase* object;
  int slot;
};

namespace lodrik {

struct ControlState {
  const TemplateControl* source = nullptr;
  std::string caption;             // module code page (HostSetControlText may change it)
  COLORREF colour = kNoColour;     // HostSetControlColor
  uint32_t state = 0;              // dialogs::kDisabled, kHidden, ...
  HostPlacement place{};
  int image = -1, pressedImage = -1;
  std::unique_ptr<HostControlObject> object;
  bool staticObject = false;
  int field = -1;                  // index into the layout, -1 none
  int bit = 0;                     // the box's bit in its cluster
  int rowSlot = -1;                // lists: index of the handler that gives rows
  std::vector<int> optionValues;   // a drop-down of a host list: each option's value
  std::optional<std::string> editing;  // the text being typed into a number field
  int firstRow = 0;                // lists: first row shown
};

struct RunningDialog {
  const DialogTemplate* source = nullptr;
  std::string title;               // module code page
  HostPlacement place{};
  std::vector<ControlState> controls;
  std::vector<DataField> layout;
  std::vector<uint8_t> live;       // the controls' values, as the record
  void* data = nullptr;            // the bound record
  HostDialogProc procedure = nullptr;
  std::vector<HostThunk> handlers;  // [0] the event procedure, then row sources
  WAutoCloseDialog* autoClose = nullptr;  // the dialog object, when it closes by itself
  int focus = -1;                  // index of the control with the input focus
  int timerPeriod = 0;
  int64_t nextTickMs = 0;
  bool ended = false;
  int result = 0;
  int repaints = 0;
  std::unique_ptr<platform::Window> window;  // with a window system only
  const RunningDialog* owner = nullptr;  // the dialog its window stands over (null: the one under it)
  bool scripted = true;            // takes the script's steps (the host's own windows may not)
  std::optional<POINT> at;         // a pixel position inside the monitor (popups)
  int pointerControl[3] = {-1, -1, -1};  // per button (left, right, middle): the control a second pointer's press went to
  int signalled = 0;               // signals taken since the last wait-signal step

  ControlState* Find(int id);
  int IndexOf(int id) const;
  int Dispatch(short control, short event);
  bool IsList(const ControlState& c) const;
  const HostThunk* RowSource(const ControlState& c) const;
  int RowCount(const ControlState& c);
  std::string RowText(const ControlState& c, int row);
  // The text a control shows (module code page): a field's content, a
  // choice's option, a caption, or what a self-painting control without a
  // caption says it shows.
  std::string ShownText(const ControlState& c);
  // The dialog's help line (module code page): the settings hint that the
  // focused input field names by its extra word; empty when none.
  std::string HelpText() const;
  int Value(const ControlState& c) const;
  void SetValue(ControlState& c, int value);
  RECT Area(const ControlState& c) const;
};

// Builds the controls of a template over a record (null: zeros).
std::unique_ptr<RunningDialog> MakeDialog(const DialogTemplate& source, void* data);
// The options of a radio group or drop-down (module code page).
std::vector<std::string> ChoiceOptions(const std::string& caption);
// The ids of the host's own templates (in the journal as any other).
inline constexpr int kDeskTemplate = 1;
inline constexpr int kBoxTemplate = 2;
inline constexpr int kNumberPadTemplate = 3;
inline constexpr int kPopupTemplate = 4;
inline constexpr int kProgressTemplate = 5;
inline constexpr int kKeyboardTemplate = 6;
inline constexpr int kChooserTemplate = 7;
inline constexpr int kEntryTemplate = 8;
// Whether a template id is one of the host's own small windows (boxes,
// pads, lists, forms; not the main window).
inline bool HostOwnTemplate(int id) { return id >= kBoxTemplate && id <= kEntryTemplate; }

// The dot each character of a secret (a PIN, a password field) shows as:
// the bullet of the module code page.
inline constexpr char kSecretDot = '\xF9';
// How the host runs a template of its own.
struct HostDialogOptions {
  bool scripted = true;     // false: only the user answers it (a window's message box)
  std::optional<POINT> at;  // pixels inside the monitor; none: the template's place
};
// Runs a template that is not in the stored block (the host's own).
int RunDialogTemplate(const DialogTemplate& source, void* data, HostDialogProc procedure,
                      const HostDialogOptions& options = {});
// The same with the row sources of its lists, in template order.
int RunDialogTemplateWithRows(const DialogTemplate& source, void* data, HostDialogProc procedure,
                              const std::vector<HostThunk>& rowSources, const HostDialogOptions& options = {});
// A push button of the host's own templates (caption UTF-8), in cells.
TemplateControl HostButton(int id, int x, int y, int width, int height, const std::string& caption, int hotKey = 0);
// A label of the host's own templates (caption UTF-8), one row high.
TemplateControl HostLabel(int id, int x, int y, int width, const std::string& caption);
// An input field of the host's own templates, one row high: a text of up
// to length characters, or an int16 number within low..high.
TemplateControl HostTextField(int id, int x, int y, int width, int length);
TemplateControl HostNumberField(int id, int x, int y, int width, int low, int high);
// A window event given to the dialog on top as if its own window had it
// (the on-screen keyboard types so).
void WindowInputToTop(const platform::WindowEvent& event);
// The option of a radio group or the row of a list at a height of the
// dialog's picture; -1 when there is none.
int ChoiceAt(RunningDialog& dialog, ControlState& control, int y);
// The lines of a caption (module code page) as the runtime paints them:
// UTF-8, the renderer's codes taken out; *alignment the caption's own
// alignment code ('c' centred, 'r' right, 0 none).
std::vector<std::string> CaptionLines(const std::string& mazovia, char* alignment);
// The screen number of the multi-screen switch ("-wh=mesoramulti:N" or
// "-wh=multimesora:N"), 0 when there is none.
int ScreenNumber();
// The monitor this program's windows open on: the host's screen list
// (ORVANTA_SCREENS) or else the window system's monitors, the one of this
// program's screen number (the multi-screen switch "-wh=mesoramulti:N").
RECT ProgramMonitor(platform::WindowSystem& windows);
// Whether the run mode shows its main window full screen (restaurant, one
// program per screen, kitchen terminal, self-service kiosk).
bool FullScreenRunMode();
// The page of each control (dialog_pages.cpp): the index of its page tab,
// -1 for the tabs and the controls every page shows.
std::vector<int> ControlPages(const RunningDialog& dialog);
// The index of the tab of the page shown (-1 without tabs).
int ShownPageTab(const RunningDialog& dialog);
// Whether a control is painted and takes the pointer: it is on the page
// shown or on every page.
bool ControlOnShownPage(const RunningDialog& dialog, const std::vector<int>& pages, std::size_t index);
// The rows a list shows at once (a page of the paging keys).
int ListPageRows(RunningDialog& dialog, ControlState& control);
// The rows the running dialog's list of that control shows at once (0 when
// the running dialog has no such list).
int RunningListPageRows(int controlId);
// Paints a dialog into a picture of its size.
platform::Image PaintDialog(RunningDialog& dialog);
// A row's text as a row button shows it: the renderer's codes (between
// two \x01) left out.
std::string RowButtonText(const char* text);
// The number shown in an input field (module code page).
std::string FormatNumber(const FieldFormat& format, const uint8_t* value);
// Parses a number typed into a field into its bytes; false when it is not one.
bool ParseNumber(const FieldFormat& format, const std::string& text, uint8_t* out);

}  // namespace lodrik
