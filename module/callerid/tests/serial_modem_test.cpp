// The modem and the GSM phone on a pseudo-terminal: the command talk, the
// calls the line delivers, the port held alone, and stops that never wait
// long.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "module/callerid/device_notices.h"
#include "module/callerid/serial_modem.h"
#include "module/callerid/tests/callerid_fixture.h"
#include "module/callerid/tests/modem_fixture.h"
#include "module/callerid/tests/modem_peer.h"
#include "platform/serial.h"

namespace mesora::test {
namespace {

using SerialModem = ModemLineTest;

TEST_F(SerialModem, TheFirstCommandTheModemAcceptsSwitchesItOn) {
  for (bool echo : {false, true}) {
    modem_.Echo(echo);
    modem_.Answer("AT#CID=2", "ERROR");
    ASSERT_EQ(CallerIdOn(), 1);
    EXPECT_EQ(AcceptedModemCommand(), 1) << echo;
    // The command list keeps growing over both passes, so the second pass waits for six and
    // compares only the last three. Index 1 is AT+VCID=2: AT#CID=2 at index 0 was answered with
    // ERROR, and nothing after the accepted one is sent.
    const std::vector<std::string> sent = modem_.WaitCommands(echo ? 6 : 3);
    const std::vector<std::string> once = {"ATE0X0", "AT#CID=2", "AT+VCID=2"};
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()), once) << echo;
    CallerIdOff(kCallerIdModem);
  }
}

TEST_F(SerialModem, ASilentModemStillHearsTheLine) {
  // SerialCallerOn is called directly here, so the test loads the settings itself first.
  modem_.DefaultAnswer("");
  LoadCallerIdOptions(&CallerIdStateRecord().settings);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SerialCallerOn(), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // One unanswered ATE0X0 is enough to give up on the talk. None of the caller-ID commands is
  // tried, which keeps the start under three seconds, yet the port stays open and the CLIP line
  // below is still logged.
  EXPECT_EQ(modem_.Commands(), std::vector<std::string>{"ATE0X0"});
  modem_.Send("+CLIP: \"+48601234567\",145\r\n");
  EXPECT_EQ(WaitLogLines(1).size(), 1u);
  SerialCallerOff();
}

TEST_F(SerialModem, RingThenClipIsOneCallSentToTheStations) {
  ASSERT_EQ(CallerIdOn(), 1);
  CallerIdStateRecord().typeNumbers = 1;
  modem_.Send("\r\nRING\r\n\r\n+CLIP: \"+48221234567\",145,,,\"KOWALSKI\",0\r\n\r\nRING\r\n");
  const std::vector<std::string> lines = WaitLogLines(1);
  ASSERT_EQ(lines.size(), 1u);
  // The country code 48 is taken off the number, and the two RING lines add no log line of their
  // own.
  EXPECT_EQ(lines[0], "2026.12.19\t10:30:00\t221234567\t\t\t");
  EXPECT_EQ(Notice(), "221234567\t\t\t\r");
  EXPECT_STREQ(HostTestTypedText(1), "221234567\r");
  // The data message of an analogue modem.
  modem_.Send("80120207363030313131320707484F54454C2041\r\n");
  ASSERT_EQ(WaitLogLines(2).size(), 2u);
  EXPECT_EQ(LogLines()[1], "2026.12.19\t10:30:00\t6001112\t\tHOTEL A\t");
  // The notice and the log place the name differently: it is the fourth field here, but in the log
  // line it comes third, counted from the number.
  EXPECT_EQ(Notice(), "6001112\t\t\tHOTEL A\r");
}

TEST_F(SerialModem, ALongLineWrapsAndIsDecodedOnlyAtItsEnd) {
  ASSERT_EQ(CallerIdOn(), 1);
  // 255 characters wrap the line; what follows starts it again.
  modem_.Send(std::string(255, 'x') + "+CLIP: 221234567");
  // The pause gives the reader time to take in the bytes, so an empty log means that it is waiting
  // for the line end.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(LogLines().empty());
  modem_.Send("\r");
  ASSERT_EQ(WaitLogLines(1).size(), 1u);
  // The number comes out whole because the 255 filler characters were dropped at the wrap and are
  // not joined to it.
  EXPECT_EQ(LogLines()[0], "2026.12.19\t10:30:00\t221234567\t\t\t");
}

TEST_F(SerialModem, NoPortChosenOpensNothing) {
  Ini("Port", "0,0,0,0,0");
  HostTestComPortLog(1);
  EXPECT_EQ(CallerIdOn(), 0);
  EXPECT_STREQ(HostTestComPortLog(1), "");
  EXPECT_EQ(Boxes().back(), "Nie włączono urządzenia identyfikacji telefonicznej!");
  EXPECT_TRUE(modem_.Commands().empty());
}

TEST_F(SerialModem, ThePortIsHeldAloneUntilSwitchedOff) {
  ASSERT_EQ(CallerIdOn(), 1);
  platform::SerialPort other;
  EXPECT_FALSE(other.Open(modem_.Path(), {}));
  EXPECT_EQ(errno, EBUSY);
  CallerIdOff(kCallerIdModem);
  EXPECT_TRUE(other.Open(modem_.Path(), {}));
  // A port another user holds does not open for the modem.
  EXPECT_EQ(CallerIdOn(), 0);
}

TEST_F(SerialModem, StopsAreShortAndShowWhatTheReaderLeft) {
  SerialModemTiming().idleMs = 100;
  ASSERT_EQ(CallerIdOn(), 1);
  PostDeviceNotice("Uwaga", "z watku", 0x2001);
  // Counted after the post, so the one extra box shows that the notice was still queued and that
  // switching off displayed it.
  const int before = HostTestBoxCount(0);
  const auto start = std::chrono::steady_clock::now();
  CallerIdOff(kCallerIdModem);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  ASSERT_EQ(HostTestBoxCount(0), before + 1);
  EXPECT_EQ(Boxes().back(), "z watku");
  EXPECT_EQ(SerialCallerActive(), 0);
}

TEST_F(SerialModem, CommandRepliesAreJoined) {
  modem_.Echo(true);
  ASSERT_EQ(CallerIdOn(), 1);
  modem_.Answer("ATI3", "ERROR");
  char reply[256];
  EXPECT_EQ(SendModemCommand("ATI3", reply, sizeof reply), 2);
  // The echoed command and the answer are joined with their line ends removed: ATI3 and ERROR give
  // ATI3ERROR.
  EXPECT_STREQ(reply, "ATI3ERROR");
  EXPECT_EQ(SendModemCommand("", reply, sizeof reply), 0);
  CallerIdOff(kCallerIdModem);
  // With the modem off a command gives -2, which a caller can tell from the 0 of an empty command.
  EXPECT_EQ(SendModemCommand("AT", reply, sizeof reply), -2);
}

}  // namespace
}  // namespace mesora::test
