// Host functions reached by the ordinals a plug-in built for the real host
// calls: the exports answer under the numbers the host's table gives them.
#include <gtest/gtest.h>

#include <cstdint>

extern "C" {
int lodrik_ord_51672(const uint16_t* flags, int count, uint8_t* bits);    // HostPackBits
int lodrik_ord_51671(const uint8_t* bits, int count, uint16_t* flags);    // HostUnpackBits
int lodrik_ord_52364(int index);                                          // HostBaudRateByIndex
int lodrik_ord_30520(const char* date, const char* time, int64_t* moment);  // HostParseDate
}

namespace {

TEST(DesignOrdinals, FunctionsAnswerUnderTheHostTablesNumbers) {
  const uint16_t flags[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  uint8_t bits[2] = {};
  EXPECT_EQ(lodrik_ord_51672(flags, 10, bits), 2);
  EXPECT_EQ(bits[0], 0x05);
  EXPECT_EQ(bits[1], 0x02);
  uint16_t back[10] = {};
  lodrik_ord_51671(bits, 10, back);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back[i], flags[i]) << i;
  EXPECT_EQ(lodrik_ord_52364(-1), 9600);
  int64_t moment = 0;
  EXPECT_EQ(lodrik_ord_30520("26.12.24", "12:00", &moment), 1);
  EXPECT_GT(moment, 0);
}

}  // namespace
