// Order files: saving and reading an order, the keep rules, deleting, the
// header in the open bills, and what survives failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "module/billing/closing_journal.h"
#include "module/orders/zamowienie.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;
namespace fs = std::filesystem;

class OrderFiles : public OrderFolderTest {
 protected:
  // A new order with the given lines in list 0 (and list 1 for `second`),
  // saved lines then header; its identifier.
  int SaveNewOrder(const std::vector<OrderItemRecord>& first, const std::vector<OrderItemRecord>& second = {}) {
    CZamowienie z;
    z.tableNumber = 7;
    z.stoliki.currentHall = 2;
    z.stoliki.operatorNumber = 3;
    z.orderNumber = 41;
    Put(z, 0, first);
    Put(z, 1, second);
    EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(z.ZapiszNaglowekZamowieniaWOtwartych(1, 0), 0);
    return z.Ident_dok;
  }
  static std::vector<std::string> Names(const CZamowienie& z, int list) {
    std::vector<std::string> out;
    for (int i = 0; i < z.counts[list]; ++i) out.emplace_back(z.lists[list][i].Nazwa);
    return out;
  }
  static int Read(CZamowienie& z, int ident) {
    z.Ident_dok = ident;
    const int r = z.WczytajZamowienie();
    z.ZamknijPlikZamowienia();
    return r;
  }
};

TEST_F(OrderFiles, SavedOrderReadsBackIntoItsListsWithTheHeaderTotals) {
  const int id = SaveNewOrder({Line("Zupa", 1, 2000, 100000), Line("Kawa", 2, 1000, 50000)},
                              {Line("Deser", 3, 1000, 80000)});
  ASSERT_GT(id, 0);
  CZamowienie z;
  ASSERT_EQ(Read(z, id), 0);
  EXPECT_EQ(Names(z, 0), (std::vector<std::string>{"Zupa", "Kawa"}));
  EXPECT_EQ(Names(z, 1), (std::vector<std::string>{"Deser"}));
  EXPECT_EQ(z.counts[2] + z.counts[3], 0);

  auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  const OrderHeaderRecord& h = headers[0];
  EXPECT_EQ(+(h.IdentDok), id);
  EXPECT_EQ(+(h.NrStolika), 7);
  EXPECT_EQ(+(h.NrSali), 2);
  EXPECT_EQ(+(h.NrOperatora), 3);
  EXPECT_EQ(+(h.NrZamowienia), 41);
  EXPECT_DOUBLE_EQ(+(h.Wartosc), 330000);
  EXPECT_STREQ(h.Podsumowanie, "2*Zupa,Kawa,Deser,");
  EXPECT_NE(+(h.DataOtwarcia[0]), 0);
}

TEST_F(OrderFiles, ReadKeepsProductsSeparatorsAutomaticAndVatLinesAndTakesTheListModuloFour) {
  std::vector<OrderItemRecord> stored;
  auto add = [&](const char* name, int16_t product, int16_t list, uint16_t status, uint16_t status2, uint16_t vat) {
    OrderItemRecord l = Line(name, product, 1000, 10000, list);
    l.Status = status;
    l.Status2 = status2;
    l.Vat = vat;
    stored.push_back(l);
  };
  add("produkt", 5, 0, 0, 0, 0);
  add("tekst", 0, 0, 0, 0, 0);  // no product, no keeping flag: dropped
  add("kurs", 0, 1, 0x4000, 0, 0);
  add("zachowaj", 0, 2, 0, 0x0004, 0);
  add("serwis", 0, 0, 0, 0x0800, 0);
  add("vat8", 0, 3, 0, 0, 8);
  add("vat9", 0, 5, 0, 0, 9);  // list 5 is list 1
  StoreLines(90, stored);
  CZamowienie z;
  ASSERT_EQ(Read(z, 90), 0);
  EXPECT_EQ(Names(z, 0), (std::vector<std::string>{"produkt", "serwis"}));
  EXPECT_EQ(Names(z, 1), (std::vector<std::string>{"kurs", "vat9"}));
  EXPECT_EQ(Names(z, 2), (std::vector<std::string>{"zachowaj"}));
  EXPECT_EQ(Names(z, 3), (std::vector<std::string>{"vat8"}));
}

TEST_F(OrderFiles, NewOrderWithoutLinesCreatesNothing) {
  CZamowienie z;
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(z.Ident_dok, 0);
  EXPECT_TRUE(StoredHeaders().empty());
}

TEST_F(OrderFiles, SavingAnOrderWhoseLinesWereAllRemovedDeletesIt) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000)});
  ASSERT_TRUE(fs::exists(OrderFile(id)));
  CZamowienie z;
  ASSERT_EQ(Read(z, id), 0);
  z.counts[0] = 0;
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(StoredHeaders().empty());
  EXPECT_FALSE(fs::exists(OrderFile(id)));
  EXPECT_FALSE(fs::exists(OrderFile(id) + ".IDX"));

  // An event order without lines is kept.
  CZamowienie e;
  e.eventId = 12;
  EXPECT_EQ(e.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_GT(e.Ident_dok, 0);
  EXPECT_EQ(StoredHeaders().size(), 1u);
}

TEST_F(OrderFiles, AClosingCutShortKeepsItsOrderAndItsHeaderUntilItIsFinished) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000), Line("Kawa", 2, 1000, 50000)});
  {
    // The card was charged, then the closing was cut off.
    mesora::ClosingJournal journal(id);
    ASSERT_TRUE(journal.Load());
    ASSERT_EQ(journal.Step(
                  mesora::kClosingTerminal, "M1", 0, 0, [] { return 0; },
                  [](const mesora::ClosingStepEntry&) { return mesora::kSettleRunAgain; }),
              0);
  }
  const std::string refused = "Zamknięcie tego rachunku nie zostało dokończone";
  // A line changed (as a move, a split or a join changes the lines), every
  // line removed (the order would go): refused; the same lines saved again
  // (the payment dialog saves the order it closes) change nothing.
  struct Save {
    const char* name;
    std::function<void(CZamowienie&)> change;
    bool refusedIt;
  } saves[] = {
      {"line changed", [](CZamowienie& z) { z.lists[0][1] = Line("Deser", 3, 1000, 20000); }, true},
      {"emptied", [](CZamowienie& z) { z.counts[0] = 0; }, true},
      {"the same lines", [](CZamowienie&) {}, false},
  };
  for (const Save& save : saves) {
    SCOPED_TRACE(save.name);
    HostTestClearBoxes(0);
    CZamowienie z;
    ASSERT_EQ(Read(z, id), 0);
    save.change(z);
    EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0, save.refusedIt);
    ASSERT_EQ(HostTestBoxCount(0), save.refusedIt ? 1 : 0);
    if (save.refusedIt) EXPECT_NE(BoxText(0).find(refused), std::string::npos) << BoxText(0);
    CZamowienie again;
    ASSERT_EQ(Read(again, id), 0);
    EXPECT_EQ(Names(again, 0), (std::vector<std::string>{"Zupa", "Kawa"}));
  }
  // Its header: what the closing's documents and closed record take from
  // it (guests, description, waiter, customer) is not changed; the split
  // the payment dialog writes is.
  struct Header {
    const char* name;
    std::function<void(OrderHeaderRecord&)> change;
    bool refusedIt;
  } headers[] = {
      {"guests", [](OrderHeaderRecord& h) { h.IloscOsob = 4; }, true},
      {"description", [](OrderHeaderRecord& h) { std::strcpy(h.Opis, "Urodziny"); }, true},
      {"waiter", [](OrderHeaderRecord& h) { h.NrOperatora = 2; }, true},
      {"customer", [](OrderHeaderRecord& h) { h.IdentKon = 42; }, true},
      {"payment split", [](OrderHeaderRecord& h) { h.Gotowka = 1500000, h.StatusZam |= 0x1000; }, false},
  };
  for (const Header& header : headers) {
    SCOPED_TRACE(header.name);
    HostTestClearBoxes(0);
    CZamowienie z;
    ASSERT_EQ(Read(z, id), 0);
    const OrderHeaderRecord before = StoredHeaders().at(0);
    *CRachunki::Current() = before;
    header.change(*CRachunki::Current());
    const OrderHeaderRecord wanted = *CRachunki::Current();
    EXPECT_EQ(z.ZapiszNaglowekZamowieniaWOtwartych(0, 0) != 0, header.refusedIt);
    ASSERT_EQ(HostTestBoxCount(0), header.refusedIt ? 1 : 0);
    if (header.refusedIt) EXPECT_NE(BoxText(0).find(refused), std::string::npos) << BoxText(0);
    const OrderHeaderRecord after = StoredHeaders().at(0);
    const OrderHeaderRecord& expected = header.refusedIt ? before : wanted;
    EXPECT_EQ(+after.IloscOsob, +expected.IloscOsob);
    EXPECT_EQ(std::string(after.Opis), std::string(expected.Opis));
    EXPECT_EQ(+after.NrOperatora, +expected.NrOperatora);
    EXPECT_EQ(+after.IdentKon, +expected.IdentKon);
    EXPECT_DOUBLE_EQ(+after.Gotowka, +expected.Gotowka);
  }
  HostTestClearBoxes(0);
  CZamowienie z;
  ASSERT_EQ(Read(z, id), 0);
  EXPECT_EQ(z.UsunPlikZamowienia(), -1);
  EXPECT_TRUE(fs::exists(OrderFile(id)));
  EXPECT_EQ(StoredHeaders().size(), 1u);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find(refused), std::string::npos);
  // Finished: the order is the station's again.
  mesora::ClosingJournal journal(id);
  ASSERT_TRUE(journal.Load());
  ASSERT_TRUE(journal.Finish());
  EXPECT_EQ(z.UsunPlikZamowienia(), 0);
  EXPECT_FALSE(fs::exists(OrderFile(id)));
}

TEST_F(OrderFiles, AFailedWriteKeepsThePreviousLines) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000), Line("Kawa", 2, 1000, 50000)});
  CZamowienie z;
  ASSERT_EQ(Read(z, id), 0);
  z.counts[0] = 1;  // "Kawa" removed...
  HostTestInjectFailures(2, 1);  // ...and the write fails
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), -3);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("Błąd zapisu zamówienia #" + std::to_string(id) + ",stół 7 na sali 2."),
            std::string::npos);

  CZamowienie again;
  ASSERT_EQ(Read(again, id), 0);
  EXPECT_EQ(Names(again, 0), (std::vector<std::string>{"Zupa", "Kawa"}));
  EXPECT_EQ(StoredHeaders().size(), 1u);
}

TEST_F(OrderFiles, IgnoreAfterAFailedReadNeverSavesOverTheStoredOrder) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000)});
  CZamowienie z;
  z.Ident_dok = id;
  HostTestInjectFailures(1, 1);
  HostTestQueueAnswer(0x5001);  // the error box
  HostTestQueueAnswer(20486);   // Ignore
  EXPECT_EQ(z.WczytajZamowienie(), 0);
  EXPECT_FALSE(z.ContentsComplete());
  EXPECT_EQ(z.counts[0], 0);
  EXPECT_EQ(BoxText(1), "Nie można wczytać zamówienia. Czy ponowić próbę?");
  // The empty lists would delete the order: the save refuses.
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), kSaveRefused);
  z.ZamknijPlikZamowienia();
  EXPECT_EQ(StoredHeaders().size(), 1u);
  CZamowienie again;
  ASSERT_EQ(Read(again, id), 0);
  EXPECT_EQ(Names(again, 0), (std::vector<std::string>{"Zupa"}));

  // Retry after the failure reads the order.
  CZamowienie retried;
  retried.Ident_dok = id;
  HostTestInjectFailures(1, 1);
  HostTestQueueAnswer(0x5001);
  HostTestQueueAnswer(20485);
  EXPECT_EQ(retried.WczytajZamowienie(), 0);
  EXPECT_TRUE(retried.ContentsComplete());
  EXPECT_EQ(Names(retried, 0), (std::vector<std::string>{"Zupa"}));
}

TEST_F(OrderFiles, UnattendedReadAndOpenRetryOnTheClockWithoutBoxes) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000)});
  HostTestClearBoxes(0);
  HandheldServiceCounter() = 1;
  HostTestFixClock(1700000000);
  char d0[16], t0[16], d1[16], t1[16];
  HostTodayDate(d0);
  HostCurrentTime(t0);

  CZamowienie z;
  z.Ident_dok = id;
  HostTestInjectFailures(1, 2);  // two failed reads, the third attempt reads
  EXPECT_EQ(z.WczytajZamowienie(), 0);
  EXPECT_EQ(z.counts[0], 1);
  z.ZamknijPlikZamowienia();
  HostTodayDate(d1);
  HostCurrentTime(t1);
  EXPECT_EQ(HostDateTimeDiff(d0, d1, t0, t1), 11);  // two waits of 5.501 s

  HostTestInjectFailures(4, 3);  // every attempt at opening fails
  EXPECT_EQ(z.OtworzPlikZamowienia(id), -1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_TRUE(fs::exists(folder_ / "LOG" / "PONDREL.LOG")) << "the handheld-service log";
}

TEST_F(OrderFiles, HeaderWriteLeavesAnAuthoritativeStoredHeaderAndAppendsAMissingOne) {
  OrderHeaderRecord stored{};
  stored.IdentDok = 77;
  stored.NrZamowienia = 5;
  stored.StatusZam = kOrderStoredAuthoritative;
  AppendHeader(stored);
  StoreLines(77, {Line("Zupa", 1, 1000, 100000)});
  CZamowienie z;
  z.Ident_dok = 77;
  CRachunki::Current()->NrZamowienia = 99;
  EXPECT_EQ(z.ZapiszNaglowekZamowieniaWOtwartych(1, 0), 0);
  EXPECT_EQ(+(CRachunki::Current()->NrZamowienia), 5);
  ASSERT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(+(StoredHeaders()[0].NrZamowienia), 5);

  // Not stored and no append asked: nothing is written.
  CZamowienie other;
  other.Ident_dok = 78;
  EXPECT_EQ(other.ZapiszNaglowekZamowieniaWOtwartych(0, 0), 0);
  EXPECT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(other.ZapiszNaglowekZamowieniaWOtwartych(1, 0), 0);
  EXPECT_EQ(StoredHeaders().size(), 2u);
}

TEST_F(OrderFiles, ANewOrderWhoseHeaderCannotBeAppendedIsReportedAndKeepsItsLines) {
  HostTestFixClock(1700000000);
  CZamowienie z;
  Put(z, 0, {Line("Zupa", 1, 1000, 100000)});
  HostTestInjectFailures(3, 7);
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), kSaveHeaderNotAdded);
  EXPECT_EQ(z.Ident_dok, 0);
  EXPECT_EQ(z.counts[0], 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("NIE ZOSTAŁO ZAPISANE (nie zapisano ani nagłówka, ani pozycji)"), std::string::npos);
  EXPECT_TRUE(StoredHeaders().empty());
  for (const auto& e : fs::directory_iterator(folder_))
    EXPECT_NE(e.path().extension(), ".GAS") << "the lines written before the header went with it";
  // The next save stores it.
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_GT(z.Ident_dok, 0);
  EXPECT_EQ(StoredHeaders().size(), 1u);
}

TEST_F(OrderFiles, RewriteAppendsOnlyLinesWithAQuantity) {
  CZamowienie z;
  Put(z, 0, {Line("Zupa", 1, 1000, 100000)});
  OrderItemRecord cancelled = Line("Anulowana", 2, 0, 50000);
  Put(z, 3, {cancelled});
  const int id = z.RewriteItemRecords(nullptr, nullptr, 0);
  ASSERT_GT(id, 0);
  CZamowienie r;
  ASSERT_EQ(Read(r, id), 0);
  EXPECT_EQ(Names(r, 0), (std::vector<std::string>{"Zupa"}));
  EXPECT_EQ(r.counts[3], 0);
}

TEST_F(OrderFiles, IndexRepairRefillsTheWholeIndexAtTheFirstEntryOutOfRange) {
  struct Case {
    std::vector<int32_t> in, out;
    bool box;
  } cases[] = {
      {{1, 2, 3}, {1, 2, 3}, false},
      {{3, 1, 2}, {3, 1, 2}, false},
      {{2, 0, 1}, {1, 2, 3}, true},
      {{1, 2, 4}, {1, 2, 3}, true},
      {{2, 2, 2}, {2, 2, 2}, false},  // duplicates are not looked for
  };
  for (auto& c : cases) {
    HostTestClearBoxes(0);
    RepairIndexList(static_cast<int>(c.in.size()), c.in.data());
    EXPECT_EQ(c.in, c.out);
    EXPECT_EQ(HostTestBoxCount(0), c.box ? 1 : 0);
  }
  HandheldServiceCounter() = 1;
  std::vector<int32_t> bad{0, 0};
  HostTestClearBoxes(0);
  RepairIndexList(2, bad.data());
  EXPECT_EQ(bad, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

TEST_F(OrderFiles, IdentifiersRiseAndACounterLeftBehindGivesNone) {
  const int a = NextIdentDok();
  const int b = NextIdentDok();
  EXPECT_GT(a, 0);
  EXPECT_GT(b, a);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // The counter goes back a little: one warning, then numbers above b.
  HostTestClearBoxes(0);
  HostTestSetCounter(24, b - 3);
  const int c = NextIdentDok();
  EXPECT_GT(c, b);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  // Far behind: after 1,000 more draws there is no identifier, and a new
  // order is refused with a message.
  HostTestClearBoxes(0);
  HostTestSetCounter(24, c - 5000);
  EXPECT_EQ(NextIdentDok(), 0);
  HostTestSetCounter(24, c - 5000);
  CZamowienie z;
  Put(z, 0, {Line("Zupa", 1, 1000, 100000)});
  EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), kSaveNoIdentifier);
  EXPECT_EQ(z.Ident_dok, 0);
  EXPECT_TRUE(StoredHeaders().empty());
  ASSERT_EQ(HostTestBoxCount(0), 3);  // warning, warning, refusal
  EXPECT_NE(BoxText(2).find("Nie można nadać zamówieniu identyfikatora"), std::string::npos);
  HostTestSetCounter(24, c + 10);
  EXPECT_GT(NextIdentDok(), c);
}

// The last identifier is remembered for the data folder that gave it: a
// program moved to another folder draws from that folder's counter with no
// warning, and back in the first one the memory of its numbers is kept.
TEST_F(OrderFiles, AnotherDataFolderDrawsFromItsOwnCounter) {
  const int first = NextIdentDok();
  ASSERT_GT(first, 5000);
  char pattern[] = "/tmp/mesora-orders-other-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  HostTestSetDataFolder(pattern);
  const int other = NextIdentDok();
  HostTestSetDataFolder(folder_.c_str());
  std::filesystem::remove_all(pattern);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  HostTestSetCounter(24, first - 1);
  EXPECT_GT(NextIdentDok(), first);
  EXPECT_EQ(HostTestBoxCount(0), 1) << "a counter behind this folder's last number is still noticed";
}

// The faults of the order store, mended: the line writer opens once, the
// header's retry question is the timed three-answer box, and a failed
// close of the register is a failed header write.
TEST_F(OrderFiles, LineWriterOpensOnceHeaderQuestionIsTimedAndAFailedCloseFails) {
  const int id = SaveNewOrder({Line("Zupa", 1, 1000, 100000)});
  ASSERT_GT(id, 0);
  HostTestFixClock(1700000000);
  char d0[16], t0[16], d1[16], t1[16];
  auto elapsed = [&] {
    HostTodayDate(d1);
    HostCurrentTime(t1);
    return HostDateTimeDiff(d0, d1, t0, t1);
  };
  HostTodayDate(d0);
  HostCurrentTime(t0);
  {
    HandheldServiceCounter() = 1;
    CZamowienie z;
    z.Ident_dok = id;
    Put(z, 0, {Line("Kawa", 2, 1000, 50000)});
    HostTestInjectFailures(4, 3);  // the open's three unattended attempts
    EXPECT_EQ(z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), kSaveNotOpened);
    EXPECT_EQ(elapsed(), 11) << "the open's own two waits, no more tries";
    HandheldServiceCounter() = 0;
  }
  {
    CZamowienie z;
    z.Ident_dok = id;
    HostTestClearBoxes(0);
    HostTestInjectFailures(4, 1);       // the register does not open
    HostTestQueueAnswer(0x5001);        // the error box
    HostTestQueueAnswer(20486);         // "Ignoruj"
    EXPECT_EQ(z.ZapiszNaglowekZamowieniaWOtwartych(0, 0), 0);
    ASSERT_EQ(HostTestBoxCount(0), 2);
    EXPECT_STREQ(HostTestBoxText(1, 3), "5501");
    EXPECT_STREQ(HostTestBoxText(1, 2), std::to_string(0x3A868).c_str());
    EXPECT_NE(BoxText(1).find("[0:~P~onów][1:~I~gnoruj][2:~N~ie zapisuj]"), std::string::npos) << BoxText(1);
  }
  {
    CZamowienie z;
    z.Ident_dok = id;
    HostTodayDate(d0);
    HostCurrentTime(t0);
    HostTestInjectFailures(5, 1);  // the first close of the register fails
    EXPECT_EQ(z.ZapiszNaglowekZamowieniaWOtwartych(0, 1), 0);
    EXPECT_EQ(elapsed(), 5) << "written again after one wait";
    HostTestInjectFailures(5, 0);
  }
  EXPECT_EQ(StoredHeaders().size(), 1u);
}

// A cut in the open bills (a crash of the disk, a copy broken off) costs
// the record that is no longer whole, never the others.
TEST_F(OrderFiles, OneByteCutFromTheOpenBillsHidesOnlyTheLastOrder) {
  const int a = SaveNewOrder({Line("Zupa", 1, 1000, 100000)});
  const int b = SaveNewOrder({Line("Kawa", 2, 1000, 50000)});
  const int c = SaveNewOrder({Line("Deser", 3, 1000, 80000)});
  ASSERT_EQ(StoredHeaders().size(), 3u);
  char bills[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, bills);
  fs::resize_file(bills, fs::file_size(bills) - 1);
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(+headers[0].IdentDok, a);
  EXPECT_EQ(+headers[1].IdentDok, b);
  EXPECT_NE(c, 0);
  CRachunki list;
  ASSERT_EQ(list.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
  EXPECT_EQ(list.openCount, 2);
  EXPECT_EQ(list.FindBillByIdent(b), 1);
}

}  // namespace
