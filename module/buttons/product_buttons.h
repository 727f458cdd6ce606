#pragma once
// Drawn buttons of order taking: the product button of the order window
// (picture name, caption and up to three short texts) and the order button
// of the open-orders board (one order's number, table, time and amount).
#include <cstdint>

#include "hostapi/buttons.h"
#include "module/buttons/table_button.h"
#include "platform/canvas.h"

namespace mesora {

// "%d:%02d'" with the whole hours and minutes from start to now (seconds
// since 1970); a start of 0, or one ahead of now, counts as no time. The
// first form reads the host's clock.
int FormatElapsedTime(char* out, int size, int64_t start);
int FormatElapsedTime(char* out, int size, int64_t start, int64_t now);

// The amount (currency units) with two decimals and " zł" (module code
// page); a whole amount loses its ",00". The length written.
int FormatOrderAmount(char* out, int size, double amount, int mode);

// The table box of an order button: "7", or "7:3" in hall 2 or above;
// empty for no table.
int FormatOrderTableBox(char* out, int size, int table, int hall);

// The byte that ends a text cut short (the module code page's ellipsis).
inline constexpr char kEllipsisByte = static_cast<char>(0x85);

// Show flags of a product button.
inline constexpr int kShowCaption = 0x1;
inline constexpr int kShowTextA = 0x2;
inline constexpr int kShowTextB = 0x4;
inline constexpr int kShowPicture = 0x8;

// How the product buttons of a screen look (the buttons' style source):
// what they show, the fonts and colours of the caption (style 0), text A
// (style 1) and text B (style 2), the face colour of a button whose
// product has no colour, and the pictures' folder and scale.
struct ProductButtonStyle {
  platform::FontDescription font;
  COLORREF colour = 0;
  bool given = false;  // false: the host's button font at the button's size
};
struct ProductButtonLook {
  int showFlags = kShowCaption | kShowTextA | kShowTextB;
  ProductButtonStyle styles[3];
  uint32_t face = 0xFFFFFFFFu;  // kNoColour: the host's
  char pictureFolder[260] = {};
  int pictureScale = 100;
};

// A font text "face,<size><style>,<scale>%,#RRGGBB" with an optional
// ",&RRGGBB" (the face colour) after it, into a style: the size in points
// at the screen's vertical scale, the style letter's weight and slant, the
// scale as the letters' width. False (nothing changed) for a text that is
// not a font text.
bool ParseProductButtonStyle(const char* fontText, ProductButtonStyle* style, uint32_t* face);
// The order screen's look from the station's options: the content bits of
// "PrzyciskTowarowy" (bit 0 name, 1 symbol, 2 price, 3 picture), the three
// fonts of the look configuration, the picture folder and scale.
struct LocalOptionsPage;
ProductButtonLook ProductButtonLookOfOptions(const LocalOptionsPage& options);

class OvTowarButton : public OvCustomButton {
 public:
  explicit OvTowarButton(int controlId);
  ~OvTowarButton() override;

  // Lines separated by "\n": picture name (30), caption (130), texts A, B
  // and C (30 each); missing lines leave their texts empty.
  void SetText(const char* text);
  // The character-cell form: the caption on the first line, texts A and B
  // on the second (see product_buttons.cpp). 1.
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

  const char* PictureName() const { return pictureName_; }
  const char* Caption() const { return caption_; }
  const char* TextA() const { return textA_; }
  const char* TextB() const { return textB_; }
  const char* TextC() const { return textC_; }
  // The face colour (kNoColour: the host's).
  void SetColour(uint32_t colour) { colour_ = colour; }
  uint32_t Colour() const { return colour_; }

  // The look the button is drawn with (its fonts, colours and pictures'
  // folder): the screen's, which outlives it; null: the host's button font.
  void SetLook(const ProductButtonLook* look);

  int showFlags = kShowCaption | kShowTextA | kShowTextB;
  int pictureScale = 100;  // percent of the button's size

 private:
  int Text(char* out, int outSize, int width, int lines) const;
  void PaintFace(platform::Canvas& dc, int state, RECT* r);

  char pictureName_[31] = {};
  char caption_[131] = {};
  char textA_[31] = {};
  char textB_[31] = {};
  char textC_[31] = {};
  uint32_t colour_ = 0xFFFFFFFFu;
  const ProductButtonLook* look_ = nullptr;
};

// The five caption fonts all order buttons share: the buttons' logical
// font (InitButtonLogicalFont: the host's font 3 with Central
// European characters) at the screen's vertical scale. Made at the first
// paint and kept until ResetOrderButtonFonts.
struct OrderButtonFonts {
  platform::FontDescription lineOne, tableBox, bigAmount, timeLine, bottomLine;
};
const OrderButtonFonts& SharedOrderButtonFonts();
// Marks the shared fonts to be made again at the next paint (the module's
// stop, the end of the full-screen scope: the scale may change).
void ResetOrderButtonFonts();
// How many times the shared fonts were made.
int OrderButtonFontsMade();

// The order button of the open-orders board: the table button's order
// record 0 drawn as one order.
class OvZamowienieButton : public OvStolikButton {
 public:
  OvZamowienieButton(void* parent, int controlId, int tableNumber);
  ~OvZamowienieButton() override;

  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;
  // The character-cell form: a mark ("\xFB ") for a state above 0, line 1
  // and the right text, then the time line, then the big text. 1.
  int GetText(char* out, int outSize, int width, int lines) override;

  // The state picture: 28080 for state 0, 28079 for any other, none for
  // -1. The previous state.
  int SetStatePicture(int state);
  int StatePicture() const { return statePictureId_; }

  // The texts the button shows (module code page): line 1, the table
  // box, the big text at the bottom right.
  int LineOneText(char* out, int size) const;
  int BigText(char* out, int size, int64_t now) const;
  // The time line (the opening hour and the delivery address, else the
  // second moment's hour) and the bottom line (the telephone and the
  // summary, else the amount and the elapsed time).
  int TimeLineText(char* out, int size) const;
  int BottomLineText(char* out, int size, int64_t now) const;
  // The text right of line 1: the driver's number ("%d ", after his
  // picture) when the order has a driver, else the button's label.
  int RightText(char* out, int size) const;

  // The button pictures, in the order they are looked up.
  enum LinePicture { kPictureOrder, kPictureFlagged, kPictureUnflagged, kPictureDriver, kPictureTime, kLinePictures };
  bool HasLinePicture(LinePicture which) const { return linePictures_[which] != nullptr; }

 private:
  void PaintOrder(platform::Canvas& dc, RECT* r);
  void LoadLinePictures(int size);

  int state_ = -1;
  int statePictureId_ = 0;
  HostIcon* statePicture_ = nullptr;
  HostIcon* linePictures_[kLinePictures] = {};
  int linePictureSize_ = 0;
};

// Line 1 and the right text in the width between the table box and the
// right edge: both whole when they fit, else the wider one gets its share
// of the width in proportion to its own width and the other the rest.
void ShareLineWidth(int lineOne, int right, int available, int* lineOneOut, int* rightOut);

}  // namespace mesora
