// The 1-Wire key readers over the key adapter of our own: the key's text,
// a key taken off, the USB reader's own code, the start checks and a stop
// that does not wait for a stuck bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/login/login_onewire.h"
#include "module/login/login_protocols.h"
#include "module/login/login_reader.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/login/tests/reader_peer.h"
#include "tools/onewire-fake/onewire_fake.h"

namespace {

using namespace mesora;

const uint8_t kKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const uint8_t kReaderOwn[8] = {0x81, 0, 0, 0, 0, 0, 0, 0x42};

class OneWire : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestClearBoxes(0);
    LogerClearConfig();
    OneWireFakeReset();
    HostTestSetDriverLibrary("IBFS32.DLL", ONEWIRE_FAKE_PATH);
    ReaderTimeScale() = 10;
  }
  void TearDown() override {
    LogerStopWaitMs() = 2000;
    ReaderTimeScale() = 100;
    LogerOff();
    test::WaitUntil([] { return Loger().control[0] != 1; });
    LogerClearConfig();
    HostTestSetDriverLibrary("IBFS32.DLL", nullptr);
    OneWireFakeReset();
    DataFolderTest::TearDown();
  }
  static std::string Identifier() {
    char code[kIdentifierSize];
    return LogerGetInput(code) ? code : "";
  }
  static LogerStartParams Params(int type, int16_t keyPresence) {
    LogerStartParams p;
    p.readerType = type;
    p.keyPresence = keyPresence;
    p.mera.keyPresence = keyPresence;
    return p;
  }
  // Waits until the reader looked at the bus n more times.
  static void Polls(int n) {
    const int from = OneWireFakeSessions(nullptr);
    EXPECT_TRUE(test::WaitUntil([&] { return OneWireFakeSessions(nullptr) >= from + n; }));
  }
  static std::string Box(int field) {
    const int n = HostTestBoxCount(0);
    return n > 0 ? HostTestBoxText(n - 1, field) : "";
  }
};

TEST(OneWireKeys, LastRomByteFirst) {
  char text[17];
  RomToText(kKey, text);
  EXPECT_STREQ(text, "EFCDAB8967452301");
}

TEST_F(OneWire, KeyOnAndOff) {
  // option 0: the key must stay; option 1: only for the login
  for (int16_t presence : {0, 1}) {
    OneWireFakeSetKeys(kKey, 1);
    IniFileCall(2, "Loger", "Param", "%s", "1,0,0,0,0,3");
    ASSERT_EQ(LogerStart(Params(kReaderOneWire, presence)), 1);
    EXPECT_EQ(Identifier(), "EFCDAB8967452301");  // the start waits for it
    int type = 0;
    OneWireFakeSessions(&type);
    EXPECT_EQ(type, 6);  // adapter choice 3: USB
    OneWireFakeSetKeys(nullptr, 0);
    if (presence == 0) {
      EXPECT_TRUE(test::WaitUntil([] { return Identifier().empty(); }, 1000));
    } else {
      Polls(3);
      EXPECT_EQ(Identifier(), "EFCDAB8967452301");
    }
    LogerOff();
    EXPECT_EQ(+Loger().control[0], -1);
    EXPECT_EQ(LoadedOneWireDriver(), nullptr);  // the thread unloaded it
  }
}

TEST_F(OneWire, UsbReaderSkipsItsOwnCode) {
  uint8_t both[16];
  std::memcpy(both, kReaderOwn, 8);
  std::memcpy(both + 8, kKey, 8);
  OneWireFakeSetKeys(both, 2);
  LogerStartParams p = Params(kReaderMeraUsb, 0);
  RomToText(kReaderOwn, p.mera.readerCode);
  ASSERT_EQ(LogerStart(p), 1);
  EXPECT_EQ(Identifier(), "EFCDAB8967452301");
  OneWireFakeSetKeys(kReaderOwn, 1);  // only the reader: no key
  EXPECT_TRUE(test::WaitUntil([] { return Identifier().empty(); }, 1000));
}

TEST_F(OneWire, StartChecks) {
  struct Case {
    bool library, adapter;
    int busy, setup, started;
    const char* box;
  } cases[] = {
      {false, true, 0, 1, 0, "Nie mozna zaladowac biblioteki: IBFS32.DLL"},
      {true, false, 0, 1, 0, "Do komputera nie podłączono czytnika pastylek"},
      {true, true, 3, 1, 1, ""},
      {true, true, 60, 1, 0, "Nie udało się zainicjować czytnika pastylek Dallas."},
      {true, true, 0, 0, 1, "Błąd w czasie SETUP-u czytnika pastylek Dallas."},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    OneWireFakeReset();
    OneWireFakeSetKeys(kKey, 1);
    OneWireFakeSetAdapter(c.adapter);
    OneWireFakeSetBusy(c.busy);
    OneWireFakeSetSetupAnswer(c.setup);
    HostTestSetDriverLibrary("IBFS32.DLL", c.library ? ONEWIRE_FAKE_PATH : nullptr);
    if (!c.library) HostTestQueueAnswer(0x5005);  // "Strona producenta", the fourth button
    IniFileCall(2, "Loger", "StronaProducenta", "%s", "https://example.invalid/sterowniki");
    EXPECT_EQ(LogerStart(Params(kReaderOneWire, 0)), c.started) << c.box;
    EXPECT_NE(Box(1).find(c.box), std::string::npos) << Box(1);
    if (!c.library) {
      EXPECT_STREQ(HostTestBrowserLog(1), "https://example.invalid/sterowniki;");
    }
    LogerOff();
  }
}

// Without the driver library each of the missing-driver box's own buttons,
// answered as the host answers them, opens its address; "OK" and Esc none.
TEST_F(OneWire, EachButtonOfTheMissingDriverBoxOpensItsAddress) {
  IniFileCall(2, "Loger", "SterownikWin32", "%s", "https://example.invalid/win32");
  IniFileCall(2, "Loger", "SterownikWin64", "%s", "https://example.invalid/win64");
  IniFileCall(2, "Loger", "StronaProducenta", "%s", "https://example.invalid/sterowniki");
  HostTestSetDriverLibrary("IBFS32.DLL", nullptr);
  const struct {
    int answer;
    const char* opened;
  } cases[] = {{0x5009, ""},
               {0x5003, "https://example.invalid/win32;"},
               {0x5004, "https://example.invalid/win64;"},
               {0x5005, "https://example.invalid/sterowniki;"},
               {0x5002, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.answer);
    HostTestClearBoxes(0);
    HostTestBrowserLog(1);
    HostTestQueueAnswer(c.answer);
    EXPECT_EQ(LogerStart(Params(kReaderOneWire, 0)), 0);
    EXPECT_NE(Box(1).find("[0:~O~K][1:Sterownik Win~3~2][2:Sterownik Win~6~4][3:~S~trona producenta]"),
              std::string::npos)
        << Box(1);
    EXPECT_STREQ(HostTestBrowserLog(1), c.opened);
    LogerOff();
  }
}

TEST_F(OneWire, StopDoesNotWaitForAStuckBus) {
  OneWireFakeSetKeys(kKey, 1);
  ASSERT_EQ(LogerStart(Params(kReaderOneWire, 0)), 1);
  OneWireFakeSetSearchDelay(1500);
  Polls(1);
  LogerStopWaitMs() = 100;
  const auto start = std::chrono::steady_clock::now();
  LogerOff();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(1200));
  EXPECT_EQ(Loger().active, 0);
  EXPECT_NE(Read(LogFile()).find("LogerOff - w"), std::string::npos);
  // No reader starts over the thread left behind; once the bus answers it
  // ends by itself and the next start runs.
  EXPECT_EQ(LogerStart(Params(kReaderOneWire, 0)), 0);
  EXPECT_TRUE(test::WaitUntil([] { return Loger().control[0] == -1; }));
  OneWireFakeSetSearchDelay(0);
  EXPECT_EQ(LogerStart(Params(kReaderOneWire, 0)), 1);
  EXPECT_EQ(Identifier(), "EFCDAB8967452301");
}

}  // namespace
