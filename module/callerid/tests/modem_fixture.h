#pragma once
// A station whose COM2 is a modem on a pty peer (the caller-ID type 1),
// its idle wait short.
#include "module/callerid/serial_modem.h"
#include "module/callerid/tests/callerid_fixture.h"
#include "module/callerid/tests/modem_peer.h"

namespace mesora::test {

class ModemLineTest : public CallerIdTest {
 protected:
  void SetUp() override {
    CallerIdTest::SetUp();
    saved_ = SerialModemTiming();
    SerialModemTiming().idleMs = 5;
    HostTestSetComDevice(2, modem_.Path().c_str());
    Ini("Port", "2,0,0,0,0");
    Ini("Param", "1,t01s.txt,baza.mdb");
  }
  void TearDown() override {
    CallerIdTest::TearDown();
    HostTestSetComDevice(2, nullptr);
    SerialModemTiming() = saved_;
  }
  ModemTiming saved_;
  ModemPeer modem_;
};

}  // namespace mesora::test
