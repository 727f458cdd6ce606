// The authorisation readers: each serial framing (handlers fed directly
// and over a pseudo-terminal with a peer), the line settings each type
// asks for, the file reader and the reader's start and stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "hostapi/host_slots.h"
#include "module/login/login_protocols.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/login/tests/reader_peer.h"

namespace {

using namespace mesora;

std::string Shown(const LogerConfig& c) {
  char out[kIdentifierSize];
  CopyIdentifier(&c, out);
  return out;
}

void Feed(LogerConfig& c, const std::string& bytes) {
  HandleReaderBytes(&c, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// The handlers log what they read (never the codes): into a data folder.
class ReaderFramings : public test::DataFolderTest {};

TEST_F(ReaderFramings, EachTypeTurnsItsBytesIntoTheCode) {
  const std::string frame = std::string("\x02") + "7601" + "0123456789AB" + "\x03";
  struct Case {
    int type;
    uint16_t tracks;
    int16_t keyPresence;
    std::string bytes;
    std::string code;
  } cases[] = {
      // plain lines: a shorter code after a longer one, empty lines ignored
      {10, 0, 0, "12345678\r\n", "12345678"},
      {10, 0, 0, "12345678\r\n123\r\n\r\n", "123"},
      {7, 0, 0, "AB", ""},  // no line end yet: nothing handed over
      {11, 0, 0, "SKH1\n", "SKH1"},
      // magnetic tracks: only the tracks taken, each up to 40 characters
      {2, kTrack2, 0, "%B123^X?;5678=01?\r", "5678=01"},
      {2, kTrack1 | kTrack2, 0, "%B12?;34?", "B1234"},
      {2, kTrack2 | kTracksDigitsOnly, 0, "%B1?;56=78?", "5678"},
      {2, kTrack1, 0, "%" + std::string(41, 'A') + "?", std::string(40, 'A')},
      {2, kTrack1, 0, "garbage without a sentinel\r", ""},
      // the framed key: six pairs, last pair first; short or foreign frames
      // never become a code
      {5, 0, 0, frame, "AB8967452301"},
      {5, 0, 0, std::string("\x02") + "7601" + "0123" + "\x03", ""},
      {5, 0, 0, std::string("\x02") + "7699" + "0123456789AB" + "\x03", ""},
      {5, 0, 0, frame + "\x02" "7S3" "\x03", ""},
      {5, 0, 0, std::string("\x02") + "7601" + "0123456789AB", ""},  // no ETX
      // plus and minus lines
      {6, 0, 0, "+0123456789ABCDEF\r", "0123456789ABCDEF"},
      {6, 0, 0, "+0123456789ABCDEF\r-0123456789ABCDEF\r", ""},
      {6, 0, 1, "+0123456789ABCDEF\r-0123456789ABCDEF\r", "0123456789ABCDEF"},
      {6, 0, 1, "-77\r", "77"},
  };
  for (const Case& c : cases) {
    LogerConfig config;
    config.readerType = c.type;
    config.magneticOptions = c.tracks;
    config.keyPresence = c.keyPresence;
    Feed(config, c.bytes);
    EXPECT_EQ(Shown(config), c.code) << c.type << " " << c.bytes;
  }
}

TEST_F(ReaderFramings, BurstsNeverOverwriteTheCodesStart) {
  // 600 bytes without a line end: the first 255 are kept, the rest dropped.
  LogerConfig c;
  c.readerType = kReaderScanner;
  std::string burst;
  for (int i = 0; i < 600; ++i) burst += static_cast<char>('A' + i % 26);
  Feed(c, burst + "\r");
  const std::string code = Shown(c);
  EXPECT_EQ(code.size(), 255u);
  EXPECT_EQ(code.substr(0, 26), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Feed(c, "42\r");
  EXPECT_EQ(Shown(c), "42");
}

TEST_F(ReaderFramings, ProximityCards) {
  struct Case {
    int16_t start, stop, length;
    uint8_t characters;
    std::string bytes;
    std::string code;
  } cases[] = {
      {0x02, 0x03, 0, 0, "\x02\x12\xAB\x03", "12AB"},
      {0x02, 0x03, 0, kProximityAscii, "\x02" "AB\x01" "C\x03", std::string("AB\x01" "C")},
      {0x02, 0x03, 0, kProximityAscii | kProximitySkipUnprintable, "\x02" "AB\x01" "C\x03", "ABC"},
      {0x02, 0x03, 0, kProximityAscii | kProximityReplaceUnprintable, "\x02" "A\x01\x03", "AA"},
      {-1, -1, 2, 0, "\x01\x02\x03", "0102"},
      // over 127 bytes in hex: bounded by the buffer, never past it
      {0x02, 0x03, 0, 0, "\x02" + std::string(200, '\x55') + "\x03", std::string(254, '5')},
  };
  for (const Case& c : cases) {
    LogerConfig config;
    config.readerType = kReaderProximity;
    config.proximity = {1, c.start, c.stop, c.length, 1000, c.characters};
    Feed(config, c.bytes);
    EXPECT_EQ(Shown(config), c.code) << c.bytes.size();
  }
  // A card that must stay in range: polls without bytes clear it.
  LogerConfig config;
  config.readerType = kReaderProximity;
  config.proximity = {0, 0x02, 0x03, 0, 500, 0};
  Feed(config, "\x02\x12\x03");
  EXPECT_EQ(Shown(config), "12");
  for (int i = 0; i < 5; ++i) HandleReaderBytes(&config, nullptr, 0);
  EXPECT_EQ(Shown(config), "12");
  HandleReaderBytes(&config, nullptr, 0);
  EXPECT_EQ(Shown(config), "");
}

class Readers : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestClearBoxes(0);
    LogerClearConfig();
    HostTestComPortLog(1);
  }
  void TearDown() override {
    ReaderTimeScale() = 100;
    LogerOff();
    LogerClearConfig();
    for (int com = 1; com <= 4; ++com) HostTestSetComDevice(com, nullptr);
    DataFolderTest::TearDown();
  }
  static std::string Identifier() {
    char code[kIdentifierSize];
    return LogerGetInput(code) ? code : "";
  }
  static bool Shows(const std::string& code) {
    return test::WaitUntil([&] { return Identifier() == code; });
  }
};

TEST_F(Readers, SerialReadersOverAPty) {
  const std::string frame = std::string("\x02") + "7601" + "0123456789AB" + "\x03";
  struct Case {
    int type;
    const char* param;  // "Loger" "Param"
    int com;
    const char* opened;
    const char* startRequest;
    std::string sent, code;
  } cases[] = {
      {10, "3,5,0,0,0,0", 3, "open COM3 19200 8N1 f1;", "", "1234\r\n", "1234"},
      {7, "0,0,2,3,2,0", 1, "open COM1 9600 7O2 f1;", "", "99\r", "99"},
      // the framed key reader always opens COM2 at 9600 7O1 and asks first
      {5, "3,5,0,0,0,0", 2, "open COM2 9600 7O1 f1;write 4;", "\x02" "76\x03", frame, "AB8967452301"},
      {11, "1,0,0,0,0,0", 1, "open COM1 9600 8E1 f1;", "", "SKH\r", "SKH"},
      {9, "1,0,0,0,0,0", 1, "open COM1 19200 8N1 f1;", "", "\x02\x01\xFF\x03", "01FF"},
      {2, "1,0,0,0,0,0", 1, "open COM1 9600 8N1 f1;", "", "%B1?;2222?\r", "2222"},
  };
  for (const Case& c : cases) {
    test::PtyReaderPeer peer;
    HostTestSetComDevice(c.com, peer.Path().c_str());
    IniFileCall(2, "Loger", "Param", "%s", c.param);
    LogerStartParams p;
    p.readerType = c.type;
    p.magneticOptions = kTrack2;
    p.proximity = {1, 0x02, 0x03, 0, 1000, 0};
    ASSERT_EQ(LogerStart(p), 1) << c.type;
    EXPECT_EQ(HostTestComPortLog(1), std::string(c.opened)) << c.type;
    if (*c.startRequest) {
      EXPECT_EQ(peer.WaitReceived(std::strlen(c.startRequest)), c.startRequest);
    }
    peer.Send(c.sent);
    EXPECT_TRUE(Shows(c.code)) << c.type << " shows " << Identifier();
    LogerOff();
    EXPECT_EQ(+Loger().control[0], -1);
    EXPECT_EQ(HostTestComPortLog(1), std::string("close;"));
    HostTestSetComDevice(c.com, nullptr);
  }
  const std::string log = Read(LogFile());
  EXPECT_NE(log.find("LogerPoling - endthread"), std::string::npos);
  EXPECT_EQ(log.find("AB8967452301"), std::string::npos);  // codes never reach the log
}

TEST_F(Readers, AKeyReaderAsksForTheFirstKeyAndAgainOnRequest) {
  // The 1-Wire line reader: a carriage return at the start; the framed
  // reader asks again after "7S4".
  test::PtyReaderPeer lines([](const std::string& got, const termios&) {
    return got == "\r" ? std::string("+0123456789ABCDEF\r") : std::string();
  });
  HostTestSetComDevice(1, lines.Path().c_str());
  LogerStartParams p;
  p.readerType = kReaderPlusMinus;
  ASSERT_EQ(LogerStart(p), 1);
  // The start waited for the first code.
  EXPECT_EQ(Identifier(), "0123456789ABCDEF");
  LogerOff();
  test::PtyReaderPeer framed;
  HostTestSetComDevice(2, framed.Path().c_str());
  p.readerType = kReaderFramedKey;
  ASSERT_EQ(LogerStart(p), 1);
  EXPECT_EQ(framed.WaitReceived(4), "\x02" "76\x03");
  framed.Send("\x02" "7S4\x03");
  EXPECT_EQ(framed.WaitReceived(8), "\x02" "76\x03\x02" "76\x03");
}

TEST_F(Readers, AMissingPortFailsTheStart) {
  HostTestSetComDevice(1, (folder_ / "no-such-device").c_str());
  LogerStartParams p;
  p.readerType = kReaderScanner;
  EXPECT_EQ(LogerStart(p), 0);
  EXPECT_EQ(Loger().active, 0);
  EXPECT_NE(Read(LogFile()).find("LogerOn - koniec funkcji - B"), std::string::npos);
  // Nothing runs: stopping says so.
  LogerOff();
  EXPECT_NE(Read(LogFile()).find("nie był aktywny"), std::string::npos);
}

TEST_F(Readers, FileReaderTakesTheFirstLine) {
  const std::string path = (folder_ / "czytnik.txt").string();
  LogerStartParams p;
  p.readerType = kReaderFile;
  std::snprintf(p.inputFile, sizeof p.inputFile, "%s", path.c_str());
  ASSERT_EQ(LogerStart(p), 1);
  EXPECT_EQ(Identifier(), "");  // no file yet
  // The thread hands each new first line over (looked at without the
  // reading LogerGetInput does itself).
  auto handed = [](const std::string& code) {
    return test::WaitUntil([&] { return Shown(Loger()) == code; });
  };
  std::ofstream(path) << "4321\nsecond line\n";
  EXPECT_TRUE(handed("4321"));
  std::ofstream(path) << std::string(1000, '7') << "\n";
  EXPECT_TRUE(handed(std::string(255, '7')));
  std::ofstream(path) << "\n";  // an emptied file clears the code
  EXPECT_TRUE(handed(""));
  std::ofstream(path) << "55\n";
  EXPECT_EQ(Identifier(), "55");
  LogerOff();
  EXPECT_EQ(+Loger().control[0], -1);
}

TEST_F(Readers, LineParamsAndAdapterChoices) {
  EXPECT_EQ(LoadLogerParams().port, 0);
  ASSERT_EQ(SaveLogerParams({3, 5, 2, 3, 2, 1}) & 0xFFFF, 0);
  const LogerLineParams p = LoadLogerParams();
  EXPECT_EQ(p.port, 3);
  EXPECT_EQ(p.speedIndex, 5);
  EXPECT_EQ(p.adapter, 1);
  {
    // The settings carry the reader's line from the start.
    COpcjeOgolne o;
    EXPECT_EQ(+o.Data().login.readerPort, 3);
    EXPECT_EQ(+o.Data().login.adapterType, 1);
    int16_t words[6];
    std::memcpy(words, o.Data().readerPortSettings, sizeof words);
    EXPECT_EQ(words[1], 5);
    EXPECT_EQ(words[3], 3);
  }
  IniFileCall(2, "Loger", "Param", "%s", "-4,x");
  EXPECT_EQ(LoadLogerParams().port, 0);
  const int16_t types[] = {1, 5, 2, 6, 6, 6};
  for (int choice = 0; choice < 6; ++choice) EXPECT_EQ(AdapterPortType(choice == 5 ? 9 : choice), types[choice]);
}

}  // namespace
