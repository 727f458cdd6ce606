// The plug-in entry starting and stopping the module, in-process against
// the stand-in host.
#include <gtest/gtest.h>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/binding.h"
#include "module/core/plugin.h"
#include "module/core/tests/plugin_fixture.h"
#include "module/inc/host_edge.h"
#include "module/app/start.h"

namespace mesora {
namespace {

using test::HostQuery;
using test::PluginTest;
using test::Utf8;

// Passing a null query and a null name record is accepted once the module has started: the second
// call still returns 0.
TEST_F(PluginTest, EveryHostFunctionBindsAndTheModuleStarts) {
  EXPECT_EQ(Plugin().missingCount, 0);
  ModuleNameRecord name{};
  EXPECT_EQ(PluginEntry(HostQuery(), &name), 0);
  EXPECT_STREQ(name.name, "Mesora");
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(PluginEntry(nullptr, nullptr), 0);
}

// Before PluginEntry has run, the configuration entry returns an error code with its top bit set,
// so it is compared as uint32_t; after a start it returns 0 and shows one box.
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

// The ordinals are recorded out of order. The ninth, 21602, is the smallest yet is absent from the
// text: the first eight recorded are kept and sorted, while later ones only raise the count.
TEST_F(PluginTest, NineMissingFunctionsListEightAscending) {
  Plugin().missingCount = 0;
  for (unsigned o : {52028u, 40101u, 35804u, 52006u, 33153u, 21609u, 30017u, 52256u, 21602u}) RecordMissingOrdinal(o);
  char text[3072];
  EXPECT_EQ(CheckMissingHostFunctions(text, sizeof text), 9);
  // Without a buffer the count comes back negated, -9 instead of 9.
  EXPECT_EQ(CheckMissingHostFunctions(nullptr, 0), -9);
  EXPECT_EQ(Utf8(text),
            "Wtyczka \"Mesora\" potrzebuje zaimportować\nfunkcje o numerach 21609, 30017, 33153, 35804, 40101, 52006, "
            "52028, 52256, z modułu głównego,\njednak moduł główny ich nie posiada. Aby naprawić tę sytuację\n"
            "zainstaluj aktualizację programu oraz wtyczki.\n\nWTYCZKA NIE ZOSTANIE ZAŁADOWANA!!!\n");
  // The start is refused, and the report names them.
  Plugin().startAttempted = false;
  // This depends on startAttempted being cleared just above, and on the nine ordinals still being
  // recorded.
  EXPECT_EQ(PluginEntry(HostQuery(), nullptr), -1);
  PluginVerify(1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(std::string(HostTestBoxText(0, 0)), "STOP!!!");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("funkcje o numerach 21609,"), std::string::npos);
}

// The stub must be in place before hooking, because the hook forwards to the browse function it
// replaced. The lambda captures nothing, so it converts to a plain function pointer, and seen is
// static so it can still be written.
TEST_F(PluginTest, ProductRegisterHookPassesEveryCodeOn) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(49);
  ASSERT_NE(d, nullptr);
  static int seen = 0;
  d->browse = [](int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
    seen = code;
    return 7;
  };
  ASSERT_EQ(HookHostRegister49(1), 0);
  EXPECT_EQ(d->browse, HostEdge<&ProductRegisterHook>);
  // Code 13 passes through the hook to the stub, whose 7 comes back unchanged.
  EXPECT_EQ(d->browse(13, 49, nullptr, nullptr, nullptr, d, nullptr, nullptr, nullptr, 0, nullptr), 7);
  EXPECT_EQ(seen, 13);
  HookHostRegister49(0);
  EXPECT_NE(d->browse, HostEdge<&ProductRegisterHook>);
  // Clears the stub from the descriptor obtained from the host.
  d->browse = nullptr;
}

}  // namespace
}  // namespace mesora
