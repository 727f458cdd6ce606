// Texts, fonts and faces of the drawn buttons of order taking.
#include "module/buttons/button_faces.h"

#include <cstring>

#include "hostapi/buttons.h"
#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/inc/trace.h"

namespace mesora {

std::string ShownText(const char* text, size_t maxBytes) {
  std::string plain;
  const size_t n = strnlen(text, maxBytes);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 1) {
      // A code between two 0x01 bytes ("\x01c\x01": centred) is not shown.
      const void* close = std::memchr(text + i + 1, 1, n - i - 1);
      if (close) i = static_cast<size_t>(static_cast<const char*>(close) - text);
      continue;
    }
    if (c >= 8) plain += text[i];
  }
  if (plain.empty()) return plain;
  std::string out(plain.size() * 3 + 1, '\0');
  const int written = HostConvertCodePage(trubek::kMazovia, trubek::kUtf8, plain.data(), static_cast<int>(plain.size()),
                                    out.data(), static_cast<int>(out.size()));
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

platform::FontDescription LookFont(int kind, int height, int weight) {
  platform::FontDescription font;
  font.face = HostGetFont(kind);
  font.height = height;
  font.weight = weight;
  return font;
}

namespace {

// The style word of the button font: its four bytes, low first, are the
// character set, the output precision, the clip precision and the
// quality; the weight code is the pitch and family byte.
constexpr uint32_t kButtonFontStyle = 0xC00203EE;
constexpr uint8_t kButtonFontPitch = 2;

}  // namespace

void InitButtonLogicalFont(LogicalFont* font) {
  MESORA_TRACE(-6980001);
  if (!font) return;
  *font = LogicalFont{};
  const char* face = HostGetFont(3);
  if (face) std::memcpy(font->faceName, face, strnlen(face, sizeof font->faceName - 1));
  font->charSet = static_cast<uint8_t>(kButtonFontStyle);
  font->outPrecision = static_cast<uint8_t>(kButtonFontStyle >> 8);
  font->clipPrecision = static_cast<uint8_t>(kButtonFontStyle >> 16);
  font->quality = static_cast<uint8_t>(kButtonFontStyle >> 24);
  font->pitchAndFamily = kButtonFontPitch;
}

platform::FontDescription ButtonLogicalFont(int height, int weight) {
  LogicalFont font;
  InitButtonLogicalFont(&font);
  font.height = height;
  font.weight = weight;
  return platform::FontFromLogicalFont(font);
}

void FillButtonFace(platform::Canvas& dc, RECT* r, uint32_t colour, int state) {
  const COLORREF face = colour == kNoColour ? RGB(0xE8, 0xE8, 0xE8) : (colour & 0xFFFFFF);
  dc.FillRect(*r, face);
  platform::Bevel bevel = platform::BevelFromFace(face, 1);
  dc.DrawBevelFrame(r, bevel, (state & kButtonPressed) != 0);
}

}  // namespace mesora
