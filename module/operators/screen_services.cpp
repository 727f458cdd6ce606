#include "module/operators/screen_services.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/screen/screen_object.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/buttons/button_faces.h"

namespace mesora {
namespace {
// The picture the host shows beside the two warnings about others' orders
// and tables.
constexpr int kWarningPicture = 28015;

// The conversions of a format in order ("%d", "%.40s", ...; "%%" is none).
std::string Conversions(const std::string& format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    const std::size_t start = i++;
    while (i < format.size() && std::strchr("-+ #0123456789.*lhIz", format[i])) ++i;
    if (i < format.size() && format[i] == '%' && i == start + 1) continue;
    out += format.substr(start, i + 1 - start) + ";";
  }
  return out;
}

// A warning with one number after its text, caption and text as the user
// reads them.
void ShowWarning(const char* text, int style, int value) {
  const std::string caption = HostTranslateText("Uwaga");
  const std::string shown = TranslatedFormat(text);
  ShowMessageBoxF(caption.c_str(), shown.c_str(), style, value);
}

}  // namespace

std::string TranslatedFormat(const char* format) {
  const std::string own = format ? format : "";
  const char* translated = HostTranslateText(own.c_str());
  std::string shown = translated ? translated : own;
  // A wording that asks for other arguments would read the wrong ones.
  return Conversions(shown) == Conversions(own) ? shown : own;
}

void ShowOrderOfOtherOperator() {
  MESORA_TRACE(-111910);
  ShowWarning("To zamówienie zostało utworzone\nprzez innego operatora!"_mz, 0x43C008, kWarningPicture);
}

void ShowNoTableRights() {
  MESORA_TRACE(-111911);
  ShowWarning("Nie masz uprawnień\ndo obsługi tego stolika!"_mz, 0x43C008, kWarningPicture);
}

void ShowNoBillAtTable(int table) {
  MESORA_TRACE(-111912);
  ShowWarning("Na stoliku %d nie otwarto\njeszcze żadnego rachunku!"_mz, 0x3C008, table);
}

int GetPluginFolder(char16_t* out, int size) {
  MESORA_TRACE(-111913);
  return HostBuildDataPath(out, size, 0, "WTYCZKI\\MESORA");
}

int GetPicturesFolder(char16_t* out, int size) {
  MESORA_TRACE(-111914);
  return HostBuildDataPath(out, size, 0, "WTYCZKI\\MESORA\\OBRAZKI");
}

int CompareTexts(const char* a, const char* b) { return HostCompareTexts(a ? a : "", b ? b : ""); }

int GetModuleScreenRect(const void* window, RECT* out) {
  MESORA_TRACE(-111915);
  RECT r{};
  if (!HostWindowScreenRect(window, &r)) return 0;
  GetModuleScreen()->SetScreenRect(r);
  if (out) *out = r;
  return 1;
}

const void* QueryScreenIniWindow() {
  MESORA_TRACE(-111916);
  auto* kept = dynamic_cast<OvIniAdjustableWindow*>(GetModuleScreen());
  return kept ? HostIniWindowValue(kept->Name().c_str()) : nullptr;
}

uint32_t ModuleScreenBackground() { return QueryScreenIniWindow() ? 0xFFFFFFFFu : 0xE0FFFFu; }

namespace {

// A start-screen button with a picture of the pictures folder beside its
// caption; its twin holds the picture of its disabled look.
class OvObrazekStartButton : public OvCustomButton {
 public:
  OvObrazekStartButton(int controlId, std::string caption)
      : OvCustomButton(controlId, 3, 0), caption_(std::move(caption)) {}
  // The twin: taken over, painted while the control is disabled.
  void SetTwin(std::unique_ptr<OvObrazekStartButton> twin) { twin_ = std::move(twin); }
  // The picture (a path in the data folder) at edge x edge pixels; false
  // when it cannot be read.
  bool SetPicture(const std::string& file, int edge) {
    file_ = file;
    edge_ = edge;
    return edge > 0 && HostImageCacheGet(file_.c_str(), edge_, edge_) != nullptr;
  }
  const std::string& Picture() const { return file_; }
  const OvObrazekStartButton* Twin() const { return twin_.get(); }
  void Paint(platform::Canvas& dc, int state, RECT* r) override {
    GuardedCallback([&] { PaintFace(dc, state, r); });
  }
  using OvCustomStatic::Paint;

 private:
  void PaintFace(platform::Canvas& dc, int state, RECT* r) {
    RECT area = *r;
    FillButtonFace(dc, &area, kNoColour, state);
    const bool disabled = (HostControlState(GetControlId()) & dialogs::kDisabled) != 0;
    const OvObrazekStartButton& look = disabled && twin_ ? *twin_ : *this;
    const int h = area.bottom - area.top;
    const int edge = std::min(look.edge_, h);
    int textLeft = area.left + 6;
    if (const HostPicture* picture = edge > 0 ? HostImageCacheGet(look.file_.c_str(), edge, edge) : nullptr) {
      const RECT at{area.left + 4, area.top + (h - edge) / 2, area.left + 4 + edge, area.top + (h - edge) / 2 + edge};
      HostDrawPicture(&dc, picture, &at);
      textLeft = at.right + 6;
    }
    dc.SetTextBackground(kNoColour);
    dc.SetTextColour(disabled ? RGB(128, 128, 128) : RGB(0, 0, 0));
    dc.SetFont(LookFont(4, std::max(10, h / 3), FW_NORMAL));
    RECT text{textLeft, area.top, area.right - 4, area.bottom};
    dc.DrawText(ShownText(caption_.c_str(), caption_.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }

  std::string caption_;
  std::string file_;
  int edge_ = 0;
  std::unique_ptr<OvObrazekStartButton> twin_;
};

struct StartPicture {
  int control;
  const char* caption;
  const char* picture;
};
const StartPicture kStartPictures[] = {
    {15360, "F2 Obsługa sali"_mz, "Restauracja"},
    {16128, "F5 Fast-food"_mz, "Fastfood"},
    {16384, "F6 Otwarte rachunki"_mz, "Otwarte rachunki"},
    {16640, "F7 Zamknięte rachunki"_mz, "Zamkniete rachunki"},
    {15616, "F3 Zamówienia z internetu"_mz, "Globe"},
    {34304, "F12 Funkcje menadżera"_mz, "Raporty"},
    {17408, "F10 Raporty kelnerskie"_mz, "Raporty kelnerskie"},
    {34048, "F11 Adresy dostawy 'do domu'"_mz, "Adresy dostaw"},
    {15872, "F4 Konfiguracja"_mz, "Opcje"},
    {16896, "F8 Otwarte rachunki 'do domu'"_mz, "Otwarte na wynos"},
    {17152, "F9 Rozliczenie dostawców 'do domu'"_mz, "Rozliczenie na wynos"},
    {17409, "Wyjście"_mz, "Koniec"},
};

}  // namespace

int LoadButtonPictures() {
  MESORA_TRACE(-111917);
  if (!HostCurrentDialog(0)) return 0;
  // The pictures folder as the host's picture cache names it (in the data
  // folder).
  const std::string folder = "WTYCZKI\\MESORA\\OBRAZKI\\";
  int placed = 0;
  for (const StartPicture& row : kStartPictures) {
    const std::string caption = row.caption;
    auto first = std::make_unique<OvObrazekStartButton>(row.control, caption);
    auto second = std::make_unique<OvObrazekStartButton>(row.control, caption);
    const int edge = HostControlIconSize(row.control, 0, -1);
    const std::string name = folder + row.picture;
    // A picture that cannot be read leaves the control as the template
    // draws it; the disabled look falls back to the picture itself.
    if (!first->SetPicture(name + ".png", edge)) continue;
    if (!second->SetPicture(name + "-disabled.png", edge)) second->SetPicture(name + ".png", edge);
    first->SetTwin(std::move(second));
    if (HostAttachControlObject(row.control, first.get()) != 0) continue;
    first.release();  // the control owns it now
    ++placed;
  }
  return placed;
}

}  // namespace mesora
