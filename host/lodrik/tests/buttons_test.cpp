// The host's owner-drawn button classes and drawing functions, called as a
// plug-in calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hostapi/buttons.h"
#include "platform/canvas.h"

extern "C" {
// These declarations are written out by hand, and a C name carries no parameter types, so one that
// differs from its export would still link; change both together.
const char* lodrik_ord_40035(int index);
uint32_t lodrik_ord_60800(uint32_t colour, int amount);
int lodrik_ord_60801(BevelDescriptor* bevel);
void lodrik_ord_60802(platform::Canvas* canvas, RECT* area, int state, BevelDescriptor* bevel);
void lodrik_ord_60803(BevelDescriptor* bevel);
void lodrik_ord_60804(platform::Canvas* canvas, const RECT* area, uint32_t colour, int opacity);
int lodrik_ord_60805(int boxHeight, int boxWidth);
HostIcon* lodrik_ord_60806(int resourceId, int size);
void lodrik_ord_60807(HostIcon* icon);
void lodrik_ord_60808(platform::Canvas* canvas, const HostIcon* icon, int x, int y, int size);
int lodrik_ord_60809(int mode, double value, char* out, int size, int decimals, int group);
}

namespace {

TEST(HostButtons, ShadesFollowTheirFormula) {
  struct Case {
    uint32_t colour;
    int amount;
    uint32_t shade;
  };
  // Each channel is worked out on its own and the division drops the fraction: for 0x88 (136), -40
  // gives 136 * 60 / 100 = 81 (0x51) and 7 gives 136 + 119 * 7 / 100 = 144 (0x90).
  const Case cases[] = {
      {0x88FFA0, -40, 0x519960},      // c * 60 / 100
      {0x88FFA0, -20, 0x6CCC80},      // c * 80 / 100
      {0x88FFA0, 7, 0x90FFA6},        // c + (255 - c) * 7 / 100
      {0x88FFA0, 12, 0x96FFAB},       // c + (255 - c) * 12 / 100
      {0xC8FFC0C0, -40, 0xC8997373},  // the opacity byte is kept
      {0x123456, 0, 0x123456},
      {0x123456, -300, 0x000000},     // clamped to -100
      {0x123456, 300, 0xFFFFFF},
      {0xFFFFFFFF, -40, 0xFFFFFFFF},  // no colour stays none
  };
  for (const Case& c : cases) EXPECT_EQ(lodrik_ord_60800(c.colour, c.amount), c.shade) << std::hex << c.colour;
}

TEST(HostButtons, NumberTextsUseADecimalComma) {
  struct Case {
    double value;
    int decimals, group;
    const char* text;
  };
  // Halves round away from zero (0.125 to 0,13, -2.5 to -3), and a value rounded to zero loses its
  // minus sign. Rounding comes before grouping: 999.5 becomes 1000, then 1.000. A group of -1
  // means no separator.
  const Case cases[] = {
      {12.5, 2, -1, "12,50"},     {150, 2, -1, "150,00"},  {150, 0, -1, "150"},
      {0.125, 2, -1, "0,13"},     {-2.5, 0, -1, "-3"},     {-0.001, 2, -1, "0,00"},
      {1234567.891, 2, ' ', "1 234 567,89"},              {999.5, 0, '.', "1.000"},
  };
  for (const Case& c : cases) {
    char out[32];
    EXPECT_EQ(lodrik_ord_60809(0, c.value, out, sizeof out, c.decimals, c.group),
              static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(out, c.text);
  }
  // "12,50" needs six bytes with its terminator; in five the answer is -1 and the buffer becomes
  // an empty text, not a cut number.
  char small[5] = "xxxx";
  EXPECT_EQ(lodrik_ord_60809(0, 12.5, small, sizeof small, 2, -1), -1);
  EXPECT_STREQ(small, "");
}

TEST(HostButtons, IconsBySizeAndId) {
  EXPECT_EQ(lodrik_ord_60805(0, 100), 0);
  EXPECT_EQ(lodrik_ord_60805(20, 100), 16);
  // The boxes 20 and 52 high give four less than their height; this one gives 20, half its width,
  // and not 26.
  EXPECT_EQ(lodrik_ord_60805(30, 40), 20);
  EXPECT_EQ(lodrik_ord_60805(52, 200), 48);
  EXPECT_EQ(lodrik_ord_60806(1, 16), nullptr);
  EXPECT_EQ(lodrik_ord_60806(28032, 0), nullptr);
  for (int id : {28032, 28082, 28130, 28097, 28140}) {
    HostIcon* icon = lodrik_ord_60806(id, 24);
    ASSERT_NE(icon, nullptr) << id;
    platform::Canvas canvas(40, 40);
    lodrik_ord_60808(&canvas, icon, 8, 8, 24);
    // A null icon must draw nothing: pixels painted from 0,0 would fall outside the square from 8
    // up to 32 that the scan below allows.
    lodrik_ord_60808(&canvas, nullptr, 0, 0, 24);
    int painted = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (canvas.Pixel(x, y) != 0xFFFFFF) {
          ++painted;
          EXPECT_TRUE(x >= 8 && x < 32 && y >= 8 && y < 32) << id << " " << x << "," << y;
        }
    EXPECT_GT(painted, 50) << id;
    lodrik_ord_60807(icon);
  }
}

TEST(HostButtons, BevelFrameAndAlphaFill) {
  // The frame shades differ so that one pixel tells its band: the first two are the outer and
  // inner dark bands, the fourth and fifth the inner and outer light ones.
  BevelDescriptor bevel{0x000040, 0x000080, 0x00C000, 0x0000C0, 0x0000FF, 0, 0x0280FFFF, nullptr};
  platform::Canvas canvas(40, 40);
  RECT r{0, 0, 40, 40};
  lodrik_ord_60802(&canvas, &r, 0, &bevel);  // not prepared: nothing
  EXPECT_EQ(r, (RECT{0, 0, 40, 40}));
  ASSERT_EQ(lodrik_ord_60801(&bevel), 0);
  lodrik_ord_60802(&canvas, &r, kButtonNoFrame, &bevel);
  EXPECT_EQ(r, (RECT{0, 0, 40, 40}));
  lodrik_ord_60802(&canvas, &r, 0, &bevel);
  // Two bands of two pixels: light at the top left, dark at the bottom right.
  EXPECT_EQ(r, (RECT{4, 4, 36, 36}));
  EXPECT_EQ(canvas.Pixel(20, 0), 0x0000FFu);
  EXPECT_EQ(canvas.Pixel(20, 2), 0x0000C0u);
  EXPECT_EQ(canvas.Pixel(20, 39), 0x000040u);
  EXPECT_EQ(canvas.Pixel(20, 37), 0x000080u);
  // A fresh rectangle, because the call above shrank r to the area inside the frame. Pressed turns
  // the light round, so the top edge takes the outer dark shade.
  RECT pressed{0, 0, 40, 40};
  lodrik_ord_60802(&canvas, &pressed, kButtonPressed, &bevel);
  EXPECT_EQ(canvas.Pixel(20, 0), 0x000040u);
  lodrik_ord_60803(&bevel);
  EXPECT_EQ(bevel.prepared, nullptr);

  platform::Canvas white(10, 10);
  const RECT all{0, 0, 10, 10};
  lodrik_ord_60804(&white, &all, 0x000000, 0x80);
  // Black at opacity 128 of 255 over white leaves 255 - 128 = 127 in a channel; the tolerance
  // allows for rounding in the blend.
  const uint32_t half = white.PixelArgb(5, 5) & 0xFF;
  EXPECT_NEAR(static_cast<int>(half), 127, 2);
  EXPECT_STREQ(lodrik_ord_40035(3), "DejaVu Sans");
}

// Records which paint hooks run, in what order and with what state. Overriding Paint hides the
// inherited overloads of that name, so the using declaration brings them back into view.
class ProbeButton : public OvCustomButton {
 public:
  ProbeButton() : OvCustomButton(17665, 5, 0) {}
  void Paint(platform::Canvas& dc, int state, RECT* r) override {
    order += "P";
    paintedState = state;
  }
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override { order += "B"; }
  using OvCustomStatic::Paint;
  std::string order;
  int paintedState = -1;
};

TEST(HostButtons, RuntimePaintAndPointerState) {
  ProbeButton b;
  b.Refresh();
  EXPECT_EQ(b.PendingRefresh(), 1);
  b.OnMouse(1, 5, 5);
  platform::Canvas canvas(20, 20);
  // Painting through the base reference runs background, then face; it also stores the rectangle
  // as the control's own and clears the pending refresh.
  HostControlObject& control = b;
  control.Paint(canvas, RECT{2, 3, 12, 13});
  EXPECT_EQ(b.order, "BP");
  EXPECT_EQ(b.paintedState & kButtonPressed, kButtonPressed);
  EXPECT_EQ(b.Rect(), (RECT{2, 3, 12, 13}));
  EXPECT_EQ(b.PendingRefresh(), 0);
  b.OnMouse(2, 5, 5);
  EXPECT_EQ(b.State() & kButtonPressed, 0);
  EXPECT_EQ(b.AcceptsFocus(), 0);

  // The scale is in thousandths: 16 * 1500 / 1000 = 24 across and 16 * 1250 / 1000 = 20 down. A
  // second argument of 96 changes nothing, 192 halves the result, and -4.5 rounds to -5.
  OvAdjustableProxy::SetScreenScale(1500, 1250);
  EXPECT_EQ(b.ScaleX(16, 0), 24);
  EXPECT_EQ(b.ScaleY(16, 0), 20);
  EXPECT_EQ(b.ScaleX(16, 96), 24);
  EXPECT_EQ(b.ScaleX(16, 192), 12);
  EXPECT_EQ(b.ScaleX(-3, 0), -5);
  // The scale is set for the class, not for this button, so it is put back before other tests run.
  OvAdjustableProxy::SetScreenScale(1000, 1000);
  EXPECT_EQ(b.ScaleX(16, 0), 16);
}

}  // namespace
