// The plug-in entry and the compatibility checks, in-process against the
// stand-in host.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/core/binding.h"
#include "module/core/plugin.h"
#include "module/core/start.h"
#include "platform/library.h"

namespace mesora {
namespace {

std::string Utf8(const char* mazovia) {
  char out[4096];
  int n = trubek_Convert(trubek::kMazovia, trubek::kUtf8, mazovia, -1, out, sizeof out);
  return std::string(out, n < 0 ? 0 : n);
}

HostQueryFn HostQuery() {
  static platform::LibraryHandle core = platform::LoadedLibrary("liblodrik.so", "lodrik");
  return reinterpret_cast<HostQueryFn>(platform::GetProcAddress(core, 30006u));
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Plugin().missingCount;
    HostTestClearBoxes(0);
  }
  void TearDown() override {
    ModuleStop();
    PluginState& p = Plugin();
    p.missingCount = saved_;
    p.startAttempted = false;
    p.configEntry = nullptr;
    p.lastFeatureAnswer = 0xFFFFFFFF;
    ClearRecordSizeMismatches();
    HostTestClearBoxes(0);
  }
  int saved_ = 0;
};

TEST_F(PluginTest, EveryHostFunctionBindsAndTheModuleStarts) {
  EXPECT_EQ(Plugin().missingCount, 0);
  ModuleNameRecord name{};
  EXPECT_EQ(PluginEntry(HostQuery(), &name), 0);
  EXPECT_STREQ(name.name, "Mesora");
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(PluginEntry(nullptr, nullptr), 0);
}

TEST_F(PluginTest, ConfigurationEntryBeforeAndAfterStart) {
  EXPECT_EQ(static_cast<uint32_t>(PluginConfigEntry(nullptr)), 0xB669FD2Eu);
  ASSERT_EQ(PluginEntry(HostQuery(), nullptr), 0);
  EXPECT_EQ(PluginConfigEntry(nullptr), 0);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 0)), "UWAGA");
  EXPECT_EQ(std::string(HostTestBoxText(0, 1)), "Opcje konfiguracji Mesora są dostępne\nz poziomu menu głównego!");
  EXPECT_EQ(PluginProbe(123), -1);
  EXPECT_EQ(PluginRunEntry(), 0);
}

TEST_F(PluginTest, NineMissingFunctionsListEightAscending) {
  Plugin().missingCount = 0;
  for (unsigned o : {52028u, 40101u, 35804u, 52006u, 33153u, 21609u, 30017u, 52256u, 21602u}) RecordMissingOrdinal(o);
  char text[3072];
  EXPECT_EQ(CheckMissingHostFunctions(text, sizeof text), 9);
  EXPECT_EQ(CheckMissingHostFunctions(nullptr, 0), -9);
  EXPECT_EQ(Utf8(text),
            "Wtyczka \"Mesora\" potrzebuje zaimportować\nfunkcje o numerach 21609, 30017, 33153, 35804, 40101, 52006, "
            "52028, 52256, z modułu głównego,\njednak moduł główny ich nie posiada. Aby naprawić tę sytuację\n"
            "zainstaluj aktualizację programu oraz wtyczki.\n\nWTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n");
  // The start is refused, and the report names them.
  Plugin().startAttempted = false;
  EXPECT_EQ(PluginEntry(HostQuery(), nullptr), -1);
  PluginVerify(1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 0)), "STOP!!!");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("funkcje o numerach 21609,"), std::string::npos);
}

TEST_F(PluginTest, FeatureCheckKeepsTheLastAnswer) {
  char text[3072] = {};
  EXPECT_EQ(CheckHostFeatures(5, text, sizeof text), 0);  // the host answers 5
  EXPECT_EQ(CheckHostFeatures(1, text, sizeof text), 4);
  EXPECT_EQ(Utf8(text), "Program nie obsługuje cech 0x00000004,\nktóre są niezbędne dla modułu 'Mesora'.");
  EXPECT_EQ(CheckHostFeatures(-1, nullptr, 0), 4);
}

TEST_F(PluginTest, ModuleDates) {
  auto pack = [](unsigned d, unsigned m, unsigned y) { return (y << 16) | (m << 8) | d; };
  struct Case {
    uint32_t host, module;
    int exact, want;
  } cases[] = {
      {pack(19, 10, 2026), pack(19, 10, 2026), 1, 0},  {pack(20, 10, 2026), pack(19, 10, 2026), 1, -1},
      {pack(20, 10, 2026), pack(19, 10, 2026), 0, 0},  {pack(18, 10, 2026), pack(19, 10, 2026), 0, -1},
      {pack(1, 1, 2030), 0x7FFFFFFF, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckModuleDate(c.host, c.module, c.exact, nullptr, 0), c.want) << c.host;
  char text[3072];
  ASSERT_EQ(CheckModuleDate(pack(5, 3, 2026), pack(19, 10, 2026), 0, text, sizeof text), -1);
  const std::string file = Plugin().moduleFileName;
  EXPECT_EQ(Utf8(text), "Moduł '" + file + "' pochodzi z dnia 19.10.2026 r.\x07 program z dnia 05.03.2026 r.\n"
                        "Jest zatem nowszy niż program, dlatego nie zostanie załadowany!");
  ASSERT_EQ(CheckModuleDate(0, 0x7FFFFFFF, 1, text, sizeof text), -1);
  EXPECT_EQ(Utf8(text), "Ładowanie tej wersji modułu '" + file + "'\njest zabronione!");
}

TEST_F(PluginTest, RecordSizeMismatchIsAddedOnce) {
  AddRecordSizeMismatch(1024, 1000, "k9");
  AddRecordSizeMismatch(1024, 1000, "k9");
  EXPECT_EQ(Plugin().sizeMismatches.size(), 1u);
  EXPECT_EQ(CheckRecordSizes(nullptr, 0), -1);
  EXPECT_EQ(CheckModuleBuildDate(), -1);
}

TEST_F(PluginTest, ProductRegisterHookPassesEveryCodeOn) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(49);
  ASSERT_NE(d, nullptr);
  static int seen = 0;
  d->browse = [](int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
    seen = code;
    return 7;
  };
  ASSERT_EQ(HookHostRegister49(1), 0);
  EXPECT_EQ(d->browse, &ProductRegisterHook);
  EXPECT_EQ(d->browse(13, 49, nullptr, nullptr, nullptr, d, nullptr, nullptr, nullptr, 0, nullptr), 7);
  EXPECT_EQ(seen, 13);
  HookHostRegister49(0);
  EXPECT_NE(d->browse, &ProductRegisterHook);
  d->browse = nullptr;
}

TEST(Binding, TimeSourceAsksTheHostOnce) {
  const int before = Time64SourceBindings();
  int64_t a = Time64();
  int64_t b = Time64();
  EXPECT_LE(a, b);
  EXPECT_LE(Time64SourceBindings() - before, 1);
  EXPECT_EQ(Time64SourceBindings(), 1);
}

TEST(Binding, CallThroughAnEmptySlotNamesTheOrdinal) {
  int slot = -1;
  for (int i = 0; i < hostapi::kSlotCount; ++i)
    if (hostapi::kSlotInfo[i].ordinal == 52006) slot = i;
  ASSERT_GE(slot, 0);
  void* kept = hostapi::g_hostSlots[slot];
  hostapi::g_hostSlots[slot] = nullptr;
  try {
    HostPackedDate("Oct 19 2026");
    ADD_FAILURE() << "no exception";
  } catch (const UnboundHostFunction& e) {
    EXPECT_EQ(e.ordinal(), 52006u);
    EXPECT_NE(std::string(e.what()).find("52006"), std::string::npos);
  }
  hostapi::g_hostSlots[slot] = kept;
}

}  // namespace
}  // namespace mesora
