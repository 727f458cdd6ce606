// The product button of the order window and the order button of the
// open-orders board: their texts and their drawing.
#include "module/buttons/product_buttons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "hostapi/look_font.h"
#include "module/core/binding.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/buttons/button_faces.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

constexpr COLORREF kWindowText = RGB(0, 0, 0);
// Red lies in the low byte of a COLORREF, so this is red FF, green C8, blue 91: a light orange.
constexpr COLORREF kTableBoxColour = 0x91C8FF;
constexpr COLORREF kGreyText = 0xA0A0A0;
constexpr int kPictureIdle = 28080;
constexpr int kPictureBusy = 28079;
// The pictures of the order button's lines, looked up at line 1's height.
constexpr int kLinePictureIds[OvZamowienieButton::kLinePictures] = {28082, 28140, 28097, 28141, 28143};

// The next line of a text separated by "\n" into a field (cut to it);
// false when the text has no further line.
bool NextLine(const char** text, char* field, size_t size) {
  // Null, not an empty string, marks the end. An empty text therefore still yields one empty line,
  // and "a\n" yields "a" and then an empty line.
  if (!*text) return false;
  const char* end = std::strchr(*text, '\n');
  const size_t n = end ? static_cast<size_t>(end - *text) : std::strlen(*text);
  // What does not fit is dropped rather than carried over, since the pointer moves past the line
  // feed in either case. The field needs at least one byte for its terminator.
  const size_t kept = std::min(n, size - 1);
  std::memcpy(field, *text, kept);
  field[kept] = 0;
  *text = end ? end + 1 : nullptr;
  return true;
}

}  // namespace

// Writes hours and minutes, with seconds rounded down: 7500 seconds are 125 minutes and give
// "2:05'". Hours run on past 24. A start of 0 or less, or one later than now, gives "0:00'". The
// answer is snprintf's count, the length of the uncut text.
int FormatElapsedTime(char* out, int size, int64_t start, int64_t now) {
  MESORA_TRACE(-637101);
  int64_t seconds = start > 0 ? now - start : 0;
  if (seconds < 0) seconds = 0;
  const int64_t minutes = seconds / 60;
  return std::snprintf(out, static_cast<size_t>(size), "%d:%02d'", static_cast<int>(minutes / 60),
                       static_cast<int>(minutes % 60));
}

int FormatElapsedTime(char* out, int size, int64_t start) { return FormatElapsedTime(out, size, start, Time64()); }

// Writes an amount with two decimals and leaves the decimals out when they are zero: "25,00"
// becomes "25 zł" while "25,50" becomes "25,50 zł". The comparison relies on the host's number
// text using a decimal comma. If the host cannot format the number, just the currency is written.
int FormatOrderAmount(char* out, int size, double amount, int mode) {
  MESORA_TRACE(-637102);
  char number[64];
  if (HostFormatNumber(mode, amount, number, sizeof number, 2, -1) < 0) number[0] = 0;
  const size_t n = std::strlen(number);
  if (n > 3 && std::strcmp(number + n - 3, ",00") == 0) number[n - 3] = 0;
  const int written = std::snprintf(out, static_cast<size_t>(size), "%s%s", number, " zł"_mz);
  // snprintf answers the length it would have needed, so the count is cut to what the buffer
  // really holds.
  return std::min(written, size - 1);
}

// The hall is added from number 2 on: table 12 gives "12" in hall 1 and "12:3" in hall 3. Without
// a table the text is empty and the answer 0, which PaintOrder takes as the sign to draw no box.
int FormatOrderTableBox(char* out, int size, int table, int hall) {
  if (table < 1) {
    if (size > 0) out[0] = 0;
    return 0;
  }
  const int n = hall >= 2 ? std::snprintf(out, static_cast<size_t>(size), "%d:%d", table, hall)
                          : std::snprintf(out, static_cast<size_t>(size), "%d", table);
  return std::min(n, size - 1);
}

// ---- the product buttons' look

bool ParseProductButtonStyle(const char* fontText, ProductButtonStyle* style, uint32_t* face) {
  MESORA_TRACE(-637105);
  // Both outputs are written at the very end, so each false answer leaves the style and the face
  // colour as they were.
  if (!fontText || !style) return false;
  // The face colour comes last, after "&".
  std::string text(fontText, strnlen(fontText, 255));
  uint32_t background = kNoColour;
  if (const size_t amp = text.rfind(",&"); amp != std::string::npos) {
    unsigned rgb = 0;
    int used = 0;
    // Exactly six hex digits have to follow "&" and end the text; fewer digits or trailing
    // characters refuse the whole text, font included.
    if (std::sscanf(text.c_str() + amp + 2, "%6x%n", &rgb, &used) != 1 || used != 6 || text.size() != amp + 8)
      return false;
    // Swaps red and blue, since the text is written RRGGBB and a COLORREF holds blue in the high
    // byte: FF8000 becomes 0x0080FF.
    background = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    // The host's parser gets the font part alone.
    text.resize(amp);
  }
  LookFontRecord record{};
  if (HostParseFontText(&record, text.c_str()) != 0) return false;
  record.face[sizeof record.face - 1] = 0;
  platform::FontDescription font;
  const char* face3 = HostGetFont(3);
  // The face name comes from the text, else from the host's font 3, else from the default of
  // FontDescription.
  font.face = record.face[0] ? std::string(record.face) : std::string(face3 ? face3 : "");
  if (font.face.empty()) font.face = platform::FontDescription{}.face;
  // Points at 96 pixels an inch, at the screen's vertical scale.
  const int64_t scale = OvAdjustableProxy::ScreenScaleY();
  // A point is 4/3 of a pixel at 96 pixels an inch, and the scale counts in thousandths. At scale
  // 1000 a size of 12 gives (48000 + 1500) / 3000 = 16 pixels. Heights below 6 are raised to 6,
  // and the 64-bit product keeps large sizes from overflowing.
  font.height = std::max(6, static_cast<int>((int64_t(std::max(1, record.size)) * 4 * scale + 1500) / 3000));
  // The style letter 'x' stands for bold and italic together, so it appears in both this test and
  // the next.
  font.weight = record.style == 'b' || record.style == 'x' ? FW_BOLD : FW_NORMAL;
  font.italic = record.style == 'i' || record.style == 'x';
  font.widthPercent = record.scale > 0 && record.scale <= 400 ? record.scale : 100;
  style->font = font;
  style->colour = record.colour & 0xFFFFFF;
  style->given = true;
  if (face && background != kNoColour) *face = background;
  return true;
}

ProductButtonLook ProductButtonLookOfOptions(const LocalOptionsPage& options) {
  MESORA_TRACE(-637106);
  ProductButtonLook look;
  look.showFlags = options.productButtonContent & (kShowCaption | kShowTextA | kShowTextB | kShowPicture);
  for (int i = 0; i < 3; ++i) {
    // The option field may be filled to its last byte without a terminator; the extra zero byte
    // ends the copy in that case.
    char text[sizeof options.fontTexts[i] + 1] = {};
    std::memcpy(text, options.fontTexts[i], sizeof options.fontTexts[i]);
    // The answer may be ignored: a text that does not parse leaves `given` unset, and PaintFace
    // then draws that line in the host's font.
    ParseProductButtonStyle(text, &look.styles[i], nullptr);
  }
  std::memcpy(look.pictureFolder, options.pictureFolder, sizeof look.pictureFolder);
  look.pictureFolder[sizeof look.pictureFolder - 1] = 0;
  look.pictureScale = options.pictureScale;
  return look;
}

// ---- the product button

OvTowarButton::OvTowarButton(int controlId) : OvCustomButton(controlId, 5, 0) {}

// Keeps the pointer to the look but copies its flags and picture scale. The look must therefore
// outlive its use by the button, and a later change to its fonts shows at the next painting while
// a change to its flags needs another SetLook. With null the flags and scale last set stay in
// force.
void OvTowarButton::SetLook(const ProductButtonLook* look) {
  look_ = look;
  if (!look) return;
  showFlags = look->showFlags;
  pictureScale = look->pictureScale;
}

OvTowarButton::~OvTowarButton() = default;

void OvTowarButton::SetText(const char* text) {
  MESORA_TRACE(-637103);
  // The fields are emptied first because NextLine leaves a field untouched once the text has run
  // out. The lines come in a fixed order: picture name, caption, text A, text B, text C.
  // "p.png\nTea" thus sets the picture and the caption and leaves the other three empty.
  caption_[0] = textA_[0] = textB_[0] = textC_[0] = 0;
  char name[sizeof pictureName_] = {};
  const char* rest = text ? text : "";
  NextLine(&rest, name, sizeof name);
  if (HostCompareTexts(name, pictureName_) != 0) PutText(pictureName_, name);
  NextLine(&rest, caption_, sizeof caption_);
  NextLine(&rest, textA_, sizeof textA_);
  NextLine(&rest, textB_, sizeof textB_);
  NextLine(&rest, textC_, sizeof textC_);
  Refresh();
}

int OvTowarButton::GetText(char* out, int outSize, int width, int lines) {
  return GuardedCallback(0, [&] { return Text(out, outSize, width, lines); });
}

// width x lines blanks: the caption at the start (cut to the width); on
// the second line texts A and B when both fit (A left, B right), else B
// right-aligned when it fits, else A cut with the ellipsis when it is
// longer than the width, else A right-aligned.
int OvTowarButton::Text(char* out, int outSize, int width, int lines) const {
  if (!out || outSize <= 0) return 0;
  if (width <= 0 || lines <= 0) {
    out[0] = 0;
    return 1;
  }
  // The blanks fill the grid of width x lines, or as much of it as the buffer holds beside the
  // terminator.
  const int total = std::min(width * lines, outSize - 1);
  std::memset(out, ' ', static_cast<size_t>(total));
  out[total] = 0;
  const int c = std::min(static_cast<int>(std::strlen(caption_)), std::min(width, total));
  std::memcpy(out, caption_, static_cast<size_t>(c));
  // The second line is written only when the buffer has room for both rows in full; with a width
  // of 20 that takes 41 bytes.
  if (lines < 2 || 2 * width > total) return 1;
  char* second = out + width;
  const int a = static_cast<int>(std::strlen(textA_));
  const int b = static_cast<int>(std::strlen(textB_));
  // The strict comparison keeps at least one blank between the two. With a width of 20, an A of 8
  // bytes takes columns 0 to 7 and a B of 6 bytes takes 14 to 19; an A of 14 would leave no gap,
  // so B alone is written.
  if (a > 0 && b > 0 && a + b < width) {
    std::memcpy(second, textA_, static_cast<size_t>(a));
    std::memcpy(second + width - b, textB_, static_cast<size_t>(b));
  } else if (b > 0 && b <= width) {
    std::memcpy(second + width - b, textB_, static_cast<size_t>(b));
  } else if (a > width) {
    std::memcpy(second, textA_, static_cast<size_t>(width));
    second[width - 1] = kEllipsisByte;
  } else {
    std::memcpy(second + width - a, textA_, static_cast<size_t>(a));
  }
  return 1;
}

void OvTowarButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintFace(dc, state, r); });
}

// Draws from back to front: face, picture, text A, text B, caption. Text B is measured before
// anything is written, because its width decides whether text A is shown, and A's height decides
// how much room the caption gets.
void OvTowarButton::PaintFace(platform::Canvas& dc, int state, RECT* r) {
  RECT area = *r;
  // The button's own colour goes before the look's face colour, which is used when the button has
  // none.
  const uint32_t face = colour_ != kNoColour || !look_ ? colour_ : look_->face;
  FillButtonFace(dc, &area, face, state);
  // The picture over the button, shrunk to the picture scale.
  if ((showFlags & kShowPicture) && look_ && pictureName_[0]) {
    RECT at = area;
    if (pictureScale > 0 && pictureScale < 100) {
      const int w = at.right - at.left, h = at.bottom - at.top;
      // The same margin comes off both sides, so the picture stays centred: a width of 100 at
      // scale 80 loses 100 * 20 / 200 = 10 on each side. Width and height are taken before the
      // edges move. A scale of 0, or of 100 and more, uses the whole area.
      at.left += w * (100 - pictureScale) / 200;
      at.right -= w * (100 - pictureScale) / 200;
      at.top += h * (100 - pictureScale) / 200;
      at.bottom -= h * (100 - pictureScale) / 200;
    }
    if (const HostPicture* picture =
            HostImageCacheGetNamed(look_->pictureFolder, pictureName_, at.right - at.left, at.bottom - at.top))
      HostDrawPicture(&dc, picture, &at);
  }
  // A text C that starts with byte 6 greys all three texts, whatever colours the look gives.
  const bool grey = static_cast<unsigned char>(textC_[0]) == 6;
  const int h = std::max(10, (r->bottom - r->top) / 3);
  // The three styles: the look's fonts and colours, else the host's
  // button font at a third of the button's height in black.
  platform::FontDescription fonts[3];
  COLORREF inks[3];
  for (int i = 0; i < 3; ++i) {
    const bool given = look_ && look_->styles[i].given;
    fonts[i] = given ? look_->styles[i].font : LookFont(3, h, i == 1 ? FW_NORMAL : FW_BOLD);
    inks[i] = grey ? kGreyText : given ? look_->styles[i].colour : kWindowText;
  }
  RECT text{r->left + 7, r->top + 3, r->right - 7, r->bottom - 3};
  dc.SetTextBackground(kNoColour);
  int reserve = 0;
  const std::string a = ShownText(textA_, sizeof textA_);
  const std::string b = ShownText(textB_, sizeof textB_);
  const int width = text.right - text.left;
  // Text B (the price) is never cut: on a narrow button its font shrinks
  // until the whole text fits.
  platform::FontDescription fontB = fonts[2];
  dc.SetFont(fontB);
  // The font has to be set anew after each step, as the extent is measured with the canvas's
  // current font. A height of 6 ends the shrinking.
  while (fontB.height > 6 && dc.TextExtent(b).cx > width) {
    --fontB.height;
    dc.SetFont(fontB);
  }
  // A text B that is not shown takes no room from text A.
  const int widthB = (showFlags & kShowTextB) ? dc.TextExtent(b).cx : 0;
  if (showFlags & kShowTextA) {
    dc.SetFont(fonts[1]);
    dc.SetTextColour(inks[1]);
    // Set even when text A is then left out for lack of width, so the caption keeps clear of the
    // bottom line, where text B stands.
    reserve = dc.TextExtent(a).cy;
    // Text A gives way to text B on a narrow button.
    if (dc.TextExtent(a).cx + widthB + 4 <= width) {
      RECT line = text;
      dc.DrawText(a, &line, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    }
  }
  if (showFlags & kShowTextB) {
    dc.SetFont(fontB);
    dc.SetTextColour(inks[2]);
    RECT line = text;
    dc.DrawText(b, &line, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  }
  if (showFlags & kShowCaption) {
    dc.SetFont(fonts[0]);
    dc.SetTextColour(inks[0]);
    RECT caption = text;
    caption.bottom -= reserve;
    dc.DrawText(ShownText(caption_, sizeof caption_), &caption, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
  }
}

// ---- the order button

namespace {

struct SharedFonts {
  OrderButtonFonts fonts;
  bool made = false;
  int count = 0;
};

// The record is created at the first call and shared by all order buttons, so the fonts are not
// made anew for each of them.
SharedFonts& OrderFonts() {
  static SharedFonts shared;
  return shared;
}

// Sizes are given for scale 1000 and rounded to the nearest pixel: 20 at scale 1500 gives (30000 +
// 500) / 1000 = 30. The result is at least 1.
platform::FontDescription OrderFont(int size, int weight) {
  const int scale = OvAdjustableProxy::ScreenScaleY();
  return ButtonLogicalFont(std::max(1, (size * scale + 500) / 1000), weight);
}

}  // namespace

// Makes the five fonts at the first call and again at the first call after ResetOrderButtonFonts.
// The reference stays valid across a reset, but what it refers to is then overwritten, so it is
// best fetched for each painting.
const OrderButtonFonts& SharedOrderButtonFonts() {
  SharedFonts& s = OrderFonts();
  if (!s.made) {
    s.fonts.lineOne = OrderFont(20, 400);
    s.fonts.tableBox = OrderFont(18, 800);
    s.fonts.bigAmount = OrderFont(28, 400);
    s.fonts.timeLine = OrderFont(20, 400);
    s.fonts.bottomLine = OrderFont(12, 400);
    s.made = true;
    ++s.count;
  }
  return s.fonts;
}

void ResetOrderButtonFonts() {
  MESORA_TRACE(-6960001);
  // Just marks the fonts as out of date; they are made from the screen scale in force at the next
  // painting. OrderButtonFontsMade grows then, not here.
  OrderFonts().made = false;
}

int OrderButtonFontsMade() { return OrderFonts().count; }

OvZamowienieButton::OvZamowienieButton(void* parent, int controlId, int tableNumber)
    : OvStolikButton(parent, controlId, 1, 4, 0, tableNumber) {}

OvZamowienieButton::~OvZamowienieButton() {
  GuardedCallback([this] {
    if (statePicture_) HostDestroyIcon(statePicture_);
    for (HostIcon* picture : linePictures_)
      if (picture) HostDestroyIcon(picture);
  });
}

void OvZamowienieButton::LoadLinePictures(int size) {
  // The pictures are kept until the line height changes. A picture that failed to load is likewise
  // not tried again before that.
  if (size == linePictureSize_) return;
  for (HostIcon*& picture : linePictures_) {
    if (picture) HostDestroyIcon(picture);
    picture = nullptr;
  }
  linePictureSize_ = size;
  // A picture that is missing stays none.
  for (int i = 0; i < kLinePictures; ++i) linePictures_[i] = HostLoadIconSized(kLinePictureIds[i], size);
}

void ShareLineWidth(int lineOne, int right, int available, int* lineOneOut, int* rightOut) {
  lineOne = std::max(lineOne, 0);
  right = std::max(right, 0);
  available = std::max(available, 0);
  if (lineOne + right <= available) {
    *lineOneOut = lineOne;
    *rightOut = right;
    return;
  }
  // Greater than the available width and so never zero as a divisor. The larger share is rounded
  // down and the smaller one gets the rest, so the two add up exactly: 100 and 50 in a width of
  // 100 give 66 and 34. The 64-bit products cannot overflow for int widths.
  const int64_t total = int64_t(lineOne) + right;
  if (lineOne >= right) {
    *lineOneOut = static_cast<int>(int64_t(available) * lineOne / total);
    *rightOut = available - *lineOneOut;
  } else {
    *rightOut = static_cast<int>(int64_t(available) * right / total);
    *lineOneOut = available - *rightOut;
  }
}

// Nothing is drawn here because PaintOrder fills and frames the whole rectangle itself.
void OvZamowienieButton::PaintBackground(platform::Canvas&, int, RECT*) {}

int OvZamowienieButton::GetText(char* out, int outSize, int, int) {
  return GuardedCallback(0, [&] {
    if (!out || outSize <= 0) return 0;
    char line[160], right[64], time[96], big[48];
    LineOneText(line, sizeof line);
    RightText(right, sizeof right);
    TimeLineText(time, sizeof time);
    BigText(big, sizeof big, Time64());
    std::snprintf(out, static_cast<size_t>(outSize), "%s%s%s%s\n%s\n%s", state_ > 0 ? "\xFB " : "", line,
                  right[0] ? " " : "", right, time, big);
    return 1;
  });
}

int OvZamowienieButton::SetStatePicture(int state) {
  MESORA_TRACE(-637104);
  const int before = state_;
  if (state == state_) return before;
  state_ = state;
  if (statePicture_) HostDestroyIcon(statePicture_);
  statePicture_ = nullptr;
  // A negative state has no picture, 0 has the idle one and any positive state the busy one. The
  // old picture has been destroyed by now, so going from 1 to 2 loads the same picture again.
  statePictureId_ = state < 0 ? 0 : state == 0 ? kPictureIdle : kPictureBusy;
  if (statePictureId_) {
    statePicture_ = HostLoadIconSized(statePictureId_, 24);
    // With the id back at 0, a nonzero id means that a picture is really held.
    if (!statePicture_) statePictureId_ = 0;
  }
  return before;
}

int OvZamowienieButton::LineOneText(char* out, int size) const {
  const TableButtonState& o = orders[0];
  std::string text;
  char part[64];
  // Numbers are padded to four digits, so order 42 begins the line with "#0042"; longer numbers
  // are written in full.
  std::snprintf(part, sizeof part, "#%04d", o.orderNumber);
  text = part;
  if (o.deliveryMode > 1) {
    const char* method = HostDeliveryMethodName(o.deliveryMode);
    if (method && *method) text += std::string(" ") + method;
  }
  if (o.takeawayTime) {
    const time_t t = static_cast<time_t>(o.takeawayTime);
    struct tm local {};
    localtime_r(&t, &local);
    std::snprintf(part, sizeof part, " na %2d:%02d", local.tm_hour, local.tm_min);
    text += part;
  }
  // The record's texts are fixed fields read with an upper bound, so one that fills its field
  // without a terminator is not read past its end.
  if (o.description[0]) text += std::string(" ") + std::string(o.description, strnlen(o.description, sizeof o.description));
  PutText(out, static_cast<size_t>(size), text.c_str());
  return static_cast<int>(std::strlen(out));
}

int OvZamowienieButton::RightText(char* out, int size) const {
  const TableButtonState& o = orders[0];
  // The driver's number takes the place of the label. The blank after it means the text is not
  // empty, so PaintOrder counts the driver's picture in the width.
  if (o.driver) {
    std::snprintf(out, static_cast<size_t>(size), "%d ", o.driver);
  } else {
    PutText(out, static_cast<size_t>(size), std::string(o.label, strnlen(o.label, sizeof o.label)).c_str());
  }
  return static_cast<int>(std::strlen(out));
}

int OvZamowienieButton::BigText(char* out, int size, int64_t now) const {
  const TableButtonState& o = orders[0];
  // An order without an amount shows how long it has been open instead, so the big text is never
  // blank for a new order.
  if (!IsZeroAmount(o.amount)) return FormatOrderAmount(out, size, o.amount, 0);
  return FormatElapsedTime(out, size, o.openedAt, now);
}

namespace {

// The local hour and minute of a moment.
std::string HourAndMinute(int64_t moment) {
  const time_t t = static_cast<time_t>(moment);
  struct tm local {};
  localtime_r(&t, &local);
  char text[16];
  // The hour is padded with a blank, not a zero: five past nine gives " 9:05".
  std::snprintf(text, sizeof text, "%2d:%02d", local.tm_hour, local.tm_min);
  return text;
}

}  // namespace

int OvZamowienieButton::TimeLineText(char* out, int size) const {
  const TableButtonState& o = orders[0];
  std::string text;
  // The second time counts only when there is no opening time, and it comes without the address.
  // With neither the line stays empty.
  if (o.openedAt) {
    text = HourAndMinute(o.openedAt) + " " +
           std::string(o.takeawayAddress, strnlen(o.takeawayAddress, sizeof o.takeawayAddress));
  } else if (o.secondTime) {
    text = HourAndMinute(o.secondTime);
  }
  PutText(out, static_cast<size_t>(size), text.c_str());
  return static_cast<int>(std::strlen(out));
}

int OvZamowienieButton::BottomLineText(char* out, int size, int64_t now) const {
  const TableButtonState& o = orders[0];
  std::string text;
  // A remark takes the place of both amount and elapsed time. Without one, an amount of 25 opened
  // 125 minutes ago gives " 25 zł   2:05'"; a zero amount leaves its place empty and the time
  // still follows.
  if (o.remark[0]) {
    text = std::string(o.takeawaySymbol, strnlen(o.takeawaySymbol, sizeof o.takeawaySymbol)) + " " +
           std::string(o.remark, strnlen(o.remark, sizeof o.remark));
  } else {
    char amount[48] = "", elapsed[32] = "";
    if (!IsZeroAmount(o.amount)) FormatOrderAmount(amount, sizeof amount, o.amount, 0);
    FormatElapsedTime(elapsed, sizeof elapsed, o.openedAt, now);
    text = std::string(" ") + amount + "   " + elapsed;
  }
  PutText(out, static_cast<size_t>(size), text.c_str());
  return static_cast<int>(std::strlen(out));
}

void OvZamowienieButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] { PaintOrder(dc, r); });
}

void OvZamowienieButton::PaintOrder(platform::Canvas& dc, RECT* r) {
  RECT area = *r;
  dc.FillRect(area, RGB(0xF4, 0xF4, 0xF4));
  dc.FrameRect(area, RGB(0x80, 0x80, 0x80), 1);
  if (statePicture_) {
    HostDrawIcon(&dc, statePicture_, area.left + 2, area.top + (area.bottom - area.top - 24) / 2, 24);
    // The rest of the drawing moves right by the picture and its gap, 28 pixels; without a state
    // picture it starts at the edge.
    area.left += 24 + 4;
  }
  RECT inner{area.left + 4, area.top + 2, area.right - 4, area.bottom - 2};
  const OrderButtonFonts& fonts = SharedOrderButtonFonts();
  const int lineHeight = std::max(10, (inner.bottom - inner.top) / 3);
  dc.SetTextBackground(kNoColour);
  // The table box.
  char box[24];
  int left = inner.left;
  if (FormatOrderTableBox(box, sizeof box, tableNumber, orders[0].hall) > 0) {
    dc.SetFont(fonts.tableBox);
    const SIZE s = dc.TextExtent(box);
    RECT b{inner.left, inner.top, inner.left + s.cx + 6, inner.top + lineHeight};
    dc.SetBrush(kTableBoxColour);
    dc.SetPen(kTableBoxColour, 1);
    dc.RoundRect(b, 3, 3);
    dc.SetTextColour(textColour == kNoColour ? kWindowText : textColour);
    dc.DrawText(box, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    left = b.right + 2;
  }
  // The status square: the order's status colour, framed.
  RECT square{left, inner.top, left + lineHeight, inner.top + lineHeight};
  // Just the lower half takes the status colour; the frame goes round the full square.
  dc.FillRect(RECT{square.left, (square.top + square.bottom) / 2, square.right, square.bottom},
              TableStateColour(orders[0].status));
  dc.FrameRect(square, RGB(0, 0, 0), 1);
  left = square.right + 4;
  dc.SetTextColour(kWindowText);
  dc.SetFont(fonts.lineOne);
  LoadLinePictures(lineHeight);
  const TableButtonState& o = orders[0];
  // Before line 1 an order on its way or to go shows its picture; the
  // driver's number comes after his.
  HostIcon* before = nullptr;
  // Either bit of 0x300 brings the picture, and bit 0x800 chooses which of the two it is.
  if (o.status & 0x300) before = linePictures_[(o.status & 0x800) ? kPictureFlagged : kPictureUnflagged];
  HostIcon* driver = o.driver ? linePictures_[kPictureDriver] : nullptr;
  char line[160], right[64];
  LineOneText(line, sizeof line);
  RightText(right, sizeof right);
  const std::string lineShown = ShownText(line, sizeof line), rightShown = ShownText(right, sizeof right);
  const int pictureWidth = lineHeight + 2;
  const int lineWidth = dc.TextExtent(lineShown).cx + (before ? pictureWidth : 0);
  const int rightWidth = rightShown.empty() ? 0 : dc.TextExtent(rightShown).cx + (driver ? pictureWidth : 0);
  int lineShare = 0, rightShare = 0;
  // The pictures are part of the widths asked for, so a share may turn out too small for its
  // picture. The picture is then left out and the text has the whole share.
  ShareLineWidth(lineWidth, rightWidth, inner.right - left, &lineShare, &rightShare);
  if (before && lineShare >= pictureWidth) {
    HostDrawIcon(&dc, before, left, inner.top, lineHeight);
    left += pictureWidth;
    lineShare -= pictureWidth;
  }
  RECT one{left, inner.top, left + lineShare, inner.top + lineHeight};
  dc.DrawText(lineShown, &one, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (rightShare > 0) {
    RECT rightBox{inner.right - rightShare, inner.top, inner.right, inner.top + lineHeight};
    if (driver && rightShare >= pictureWidth) {
      HostDrawIcon(&dc, driver, rightBox.left, inner.top, lineHeight);
      rightBox.left += pictureWidth;
    }
    dc.DrawText(rightShown, &rightBox, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // One moment serves both the big text and the bottom line. Read twice, the clock could pass a
  // full minute in between and the two elapsed times would differ.
  const int64_t now = Time64();
  char big[48];
  BigText(big, sizeof big, now);
  // This font must still be set when textRight is worked out below, since the extent of the big
  // text is measured with it; the time line's font may come only afterwards.
  dc.SetFont(fonts.bigAmount);
  const std::string bigShown = ShownText(big, sizeof big);
  RECT bottom{inner.left, inner.top + lineHeight, inner.right, inner.bottom};
  dc.DrawText(bigShown, &bottom, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
  // The time line under line 1 and the bottom line below it, both left of
  // the big text.
  const int textRight = inner.right - dc.TextExtent(bigShown).cx - 4;
  char text[200];
  TimeLineText(text, sizeof text);
  dc.SetFont(fonts.timeLine);
  RECT timeLine{inner.left, inner.top + lineHeight, textRight, inner.top + 2 * lineHeight};
  // The picture is drawn only when some width remains for the time beside it.
  if (linePictures_[kPictureTime] && textRight - inner.left > pictureWidth) {
    HostDrawIcon(&dc, linePictures_[kPictureTime], timeLine.left, timeLine.top, lineHeight);
    timeLine.left += pictureWidth;
  }
  dc.DrawText(ShownText(text, sizeof text), &timeLine, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  BottomLineText(text, sizeof text, now);
  dc.SetFont(fonts.bottomLine);
  RECT bottomLine{inner.left, inner.top + 2 * lineHeight, textRight, inner.bottom};
  dc.DrawText(ShownText(text, sizeof text), &bottomLine, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace mesora
