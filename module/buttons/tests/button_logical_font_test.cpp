// The order and table buttons' logical font: its bytes as filled and the
// fonts made from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/buttons/button_faces.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;

TEST(ButtonLogicalFont, FillsTheLogicalFontByteForByte) {
  LogicalFont font;
  std::memset(&font, 0xAB, sizeof font);  // what was there is cleared
  InitButtonLogicalFont(&font);
  unsigned char bytes[sizeof font];
  std::memcpy(bytes, &font, sizeof font);

  const std::string face = HostGetFont(3);
  ASSERT_FALSE(face.empty());
  ASSERT_LT(face.size(), sizeof font.faceName);
  unsigned char expected[60] = {};
  expected[23] = 0xEE;  // character set 238, Central European
  expected[24] = 3;     // output precision
  expected[25] = 2;     // clip precision
  expected[26] = 0xC0;  // quality
  expected[27] = 2;     // pitch and family
  std::memcpy(expected + 28, face.data(), face.size());
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;

  // Bytes 23-26 read as a little-endian word are the style word.
  uint32_t style = 0;
  for (int i = 3; i >= 0; --i) style = style << 8 | bytes[23 + i];
  EXPECT_EQ(style, 0xC00203EEu);

  InitButtonLogicalFont(nullptr);  // no record, nothing written
}

TEST(ButtonLogicalFont, FontsMadeFromItKeepTheFaceAndCharacterSet) {
  const struct {
    int height, weight;
    int heightOut, weightOut;
  } cases[] = {
      {16, 400, 16, 400},  // the table caption
      {20, 700, 20, 700},  // bold order line
      {-12, 800, -12, 800},  // an em height stays one
      {0, 0, 0, FW_NORMAL},  // no weight: normal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + "/" + std::to_string(c.weight));
    const platform::FontDescription f = ButtonLogicalFont(c.height, c.weight);
    EXPECT_EQ(f.face, HostGetFont(3));
    EXPECT_EQ(f.height, c.heightOut);
    EXPECT_EQ(f.weight, c.weightOut);
    EXPECT_EQ(f.charSet, EASTEUROPE_CHARSET);
    EXPECT_EQ(f.widthPercent, 100);
    EXPECT_FALSE(f.italic);
    EXPECT_FALSE(f.underline);
    EXPECT_EQ(f.angle, 0);
  }
}

}  // namespace
