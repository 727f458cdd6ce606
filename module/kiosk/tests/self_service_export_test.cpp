// The block of the kiosk's product choices handed to an outside caller:
// its header of sizes and self-addresses below 2 GiB, section 0 from the
// module's warehouse settings, sections 1 and 2 from the data items one
// above each variant's own, and a refused item handing out nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/opcje.h"
#include "module/kiosk/self_service_export.h"
#include "module/kiosk/tests/kiosk_fixture.h"

extern "C" int mesora_ord_40144(mesora::SelfServiceConfigBlock** out);
extern "C" void mesora_ord_40145(mesora::SelfServiceConfigBlock* block);

namespace mesora::test {
namespace {

class SelfServiceExportTest : public KioskTest {
 protected:
  void TearDown() override {
    COpcjeOgolne::ForgetLoaded();
    KioskTest::TearDown();
  }
};

uint16_t Word(const uint8_t* p, int n) {
  uint16_t v;
  std::memcpy(&v, p + 2 * n, 2);
  return v;
}

TEST_F(SelfServiceExportTest, SectionsComeFromSettingsAndTheItemsAboveTheVariants) {
  {
    COpcjeOgolne settings;
    settings.Load();
    settings.Data().warehouses[2] = 1;
    settings.Data().warehouses[99] = 1;
    settings.Save();
  }
  uint16_t w1[101] = {}, w2[101] = {};
  w1[5] = 1;
  w2[7] = 1;
  ASSERT_EQ(HostReadWriteDataItem(0, 493, w1, sizeof w1), 0);
  ASSERT_EQ(HostReadWriteDataItem(0, 494, w2, sizeof w2), 0);
  uint8_t g1[57] = {0x81};
  ASSERT_EQ(HostReadWriteDataItem(0, 483, g1, sizeof g1), 0);
  uint8_t c2[8192] = {};
  c2[8191] = 0x40;
  ASSERT_EQ(HostReadWriteDataItem(0, 474, c2, sizeof c2), 0);

  SelfServiceConfigBlock* b = nullptr;
  ASSERT_EQ(mesora_ord_40144(&b), 0);
  ASSERT_NE(b, nullptr);
  const auto base = reinterpret_cast<uintptr_t>(b);
  EXPECT_LT(base + sizeof *b, uintptr_t{1} << 31) << "the block lies below 2 GiB";
  const uint32_t offsets[3][3] = {{16974, 17176, 17233}, {8523, 8725, 8782}, {72, 274, 331}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(b->sections[s].sizes[0], 100);
    EXPECT_EQ(b->sections[s].sizes[1], 450);
    EXPECT_EQ(b->sections[s].sizes[2], 65536);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b->sections[s].buffers[k], base + offsets[s][k]) << s << "/" << k;
  }
  // Section 0: only the warehouses the settings enable; its groups and categories 0.
  for (int n = 0; n < 100; ++n) EXPECT_EQ(Word(b->section0Warehouses, n), n == 2 || n == 99 ? 1 : 0) << n;
  for (uint8_t x : b->section0Groups) EXPECT_EQ(x, 0);
  EXPECT_EQ(Word(b->section1Warehouses, 5), 1);
  EXPECT_EQ(Word(b->section2Warehouses, 7), 1);
  EXPECT_EQ(b->section1Groups[0], 0x81);
  EXPECT_EQ(b->section2Categories[8191], 0x40);
  EXPECT_EQ(b->section1Categories[8191], 0);
  mesora_ord_40145(b);
}

TEST_F(SelfServiceExportTest, TheBuiltModuleExportsIt) {
  const std::string path = std::string(MESORA_BIN_DIR) + "/libmesora.so";
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_NE(dlsym(module, "mesora_ord_40144"), nullptr);
  EXPECT_NE(dlsym(module, "mesora_ord_40145"), nullptr);
  dlclose(module);
}

TEST_F(SelfServiceExportTest, NothingIsHandedOutWithoutAPlaceToPutIt) {
  EXPECT_EQ(mesora_ord_40144(nullptr), -1);
  mesora_ord_40145(nullptr);  // ignored
}

}  // namespace
}  // namespace mesora::test
