// The host's caption button (a main text and a second text in fonts of
// their own) and the large background text of the hall plan and the order
// window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "hostapi/window_widgets.h"
#include "platform/canvas.h"

namespace lodrik {
namespace {

constexpr COLORREF kButtonFace = RGB(0xE8, 0xE8, 0xE8);
constexpr COLORREF kGreyInk = RGB(0x80, 0x80, 0x80);
// In pixels: once the main font is down to this height, Paint stops shrinking and accepts an
// overflow.
constexpr int kSmallestFont = 6;

// The control of the running dialog this object is attached to.
ControlState* OwnControl(const HostControlObject* object, int controlId) {
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  ControlState* c = d ? d->Find(controlId) : nullptr;
  // The id alone is not enough, since another dialog may use the same one. Comparing the object
  // keeps a button from reading or writing a foreign control's caption.
  return c && c->object.get() == object ? c : nullptr;
}

// A font's height in pixels of the screen: given in points (mode 72) or
// in design pixels (mode 0), at the screen's scale; a negative height is
// in screen pixels already.
int PixelHeight(const OvAdjustableProxy& scale, int height, int mode) {
  // The sign selects the unit, so a negative height skips the screen scale: -20 is 20 pixels on
  // any screen. A 12 point font is 16 pixels at scale 1000 and 24 at 1500.
  if (height < 0) return -height;
  return std::max(1, scale.ScaleY(height, mode));
}

// The line feed is the border between the two texts; MainText and SecondText split at the first
// one.
std::string JoinTexts(const std::string& text, const std::string& second) {
  return second.empty() ? text : text + "\n" + second;
}

// Only 'c' and 'r' override the alignment; any other code, including none, keeps the caller's
// fallback.
unsigned Horizontal(char code, unsigned fallback) {
  if (code == 'c') return DT_CENTER;
  if (code == 'r') return DT_RIGHT;
  return fallback;
}

// Moves the top of the area down by each line drawn, so a second call with the same area goes on
// below the first. Paint uses this to place the second text.
void DrawLines(platform::Canvas& dc, const std::vector<std::string>& lines, RECT* area, unsigned alignment) {
  const platform::TextMetrics m = dc.Metrics();
  for (const std::string& line : lines) {
    RECT row{area->left, area->top, area->right, area->top + m.height};
    dc.DrawText(line, &row, alignment | DT_SINGLELINE | DT_TOP | DT_END_ELLIPSIS);
    area->top += m.height;
  }
}

}  // namespace
}  // namespace lodrik

// ---- the caption button ------------------------------------------------------

OvNapisButton::OvNapisButton(int controlId, const char* text, int style)
    : OvCustomButton(controlId, style, 0), text_(text ? text : "") {
  for (platform::FontDescription& f : fonts_) f.face = lodrik::HostGetFont(3);
  // These heights are points, because Paint converts them with mode 72.
  fonts_[0].height = 12;
  fonts_[1].height = 8;
}

OvNapisButton::~OvNapisButton() = default;

void OvNapisButton::SetText(const char* text, const char* second) {
  text_ = text ? text : "";
  second_ = second ? second : "";
  // Caption prefers the control's text over the members, so an attached control must be updated as
  // well or the old text would stay in view.
  if (lodrik::ControlState* c = lodrik::OwnControl(this, GetControlId())) c->caption = lodrik::JoinTexts(text_, second_);
  Refresh();
}

std::string OvNapisButton::Caption() const {
  // While attached, the control's caption wins, so a text set through the dialog is shown too. The
  // members serve before and after that.
  if (const lodrik::ControlState* c = lodrik::OwnControl(this, GetControlId())) return c->caption;
  return lodrik::JoinTexts(text_, second_);
}

std::string OvNapisButton::MainText() const {
  const std::string caption = Caption();
  // Without a line feed find gives npos, and substr then takes the whole caption.
  return caption.substr(0, caption.find('\n'));
}

std::string OvNapisButton::SecondText() const {
  const std::string caption = Caption();
  const size_t cut = caption.find('\n');
  // Cut at the first line feed only; further ones stay in the second text and make it several
  // lines.
  return cut == std::string::npos ? std::string() : caption.substr(cut + 1);
}

void OvNapisButton::SetFont(int which, const platform::FontDescription& font) {
  // Indexes other than 0 and 1 are ignored, so the array is not written out of range.
  if (which == 0 || which == 1) fonts_[which] = font;
  Refresh();
}

const platform::FontDescription& OvNapisButton::Font(int which) const { return fonts_[which == 1 ? 1 : 0]; }

void OvNapisButton::SetColours(uint32_t face, uint32_t ink) {
  face_ = face;
  ink_ = ink;
  Refresh();
}

int OvNapisButton::GetText(char* out, int outSize, int, int) {
  if (!out || outSize <= 0) return 0;
  // A text too long for the buffer is cut and still terminated; the result is 1 either way.
  std::snprintf(out, static_cast<size_t>(outSize), "%s", Caption().c_str());
  return 1;
}

void OvNapisButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  if (!r) return;
  RECT area = *r;
  // Only the part inside the picture (a control may reach past the
  // window's edge): a right-aligned text stays in sight.
  area.right = std::min<int32_t>(area.right, dc.Width() - dc.Origin().x);
  // Nothing of the button's width lies inside the picture.
  if (area.right <= area.left) return;
  const COLORREF face = face_ == kNoColour ? lodrik::kButtonFace : face_;
  dc.FillRect(area, face);
  dc.DrawBevelFrame(&area, platform::BevelFromFace(face & 0xFFFFFF, 1), (state & kButtonPressed) != 0);
  const lodrik::ControlState* c = lodrik::OwnControl(this, GetControlId());
  // A button not attached to a control of the running dialog is painted as enabled.
  const bool disabled = c && (c->state & dialogs::kDisabled);
  char code = 0, secondCode = 0;
  const std::vector<std::string> main = lodrik::CaptionLines(MainText(), &code);
  const std::string secondText = SecondText();
  const std::vector<std::string> second =
      secondText.empty() ? std::vector<std::string>() : lodrik::CaptionLines(secondText, &secondCode);
  // Both fonts smaller together until the texts fit the button.
  platform::FontDescription fonts[2] = {fonts_[0], fonts_[1]};
  // The shrinking below works on pixel copies, so the stored fonts keep their heights and the next
  // paint starts from full size.
  for (int i = 0; i < 2; ++i) fonts[i].height = lodrik::PixelHeight(*this, fonts_[i].height, 72);
  // The 2 pixels match the one pixel kept free at the top and at the bottom of the text rectangle.
  const int room = area.bottom - area.top - 2;
  for (;;) {
    int need = 0;
    dc.SetFont(fonts[0]);
    need += dc.Metrics().height * static_cast<int>(main.size());
    dc.SetFont(fonts[1]);
    need += dc.Metrics().height * static_cast<int>(second.size());
    // The loop must end, because above the limit a height always drops: 16, 14, 12, 10, 9, 8, 7,
    // 6. Only the main font's height is tested against the limit.
    if (need <= room || fonts[0].height <= lodrik::kSmallestFont) break;
    for (platform::FontDescription& f : fonts) f.height = std::max(lodrik::kSmallestFont, f.height * 9 / 10);
  }
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(disabled ? lodrik::kGreyInk : ink_);
  RECT text{area.left + 3, area.top + 1, area.right - 3, area.bottom - 1};
  // The block of both texts in the middle of the button's height.
  int need = 0;
  dc.SetFont(fonts[0]);
  need += dc.Metrics().height * static_cast<int>(main.size());
  dc.SetFont(fonts[1]);
  need += dc.Metrics().height * static_cast<int>(second.size());
  // Texts still too tall start at the top edge instead of above it.
  text.top += std::max(0, (text.bottom - text.top - need) / 2);
  dc.SetFont(fonts[0]);
  // Each text may carry its own alignment code; one without it uses the button's alignment.
  lodrik::DrawLines(dc, main, &text, lodrik::Horizontal(code, alignment_));
  dc.SetFont(fonts[1]);
  lodrik::DrawLines(dc, second, &text, lodrik::Horizontal(secondCode, alignment_));
}

// ---- the background text -----------------------------------------------------

OvBackgroundText::OvBackgroundText(int controlId, const char* text, uint32_t colour)
    : OvCustomStatic(controlId), colour_(colour) {
  font_.face = lodrik::HostGetFont(1);
  // Design pixels, not points: Paint converts this height with mode 0.
  font_.height = 20;
  SetText(text);
}

OvBackgroundText::~OvBackgroundText() = default;

void OvBackgroundText::SetText(const char* text) {
  const std::string given = text ? text : "";
  // A UTF-8 byte order mark says the text is UTF-8 already, and its 3 bytes are cut off. Anything
  // else is converted from Windows-1250.
  if (given.rfind("\xEF\xBB\xBF", 0) == 0)
    text_ = given.substr(3);
  else
    text_ = lodrik::ConvertText(trubek::kWindows1250, trubek::kUtf8, given);
  // The control's caption says the same (what scripts and the character
  // cells read).
  captionSet_ = lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, text_);
  // captionSet_ keeps exactly what was written here, so that Text can notice when the control's
  // caption has been changed by others.
  if (lodrik::ControlState* c = lodrik::OwnControl(this, GetControlId())) c->caption = captionSet_;
  Refresh();
}

std::string OvBackgroundText::Text() const {
  const lodrik::ControlState* c = lodrik::OwnControl(this, GetControlId());
  // A caption the module gave the control since.
  if (c && c->caption != captionSet_) {
    std::string joined;
    // The lines are joined again with line feeds; no alignment code is asked for, and empty lines
    // at the start fall away.
    for (const std::string& line : lodrik::CaptionLines(c->caption, nullptr))
      joined += (joined.empty() ? "" : "\n") + line;
    return joined;
  }
  return text_;
}

void OvBackgroundText::SetFont(const platform::FontDescription& font) {
  font_ = font;
  Refresh();
}

int OvBackgroundText::GetText(char* out, int outSize, int, int) {
  if (!out || outSize <= 0) return 0;
  // Converted from the text in force, so a caption given to the control later is returned as well.
  const std::string shown = lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, Text());
  std::snprintf(out, static_cast<size_t>(outSize), "%s", shown.c_str());
  return 1;
}

void OvBackgroundText::Paint(platform::Canvas& dc, int, RECT* r) {
  if (!r) return;
  // kNoColour leaves what is already painted behind the text.
  if (colour_ != kNoColour) dc.FillRect(*r, colour_);
  const std::string text = Text();
  if (text.empty()) return;
  platform::FontDescription font = font_;
  font.height = lodrik::PixelHeight(*this, font_.height, 0);
  dc.SetFont(font);
  dc.SetTextBackground(kNoColour);
  dc.SetTextColour(ink_);
  RECT area = *r;
  // Line feeds break lines; one line unless the text has them.
  unsigned format = format_ & ~static_cast<unsigned>(DT_SINGLELINE);
  if (text.find('\n') == std::string::npos) format |= DT_SINGLELINE;
  dc.DrawText(text, &area, format);
}

namespace lodrik {

// Copies the caption of a control of the running dialog and gives the bytes copied, or -1 when
// there is no such control. The buffer is emptied first, so a missing control leaves an empty
// string.
int HostControlCaption(int controlId, char* out, int size) {
  if (!out || size <= 0) return -1;
  out[0] = 0;
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  const ControlState* c = d ? d->Find(controlId) : nullptr;
  if (!c) return -1;
  // One byte is kept for the terminator: a buffer of 8 takes at most 7 bytes, and a longer caption
  // is cut.
  const size_t n = std::min(c->caption.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, c->caption.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

}  // namespace lodrik
