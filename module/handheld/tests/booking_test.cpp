// Booking a handheld's order file: new and existing orders, the same file
// twice, reductions with their cancellation records, an order emptied,
// an order another station holds, refused lines, the commands of KOM and
// a customer known by phone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/core/settings_store.h"
#include "module/handheld/booking.h"
#include "module/handheld/order_lines.h"
#include "module/floor/stoliki.h"
#include "module/handheld/tests/booking_fixture.h"
#include "module/inc/table_records.h"
#include "module/orders/tests/world_catalogue.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

using Booking = test::BookingTest;

// Books order texts through Book and checks the result from four sides: the stored open headers,
// the closed bills, the answer left for the handheld and what the kitchen printer received. Book's
// return tells what happened to the order: 2 for a new order with one item, 1 for one changed
// item, 0 when nothing in the items changed, -1 for a refusal. The order's id comes from the
// stored header and is passed back into Order and Answer, so the steps inside a test build on each
// other and cannot be reordered. The command tests go on from booking to closing, card payment,
// hotel charge and pre-bill.
TEST_F(Booking, SameFileTwiceReductionAndAnEmptiedOrder) {
  EXPECT_EQ(Book(Order("", {"2"})), 2) << "a new order and its item";
  auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  const int ident = headers[0].IdentDok;
  EXPECT_NE(+headers[0].NrZamowienia, 0) << "order 0 takes the next number";
  // One piece counts 100000 in Wartosc, so two give 200000; the later steps read the reduced order
  // as 100000.
  EXPECT_EQ(+headers[0].Wartosc, 200000.0);
  EXPECT_EQ(kitchen_->Received(7), "Zupa 2;");
  EXPECT_EQ(Answer(ident), "") << "the answer is the order itself";

  // Sent again, by the handheld's ids or by the order's: nothing changes.
  EXPECT_EQ(Book(Order("", {"2"})), 0);
  EXPECT_EQ(Book(Order("", {"2"}, ident)), 0);
  EXPECT_EQ(StoredHeaders().size(), 1u);
  // Lengths of the order's four lists. The resends must not add a second item to the first list;
  // the fourth takes the cancellation records.
  EXPECT_EQ(StoredCounts(ident), (std::vector<int>{1, 0, 0, 0}));

  // A printed item reduced: a cancellation record and a kitchen notice.
  EXPECT_EQ(Book(Order("", {"1"}, ident)), 1);
  // Going from 2 to 1 keeps the item in the first list and adds one record to the fourth.
  EXPECT_EQ(StoredCounts(ident), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(+StoredBill(ident).Wartosc, 100000.0);
  EXPECT_NE(kitchen_->Received(10).find("S:Zupa"), std::string::npos) << kitchen_->Received();

  // Every item at zero: the order goes to the closed bills.
  EXPECT_EQ(Book(Order("PARAGON", {"0"}, ident)), 1);
  EXPECT_FALSE(OpenBill(ident));
  EXPECT_EQ(Answer(ident), std::string("OK Rachunek usunięty - brak pozycji"_mz));
  ClosedBillRecord closed{};
  CRachunki bills;
  // The emptied order is moved and not erased, so its id can still be found among the closed
  // bills.
  EXPECT_GE(bills.FindClosedBill(ident, &closed), 0);

  // The order is gone: the handheld is told so.
  EXPECT_EQ(Book(Order("", {"1"}, ident)), -1);
  EXPECT_EQ(Answer(ident), std::string("OK Błąd - Nie znaleziono zamówienia - ktoś je usunął lub już zakończył"_mz));
}

TEST_F(Booking, AWeighedItemIsConfirmedByItsWeight) {
  const std::string header = "NR#0000;SAL1;STO2;OPE1;IDE0;PAL3;IDP1;KOM\r\n";
  ASSERT_EQ(Book(header + "SYMS1;NAZZupa;ILO1;CEN10.00;DAN0;TOW1;ZES0;IDE1;MAG0;STA2\r\n"), 2);
  const int ident = StoredHeaders()[0].IdentDok;
  // The same IDE1 comes back, so this is one changed item and not a new one. 4098 is 0x1002: the
  // earlier status 2 with bit 0x1000 added.
  EXPECT_EQ(Book(header + "SYMS1;NAZZupa;ILO1.5;CEN10.00;DAN0;TOW1;ZES0;IDE1;MAG0;STA4098\r\n"), 1);
  CZamowienie o;
  o.Ident_dok = ident;
  ASSERT_EQ(o.OtworzPlikZamowienia(ident), 0);
  ASSERT_EQ(o.WczytajZamowienie(), 0);
  // The loaded lists stay in the object, so the file can be closed before the checks, and a failed
  // check does not leave it open.
  o.ZamknijPlikZamowienia();
  ASSERT_EQ(o.counts[0], 1);
  // Quantities are kept in thousandths: ILO1.5 becomes 1500.
  EXPECT_EQ(+o.lists[0][0].Ilosc, 1500);
  EXPECT_EQ(+o.lists[0][0].IloscKuchnia, 1500) << "the weight confirmed";
  // The mask covers 0x1000 and 0x20. The 0x1000 that came in with the file must not stay on the
  // stored item.
  EXPECT_EQ(+o.lists[0][0].Status & 0x1020, 0);
}

TEST_F(Booking, RefusedLinesLeaveNothingBehind) {
  struct Case {
    std::string text;
    const char* answer;
  };
  const std::string header = "NR#0000;SAL1;STO2;OPE1;IDE0;PAL3;IDP1;KOM\r\n";
  const std::string item = "SYMS1;NAZZupa;ILO1;CEN10.00;DAN0;TOW1;ZES0;IDE1;MAG0\r\n";
  // The tag in brackets names the field that stopped the reading. The second case puts a good item
  // before the bad one, so a file refused at its second line must not leave the first one booked.
  const std::vector<Case> cases = {
      {header + "SYMS1;ILO1;DAN4;TOW1;ZES0;IDE1;MAG0\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [DAN<0]"},
      {header + item + "SYMS1;ILO1;DAN0;TOW2;ZES0;IDE0;MAG0\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [IDE=0]"},
      {header + "SYMS1;ILOabc;DAN0;TOW1;ZES0;IDE1;MAG0\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [ILO]"},
      {header + "SYMS1;ILO1;CEN1.00;DAN0;TOW1;ZES0;IDE1;MAG0\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [CEN]"},
      {header + "SYMS1;ILO1;CEN10.00;RAB10;DAN0;TOW1;ZES0;IDE1;MAG0\r\n",
       "Błąd - Błąd odczytu pozycji zamówienia z pliku [RAB]"},
      {header + "SYMS9;ILO1;CEN10.00;DAN0;TOW1;ZES0;IDE9;MAG0\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [IDE]"},
      {header + item + std::string(2000, 'x') + "\r\n", "Błąd - Błąd odczytu pozycji zamówienia z pliku [LINIA]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Book(c.text), -1) << c.answer;
    // There is no order to answer for, so the answer is looked up under id 0.
    EXPECT_EQ(Answer(0), demo::Mz(c.answer)) << c.answer;
  }
  // An operator or a table the module does not know.
  EXPECT_EQ(Book("NR#0000;SAL1;STO2;OPE9;IDE0;PAL3;IDP1;KOM\r\n" + item), -1);
  EXPECT_EQ(Answer(0), demo::Mz("Błąd - Błąd odczytu pozycji zamówienia z pliku [OPE]"));
  {
    // With table 3 saved in hall 1, the header's STO2 is refused, although the same header is
    // accepted in the weighed item test, which saves no table.
    CStoliki tables;
    ASSERT_EQ(tables.Open(1), 1);
    TableRecord t{};
    t.hall = 1;
    t.table = 3;
    t.slot = 1;
    ASSERT_GE(tables.SaveTable(&t), 0);
    tables.Close();
  }
  EXPECT_EQ(Book(header + item), -1);
  EXPECT_EQ(Answer(0), demo::Mz("Błąd - Błąd odczytu pozycji zamówienia z pliku [STO]"));
  EXPECT_EQ(Book("IDE0;PAL3;IDP1\r\n"), -1);
  EXPECT_EQ(Answer(0, 0), std::string("Błąd - Błąd odczytu pól nagłówka zamówienia [NR#]"_mz));
  // Checked once at the end, so it covers every refusal above, including the file whose first item
  // was good.
  EXPECT_TRUE(StoredHeaders().empty()) << "no order is made from a refused file";
  EXPECT_EQ(kitchen_->Received(), "");
}

TEST_F(Booking, AnOrderHeldElsewhereIsRefusedAndBookedOnResend) {
  ASSERT_EQ(Book(Order("", {"1"})), 2);
  const int ident = StoredHeaders()[0].IdentDok;
  // Two pipes set the order of events: the first reports that the lock is taken, the second keeps
  // the other station waiting until this test has tried to book.
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  auto other = std::make_unique<killharness::Station>("KASA2", [&] {
    // The lock must last through the blocking read below, so the object that took it lives until
    // the station is released.
    CRachunki bills;
    const char answer = bills.LockBillRecord(ident, nullptr, nullptr, nullptr) == 0 ? 'y' : 'n';
    (void)!::write(locked[1], &answer, 1);
    char c;
    (void)!::read(release[0], &c, 1);
  });
  char answer1 = 0;
  // Blocks until the other station has answered; without this the booking could run before the
  // lock exists.
  ASSERT_EQ(::read(locked[0], &answer1, 1), 1);
  ASSERT_EQ(answer1, 'y');
  EXPECT_EQ(Book(Order("", {"3"}, ident)), -1);
  const std::string answer = Answer(ident);
  EXPECT_NE(answer.find("gdyż jest edytowane przez innego"_mz), std::string::npos) << answer;
  EXPECT_NE(answer.find("KASA2"), std::string::npos) << answer;
  EXPECT_EQ(+StoredBill(ident).Wartosc, 100000.0) << "the stored order untouched";
  (void)!::write(release[1], "x", 1);
  // The station must have ended before the resend, or the order could still be held.
  other->Wait();
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
  // The very text refused above now goes through: 3 pieces, 300000.
  EXPECT_EQ(Book(Order("", {"3"}, ident)), 1);
  EXPECT_EQ(+StoredBill(ident).Wartosc, 300000.0);
}

TEST_F(Booking, CommandsFinishTheBill) {
  // "paragon" in lower case, no payment sent: a receipt paid in cash.
  ASSERT_EQ(Book(Order("paragon", {"1"})), 2);
  int ident = 0;
  {
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
    // The receipt has left the open orders, so its id is read from the first closed bill.
    // ClosedCurrent then gives the record just read.
    ASSERT_EQ(bills.OdczytajRekordRachunkuZakonczonego(0), 0);
    ident = CRachunki::ClosedCurrent()->IdentDok;
  }
  EXPECT_FALSE(OpenBill(ident));
  EXPECT_EQ(Answer(ident), "OK");

  // "FISKALNY" only from a handheld set as fiscal.
  ASSERT_EQ(Book(Order("FISKALNY", {"1"}, 0, ";NIP"), "03_b.pal"), -1);
  auto open = StoredHeaders();
  // The command is refused with -1, yet the order itself was booked and stays open, ready for the
  // next try.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_NE(Answer(+open[0].IdentDok).find("nie może zamykać"_mz), std::string::npos);
  ASSERT_EQ(IniFileCall(2, "Pondrel", "Fiskalny03", "%d", 1) & 0xFFFF, 0);
  // The items are unchanged, hence 0; the command is carried out all the same.
  EXPECT_EQ(Book(Order("FISKALNY", {"1"}, +open[0].IdentDok)), 0);
  EXPECT_EQ(Answer(+open[0].IdentDok), "OK - bez fiskalizacji (zafiskalizowany na bonowniku)");
}

TEST_F(Booking, AReceiptResentAfterAFailedFinishChargesAndPrintsOnce) {
  // Charged on the card, then the document cannot be stored: the bill
  // stays open and the handheld hears of the failure.
  HostTestFailDocumentStep(2, 1);
  // Still 2: the return counts what was booked, and the failed finish shows in the answer.
  ASSERT_EQ(Book(Order("PARAGON", {"1"}, 0, ";KAR10.00")), 2);
  HostTestFailDocumentStep(0, 0);
  auto open = StoredHeaders();
  ASSERT_EQ(open.size(), 1u);
  const int ident = open[0].IdentDok;
  EXPECT_EQ(Answer(ident).rfind("Błąd"_mz, 0), 0u) << Answer(ident);
  const size_t charged = terminal_->Journal().size();
  // Without a charge in the first attempt, the comparison after the resend would prove nothing.
  ASSERT_GE(charged, 1u);
  // Sent again: the closing goes on where it stopped.
  EXPECT_EQ(Book(Order("PARAGON", {"1"}, 0, ";KAR10.00")), 0);
  EXPECT_EQ(Answer(ident), "OK");
  EXPECT_FALSE(OpenBill(ident));
  EXPECT_EQ(terminal_->Journal().size(), charged) << "the card is not charged again";
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(kitchen_->Received(7), "Zupa 1;") << "printed in the kitchen once";
}

TEST_F(Booking, HotelServesItsTypes) {
  struct Case {
    int type;
    bool served;
  };
  for (const Case& c : std::vector<Case>{{2, false}, {1, true}}) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(IniFileCall(2, "Gastro", "Hotel", "%d,%s", c.type, "") & 0xFFFF, 0);
    const std::string name = "03_h" + std::to_string(c.type) + ".pal";
    // The refused type runs first and leaves its order open, so the second case compares with this
    // count and not with zero.
    const int before = static_cast<int>(StoredHeaders().size());
    // Type 2 gives 03_h2.pal and 12, type 1 gives 03_h1.pal and 11; separate ids keep the second
    // order from passing for a resend of the first.
    Book(Order("HOTEL", {"1"}, 0, ";HTL12", 10 + c.type), name.c_str());
    const auto open = StoredHeaders();
    if (c.served) {
      EXPECT_EQ(static_cast<int>(open.size()), before) << "charged and closed";
    } else {
      ASSERT_EQ(static_cast<int>(open.size()), before + 1);
      EXPECT_NE(Answer(open.back().IdentDok, 10 + c.type).find("W tym programie hotelowym integracja nie jest zrealizowana"_mz),
                std::string::npos);
    }
  }
}

TEST_F(Booking, ANewCustomerComesFromAPhone) {
  // With the counter at 40, the new customer must get number 41.
  HostTestSetCounter(198, 40);
  ASSERT_EQ(Book(Order("", {"1"}, 0, ";SYM600100200;NAZJan Nowak;ADRPolna 1")), 2);
  EXPECT_EQ(HostContractorNumberRef(), 41);
  char name[300] = {};
  HostBuildRegisterFileName(198, name, "MMM", ".UNR", 117);
  std::ifstream in(name, std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("600100200"), std::string::npos);
  EXPECT_NE(stored.find("Jan Nowak"), std::string::npos);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

using Booking = test::BookingTest;

// "RACHUNEK": the pre-bill on printer 1 (the bill role). Printed: the
// answer is the open orders, the bill carries the pre-bill flag and its
// number. Not printed (nobody listens): the handheld hears "Błąd - nie
// wydrukowano rachunku wstępnego" and the bill carries no flag.
TEST_F(Booking, APreBillSaysWhetherItPrintedAndOnlyAPrintedOneIsMarked) {
  TcpSink bills;
  const struct {
    const char* what;
    int port;
    bool printed;
  } cases[] = {
      {"printer dead", kitchentest::DeadPort(), false},
      {"printer listening", bills.Port(), true},
  };
  {
    // Printer 1 prints the bill's lines under its own header.
    std::string ini = kitchentest::KitchenTemplatesIni();
    const std::string section = "[Drukarka1]\n";
    // The keys go directly below the section line so that they belong to printer 1; the template
    // must therefore contain that line.
    ini.insert(ini.find(section) + section.size(),
               "NaglowekRach=\"RACHUNEK $[Stolik]$/$[NrZam]$\\n\"\nPozycjeRach=\"$[Nazwa]$;\"\n"
               "StopkaRach=\"\\nRAZEM $[Ogolem,0,0]$\\n\"\n");
    std::ofstream(folder_ / "DrukKuch.ini", std::ios::binary) << ini;
  }
  int ident = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The printer's port changes between the cases, so settings remembered from the previous one
    // must be dropped first.
    ClearLocalPrinterCache();
    kitchentest::TcpKitchenPrinter(1, c.port, kPrinterActive | kRoleBill);
    // The id is 0 in the first case and the stored order's in the second, so the pre-bill that
    // failed is asked for again on the same order.
    Book(Order("RACHUNEK", {"1"}, ident));
    const auto open = StoredHeaders();
    ASSERT_EQ(open.size(), 1u);
    ident = open[0].IdentDok;
    EXPECT_EQ((open[0].StatusZam & kOrderPreBill) != 0, c.printed);
    const std::string answer = Answer(ident);
    if (c.printed) {
      EXPECT_EQ(answer.find("Błąd"_mz), std::string::npos) << answer;
      EXPECT_NE(open[0].NrZamowienia, 0);
      // Waits up to 200 times 10 ms, about 2 seconds, for RAZEM. It stands in the footer, so the
      // header checked next has arrived by then.
      for (int i = 0; i < 200 && bills.Received().find("RAZEM") == std::string::npos; ++i) usleep(10000);
      EXPECT_NE(bills.Received().find("RACHUNEK 2/"), std::string::npos) << bills.Received();
    } else {
      EXPECT_EQ(answer, "Błąd - nie wydrukowano rachunku wstępnego"_mz);
    }
  }
}

}  // namespace
}  // namespace mesora
