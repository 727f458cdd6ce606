// The module's template block and hint tables as handed to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/plugin.h"
#include "module/templates/templates.h"

namespace {

// The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
// otherwise run into the sign bit of int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

TEST(TemplateBlockTest, TrailerPointsAtTheBlockThePathAndTheHints) {
  const TemplateBlockTrailer* t = mesora::GetDialogTemplateBlock();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(t->magic, 4), "DLG0");
  EXPECT_EQ(t->block, mesora::TemplateBlockData());
  EXPECT_EQ(t->modulePath, mesora::Plugin().modulePath);
  EXPECT_EQ(mesora::GetDialogTemplateBlock(), t);

  const uint8_t* block = mesora::TemplateBlockData();
  const std::size_t length = Le32(block);
  // The length word counts neither itself nor the closing magic: 4 bytes before and 4 after.
  EXPECT_EQ(mesora::TemplateBlockSize(), 4 + length + 4);
  EXPECT_EQ(0, std::memcmp(block + 4 + length, "DLG0", 4));
  EXPECT_EQ(mesora::TemplateCount(), 179);

  // Numbers 3 to 123 without a gap make 121 hints, so the hint at index i has number 3 + i.
  ASSERT_EQ(t->hintCount, 121);
  for (int i = 0; i < t->hintCount; ++i) {
    EXPECT_EQ(t->hints[i].number, 3 + i);
    EXPECT_NE(t->hints[i].text, nullptr);
  }
}

TEST(TemplateBlockTest, MenuHintTableHasTheFourEntries) {
  const TemplateHintTable* m = mesora::MenuHintTable();
  EXPECT_EQ(m->reserved, 0);
  ASSERT_EQ(m->count, 4);
  EXPECT_EQ(m->entries[0].number, 9999);
  EXPECT_STREQ(m->entries[0].text, "Obsługa restauracji"_mz);
  EXPECT_EQ(m->entries[1].number, 9998);
  EXPECT_STREQ(m->entries[1].text, "Raport z rachunków zamkniętych"_mz);
  EXPECT_EQ(m->entries[2].number, 1);
  EXPECT_EQ(m->entries[3].number, 2);
  EXPECT_NE(std::strstr(m->entries[2].text, "-wh=kiosk"), nullptr);
  // Each of the two option hints holds one hard space of the renderer.
  for (int i = 2; i < 4; ++i) {
    const std::string text = m->entries[i].text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xFF'), 1) << text;
  }
}

// The element properties: its controls and the number fields' limits, read
// from the block the host is handed.
TEST(TemplateBlockTest, ElementPropertiesLimitPlaceAndTurn) {
  const uint8_t* block = mesora::TemplateBlockData();
  const std::size_t length = Le32(block);
  // Templates follow one another after the length word. Each starts with a 16-bit size that leaves
  // out its own first 4 bytes, so the next one lies 4 + size further on; the template's number is
  // at offset 6.
  const uint8_t* p = block + 4;
  const uint8_t* end = p + length;
  auto le16 = [](const uint8_t* q) { return static_cast<int>(q[0] | q[1] << 8); };
  while (p < end && le16(p + 6) != 32173) p += 4 + le16(p);
  ASSERT_LT(p, end);
  const int count = le16(p + 2);
  EXPECT_EQ(count, 31);
  const uint8_t* c = p + 24;
  while (*c) ++c;
  // The controls have no index and must be walked in order from the byte after the title's
  // terminating zero.
  ++c;  // past the title
  std::vector<std::vector<int>> limits;
  for (int i = 0; i < count; ++i) {
    const int type = le16(c);
    const uint8_t* caption = c + 20;
    // A control of type 5 has a 4-byte head in front of its usual fields, with the length of the
    // rest at offset 2. Its id and format therefore lie 4 bytes later, and its caption starts only
    // after that whole length.
    if (type == 5) {
      const int total = le16(c + 2);
      const uint8_t* format = c + 4 + 20;
      const int kind = le16(format + 8);
      const int id = le16(c + 4 + 2);
      if (kind == 6)
        limits.push_back({id, static_cast<int16_t>(le16(format + 16)), static_cast<int16_t>(le16(format + 18))});
      // Kind 10 stores its limits in 32 bits, which -360000 to 360000 needs; kind 6 has 16-bit
      // limits. The casts restore the sign that the unsigned reads lose.
      if (kind == 10)
        limits.push_back({id, static_cast<int32_t>(Le32(format + 16)), static_cast<int32_t>(Le32(format + 20))});
      caption = c + 4 + total;
    }
    while (*caption) ++caption;
    c = caption + 1;
  }
  const std::vector<std::vector<int>> place = {{17666, 0, 9999}, {17667, 0, 9999}, {17668, -360000, 360000}};
  for (const auto& want : place) EXPECT_NE(std::find(limits.begin(), limits.end(), want), limits.end()) << want[0];
}
}  // namespace
