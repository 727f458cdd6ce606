// Sending spool files: connection kinds, copies, portions, initialisation
// bytes, fiscal models; status tests by model group on a pty; control
// codes and the model table.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>

#include "module/printing/print_sender.h"
#include "module/printing/printer_models.h"
#include "module/printing/tests/fiscal_peer.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"

namespace mesora {
namespace {

// Printer stores a record in the test folder, and Send reads it back by printer number into a new
// CDrukarki. A record changed in a test therefore counts only after Store has saved it again.
// TearDown puts the device timing and the LAN port back to 0 for the tests that follow.
class Sender : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    HostTestClearBoxes(0);
    HostTestDevicePortLog(1);
    // Reading the fiscal log with 1 also empties it, so each later check sees only the entries
    // made since the last reading.
    HostTestFiscalLog(1);
    HostTestSetDeviceTiming(5, 2000);
    HostTestSetModemLines(-1);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    HostTestSetLanPort(0);
    KitchenFolder::TearDown();
  }
  // A printer kept locally with the given connection.
  LocalPrinterRecord Printer(int printer, int model, int kind) {
    LocalPrinterRecord r{};
    r.model = static_cast<int16_t>(model);
    r.roles = kPrinterActive | 0x2;
    r.connectionKind = static_cast<int16_t>(kind);
    r.options = kPrinterKeptLocally;
    std::strcpy(r.name, "Kuchnia");
    // Standard 1 leaves Mazovia letters as they are, so the bytes a test writes can be compared
    // directly with the bytes a peer receives.
    r.polishStandard = 1;
    EXPECT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
    return r;
  }
  void Store(int printer, const LocalPrinterRecord& r) {
    ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
  }
  // Writes the text as the spool file, loads settings and layout, and gives the sender's own
  // result: 0 for sent or nothing to do, 1 for a failure. Silent is the default, so a test that
  // wants the error message passes 0.
  int Send(int printer, const std::string& text, int silent = 1) {
    Write("spool.txt", text);
    CDrukarki holder;
    GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
    holder.LoadKitchenPrinter(&holder.Layout(), printer, nullptr);
    return WyslijDoDrukarek(holder, printer, Path("spool.txt").c_str(), silent);
  }
};

TEST_F(Sender, ConnectionKinds) {
  Printer(0, 3, 3);
  EXPECT_EQ(Send(0, "x"), 0) << "a kitchen panel prints nothing";
  EXPECT_STREQ(HostTestDevicePortLog(1), "");

  Printer(1, 3, 4);
  EXPECT_EQ(Send(1, "x", 0), 1) << "a LAN printer without its address";
  // The boxes are not cleared between the two sends. The count stays 1 after the silent one,
  // although both return 1.
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(Send(1, "x", 1), 1);
  EXPECT_EQ(HostTestBoxCount(0), 1) << "silent: no message";

  Printer(2, 0, 0);
  EXPECT_EQ(Send(2, "x"), 0) << "no model: nothing to do";
  // The record is a usable one first; only the roles are then cleared and stored again, so the 0
  // comes from the printer not being active and not from its model.
  LocalPrinterRecord r = Printer(4, 10, 0);
  r.roles = 0;
  Store(4, r);
  EXPECT_EQ(Send(4, "x"), 0) << "not active";
  EXPECT_EQ(Send(4, ""), 0) << "an empty spool file";
  CDrukarki holder;
  // No settings are loaded into this holder by the test, yet a file that cannot be found still
  // gives 1 and is not passed over as nothing to do.
  EXPECT_EQ(WyslijDoDrukarek(holder, 4, Path("missing.txt").c_str(), 1), 1) << "a spool file named and missing";

  // A closed port: the connection is refused.
  int closedPort;
  { TcpSink gone; closedPort = gone.Port(); }
  // The sink lived only within the inner braces, so its port number was in use a moment ago and
  // has no listener now.
  r = Printer(5, 10, 0);
  std::strcpy(r.tcpAddress, "127.0.0.1");
  r.tcpPort = static_cast<int16_t>(closedPort);
  Store(5, r);
  EXPECT_EQ(Send(5, "x"), 1);
}

TEST_F(Sender, CopiesInitialisationAndPortions) {
  TcpSink sink;
  LocalPrinterRecord r = Printer(0, 10, 0);
  std::strcpy(r.tcpAddress, "127.0.0.1");
  // The field has 16 bits with a sign: a port such as 40000 is stored as -25536, and the same bits
  // read as unsigned give 40000 again.
  r.tcpPort = static_cast<int16_t>(sink.Port());
  r.copies = 1;
  Store(0, r);
  // L0 holds the initialisation bytes in hex, 1B40 being ESC @. Printers 0 and 2 get the same
  // bytes, so the difference between the two outputs comes from the kind of connection alone.
  Write("DrukKuch.ini", "[Drukarka0]\nL0=1B40\n[Drukarka2]\nL0=1B40\n");
  ASSERT_EQ(Send(0, "ABC"), 0);
  ASSERT_EQ(Send(0, "D"), 0);
  // Two sends of two copies make 2 x 3 + 2 x 1 = 8 bytes. Any initialisation bytes would stand in
  // front and shift the text.
  EXPECT_EQ(sink.Received(8), "ABCABCDD") << "a TCP/IP printer takes no init bytes; copies 1 sends twice";
  // A new holder already finds initSent at 1. The mark outlives the holder used inside Send, and
  // this is how a later Send knows not to repeat the initialisation bytes.
  CDrukarki cached;
  ASSERT_EQ(cached.LoadKitchenPrinter(&cached.Layout(), 0, nullptr), 0);
  EXPECT_EQ(cached.Layout().initSent, 1) << "they count as sent";

  // A COM printer: byte by byte, once per loaded layout.
  PtyPrinter pty([](const std::string&) { return std::string(); });
  HostTestSetComDevice(1, pty.Path().c_str());
  LocalPrinterRecord com = Printer(2, 10, 0);
  com.serialPort = 1;
  Store(2, com);
  HostTestDevicePortLog(1);
  ASSERT_EQ(Send(2, "ABC"), 0);
  ASSERT_EQ(Send(2, "D"), 0);
  // The pty delivers on its own time, so the test polls for up to 300 x 10 ms. It waits for 6
  // bytes: ESC @ once, then ABC and D once each, as copies is 0 here.
  for (int i = 0; i < 300 && pty.All().size() < 6; ++i) usleep(10000);
  EXPECT_EQ(pty.All(), "\x1b@ABCD");

  // A LAN printer with portions: the question after 1,024 and 2,048 bytes.
  TcpSink lan;
  HostTestSetLanPort(lan.Port());
  r = Printer(1, 10, 4);
  std::strcpy(r.remoteAddress, "127.0.0.1");
  // Bit 0x10 turns on the question between portions. It is added with |= because the record must
  // keep kPrinterKeptLocally.
  r.options |= 0x10;
  Store(1, r);
  const std::string big(3000, 'z');
  // 3000 bytes go out as 1024 + 1024 + 952. The question comes after the first two portions and
  // not after the last, so two answers are queued and two boxes are expected, even though Send is
  // silent.
  HostTestQueueAnswer(0x5009);
  HostTestQueueAnswer(0x5009);
  ASSERT_EQ(Send(1, big), 0);
  EXPECT_EQ(HostTestBoxCount(0), 2);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("1024/3000"), std::string::npos) << HostTestBoxText(0, 1);
  EXPECT_NE(std::string(HostTestBoxText(1, 1)).find("2048/3000"), std::string::npos);
  EXPECT_EQ(lan.Received(3000).size(), 3000u);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5008);
  ASSERT_EQ(Send(1, big), 0) << "No ends the copy without an error";
  // The sink keeps everything it has received: 3000 bytes from the first send and the 1024 that
  // went out before the answer No make 4024.
  EXPECT_EQ(lan.Received(4024).size(), 4024u);
}

TEST_F(Sender, APeerThatNeverReadsTimesOut) {
  TcpSink stuck(false);
  // The second value is lowered from the fixture's 2000 so that the wait on a blocked connection
  // ends soon.
  HostTestSetDeviceTiming(5, 300);
  LocalPrinterRecord r = Printer(0, 10, 4);
  std::strcpy(r.remoteAddress, "127.0.0.1");
  HostTestSetLanPort(stuck.Port());
  Store(0, r);
  const auto start = std::chrono::steady_clock::now();
  // 32 << 20 is 33,554,432 bytes, far more than the socket buffers take. The connection succeeds,
  // the sending then stalls, and only the time-out can bring the call back, with 1.
  EXPECT_EQ(Send(0, std::string(32 << 20, 'q')), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(Sender, FiscalModelsPrintOnTheFiscalPrinter) {
  FiscalPeer fiscal;
  ASSERT_TRUE(fiscal.Started());
  LocalPrinterRecord r = Printer(0, 37, 0);  // width 40
  // The printer also gets a working COM port. Bytes sent there by mistake would show up on the
  // pty, which is checked to be empty further down.
  r.serialPort = 1;
  Store(0, r);
  PtyPrinter pty([](const std::string&) { return std::string(); });
  HostTestSetComDevice(1, pty.Path().c_str());
  // The 90 letters break into 40 + 40 + 10 at the width of model 37. The "@K" line has 52
  // characters and is left whole in the log.
  ASSERT_EQ(Send(0, std::string(90, 'a') + "\n@K" + std::string(50, 'k') + "\n"), 0) << HostFiscalLastError();
  const std::string expected = "file 37 40 0 0 0:" + std::string(40, 'a') + "\n" + std::string(40, 'a') + "\n" +
                               std::string(10, 'a') + "\n@K" + std::string(50, 'k') + "\n;";
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), expected);
  using Lines = std::vector<std::string>;
  // The "@K" line is handed on whole; the fiscal printer's own lines are 40 wide.
  ASSERT_EQ(fiscal.Printouts().size(), 1u);
  // The fiscal printer breaks the 52 characters of the "@K" line itself, at 40: "@K" with 38
  // letters, then the other 12.
  EXPECT_EQ(fiscal.Printouts()[0], (Lines{"N 40 0 0 0", std::string(40, 'a'), std::string(40, 'a'),
                                          std::string(10, 'a'), "@K" + std::string(38, 'k'), std::string(12, 'k')}));
  EXPECT_EQ(pty.All(), "") << "the kitchen printer's own port takes nothing";

  // Model 11: three lines a record, a last record ends the table; the lines
  // print as one print-out.
  r.model = 11;
  Store(0, r);
  ASSERT_EQ(Send(0, "a\nb\nc\nd\n"), 0);
  // Four lines make one full record of three, closed by "|", and a last record with the one line
  // left. The print-out below shows all four lines together, without a trace of that division.
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), "records:a\rb\rc\r|d\r;");
  ASSERT_EQ(fiscal.Printouts().size(), 2u);
  EXPECT_EQ(fiscal.Printouts()[1], (Lines{"N 1 100 0 0", "a", "b", "c", "d"}));

  // Model 40 pads its lines to the width; nothing is left beside the spool file.
  r.model = 40;
  Store(0, r);
  ASSERT_EQ(Send(0, "x\n"), 0);
  // The single "x" gets 39 blanks, which makes the full 40 columns, and the log shows the line
  // already padded when it is handed on.
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), "file 40 40 2 0 0:x" + std::string(39, ' ') + "\n;");
  ASSERT_EQ(fiscal.Printouts().size(), 3u);
  EXPECT_EQ(fiscal.Printouts()[2], (Lines{"N 40 2 0 0", "x" + std::string(39, ' ')}));
  // Counts the regular files in SPOOL after the sends; a work file not removed by one of them
  // would make the count other than 0.
  int left = 0;
  for (auto& e : std::filesystem::directory_iterator(folder_ / "SPOOL")) left += e.is_regular_file();
  EXPECT_EQ(left, 0);
  CDrukarki holder;
  EXPECT_EQ(WyslijDoDrukarek(holder, 0, nullptr, 1), 1) << "a fiscal printer has no file to take";
}

// A fiscal model without a fiscal printer, or one that refuses the text:
// the print-out fails, and the closing notice says so.
TEST_F(Sender, FiscalModelsFailWithoutAWorkingFiscalPrinter) {
  LocalPrinterRecord r = Printer(0, 11, 0);
  r.serialPort = 1;
  r.pause = 1;
  std::strcpy(r.name, "bar");
  Store(0, r);
  PtyPrinter pty([](const std::string&) { return std::string(); });
  HostTestSetComDevice(1, pty.Path().c_str());
  // The record is stored anew for each model and the boxes are cleared, so each pass must produce
  // exactly one notice of its own. The notice comes although Send is silent.
  for (int model : {11, 28, 12, 40}) {
    SCOPED_TRACE(model);
    r.model = static_cast<int16_t>(model);
    Store(0, r);
    HostTestClearBoxes(0);
    EXPECT_EQ(Send(0, "Pizza 1\n"), 1) << "no fiscal printer";
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_EQ(std::string(HostTestBoxText(0, 1)), "Błąd wydruku na drukarce kuchennej bar");
  }
  FiscalPeer fiscal;
  ASSERT_TRUE(fiscal.Started());
  // Now the fiscal printer answers but refuses the text. The same text goes through once paper is
  // back, so the failed print-out leaves nothing behind that blocks the next one.
  fiscal.Sim().SetPaperOut(true);
  r.model = 11;
  Store(0, r);
  EXPECT_EQ(Send(0, "Pizza 1\n"), 1) << "paper out";
  fiscal.Sim().SetPaperOut(false);
  EXPECT_EQ(Send(0, "Pizza 1\n"), 0);
  // Checked once for all sends above: neither a failure nor a success may fall back to the kitchen
  // printer's COM port.
  EXPECT_EQ(pty.All(), "");
}

// A pty printer answering each status request with the next byte queued.
struct StatusPeer {
  explicit StatusPeer(std::deque<int> answers)
      : answers_(std::move(answers)), pty_([this](const std::string& got) { return Next(got); }) {}
  // Each read that is not empty counts as one request and takes one entry from the queue, however
  // many bytes it holds. With the queue used up the peer stays silent.
  std::string Next(const std::string& got) {
    std::lock_guard lock(m_);
    // Requests end in their last byte: 01 (A-C), 76 (D), 0A (E), 05 (F), 04 (G).
    if (got.empty() || answers_.empty()) return "";
    const int b = answers_.front();
    answers_.pop_front();
    ++asked_;
    // A negative entry is used up without a reply, which plays a printer silent for that request.
    // The string is built with its length because 0x00 is a real status byte and would vanish from
    // a C string.
    return b < 0 ? std::string() : std::string(1, static_cast<char>(b));
  }
  std::mutex m_;
  std::deque<int> answers_;
  int asked_ = 0;
  // Declared last, so the lock and the queue exist before the pty can call Next, and the pty is
  // gone before they are destroyed. Moving it up would let the callback touch members outside
  // their lifetime.
  PtyPrinter pty_;
};

TEST_F(Sender, StatusTestsByModelGroup) {
  // An answer of 0 queues nothing for the message box. The paper cases show which bits win: 0x0C
  // alone passes, 0x60 fails, and 0x6C, which is both together, fails as well.
  struct Case {
    const char* name;
    int model;
    std::deque<int> answers;
    int silent, answer, expected;
  } cases[] = {
      {"E: busy twice then ready", 4, {0xC0, 0xC0, 0x00}, 1, 0, 0},
      {"E: failure", 4, {0x04}, 1, 0, 1},
      {"G: near end, silent", 33, {0x0C}, 1, 0, 0},
      {"G: no paper, silent", 33, {0x60}, 1, 0, 1},
      {"G: no paper and near end", 33, {0x6C}, 1, 0, 1},
      {"G: no paper, go on", 33, {0x60}, 0, 0x5009, 0},
      {"A: ready", 7, {0x00}, 1, 0, 0},
      {"A: no paper", 7, {0x01}, 1, 0, 1},
      {"B: off line", 9, {0x08}, 1, 0, 1},
      {"D: silent twice, then overheated", 3, {-1, -1, 0x08}, 1, 0, 1},
      {"F: any byte", 35, {0x42}, 1, 0, 0},
  };
  HostTestSetModemLines(0x30);
  for (auto& c : cases) {
    StatusPeer peer(c.answers);
    HostTestSetComDevice(1, peer.pty_.Path().c_str());
    LocalPrinterRecord r{};
    r.model = static_cast<int16_t>(c.model);
    r.serialPort = 1;
    // The status check talks over a port that is already open, so the test opens it for each case
    // and closes it afterwards. The next case attaches a new peer to the same COM number.
    HostDevicePortSetup(6, 9600, 3, 0, "", 0, 0);
    ASSERT_EQ(HostDevicePortOpen(), 0) << c.name;
    if (c.answer) HostTestQueueAnswer(c.answer);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PrinterStatusCheck(&r, c.silent, 0), c.expected) << c.name;
    // Only the case that is busy twice meets this condition: 0xC0 and 0xC0 cost one wait each
    // before 0x00 is accepted.
    if (c.model == 4 && c.expected == 0)
      EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "two waits of 100 ms";
    HostDevicePortClose();
  }
  LocalPrinterRecord none{};
  none.model = 10;
  // No port is open here and the last argument is 1 instead of 0. The two records differ in the
  // model alone, so the result depends on the model: 10 passes, 36 does not.
  EXPECT_EQ(PrinterStatusCheck(&none, 1, 1), 0);
  none.model = 36;
  EXPECT_EQ(PrinterStatusCheck(&none, 1, 1), 1);
  HostTestSetModemLines(-1);
}

TEST_F(Sender, ModelsAndControlCodes) {
  EXPECT_EQ(PrinterLineWidth(47), 54);
  EXPECT_EQ(PrinterLineWidth(54), 0);
  EXPECT_LT(CompareModelNames(0, 1), 0);
  EXPECT_LT(CompareModelNames(0, 29), 0) << "the leading blank sorts first";
  EXPECT_GT(CompareModelNames(53, 32), 0);
  EXPECT_LT(CompareModelNames(53, 29), 0) << "Fujutsu among the F names";

  uint8_t page[] = {0x1b, 't', 0x12, 'a', 'b', 'c'};
  // The buffer is changed in place and the new length is returned. ESC t takes its parameter 0x12
  // with it, so three of the six bytes go.
  EXPECT_EQ(StripControlCodes(page, 6), 3);
  EXPECT_EQ(std::memcmp(page, "abc", 3), 0);
  // Codes of 2, 3 and 3 bytes lie between and after the letters: 10 - 8 = 2. The 0x00 at the end
  // belongs to the last code and does not end the scan, as the length is given.
  uint8_t mixed[] = {'x', 0x1b, '@', 0x1b, 'G', 0x01, 'y', 0x1d, 0x56, 0x00};
  EXPECT_EQ(StripControlCodes(mixed, 10), 2);
  EXPECT_EQ(std::memcmp(mixed, "xy", 2), 0);
  uint8_t carriage[] = {'a', '\r', 'b'};
  EXPECT_EQ(StripControlCodes(carriage, 3), 2);
  // At the end: a code of one byte goes, the first byte of a longer one
  // cut off stays, as does a code whose second byte does not follow.
  uint8_t endsInLineFeed[] = {'a', 'b', '\n'};
  EXPECT_EQ(StripControlCodes(endsInLineFeed, 3), 2);
  uint8_t endsInEscape[] = {'a', 0x1b};
  EXPECT_EQ(StripControlCodes(endsInEscape, 2), 2);
  EXPECT_EQ(endsInEscape[1], 0x1b);
  uint8_t cutShort[] = {'a', 0x1b, 'G', 'z', 0x1b, 0x1e, 'q'};
  // ESC G stays because "z" follows it where the code above had 01. The pair 1B 1E is a full code
  // and goes: 7 - 2 = 5.
  EXPECT_EQ(StripControlCodes(cutShort, 7), 5);
  EXPECT_EQ(std::memcmp(cutShort, "a\x1bGzq", 5), 0);

  // The codes are escape texts: one chosen into a template is stored in an
  // INI line, which a raw control byte (a bare CR ends a line) would cut.
  int count = 0;
  const PrinterControlCode* codes = PrinterControlCodes(&count);
  // The cast matters for bytes from 0x80 up, which would be negative as plain char where char is
  // signed and fail the comparison.
  for (int i = 0; i < count; ++i)
    for (const char* c = codes[i].code; *c; ++c)
      EXPECT_GE(static_cast<unsigned char>(*c), 0x20u) << codes[i].name;
}

TEST_F(Sender, DefaultsOfAModel) {
  // The defaults of model 16 are taken from the section numbered 6, so a section number need not
  // be the model number.
  Write("DrukDef.ini", "[Drukarka6]\nNaglowekKuch=\"bixolon\"\nL0=1B401B25\n");
  LocalPrinterRecord r = Printer(2, 0, 0);
  CDrukarki holder;
  holder.Local() = r;
  // On a COM port (a TCP/IP printer is sent no initialisation bytes).
  PtyPrinter pty([](const std::string&) { return std::string(); });
  HostTestSetComDevice(1, pty.Path().c_str());
  holder.Local().serialPort = 1;
  ASSERT_EQ(holder.SetPrinterDefaults(16, 2), 0);
  // Both caches are emptied so that the reads below come from the stored files and prove that the
  // defaults were saved.
  ClearLocalPrinterCache();
  ClearKitchenPrinterCache();
  LocalPrinterRecord back;
  GetLocalPrinterSettings(&back, 2, nullptr);
  EXPECT_EQ(+back.polishStandard, 6);
  // Index 3 of the lower letters is ł and index 8 of the capitals is Ż. The sequences are kept as
  // escape text, with a backslash and not a raw ESC byte.
  EXPECT_STREQ(back.lowerSequences[3], "\\x1b%1l\\x1b%0");
  EXPECT_STREQ(back.upperSequences[8], "\\x1b%1Z\\x1b%0");
  KitchenPrinterRecord layout;
  holder.Local() = back;
  ASSERT_EQ(holder.LoadKitchenPrinter(&layout, 2, nullptr), 0);
  EXPECT_STREQ(layout.templates[kNaglowekKuch].text, "bixolon");
  for (int i = 0; i < 300 && pty.All().size() < 4; ++i) usleep(10000);
  EXPECT_EQ(pty.All(), "\x1b@\x1b%") << "the downloadable characters went to the printer";

  // A section missing from "DrukDef.ini": the connection defaults stay, the error is told.
  HostTestClearBoxes(0);
  EXPECT_NE(holder.SetPrinterDefaults(33, 2), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  // Read again from storage: model 33 was saved even though the call reported an error.
  ClearLocalPrinterCache();
  GetLocalPrinterSettings(&back, 2, nullptr);
  EXPECT_EQ(+back.model, 33);
}

}  // namespace
}  // namespace mesora

#include "tests/support/private_cups.h"

namespace mesora {
namespace {

using testsupport::PrivateCups;

TEST_F(Sender, SystemPrintersAreCupsQueues) {
  PrivateCups cups;
  if (!cups.Running()) GTEST_SKIP() << "cupsd cannot run here";
  TcpSink raw, graphic;
  ASSERT_TRUE(cups.AddRawQueue("kuchnia", raw.Port()));
  ASSERT_TRUE(cups.AddRawQueue("biuro", graphic.Port()));
  char name[64];
  // The call returns the number of queues and writes the name at the given index. The order is not
  // fixed, so both orders are accepted below.
  ASSERT_EQ(HostChooseWindowsPrinter(name, sizeof name, 0), 2);
  // The first name is copied here because the next call writes over the same buffer.
  std::string names = name;
  HostChooseWindowsPrinter(name, sizeof name, 1);
  names += std::string(",") + name;
  EXPECT_TRUE(names == "biuro,kuchnia" || names == "kuchnia,biuro") << names;

  // Connection kind 2 passes the bytes to the queue as they are, and kind 1, used further down,
  // draws the text as a page.
  LocalPrinterRecord r = Printer(0, 10, 2);
  std::strcpy(r.windowsPrinter, "kuchnia");
  Store(0, r);
  Write("DrukKuch.ini", "[Drukarka0]\nL0=1B40\n");
  // The literal is split before B because B is a hex digit and would otherwise be read as part of
  // the escape \x6d.
  ASSERT_EQ(Send(0, "A\x1b\x6d" "B"), 0);
  std::string got;
  for (int i = 0; i < 100 && got.size() < 6; ++i) got = raw.Received(6);
  EXPECT_EQ(got, "\x1b@A\x1b\x6d" "B") << "the bytes arrive unchanged, escapes too";
  // One connection means one job: initialisation bytes sent as a job of their own would have made
  // a second one.
  EXPECT_EQ(raw.Connections(), 1) << "the initialisation bytes open the print-out's own document";

  r = Printer(1, 10, 1);
  std::strcpy(r.windowsPrinter, "biuro");
  Store(1, r);
  ASSERT_EQ(Send(1, "Zupa dnia\n"), 0);
  for (int i = 0; i < 100 && got.size() < 5; ++i) got = graphic.Received(5);
  got = graphic.Received(5);
  EXPECT_EQ(got.substr(0, 5), "%PDF-") << "a page drawn as PDF";

  r = Printer(2, 10, 2);
  std::strcpy(r.windowsPrinter, "brak");
  Store(2, r);
  EXPECT_EQ(Send(2, "x"), 1) << "a queue that does not exist";
}

}  // namespace
}  // namespace mesora
