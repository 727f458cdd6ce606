// The colour and font choosers of the options screens in a window: the
// window system's own choosers (GTK's), started at the colour or font the
// caller gives and answering in the caller's form (a COLORREF, the host's
// font record).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/look_font.h"
#include "hostapi/trubek.h"
#include "platform/window.h"

namespace lodrik {

// The colour chosen (a COLORREF, 0x00BBGGRR) starting at `colour`;
// nothing when it was cancelled or there is no window system.
std::optional<int32_t> ChooseColourInWindow(int32_t colour) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows) return std::nullopt;
  const auto c = static_cast<uint32_t>(colour);
  uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
  if (!windows->ChooseColour("Wybierz kolor", &rgb)) return std::nullopt;
  return static_cast<int32_t>((rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// The font chosen into the host's font record (face, size and style; its
// width and colour stay); false when it was cancelled or there is no
// window system.
bool ChooseFontInWindow(void* fontRecord) {
  platform::WindowSystem* windows = DialogWindows();
  if (!windows || !fontRecord) return false;
  LookFontRecord font;
  std::memcpy(&font, fontRecord, sizeof font);
  platform::FontChoice choice;
  choice.face = ConvertText(trubek::kMazovia, trubek::kUtf8, std::string(font.face, strnlen(font.face, sizeof font.face)));
  choice.points = font.size > 0 ? font.size : 10;
  choice.bold = font.style == 'b' || font.style == 'x';
  choice.italic = font.style == 'i' || font.style == 'x';
  if (!windows->ChooseFont("Wybierz czcionkę", &choice)) return false;
  const std::string face = ConvertText(trubek::kUtf8, trubek::kMazovia, choice.face);
  std::memset(font.face, 0, sizeof font.face);
  std::snprintf(font.face, sizeof font.face, "%s", face.c_str());
  font.size = choice.points;
  font.style = choice.bold && choice.italic ? 'x' : choice.bold ? 'b' : choice.italic ? 'i' : 'n';
  std::memcpy(fontRecord, &font, sizeof font);
  return true;
}

}  // namespace lodrik
