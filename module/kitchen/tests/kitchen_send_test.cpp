// Kitchen tickets to the printers the lines are routed to (TCP and pty
// peers, a port without a listener as a failed printer) and the kitchen
// register's records of the lines sent.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/text_field.h"
#include "module/kitchen/disabled_printers.h"
#include "module/printing/kitchen_tickets.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"

namespace mesora {
namespace {

using namespace kitchentest;

// Drives kitchen printing and the kitchen register end to end and compares the bytes that reach
// loopback listeners and a pty, or the records read back, with exact expected values. A test saves
// printer records, builds order lines in memory and hands them to PrintKitchenTickets or
// SendItemsToKitchenTerminal; the lines then carry back what was marked. Printers must be saved
// before the call, since routing is read from their records. The data folder, device timing,
// clock, COM device and dialog scripts are state outside the test body, so the fixtures set them
// up and put them back. The second fixture gives each template a visible mark of its own to show
// which one was used.
class KitchenSend : public KitchenFolder {
 protected:
  void SetUp() override {
    // The base goes first because folder_, which Log() reads from, and the template file written
    // below depend on it.
    KitchenFolder::SetUp();
    ReopenLogPaths();
    HostTestClearBoxes(0);
    HostTestSetDeviceTiming(5, 2000);
    Write("DrukKuch.ini", KitchenTemplatesIni());
  }
  // Undoes the steps of SetUp and of single tests in one place, base last. googletest runs it
  // after a failed ASSERT as well, so a fixed clock or a COM device pointing at a closed pty does
  // not reach the next test.
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    HostTestReleaseClock(0);
    HostTestSetComDevice(1, nullptr);
    ReleaseLogPaths();
    KitchenFolder::TearDown();
  }
  static void Printer(int printer, int port, uint16_t roles = kPrinterActive | kRoleKitchen, uint16_t routing = 0) {
    // The ASSERT inside the helper leaves only the helper, so a failed save is reported but the
    // calling test runs on. Printer numbers start at 0, and printer n is bit 1 << n in a line's
    // routing mask.
    TcpKitchenPrinter(printer, port, roles, routing);
  }
  // Quantities are in thousandths: 2000 with 0 sent prints as 2. What goes to the kitchen is
  // quantity minus sent, so equal values mean nothing new and a smaller quantity means a
  // reduction.
  static OrderItemRecord Line(const char* name, int quantity, int sent, uint16_t printers, uint16_t status = 0,
                              uint16_t status2 = 0) {
    return KitchenLine(name, quantity, sent, printers, status, status2);
  }
  // A log file that does not exist gives an empty string, so a search for an expected text then
  // fails instead of passing unnoticed.
  std::string Log() {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Fills only the first list of the order. The vector comes by reference because printing writes
  // into the lines: the mask that PrintedOn reads and, with an exclusive printer, Drukarki. The
  // default mask 0x0FFF chooses printers 0 to 11.
  static int Print(std::vector<OrderItemRecord>& lines, int* printed, int mask = 0x0FFF) {
    PrintOrder o;
    o.lists[0] = lines.data();
    o.counts[0] = static_cast<int>(lines.size());
    return PrintKitchenTickets(o, printed, 1, 0, 0, mask);
  }
  static uint16_t PrintedOn(const OrderItemRecord& l) {
    uint16_t m;
    // Copied bytewise because the mask lies inside a reserved byte area, where a direct uint16_t
    // access could break alignment and aliasing rules.
    std::memcpy(&m, l.reserved473, 2);
    return m;
  }
};

// Routing, line selection and template choice in one order. Stek has mask 0x3 and rises from 1000
// to 3000, so both printers get "Stek 2"; Mniej falls from 3000 to 1000 and takes the reduction
// template with -2. Woda, Czeka and Stare must leave no trace on printer 0, which the exact
// comparison of its ticket proves.
TEST_F(KitchenSend, EachPrinterGetsItsLines) {
  TcpSink a, c;
  PtyPrinter b([](const std::string&) { return std::string(); });
  Printer(0, a.Port());
  PtyKitchenPrinter(1, b);
  Printer(2, c.Port(), kPrinterActive | kRoleBill);  // no kitchen role
  std::vector<OrderItemRecord> lines = {
      Line("Zupa", 2000, 0, 0x1),
      Line("Piwo", 1000, 0, 0x2),
      Line("Stek", 3000, 1000, 0x3),
      Line("Woda", 1000, 0, 0x1, kItemNoPreparation),
      Line("Czeka", 1000, 0, 0x1, 0, 0x2),
      Line("Stare", 1000, 1000, 0x1),
      Line("Mniej", 1000, 3000, 0x2),
      Line("Ser", 1000, 0, 0x1, kItemAddOn),
  };
  int printed = 0;
  ASSERT_EQ(Print(lines, &printed), 0);
  EXPECT_EQ(printed, 0x3);
  EXPECT_EQ(a.Received(1), "Zupa 2;Stek 2;+Ser 1;");
  // The pty's bytes may come in more than one read: waited for whole.
  const std::string ticket = "Piwo 1;Stek 2;S:Mniej -2 ;";
  // Waits at most 300 times 10 ms, about three seconds, and stops as soon as the whole ticket is
  // there.
  for (int i = 0; i < 300 && b.All().find(ticket) == std::string::npos; ++i) usleep(10000);
  EXPECT_NE(b.All().find(ticket), std::string::npos) << b.All();
  EXPECT_EQ(c.Connections(), 0);
  // The mark collects a bit for each printer that took the line: 0x1 and 0x2 give 0x3 for Stek,
  // while Zupa has only printer 0.
  EXPECT_EQ(PrintedOn(lines[2]), 0x3);
  EXPECT_EQ(PrintedOn(lines[0]), 0x1);
  EXPECT_EQ(PrintedOn(lines[3]), 0) << "never printed, never marked";
  // The unary plus hands the EXPECT macro a promoted copy instead of a reference to the record's
  // own field; the same form is used for record fields throughout.
  EXPECT_EQ(+lines[0].IloscKuchnia, 0) << "the caller marks what went";
}

// Separates the two answers of a print: the result says whether there was work for kitchen
// printers (0 done, 1 nothing new, 2 no kitchen printer), the mask says which printers need no
// further attempt. A failed or inactive printer leaves its bit clear, whereas one left out by the
// caller's mask has it set.
TEST_F(KitchenSend, ResultsAndPrintedMask) {
  TcpSink a;
  const int dead = DeadPort();
  struct Case {
    const char* what;
    // The position in this vector is the printer number, so the second pair configures printer 1.
    std::vector<std::pair<int, uint16_t>> printers;  // port (0: the live one, -1 the dead one), roles
    int mask;
    int result, printed;
    bool aGetsIt;
  };
  const uint16_t kitchen = kPrinterActive | kRoleKitchen;
  const Case cases[] = {
      {"no kitchen printer", {{0, kPrinterActive | kRoleBill}}, 0x0FFF, 2, 0, false},
      {"a failed printer counts as done without its bit", {{0, kitchen}, {-1, kitchen}}, 0x0FFF, 0, 0x1, true},
      {"not active: done, not printed, its lines stay", {{0, kRoleKitchen}}, 0x0FFF, 0, 0, false},
      {"every send failed: done, no bit", {{-1, kitchen}}, 0x0FFF, 0, 0, false},
      {"not chosen alone: done, its bit set", {{-1, kitchen}}, 0x2, 0, 0x1, false},
      {"not chosen: done, its bit set", {{0, kitchen}, {-1, kitchen}}, 0x1, 0, 0x3, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Overwrites each printer with a record without roles, because the settings persist between
    // cases and a printer left from the case before would change result and mask.
    for (int p = 0; p < kPrinterCount; ++p) {
      LocalPrinterRecord none{};
      none.options = kPrinterKeptLocally;
      SaveLocalPrinterSettings(&none, p, nullptr);
    }
    for (size_t p = 0; p < k.printers.size(); ++p)
      Printer(static_cast<int>(p), k.printers[p].first == 0 ? a.Port() : dead, k.printers[p].second);
    // The one listener serves all cases and its text only grows, so a case is judged by what
    // arrives beyond this length.
    const size_t before = a.Received().size();
    // Routed to both printers, whichever of them the case configures. In the last case mask 0x1
    // chooses printer 0, which prints and sets 0x1; printer 1 is left out and adds 0x2, giving
    // 0x3.
    std::vector<OrderItemRecord> lines = {Line("Zupa", 1000, 0, 0x3)};
    // Starts at -1, a value no case expects, so a call that leaves the mask unwritten is noticed.
    int printed = -1;
    EXPECT_EQ(Print(lines, &printed, k.mask), k.result);
    EXPECT_EQ(printed, k.printed);
    // Asks for one byte more than before only when a ticket is due; otherwise it asks for the
    // length already reached, which needs no new data.
    EXPECT_EQ(a.Received(before + (k.aGetsIt ? 1 : 0)).size() > before, k.aGetsIt);
  }
  // Kitchen printers and nothing new: no ticket, result 1.
  std::vector<OrderItemRecord> old = {Line("Zupa", 1000, 1000, 0x1)};
  // The printers of the last case are still configured, so the result 1 comes from the line having
  // nothing new and not from a lack of kitchen printers.
  int printed = -1;
  const size_t before = a.Received().size();
  EXPECT_EQ(Print(old, &printed), 1);
  EXPECT_EQ(a.Received().size(), before);
}

// The record is built by hand because the shared helper has no parameter for the journal flags.
// Printer index 1 matches routing bit 0x2 and the journal folder ending in 2, as folder names
// count from 1.
TEST_F(KitchenSend, AFailedTicketIsJournalledWithItsNote) {
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = kPrinterActive | kRoleKitchen;
  r.options = kPrinterKeptLocally;
  r.journalFlags = 0x1;
  std::strcpy(r.tcpAddress, "127.0.0.1");
  r.tcpPort = static_cast<int16_t>(DeadPort());
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 1, nullptr), 0);
  std::vector<OrderItemRecord> lines = {Line("Zupa", 1000, 0, 0x2)};
  int printed = -1;
  EXPECT_EQ(Print(lines, &printed), 0) << "a failed printer counts as done";
  EXPECT_EQ(printed, 0);
  std::string journal;
  // Reads every file in the folder, so the test does not depend on how journal files are named. A
  // missing folder makes the iterator throw, which googletest reports as a failure.
  for (auto& e : std::filesystem::directory_iterator(folder_ / "LOGS" / "MESORA_DR2")) {
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    journal += s.str();
  }
  const size_t ticket = journal.find("Zupa 1;");
  const size_t note = journal.find(kKitchenPrintFailedNote);
  ASSERT_NE(ticket, std::string::npos) << journal;
  ASSERT_NE(note, std::string::npos) << journal;
  // The order matters to a reader of the journal: the note has to follow the ticket it speaks of.
  EXPECT_LT(ticket, note);
}

// Routing option 0x2 on printer 0 makes it exclusive: Stek, routed to 0x3, goes there alone and
// printer 1 gets only Piwo. The choice is written back to the caller's line, whose Drukarki
// shrinks from 0x3 to 0x1, so later sends follow it too.
TEST_F(KitchenSend, ExclusivePrinterKeepsItsLines) {
  TcpSink a, b;
  Printer(0, a.Port(), kPrinterActive | kRoleKitchen, 0x2);
  Printer(1, b.Port());
  std::vector<OrderItemRecord> lines = {Line("Stek", 1000, 0, 0x3), Line("Piwo", 1000, 0, 0x2)};
  int printed = 0;
  ASSERT_EQ(Print(lines, &printed), 0);
  EXPECT_EQ(a.Received(1), "Stek 1;");
  EXPECT_EQ(b.Received(1), "Piwo 1;");
  EXPECT_EQ(+lines[0].Drukarki, 0x1);
}

// One order with a line for each treatment. Zupa, Mniej, the separator and Ser give records; Bar,
// Czeka and Nikt give none. Of those three only Bar is marked as sent, because it has a printer
// but none within the served mask 0x3, while Czeka still waits and Nikt has no printer at all.
TEST_F(KitchenSend, TerminalRecordsOfTheLinesSent) {
  KitchenDisplay(true);
  HostTestFixClock(1700000000);
  std::vector<OrderItemRecord> lines = {
      Line("Zupa", 3000, 2000, 0x1),
      Line("Mniej", 1000, 3000, 0x1),
      Line("--", 1000, 0, 0, kItemCourseSeparator),
      Line("Bar", 1000, 0, 0x4),
      Line("Czeka", 1000, 0, 0x1, 0, 0x2),
      Line("Ser", 1000, 0, 0x1, kItemAddOn),
      Line("Nikt", 1000, 0, 0),
  };
  PutText(lines[0].Symbol, "ZUP");
  PutText(lines[0].Uwagi, "bez soli");
  lines[0].NrTowaru = 7;
  lines[0].NrMag = 2;
  lines[0].Identyfikator = 31;
  // Unused lists are null with a count of 0. The numbers after the counts are chosen all
  // different, so two swapped arguments would show in the record.
  OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {static_cast<int>(lines.size()), 0, 0};
  ASSERT_EQ(SendItemsToKitchenTerminal(lists, counts, 2, 14, 5, 33, 4711, 0x100, 0x3, "na szybko"), 0);
  const std::vector<KitchenItemRecord> r = KitchenRecords();
  // An ASSERT, because the checks below index r up to 3.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_STREQ(r[0].name, "Zupa");
  // The record holds the change and not the full quantity: 3000 ordered minus 2000 sent is 1000.
  // For Mniej, 1000 minus 3000 gives -2000.
  EXPECT_EQ(+r[0].quantity, 1000);
  EXPECT_STREQ(r[0].symbol, "ZUP");
  EXPECT_STREQ(r[0].notes, "bez soli");
  EXPECT_STREQ(r[0].orderNotes, "na szybko");
  EXPECT_EQ(+r[0].hall, 2);
  EXPECT_EQ(+r[0].table, 14);
  EXPECT_EQ(+r[0].operatorNumber, 5);
  EXPECT_EQ(+r[0].orderNumber, 33);
  EXPECT_EQ(+r[0].identDok, 4711);
  EXPECT_EQ(+r[0].orderFlags, 0x100);
  EXPECT_EQ(+r[0].itemNumber, 7);
  EXPECT_EQ(+r[0].warehouse, 2);
  // The product comes from Identyfikator (31), the item number from NrTowaru (7); the two must not
  // be mixed up.
  EXPECT_EQ(+r[0].product, 31);
  EXPECT_EQ(+r[0].printerMask, 0x1);
  EXPECT_EQ(+r[0].linePosition, 0);
  EXPECT_NE(r[0].entryDate[0], 0);
  EXPECT_STREQ(r[1].name, "Mniej");
  EXPECT_EQ(+r[1].quantity, -2000);
  EXPECT_STREQ(r[2].name, "--");
  EXPECT_EQ(+r[2].printerMask, 0x3) << "a separator takes the mask given";
  EXPECT_EQ(r[2].itemFlags & kItemCourseSeparator, kItemCourseSeparator);
  EXPECT_STREQ(r[3].name, "Ser");
  EXPECT_EQ(+r[3].addOn, 1);
  // The position is the index in the order's list, counting lines that gave no record: Ser is the
  // fourth record but stands at index 5.
  EXPECT_EQ(+r[3].linePosition, 5);

  // Unlike ticket printing, this send does the marking itself by raising or lowering IloscKuchnia
  // to Ilosc. That is what keeps a second call from writing the same change again.
  EXPECT_EQ(+lines[0].IloscKuchnia, 3000);
  EXPECT_EQ(+lines[1].IloscKuchnia, 1000);
  EXPECT_EQ(+lines[2].Ilosc, 1000);
  EXPECT_EQ(+lines[2].IloscKuchnia, 1000);
  EXPECT_EQ(+lines[3].IloscKuchnia, 1000) << "none of its printers is served: nothing to tell, marked sent";
  EXPECT_EQ(+lines[4].IloscKuchnia, 0);
  EXPECT_EQ(+lines[6].IloscKuchnia, 0);

  // Sent again: nothing new, the separator is not sent twice.
  lines[3].Drukarki = 0;
  // Returns 1 since no record was written; Czeka is still pending but waiting, so it does not
  // count as something to send.
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 2, 14, 5, 33, 4711, 0, 0x3, ""), 1);
  EXPECT_EQ(KitchenRecords().size(), 4u);
}

// Three ways to get the answer 1 without a record. In each the line must keep IloscKuchnia at 0,
// otherwise the dish would count as sent though no kitchen display ever had it.
TEST_F(KitchenSend, TerminalOffWebOrRegisterFailing) {
  std::vector<OrderItemRecord> lines = {Line("Zupa", 1000, 0, 0x1)};
  OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {1, 0, 0};
  KitchenDisplay(false);
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 1, 1, 1, 1, 0, 0xFFF, ""), 1);
  EXPECT_EQ(+lines[0].IloscKuchnia, 0);

  KitchenDisplay(true, kKitchenPresentationWeb);
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 1, 1, 1, 1, 0, 0xFFF, ""), 1);
  EXPECT_EQ(+lines[0].IloscKuchnia, 0);
  EXPECT_NE(Log().find("prezentacja WWW"), std::string::npos);

  // The register's data file cannot be opened: the send goes on, the log
  // says why, and the line stays pending.
  KitchenDisplay(true);
  char name[260] = {};
  BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
  // A directory standing at the data file's path makes opening it as a file fail, and does so for
  // a privileged user too, which removing permissions would not.
  std::filesystem::create_directories(name);
  lines.push_back(Line("Piwo", 1000, 0, 0x1));
  // push_back may move the vector's storage, so the pointer taken earlier has to be fetched again
  // before the next send.
  lists[0] = lines.data();
  const int two[3] = {2, 0, 0};
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, two, 1, 1, 1, 1, 1, 0, 0xFFF, ""), 1);
  EXPECT_EQ(+lines[0].IloscKuchnia, 0);
  EXPECT_EQ(+lines[1].IloscKuchnia, 0);
  const std::string log = Log();
  EXPECT_NE(log.find(std::string("Nowy_rekord(GASTRO_KUCHNIA,'") + name + "') pozycja 'Zupa'"), std::string::npos)
      << log;
  EXPECT_NE(log.find("'Piwo'"), std::string::npos) << "every line was tried";
}

// Two processes append to one register at the same time. The pair of operator number (the station)
// and item number (the round) is unique to a send, so a lost record lowers the count and one
// written twice fails the insert.
TEST_F(KitchenSend, TwoStationsAppendAtOnce) {
  KitchenDisplay(true);
  constexpr int kSends = 40;
  RunStations(2, "KASA", [&](int station) {
    int failed = 0;
    for (int i = 0; i < kSends; ++i) {
      // A fresh line each round, because the send marks the line and a reused one would have
      // nothing new.
      OrderItemRecord l = Line("Danie", 1000, 0, 0x1);
      l.NrTowaru = static_cast<int16_t>(i);
      OrderItemRecord* lists[3] = {&l, nullptr, nullptr};
      const int counts[3] = {1, 0, 0};
      // Sums the answers instead of using EXPECT, whose failures in a forked child would not count
      // in the parent. Forty answers of 1 still fit the eight bits of an exit status; a sum of 256
      // would wrap to 0 and look like success.
      failed += SendItemsToKitchenTerminal(lists, counts, 1, 1, station, 1, 1, 0, 0xFFF, "");
    }
    return failed;
  });
  std::set<std::pair<int, int>> seen;
  const std::vector<KitchenItemRecord> r = KitchenRecords();
  for (const KitchenItemRecord& k : r) EXPECT_TRUE(seen.insert({static_cast<int>(k.operatorNumber), static_cast<int>(k.itemNumber)}).second);
  EXPECT_EQ(r.size(), 2u * kSends);
  EXPECT_EQ(seen.size(), 2u * kSends);
  char report[2048] = {};
  char name[260] = {};
  BuildRegisterFileName(GASTRO_KUCHNIA, 0, name);
  // The records can read back correctly while the file is inconsistent, so the register's own
  // check must answer 0 as well.
  EXPECT_EQ(HostTestCheckRegister(name, 1274, report, sizeof report), 0) << report;
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

using namespace kitchentest;

// What one kitchen printer's ticket says, with every template of the
// kitchen group marked.
class KitchenTicket : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    HostTestClearBoxes(0);
    HostTestSetDeviceTiming(5, 2000);
    // Each template prints its own mark, so the expected string shows both which template was
    // chosen and in what order. Only the add-on template prints the full quantity (Ilosc), which
    // the summary test relies on.
    Write("DrukKuch.ini",
          "[Drukarka0]\nNaglowekKuch=\"H;\"\nNaglowekWynos=\"W;\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$;\"\n"
          "DodatekKuch=\"+$[Nazwa]$ $[Ilosc]$;\"\nStornoKuch=\"S:$[Nazwa]$ $[Roznica]$;\"\n"
          "ZestawKuch=\"Z:$[Nazwa]$ $[Cena]$;\"\nSklZestawKuch=\"K:$[Nazwa]$;\"\nDodatekStornoKuch=\"DS:$[Nazwa]$;\"\n"
          "PodzialDania=\"D$[Danie]$;\"\nPodzialPozycji=\"|\"\nMinutnik=\"M$[Minuty]$;\"\nNaOgien=\"F:$[Nazwa]$;\"\n"
          "StopkaKuch=\"E\"\n");
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    KitchenScreens::TearDown();
  }
  // Printer 0, a kitchen printer on the TCP port, with its kitchen options
  // and preview flags.
  static void Printer0(int port, uint16_t options, uint16_t preview) {
    LocalPrinterRecord r{};
    r.model = 10;
    r.roles = kPrinterActive | kRoleKitchen;
    // The options of a case are added to kPrinterKeptLocally and must not replace it.
    r.options = static_cast<uint16_t>(kPrinterKeptLocally | options);
    r.previewFlags = preview;
    r.polishStandard = 1;
    std::strcpy(r.tcpAddress, "127.0.0.1");
    r.tcpPort = static_cast<int16_t>(port);
    ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  }
  // Builds a line for printer 0 only. Identyfikator is item + 1, so the default item 0 still has a
  // product number other than 0, which the summary needs to accept a line.
  static OrderItemRecord L(const char* name, int quantity, int sent, uint16_t status = 0, int item = 0, int set = 0) {
    OrderItemRecord l = KitchenLine(name, quantity, sent, 0x1, status);
    l.NrTowaru = static_cast<int16_t>(item);
    l.NrZestawu = static_cast<int16_t>(set);
    l.Identyfikator = static_cast<int16_t>(item + 1);
    return l;
  }
  // The ticket of printer 0 (options: its kitchen options word) over the
  // lists; "" when nothing went.
  std::string Ticket(std::vector<std::vector<OrderItemRecord>>& lists, int fire = 0, uint16_t options = 0,
                     int* result = nullptr) {
    // A new listener on each call means the text holds this one ticket only.
    TcpSink sink;
    Printer0(sink.Port(), options, 0);
    // Needed because a test calls this repeatedly with a different port and options for the same
    // printer; settings remembered from the previous call would point at a closed listener.
    ClearKitchenPrinterCache();
    PrintOrder o;
    for (size_t i = 0; i < lists.size(); ++i) {
      o.lists[i] = lists[i].data();
      o.counts[i] = static_cast<int>(lists[i].size());
    }
    int printed = 0;
    const int answer = PrintKitchenTickets(o, &printed, 0, fire, 0, 0x0FFF);
    if (result) *result = answer;
    // Waits for data only when the answer is 0; with any other answer no ticket is due and
    // whatever arrived is returned at once.
    return answer == 0 ? sink.Received(1, 1) : sink.Received();
  }
};

// A course mark appears only when more than one list has lines to print, and takes the place of
// the item mark between them: "D1;" for the first and "D1/2;" for the second. Lines of one set
// stand without a mark between them.
TEST_F(KitchenTicket, LinesSeparatorsAndTemplates) {
  OrderItemRecord timed = L("Stek", 1000, 0, 0, 4);
  timed.MinutaWpisu = 15;
  OrderItemRecord setMain = L("Zestaw", 1000, 0, kItemSetMain, 5, 9);
  setMain.TypTow = 5;
  OrderItemRecord c1 = L("Frytki", 1000, 0, kItemSetComponent, 5, 9), c2 = L("Sos", 1000, 0, kItemSetComponent, 5, 9);
  // Prices of 6.00 and 2.50 add up to the 8.50 expected on the set's line. The set itself carries
  // the helper's 10.00, so printing its own price would be noticed.
  c1.CenaBrutto = 6 * 10000.0;
  c2.CenaBrutto = 2.5 * 10000.0;
  // Down from 1000 to 0, so it is news for the kitchen as a removal. It takes the template for
  // removed components, with its own delay of 5 minutes printed before it.
  OrderItemRecord gone = L("Surowka", 0, 1000, kItemSetComponent | kItemDeducted, 6, 8);
  gone.MinutaWpisu = 5;
  gone.OpcjeSkladnika = 0x4;
  struct Case {
    const char* what;
    std::vector<std::vector<OrderItemRecord>> lists;
    int fire;
    std::string ticket;
  };
  std::vector<Case> cases = {
      {"a rise of one: its increase", {{L("Zupa", 2000, 1000)}}, 0, "H;Zupa 1;E"},
      {"a reduction", {{L("Zupa", 1000, 2000)}}, 0, "H;S:Zupa -1;E"},
      {"two items, a mark between", {{L("Zupa", 1000, 0, 0, 1), L("Piwo", 1000, 0, 0, 2)}}, 0, "H;Zupa 1;|Piwo 1;E"},
      {"two lists: each course marked, the second /2",
       {{L("Zupa", 1000, 0, 0, 1)}, {L("Stek", 1000, 0, 0, 2)}},
       0,
       "H;D1;Zupa 1;D1/2;Stek 1;E"},
      {"a set: no mark inside it, priced by its components",
       {{setMain, c1, c2}},
       0,
       "H;Z:Zestaw 8.50;K:Frytki;K:Sos;E"},
      {"a delayed line, a removed component with its delay", {{timed, gone}}, 0, "H;M15;Stek 1;|M5;DS:Surowka;E"},
      {"fire: the fire template only", {{L("Zupa", 2000, 1000, 0, 1), L("Piwo", 1000, 0, 0, 2)}}, 1,
       "H;F:Zupa;|F:Piwo;E"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Ticket(c.lists, c.fire), c.ticket);
  }
  // Nothing new: no ticket, 1.
  std::vector<std::vector<OrderItemRecord>> old = {{L("Zupa", 1000, 1000)}};
  int result = -1;
  EXPECT_EQ(Ticket(old, 0, 0, &result), "");
  EXPECT_EQ(result, 1);
}

// The summary covers the whole order, not just the news: Piwo is already sent and missing from the
// lines above, yet it is listed. Pizza appears as two lines of 0.5 and is summed as 2, one for
// each line, because of flag 0x4 on the product. Option 0x1 turns the summary on and 0x8 drops
// cancelled lines from it.
TEST_F(KitchenTicket, SummaryOfTheWholeOrder) {
  OrderItemRecord pieces = L("Pizza", 500, 0, 0, 3);
  pieces.FlagiTow = 0x4;
  OrderItemRecord again = pieces;
  OrderItemRecord cancelled = L("Kawa", 0, 0, kItemCancelled, 8);
  cancelled.IloscStorno = 1000;
  std::vector<std::vector<OrderItemRecord>> lists = {
      {L("Zupa", 2000, 0, 0, 1), L("Piwo", 1000, 1000, 0, 2), pieces}, {again}, {}, {cancelled}};
  const std::string printedLines = "H;D1;Zupa 2;|Pizza 0.5;D1/2;Pizza 0.5;\r\nPodsumowanie:\r\n";
  EXPECT_EQ(Ticket(lists, 0, 0x1), printedLines + "+Zupa 2;+Piwo 1;+Pizza 2;+Kawa 0;E")
      << "one summary entry a product; a piece product counts a unit a line";
  EXPECT_EQ(Ticket(lists, 0, 0x1 | 0x8), printedLines + "+Zupa 2;+Piwo 1;+Pizza 2;E") << "without the cancelled";
  EXPECT_EQ(Ticket(lists, 1, 0x1), "H;D1;F:Zupa;|F:Pizza;D1/2;F:Pizza;E") << "no summary under a fire ticket";

  // A summary array filled to the last entry is read no further.
  std::vector<OrderItemRecord> summary(3);
  std::memset(summary.data(), 0, summary.size() * sizeof(OrderItemRecord));
  for (int i = 0; i < 3; ++i) {
    const OrderItemRecord l = L("x", 1000, 0, 0, i);
    // Items 0 to 2 have the products 1 to 3, so each line opens an entry of its own and the answer
    // is its index.
    EXPECT_EQ(SummaryAddLine(summary.data(), 3, &l), i);
  }
  const OrderItemRecord fourth = L("y", 1000, 0, 0, 7), same = L("x", 1000, 0, 0, 1);
  EXPECT_EQ(SummaryAddLine(summary.data(), 3, &fourth), -1) << "full";
  // A full array still takes a known product: product 2 is found at index 1 and its quantity grows
  // from 1000 to 2000. Only a new product is turned away with -1.
  EXPECT_EQ(SummaryAddLine(summary.data(), 3, &same), 1);
  EXPECT_EQ(+summary[1].Ilosc, 2000);
  // Its Identyfikator is 0 and so is its NrTowaru. Entry 0 also has NrTowaru 0, so the answer -1
  // shows that entries are not matched by that number.
  const OrderItemRecord noProduct = KitchenLine("z", 1000, 0, 0x1);
  EXPECT_EQ(SummaryAddLine(summary.data(), 3, &noProduct), -1);
}

// The same order is printed twice without being touched in between. The first preview ends with
// result 1 and no bit set, and must leave the line as new; otherwise the second call would have
// nothing to print. Each script is set before its call because the dialog runs inside it.
TEST_F(KitchenTicket, ACancelledPreviewPrintsAgainNextTime) {
  TcpSink sink;
  Printer0(sink.Port(), 0, 0x1);
  std::vector<OrderItemRecord> lines = {L("Zupa", 1000, 0)};
  PrintOrder o;
  o.lists[0] = lines.data();
  o.counts[0] = 1;
  int printed = -1;
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Podgląd\"\nclick 20482\n"), 0);
  EXPECT_EQ(PrintKitchenTickets(o, &printed, 0, 0, 0, 0x0FFF), 1);
  EXPECT_EQ(printed, 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Podgląd\"\nclick 20481\n"), 0);
  EXPECT_EQ(PrintKitchenTickets(o, &printed, 0, 0, 0, 0x0FFF), 0);
  EXPECT_EQ(printed, 0x1);
  EXPECT_EQ(sink.Received(1, 1), "H;Zupa 1;E");
  EXPECT_STREQ(HostTestDialogFailures(1), "");
}

// The line is routed to printer 0, which has no kitchen role, so the user is asked. Answers are
// queued before each call, since the question is put and answered within it. The last two checks
// queue none: with the display on or with nothing new, the result is 0.
TEST_F(KitchenTicket, DisabledPrinterQuestion) {
  TcpKitchenPrinter(0, DeadPort(), kPrinterActive | kRoleBill);
  std::vector<OrderItemRecord> lines = {L("Zupa", 1000, 0)};
  OrderItemRecord* lists[4] = {lines.data(), nullptr, nullptr, nullptr};
  const int counts[4] = {1, 0, 0, 0};
  HostTestQueueAnswer(0x5009);  // yes: cancel the print
  EXPECT_EQ(CheckDisabledKitchenPrinters(lists, counts), 1);
  // The message counts printers from 1, so printer 0 appears as #1.
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Wyłączona drukarka #1"), std::string::npos);
  HostTestQueueAnswer(0x5002);
  EXPECT_EQ(CheckDisabledKitchenPrinters(lists, counts), 2);
  KitchenDisplay(true);
  EXPECT_EQ(CheckDisabledKitchenPrinters(lists, counts), 0) << "the kitchen display is on";
  KitchenDisplay(false);
  lines[0].IloscKuchnia = 1000;
  EXPECT_EQ(CheckDisabledKitchenPrinters(lists, counts), 0) << "nothing new";
}

}  // namespace
}  // namespace mesora
