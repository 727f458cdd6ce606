// Reader programming over pty peers: a Jarltech 1300 that answers only at
// its own speed, a LongShine SKH300 speaking XOR-checked frames.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/login/login_programming.h"
#include "module/login/login_reader.h"
#include "module/core/settings_store.h"
#include "module/core/tests/log_fixture.h"
#include "module/login/tests/reader_peer.h"

namespace {

using namespace mesora;

// Appends the XOR of the body's bytes, so the XOR over the whole frame comes to zero. For 02 00 02
// 90 00 the two 02s cancel and the byte added is 90.
std::string Frame(const std::string& body) {
  unsigned char x = 0;
  for (char ch : body) x ^= static_cast<unsigned char>(ch);
  return body + static_cast<char>(x);
}

// The tests share the module's one reader, so each begins with a cleared record and puts the
// global pause scale, modem lines and device mapping back.
class Programming : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestClearBoxes(0);
    LogerClearConfig();
    ReaderTimeScale() = 10;
    HostTestSetReaderModemLines(0x10);
    // Read for its side effect: it drops port entries left by earlier tests, so a later log begins
    // with this test's own open.
    HostTestComPortLog(1);
  }
  void TearDown() override {
    // The reader has to be stopped before its record is cleared, because the polling thread works
    // on that record.
    LogerOff();
    LogerClearConfig();
    ReaderTimeScale() = 100;
    HostTestSetReaderModemLines(-1);
    HostTestSetComDevice(1, nullptr);
    DataFolderTest::TearDown();
  }
  // Without a box this gives an empty text, so a comparison fails instead of asking for box -1.
  static std::string LastBox() {
    const int n = HostTestBoxCount(0);
    return n > 0 ? HostTestBoxText(n - 1, 1) : "";
  }
};

TEST_F(Programming, JarltechFoundAtItsOwnSpeed) {
  for (speed_t own : {B115200, B0}) {  // B0: a reader that never answers
    // At a wrong speed the peer still sends a space, so getting some byte back must not count as
    // finding the reader. The explicit length 2 keeps the zero byte, which would otherwise end the
    // literal.
    test::PtyReaderPeer reader([own](const std::string& got, const termios& line) {
      if (got.find(std::string("\x1b\x00", 2)) == std::string::npos) return std::string();
      return ::cfgetospeed(&line) == own ? std::string("\x1b") : std::string(" ");
    });
    HostTestSetComDevice(1, reader.Path().c_str());
    HostTestClearBoxes(0);
    const int result = ProgramJarltechReader(1, 4);
    EXPECT_EQ(Loger().active, 0);  // stopped again
    if (own == B115200) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(LastBox(), "Czytnik zaprogramowany");
      // Eight tries, the eighth at 115200; then the speed code of choice 4.
      const std::string sent = reader.Received();
      // Moving on by one byte after each match counts every greeting. The two command sequences
      // checked below hold no 1b 00 pair, so they add nothing to the eight.
      size_t hellos = 0;
      for (size_t at = sent.find(std::string("\x1b\x00", 2)); at != std::string::npos;
           at = sent.find(std::string("\x1b\x00", 2), at + 1))
        ++hellos;
      EXPECT_EQ(hellos, 8u);
      EXPECT_NE(sent.find(std::string("\x1b\x1d\x00\x10\x01\x00", 6)), std::string::npos);
      EXPECT_NE(sent.find(std::string("\x1b\x1d\x00\x25\x02\x01\x00", 7)), std::string::npos);
      EXPECT_NE(Read(LogFile()).find("Znaleziono czytnik na prędkości:115200"), std::string::npos);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(LastBox(), "Nie znaleziono czytnika");
    }
    EXPECT_NE(std::string(HostTestWaitWindows(1)).find("Konfigurowanie czytnika Jarltech 1300"), std::string::npos);
  }
  EXPECT_EQ(JarltechSpeedCode(0), 0);
  EXPECT_EQ(JarltechSpeedCode(8), 9);
  EXPECT_EQ(JarltechSpeedCode(9), 0);
}

TEST_F(Programming, LongShineConfigurationBlock) {
  struct Case {
    std::string writeAnswer;  // the answer to command 18
    int result;
    const char* box;
  } cases[] = {
      {Frame(std::string("\x02\x00\x02\x90\x00", 5)), 0, "Czytnik skonfigurowany"},
      {Frame(std::string("\x02\x00\x02\x6a\x80", 5)), 1, "Błąd konfigurowania czytnika: 6a80"},
      {std::string("\x02\x00\x02\x90\x00\x77", 6), 1, "Błąd konfigurowania czytnika"},  // bad XOR
  };
  IniFileCall(2, "Loger", "Param", "%s", "1,0,0,0,0,0");
  for (const Case& c : cases) {
    // Declared before the peer because its handler keeps a reference to this string, which must
    // outlive the peer.
    std::string written;
    test::PtyReaderPeer reader([&](const std::string& got, const termios&) -> std::string {
      // A request is four header bytes, the data and one XOR byte, with the data length in byte 3.
      // A 128-byte write is therefore answered only once 133 bytes are in; the unsigned cast keeps
      // 128 from turning negative.
      if (got.size() < 5 || static_cast<unsigned char>(got[3]) + 5u > got.size()) return "";
      if (got[1] == 17) {
        std::string block(130, '\0');
        block[0] = '\x90';
        block[2] = '\x05';
        // In an answer the length stands in byte 2, not in byte 3 as in a request.
        return Frame(std::string("\x02\x00", 2) + static_cast<char>(130) + block);
      }
      written = got;
      return c.writeAnswer;
    });
    HostTestSetComDevice(1, reader.Path().c_str());
    HostTestClearBoxes(0);
    EXPECT_EQ(ProgramLongShineReader(), c.result) << c.box;
    EXPECT_EQ(LastBox(), c.box);
    // 8 data bits, even parity; what was written: command 18, 128 bytes.
    const std::string log = HostTestComPortLog(1);
    // Even parity comes from the reader type, since the parity field saved above is 0. Finding the
    // text at position 0 makes this a check of the log's beginning.
    EXPECT_EQ(log.rfind("open COM1 9600 8E1 f3;", 0), 0u) << log;
    // Fatal on purpose, as the lines below index up to byte 104. Byte n of the block is at 4 + n.
    ASSERT_EQ(written.size(), 133u);
    EXPECT_EQ(written[1], 18);
    EXPECT_EQ(static_cast<unsigned char>(written[4]), 0x90 | 0xC0);
    EXPECT_EQ(written[4 + 89], '\x0D');
    EXPECT_EQ(written[4 + 99], '-');
    EXPECT_EQ(static_cast<unsigned char>(written[4 + 100]), 0xFF);
    EXPECT_EQ(written, Frame(written.substr(0, 132)));
  }
}

TEST(LongShineFrames, RequestAndAnswerBounds) {
  unsigned char frame[300];
  EXPECT_EQ(LongShineFrame(17, 0, nullptr, frame), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 5), Frame(std::string("\x02\x11\x00\x00", 4)));
  // A length of 256 does not fit the single length byte and is refused.
  EXPECT_EQ(LongShineFrame(18, 256, frame, frame), -1);
  // The expected value is the number of data bytes copied, or -1 for a rejected frame. The cut
  // frame announces five data bytes but ends after two; 03 00 00 03 has a correct XOR, so only its
  // first byte can reject it.
  struct Case {
    std::string frame;
    int size, copied;
  } cases[] = {
      {Frame(std::string("\x02\x00\x02\x90\x00", 5)), 16, 2},
      {Frame(std::string("\x02\x00\x02\x90\x00", 5)), 1, 1},  // only what fits
      {std::string("\x02\x00\x05\x90\x00", 5), 16, -1},        // cut short
      {std::string("\x02\x00\x02\x90\x00\x00", 6), 16, -1},    // bad XOR
      {std::string("\x03\x00\x00\x03", 4), 16, -1},            // no STX
      {std::string("\x02", 1), 16, -1},
  };
  for (const Case& c : cases) {
    unsigned char out[16] = {};
    EXPECT_EQ(LongShineAnswer(reinterpret_cast<const unsigned char*>(c.frame.data()),
                              static_cast<int>(c.frame.size()), out, c.size),
              c.copied);
  }
}

}  // namespace
