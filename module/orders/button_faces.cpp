// Texts, fonts and faces of the drawn buttons of order taking.
#include "module/orders/button_faces.h"

#include "hostapi/buttons.h"
#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"

namespace mesora {

// Prepares what a drawn button shows: its text as UTF-8, its font and its bevelled face. ShownText
// stops at a zero byte or at maxBytes, drops bytes below 8, and allows three output bytes for each
// one kept. A conversion that returns 0 or less gives an empty string.
std::string ShownText(const char* text, size_t maxBytes) {
  std::string plain;
  for (size_t i = 0; i < maxBytes && text[i]; ++i)
    if (static_cast<unsigned char>(text[i]) >= 8) plain += text[i];
  if (plain.empty()) return plain;
  std::string out(plain.size() * 3 + 1, '\0');
  const int n = HostConvertCodePage(trubek::kMazovia, trubek::kUtf8, plain.data(), static_cast<int>(plain.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

platform::FontDescription LookFont(int kind, int height, int weight) {
  platform::FontDescription font;
  font.face = HostGetFont(kind);
  font.height = height;
  font.weight = weight;
  return font;
}

void FillButtonFace(platform::Canvas& dc, RECT* r, uint32_t colour, int state) {
  // The kNoColour test needs the full value, so the mask that drops the top byte comes after it.
  const COLORREF face = colour == kNoColour ? RGB(0xE8, 0xE8, 0xE8) : (colour & 0xFFFFFF);
  dc.FillRect(*r, face);
  platform::Bevel bevel = platform::BevelFromFace(face, 1);
  dc.DrawBevelFrame(r, bevel, (state & kButtonPressed) != 0);
}

}  // namespace mesora
