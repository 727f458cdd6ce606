// Host services of the general settings: font texts, the host's settings
// record, rounding, paths and the sound journal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "host/lodrik/tests/store_fixture.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/look_font.h"

// Takes the type from the header's declaration, so an ordinal declared here cannot drift from the
// signature of the function it stands for.
#define HOST_EXPORT_OF(ordinal, name) extern "C" decltype(lodrik::name) lodrik_ord_##ordinal;
HOST_EXPORT_OF(40087, HostFormatFontText)
HOST_EXPORT_OF(40080, HostParseFontText)
HOST_EXPORT_OF(52336, HostSyncSettingsRecord)
HOST_EXPORT_OF(52179, HostRoundMoney)
HOST_EXPORT_OF(52585, HostPluralForm)
HOST_EXPORT_OF(52015, HostJoinPath)
HOST_EXPORT_OF(52171, HostPlayTones)
HOST_EXPORT_OF(60900, PlaySoundA)
HOST_EXPORT_OF(60950, HostTestPlayedSounds)

namespace {

// Each text is parsed and then formatted back to the same characters. The text has red first,
// while the number has red in its lowest byte: #102030 becomes 0x302010. An empty face before the
// first comma is accepted.
TEST(HostFontText, ParsesAndFormatsTheLookFontTexts) {
  struct Case {
    const char* text;
    const char* face;
    int size;
    char style;
    int scale;
    uint32_t colour;
  } cases[] = {
      {",10b,85%,#000080", "", 10, 'b', 85, 0x800000},
      {"DejaVu Sans,9n,100%,#800000", "DejaVu Sans", 9, 'n', 100, 0x000080},
      {"Serif,12x,70%,#102030", "Serif", 12, 'x', 70, 0x302010},
  };
  for (const Case& c : cases) {
    LookFontRecord f{};
    ASSERT_EQ(lodrik_ord_40080(&f, c.text), 0) << c.text;
    EXPECT_STREQ(f.face, c.face);
    EXPECT_EQ(f.size, c.size);
    EXPECT_EQ(f.style, c.style);
    EXPECT_EQ(f.scale, c.scale);
    EXPECT_EQ(f.colour, c.colour);
    char back[64];
    EXPECT_STREQ(lodrik_ord_40087(back, sizeof back, &f), c.text);
  }
  // The value 33 shows that a refused text leaves the size already in the record alone.
  LookFontRecord kept{};
  kept.size = 33;
  for (const char* bad : {"", "Arial", "Arial,10q,85%,#000080", "Arial,10b,85%,#00008", "Arial,10b,85%,#000080x",
                          "Arial,b,85%,#000080"})
    EXPECT_EQ(lodrik_ord_40080(&kept, bad), -1) << bad;
  EXPECT_EQ(kept.size, 33);
  // Eight bytes hold seven characters and the terminator, so the longer text is cut to fit and
  // still ended.
  char small[8];
  lodrik_ord_40087(small, sizeof small, &kept);
  EXPECT_EQ(std::strlen(small), 7u);
}

TEST(HostRounding, HalvesAwayFromZeroAtTheScale) {
  EXPECT_EQ(lodrik_ord_52179(12.5, 1), 13);
  EXPECT_EQ(lodrik_ord_52179(-12.5, 1), -13);
  EXPECT_EQ(lodrik_ord_52179(10000.2, 1), 10000);
  EXPECT_EQ(lodrik_ord_52179(1.005001, 100), 1.01);
}

// The sign is ignored. Only 1 itself takes the first form, so 21 takes the last one. A last digit
// of 2 to 4 takes the middle form, except for 12 to 14, also at the end of a longer number such as
// 112. INT32_MIN is listed because its magnitude does not fit an int32_t; it ends in 48 and so
// takes the last form.
TEST(HostPlurals, PolishFormsOfACount) {
  const std::pair<int, const char*> cases[] = {{1, "1"},     {2, "2-4"},   {4, "2-4"},   {5, "5+"},   {0, "5+"},
                                               {11, "5+"},   {12, "5+"},   {14, "5+"},   {21, "5+"},  {22, "2-4"},
                                               {104, "2-4"}, {112, "5+"},  {-3, "2-4"},  {-1, "1"},   {INT32_MIN, "5+"}};
  for (auto [n, form] : cases) EXPECT_STREQ(lodrik_ord_52585(n, "1", "2-4", "5+"), form) << n;
}

// Exactly one separator stands between the parts, an empty folder adds none, and a second name
// that is already a full path replaces the folder.
TEST(HostPaths, JoinKeepsFullNames) {
  char out[260];
  EXPECT_STREQ(lodrik_ord_52015(out, "/data/ini", "Lodrik.INI"), "/data/ini/Lodrik.INI");
  EXPECT_STREQ(lodrik_ord_52015(out, "/data/ini/", "Lodrik.INI"), "/data/ini/Lodrik.INI");
  EXPECT_STREQ(lodrik_ord_52015(out, "", "Lodrik.INI"), "Lodrik.INI");
  EXPECT_STREQ(lodrik_ord_52015(out, "/data", "/etc/x"), "/etc/x");
}

using HostSettingsRecord = HostDataFolder;

// The sync call takes no buffer: it works on the one attached to the descriptor, which is why
// changes show through the record pointer. Mode -1 reads, 1 writes and 0 is refused.
TEST_F(HostSettingsRecord, ReadsZerosFirstAndKeepsWhatWasWritten) {
  RegisterDescriptor* d = lodrik::HostGetRegisterDescriptor(64);
  ASSERT_NE(d, nullptr);
  auto* record = static_cast<uint8_t*>(lodrik::HostInitRegisterBuffer(d, 255));
  ASSERT_NE(record, nullptr);
  // A nonzero byte beforehand proves that reading a record never written fills in zeros instead of
  // leaving memory as it was.
  record[605] = 7;
  ASSERT_EQ(lodrik_ord_52336(-1), 0);
  EXPECT_EQ(record[605], 0);
  // Reading a record never written leaves the data folder as it was.
  EXPECT_FALSE(std::filesystem::exists(Path("CONFIG")));
  record[605] = 1;
  ASSERT_EQ(lodrik_ord_52336(1), 0);
  // Clearing the byte in memory means the 1 checked below can only come from the stored record.
  record[605] = 0;
  ASSERT_EQ(lodrik_ord_52336(-1), 0);
  EXPECT_EQ(record[605], 1);
  EXPECT_EQ(lodrik_ord_52336(0), -1);
}

// Argument 1 returns the journal and empties it, so the first call drops entries of earlier tests
// and the last one finds nothing. Tones are groups of three numbers ended by a 0 in first place.
// An empty sound name leaves no entry, but a file that does not exist does, with its flags in
// decimal: 0x20001 is 131073.
TEST(HostSounds, TheJournalRecordsWhatWasPlayed) {
  setenv("ORVANTA_SOUND", "off", 1);
  lodrik_ord_60950(1);
  const int32_t tones[] = {440, 10, 1, 880, 20, 0, 0};
  EXPECT_EQ(lodrik_ord_52171(tones), 0);
  EXPECT_EQ(lodrik_ord_60900("", nullptr, 0x20001), 0);
  EXPECT_EQ(lodrik_ord_60900("/nonexistent/alarm.wav", nullptr, 0x20001), 0);
  EXPECT_EQ(std::string(lodrik_ord_60950(1)), "tones:440/10/1,880/20/0;sound:/nonexistent/alarm.wav/131073;");
  EXPECT_EQ(std::string(lodrik_ord_60950(0)), "");
}

}  // namespace
