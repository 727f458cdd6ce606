// The dialog runtime in a window system: which monitor this program's
// windows open on, which run modes go full screen, and the host's main
// window (the desk) from which a person opens the module's screens.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/lodrik/dialog_host.h"
#include "host/lodrik/dialogs_runtime.h"
#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// The screen number of the multi-screen switch ("-wh=mesoramulti:N" or
// "-wh=multimesora:N"), 0 when there is none.
int ScreenNumber() {
  const std::vector<std::string>& args = Settings().commandLine;
  for (auto a = args.rbegin(); a != args.rend(); ++a) {
    if (a->size() < 16 || (*a)[15] != ':') continue;
    const std::string head = a->substr(0, 15);
    if (head == "-wh=mesoramulti" || head == "-wh=multimesora") return std::atoi(a->c_str() + 16);
  }
  return 0;
}

struct DeskEntry {
  int templateId;
  const char* caption;  // UTF-8
};

// The screens the module has today.
const DeskEntry kDesk[] = {
    {31822, "Otwarte zamówienia (wskaż rachunek)"},
    {31893, "Rabat Happy Hours"},
    {32197, "Lista wyboru (operatorzy)"},
    {31839, "Przenoszenie pozycji"},
    {31866, "Odczyt kodu wagowego"},
    {31956, "Kod produktu (ilość wg czasu)"},
};
constexpr int kDeskFirst = 0x4100;

DialogTemplate MakeDeskTemplate() {
  DialogTemplate t;
  t.id = 1;
  t.width = 50;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Orvanta - Mesora");
  int row = 1;
  for (std::size_t i = 0; i < std::size(kDesk); ++i, row += 2) {
    TemplateControl c;
    c.type = templates::kPushButton;
    c.id = static_cast<uint16_t>(kDeskFirst + i);
    c.x = 2;
    c.y = static_cast<int16_t>(row);
    c.width = 46;
    c.height = 2;
    c.caption = ConvertText(trubek::kUtf8, trubek::kMazovia, kDesk[i].caption);
    t.controls.push_back(c);
  }
  TemplateControl end;
  end.type = templates::kPushButton;
  end.id = dialogs::kCancel;
  end.hotKey = 0x1B;
  end.x = 2;
  end.y = static_cast<int16_t>(row + 1);
  end.width = 14;
  end.height = 2;
  end.caption = ConvertText(trubek::kUtf8, trubek::kMazovia, "Koniec");
  t.controls.push_back(end);
  t.height = static_cast<uint16_t>(row + 4);
  return t;
}

// A desk button runs its screen over a record of the screen's size and
// keeps the desk open.
int DeskProcedure(short control, short event) {
  const int id = static_cast<uint16_t>(control);
  if (event != dialogs::kCommand || id < kDeskFirst || id >= kDeskFirst + static_cast<int>(std::size(kDesk)))
    return dialogs::kDefault;
  const int templateId = kDesk[id - kDeskFirst].templateId;
  const TemplateBlock* block = StoredTemplateBlock();
  const DialogTemplate* t = block ? block->Find(templateId) : nullptr;
  if (!t) return dialogs::kHandled;
  std::vector<uint8_t> record(DataRecordSize(*t) + 1, 0);
  RunTemplate(templateId, record.data(), nullptr);
  return dialogs::kHandled;
}

}  // namespace

RECT ProgramMonitor(platform::WindowSystem& windows) {
  std::vector<RECT> screens;
  const char* listed = std::getenv("ORVANTA_SCREENS");
  if (listed && *listed) {
    int32_t rects[4 * 16];
    const int n = std::min(HostScreenRects(rects, 16), 16);
    for (int i = 0; i < n; ++i) screens.push_back(RECT{rects[4 * i], rects[4 * i + 1], rects[4 * i + 2], rects[4 * i + 3]});
  } else {
    screens = windows.Monitors();
  }
  if (screens.empty()) return RECT{};
  const int n = ScreenNumber();
  return n >= 1 && n <= static_cast<int>(screens.size()) ? screens[static_cast<std::size_t>(n - 1)] : screens.front();
}

bool FullScreenRunMode() {
  const int mode = HostRunMode();
  return mode == 2 || mode == 3 || mode == 4 || mode == 6;
}

int RunHostDesk() {
  // The launcher of one program per screen has nothing to show itself.
  if (HostRunMode() == 3 && ScreenNumber() == 0) return 0;
  static const DialogTemplate desk = MakeDeskTemplate();
  RunDialogTemplate(desk, nullptr, &DeskProcedure);
  return 0;
}

}  // namespace lodrik
