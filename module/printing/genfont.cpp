/*
 * Rasterizes 8-bit codes into 1-bit glyph rows and sends them to a printer as font downloads, slot
 * by slot. ProgramIbmPolishCharacters runs the dialog, keeps the choices in g_slots, sends the
 * reset command, waits g_pauseMs and then sends what BuildIbmFontDownload makes for the ticked
 * slots. That command is an 11-byte head followed by the rows of RenderFontRange, which draws a
 * code by rule when IsSpecial lists it and otherwise as the character MapGlyphCode gives. g_slots
 * and g_pauseMs are plain globals without a lock.
 */
#include "module/printing/genfont.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/printing/print_sender.h"
#include "module/printer_settings/printer_record.h"
#include "platform/glyph_raster.h"

namespace mesora {

namespace {

// The last two values are list rows, not dots: width is row + 8 and height is 2 x row + 10. Rows 2
// and 6 thus mean 10 x 22, rows 4 and 10 mean 12 x 30.
FontSlot g_slots[4] = {{1, 0, 0, 2, 6}, {1, 1, 0, 2, 6}, {1, 0, 1, 4, 10}, {1, 1, 1, 4, 10}};
int g_pauseMs = 4000;

struct CodeMap {
  uint8_t code;
  char16_t character;
};
const CodeMap kMap[] = {
    {0x07, 0x2022}, {0x10, 0x25BA}, {0x11, 0x25C4}, {0x17, 0x21A8}, {0x18, 0x2191}, {0x19, 0x2193}, {0x1A, 0x2192},
    {0x1B, 0x2190}, {0x1E, 0x25B2}, {0x1F, 0x25BC}, {0x85, 0x2026}, {0xAE, 0x00AB}, {0xAF, 0x00BB}, {0xB0, 0x2591},
    {0xB1, 0x2592}, {0xB2, 0x2593}, {0xF0, 0x2261}, {0xF1, 0x00B1}, {0xF4, 0x003D}, {0xF5, 0x0023}, {0xF6, 0x00F7},
    {0xB3, 0x2502}, {0xB4, 0x2524}, {0xB5, 0x2561}, {0xB6, 0x2562}, {0xB7, 0x2556}, {0xB8, 0x2555}, {0xB9, 0x2563},
    {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D}, {0xBF, 0x2510}, {0xC0, 0x2514}, {0xC1, 0x2534}, {0xC2, 0x252C},
    {0xC3, 0x251C}, {0xC4, 0x2500}, {0xC5, 0x253C}, {0xC6, 0x255E}, {0xC7, 0x255F}, {0xC8, 0x255A}, {0xC9, 0x2554},
    {0xCA, 0x2569}, {0xCB, 0x2566}, {0xCC, 0x2560}, {0xCD, 0x2550}, {0xCE, 0x256C}, {0xCF, 0x2567}, {0xD0, 0x2568},
    {0xD1, 0x2564}, {0xD2, 0x2565}, {0xD3, 0x2559}, {0xD4, 0x2558}, {0xD5, 0x2552}, {0xD6, 0x2553}, {0xD7, 0x256B},
    {0xD8, 0x256A}, {0xD9, 0x2518}, {0xDA, 0x250C}, {0xDF, 0x2580}, {0xA5, 0x0105}, {0x86, 0x0107}, {0xA9, 0x0119},
    {0x88, 0x0142}, {0xE4, 0x0144}, {0xA2, 0x00F3}, {0x98, 0x015B}, {0xAB, 0x017A}, {0xBE, 0x017C}, {0xA4, 0x0104},
    {0x8F, 0x0106}, {0xA8, 0x0118}, {0x9D, 0x0141}, {0xE3, 0x0143}, {0xE0, 0x00D3}, {0x97, 0x015A}, {0x8D, 0x0179},
    {0xBD, 0x017B},
};
static_assert(sizeof kMap / sizeof kMap[0] == 78);

bool IsSpecial(int code) {
  static const uint8_t kSpecial[] = {0x06, 0x0B, 0x0C, 0x0E, 0xDB, 0xDC, 0xDD, 0xDE, 0xED,
                                     0xEE, 0xF4, 0xF5, 0xF8, 0xF9, 0xFB, 0xFC, 0xFD};
  return std::find(std::begin(kSpecial), std::end(kSpecial), code) != std::end(kSpecial);
}

// The check mark of a 26 x 34 grid, scaled and moved.
void CheckMark(platform::GlyphRaster& g, double x0, double y0, double sx, double sy) {
  // Grid points are multiplied by the scale, so in a cell 13 wide and 34 high the point (14, 30)
  // lands on (7, 30).
  static const double kPoints[][2] = {{2, 15}, {14, 30}, {24, 8}, {17, 7}, {13, 20}, {8, 13}};
  std::vector<std::pair<double, double>> p;
  for (const auto& q : kPoints) p.emplace_back(x0 + q[0] * sx, y0 + q[1] * sy);
  g.FillPolygon(p);
}

// The check box of F8/F9 (and its ticked forms): offset 0 or one cell left.
void CheckBox(platform::GlyphRaster& g, int w, int h, bool right, int inside) {
  // The box is up to one and a half cells wide and is split over two neighbouring codes; the right
  // half is the same box moved one cell left. In a 10 x 22 cell the side is 15, x0 is 0 or -10 and
  // y0 is 3, so the second code shows the box's columns 10 to 14.
  const int side = std::min(w * 3 / 2, h);
  const int x0 = (w * 3 / 2 - side) / 2 - (right ? w : 0), y0 = (h - side) / 2;
  const int u = std::max(side / 10, 1), v = std::max(side / 20, 1);
  g.FillRect(x0, y0 + u, side, u);
  g.FillRect(x0, y0 + side - 2 * u, side, u);
  g.FillRect(x0, y0 + u, v, side - 2 * u);
  g.FillRect(x0 + side - v, y0 + u, v, side - 2 * u);
  if (inside == 1) g.FillRect(x0 + side / 4, y0 + side / 4, side / 2, side / 2);
  if (inside == 2) CheckMark(g, x0, y0, side / 26.0, side / 34.0);
}

void DrawSpecial(platform::GlyphRaster& g, int code) {
  const int w = g.GlyphWidth(), h = g.Rows();
  // Edge bars are a tenth of the cell, but at least 1 dot high and 2 dots wide so that small fonts
  // keep them: a 10 x 22 cell gets 2 and 2.
  const int t = std::max(h / 10, 1), s = std::max(w / 10, 2);
  auto top = [&] { g.FillRect(0, 0, w, t); };
  auto bottom = [&] { g.FillRect(0, h - t, w, t); };
  auto left = [&] { g.FillRect(0, 0, s, h); };
  auto rightEdge = [&] { g.FillRect(w - s, 0, s, h); };
  switch (code) {
    case 0x06: rightEdge(); break;
    case 0x0B: top(); rightEdge(); break;
    case 0x0C: bottom(); rightEdge(); break;
    case 0x0E: left(); break;
    case 0xDB: bottom(); break;
    case 0xDC: top(); left(); break;
    case 0xDD: bottom(); left(); break;
    case 0xDE: top(); break;
    // In cells at least as high as wide, F4 followed by F5 forms one 45-degree wedge. At 10 x 22,
    // F4 rises from (0, 22) to (10, 12) and F5 goes on from (0, 12) to (10, 2), so a change to one
    // shape must keep the shared edge height of the other.
    case 0xF4:
      bottom();
      if (h >= w) g.FillPolygon({{h >= 2 * w ? 0.0 : 2.0 * w - h, double(h)}, {double(w), double(h)},
                                 {double(w), h >= 2 * w ? double(h - w) : double(w)}});
      break;
    case 0xF5:
      bottom();
      rightEdge();
      if (h < w) g.FillPolygon({{double(w - h), double(h)}, {double(w), double(h)}, {double(w), double(w - h)}});
      else
        g.FillPolygon({{0, double(h)}, {double(w), double(h)}, {double(w), h < 2 * w ? 0.0 : double(h - 2 * w)},
                       {0, h < 2 * w ? double(w) : double(h - w)}});
      break;
    case 0xF8: CheckBox(g, w, h, false, 0); break;
    case 0xF9: CheckBox(g, w, h, true, 0); break;
    case 0xED: CheckBox(g, w, h, false, 1); break;
    case 0xEE: CheckBox(g, w, h, true, 1); break;
    case 0xFB: CheckMark(g, 0, 0, w / 26.0, h / 34.0); break;
    case 0xFC: CheckBox(g, w, h, false, 2); break;
    case 0xFD: CheckBox(g, w, h, true, 2); break;
    default: break;
  }
}

// Box pieces reach the cell's edges.
void Stretch(platform::GlyphRaster& g) {
  // Copies the row at a quarter of the height outwards to the top and the one at three quarters to
  // the bottom, then does the same with columns. At 10 x 22, rows 0-5 repeat row 5 and rows 16-21
  // repeat row 16. Lines of neighbouring cells then meet without gaps.
  const int w = g.GlyphWidth(), h = g.Rows();
  for (int y = 0; y <= h / 4; ++y)
    for (int x = 0; x < w; ++x) g.SetInk(x, y, g.Ink(x, h / 4));
  for (int y = 3 * h / 4; y < h; ++y)
    for (int x = 0; x < w; ++x) g.SetInk(x, y, g.Ink(x, 3 * h / 4));
  for (int x = 0; x <= w / 4; ++x)
    for (int y = 0; y < h; ++y) g.SetInk(x, y, g.Ink(w / 4, y));
  for (int x = 3 * w / 4; x < w; ++x)
    for (int y = 0; y < h; ++y) g.SetInk(x, y, g.Ink(3 * w / 4, y));
}

}  // namespace

// Hands out the live array, so a caller's change shows up in the next dialog and download.
FontSlot* FontSlots() { return g_slots; }

const char* FontFaceName(int face) {
  // "Courier New" is drawn in URW's Courier, "Lucida Console" in the
  // sans-serif fixed-pitch face of this system.
  return face == 0 ? "Nimbus Mono PS" : "DejaVu Sans Mono";
}

void SetIbmProgrammingPause(int ms) { g_pauseMs = ms; }

char32_t MapGlyphCode(int code) {
  if (code >= 32 && code <= 127) return static_cast<char32_t>(code);
  for (const auto& m : kMap)
    if (m.code == code) return m.character;
  return 0;
}

// A row takes two bytes whatever the width, leftmost dot in the highest bit: column 0 is 0x80 of
// the first byte, column 9 is 0x40 of the second, and columns from 16 on are dropped. Without an
// output vector it returns the size alone and opens no face, so that answer does not prove the
// face can be drawn.
int RenderFontRange(std::vector<uint8_t>* out, int first, int last, const char* face, int height, int width,
                    int weight, int convert) {
  MESORA_TRACE(-41100);
  if (last < first) return 0;
  const int size = (last - first + 1) * height * 2;
  if (!out) return size;
  platform::GlyphRaster g;
  if (!g.Open(face ? face : FontFaceName(0), height, width, weight)) return -1;
  for (int code = first; code <= last; ++code) {
    g.Clear();
    // Rules come before the map: F4 and F5 have characters in kMap too, yet are drawn here as
    // shapes.
    if (IsSpecial(code)) {
      DrawSpecial(g, code);
    } else {
      const char32_t c = MapGlyphCode(convert ? HostPlainLetter(code, 3, 2) : code);
      if (c) g.DrawCharacter(c);
      // The range takes in the box lines and the solid blocks but stops before the shades at
      // 0x2591-0x2593, whose dot pattern would be smeared by stretching.
      if (c >= 0x2500 && c <= 0x258F) Stretch(g);
    }
    for (int row = 0; row < height; ++row) {
      uint8_t a = 0, b = 0;
      for (int x = 0; x < 8; ++x)
        if (g.Ink(x, row)) a = static_cast<uint8_t>(a | (0x80 >> x));
      if (g.GlyphWidth() >= 9)
        for (int x = 8; x < 16; ++x)
          if (g.Ink(x, row)) b = static_cast<uint8_t>(b | (0x80 >> (x - 8)));
      out->push_back(a);
      out->push_back(b);
    }
  }
  return size;
}

// The size is known before drawing: 224 codes x 22 rows x 2 bytes + 11 gives 9867 for a height of
// 22. On a drawing failure the vector is left empty, so no half-built command can be sent.
int BuildIbmFontDownload(std::vector<uint8_t>* out, int slot, int height, int width, int weight, const char* face) {
  MESORA_TRACE(-41101);
  static const uint8_t kSlotCodes[4] = {0x02, 0x03, 0x17, 0x18};
  if (slot < 1 || slot > 4 || height <= 0 || width <= 0 || height > 255 || width > 255) return 0;
  const int size = 224 * height * 2 + 11;
  if (!out) return size;
  out->clear();
  // Width and height go in as single bytes, hence the limit of 255 above. The closing 0x20, 0xFF
  // must stay equal to the range given to RenderFontRange below.
  const uint8_t head[11] = {0x04, 0x1B, 0x4D, kSlotCodes[slot - 1], static_cast<uint8_t>(width),
                            static_cast<uint8_t>(height), 0x1B, 0x26, static_cast<uint8_t>(slot), 0x20, 0xFF};
  out->assign(head, head + sizeof head);
  if (RenderFontRange(out, 0x20, 0xFF, face, height, width, weight, 0) <= 0) {
    out->clear();
    return 0;
  }
  return size;
}

namespace {

// The record of template 32182: the slot boxes (a bit a slot), then each
// slot's face row, bold box, width row and height row.
struct IbmFontChoice {
  uint16_t ticked;
  struct Slot {
    int16_t face, bold, widthRow, heightRow;
  } slots[4];
};
static_assert(sizeof(IbmFontChoice) == 34);

constexpr int kSlotBoxes = 16641;    // "Czcionka 1" .. "Czcionka 4"
constexpr int kSlotControls = 16650;  // + 10 x slot: "Krój:" .. the height list
constexpr int kProgram = 20481;       // "Zaprogramuj"

// Each slot's own controls only while its box is ticked; "Zaprogramuj"
// only while one is.
void EnableTickedSlots() {
  // Takes the ticks from the control's current data. When there is none, the mask stays 0 and the
  // slot controls and "Zaprogramuj" are disabled.
  const void* data = HostControlData(kSlotBoxes);
  uint16_t ticked = 0;
  if (data) std::memcpy(&ticked, data, sizeof ticked);
  for (int s = 0; s < 4; ++s) {
    const int off = (ticked & (1 << s)) ? 0 : 1;
    for (int c = 0; c <= 6; ++c) HostSetControlFlag(kSlotControls + 10 * s + c, dialogs::kDisabled, off);
  }
  HostSetControlFlag(kProgram, dialogs::kDisabled, (ticked & 0xF) ? 0 : 1);
}

int IbmFontEvent(short, short event) {
  if (event == dialogs::kStart || event == dialogs::kCommand) EnableTickedSlots();
  return dialogs::kDefault;
}

}  // namespace

// Returns the bit itself, not 1: slot 3 gives 4. Callers that store the answer must reduce it to 0
// or 1.
int IbmFontSlotEnabled(uint16_t ticked, int slot) { return ticked & (1 << (slot - 1)); }

// Returns 0 both after programming and when the dialog is left another way, -1 when a download
// cannot be built, else the status of the failed send.
int CDrukarki::ProgramIbmPolishCharacters(int printer) {
  MESORA_TRACE(-41102);
  IbmFontChoice choice{};
  for (int s = 0; s < 4; ++s) {
    const FontSlot& slot = g_slots[s];
    if (slot.enabled) choice.ticked = static_cast<uint16_t>(choice.ticked | (1 << s));
    choice.slots[s] = {slot.face, slot.bold ? int16_t{1} : int16_t{0}, slot.widthRow, slot.heightRow};
  }
  if (HostRunDataDialog(32182, &choice, IbmFontEvent) != 20481) return 0;
  // The choices hold for the rest of the run.
  for (int s = 0; s < 4; ++s) {
    const IbmFontChoice::Slot& c = choice.slots[s];
    // The limits keep widths at 8-16 and heights at 10-32 dots; 16 is the widest glyph that fits
    // two bytes a row. The choices are stored before anything is sent, so they survive a failed
    // send.
    g_slots[s] = {static_cast<int16_t>(IbmFontSlotEnabled(choice.ticked, s + 1) ? 1 : 0),
                  static_cast<int16_t>(std::clamp<int>(c.face, 0, 1)), static_cast<int16_t>(c.bold & 1),
                  static_cast<int16_t>(std::clamp<int>(c.widthRow, 0, 8)),
                  static_cast<int16_t>(std::clamp<int>(c.heightRow, 0, 11))};
  }
  if (int r = SendPrinterCommand(printer, std::string("\x04\x1b\x23\x04", 4)); r != 0) return r;
  HostWaitMs(g_pauseMs);
  // Stops at the first failure; downloads already sent for lower slots are not undone.
  for (int s = 0; s < 4; ++s) {
    const FontSlot& slot = g_slots[s];
    if (!slot.enabled) continue;
    std::vector<uint8_t> command;
    if (BuildIbmFontDownload(&command, s + 1, 2 * slot.heightRow + 10, slot.widthRow + 8, slot.bold ? 700 : 400,
                             FontFaceName(slot.face)) == 0)
      return -1;
    if (int r = SendPrinterCommand(printer, std::string(command.begin(), command.end())); r != 0) return r;
  }
  return 0;
}

}  // namespace mesora
