// "Zwrot całości": the return document, the negated lines, the closed bill
// of the return keeping the negated lines, the order gone from the open
// bills, and the print-out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/billing/documents.h"
#include "module/billing/tests/documents_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/order_window/zamowienie2.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

struct PrintCall {
  int calls = 0;
  int32_t id = 0, key = 0;
  int kind = 0, operatorNumber = 0;
  OrderHeaderRecord header{};
  int answer = 0;
};
PrintCall g_print;
// Where every print-out is also written down (a line each), so that a
// process killed after it leaves the print behind: "" for none.
std::string g_printLog;

int RecordPrint(int32_t id, int32_t key, int kind, int operatorNumber, int32_t, const OrderHeaderRecord* header) {
  if (!g_printLog.empty()) {
    const int fd = ::open(g_printLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string line = std::to_string(id) + "\n";
    if (fd >= 0) {
      if (::write(fd, line.data(), line.size()) < 0) std::perror("print log");
      ::close(fd);
    }
  }
  ++g_print.calls;
  g_print.id = id;
  g_print.key = key;
  g_print.kind = kind;
  g_print.operatorNumber = operatorNumber;
  std::memcpy(&g_print.header, header, sizeof *header);
  return g_print.answer;
}

class ReturnWholeOrder : public test::DocumentFolderTest {
 protected:
  static constexpr int kNo = 0x5009 + 1;
  static constexpr int kYes = 0x5009;
  void SetUp() override {
    DocumentFolderTest::SetUp();
    g_print = PrintCall{};
    g_printLog.clear();
  }
  static OrderItemRecord Goods(const char* name, int16_t product, int32_t quantity, double price) {
    OrderItemRecord l = Line(name, product, quantity, price);
    l.NrMag = 1;
    l.Vat = 1;
    std::strcpy(l.Jm, "szt.");
    l.Status = kItemKitchen;
    return l;
  }
  // A saved order of 2 x 10.00 and 1 x 5.00 (and a cancelled line).
  void SavedOrder(CZamowienie2& w) {
    w.tableNumber = 4;
    w.orderNumber = 17;
    OrderItemRecord cancelled = Goods("Woda", 5, 0, 30000);
    cancelled.Status |= kItemCancelled;
    cancelled.IloscStorno = 1000;
    Put(w, 0, {Goods("Zupa", 3, 2000, 100000), Goods("Kawa", 4, 1000, 50000)});
    Put(w, 3, {cancelled});
    ASSERT_EQ(w.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(w.Ident_dok, 0);
    w.printReturn = &RecordPrint;
  }
  static bool OpenBillOf(const std::vector<OrderHeaderRecord>& headers, int ident) {
    for (const OrderHeaderRecord& h : headers)
      if (h.IdentDok == ident) return true;
    return false;
  }
};

TEST_F(ReturnWholeOrder, NegatesTheLinesAndRecordsAClosedBill) {
  CZamowienie2 w;
  SavedOrder(w);
  const int ident = w.Ident_dok;
  std::strcpy(w.takeawayName, "Jan Kowalski");
  std::memset(w.takeawayInfo, 'i', sizeof w.takeawayInfo);  // unterminated: cut and ended
  ASSERT_TRUE(OpenBillOf(StoredHeaders(), ident));
  HostTestQueueAnswer(kYes);
  const std::string reason(80, 'r');
  EXPECT_EQ(w.ReturnWholeOrder(9, reason.c_str()), 0);

  EXPECT_EQ(+w.lists[0][0].Ilosc, -2000);
  EXPECT_EQ(+w.lists[0][1].Ilosc, -1000);
  EXPECT_EQ(+w.lists[3][0].Ilosc, 0) << "the cancelled list is negated too";
  EXPECT_DOUBLE_EQ(w.lists[0][0].WartoscBrutto, -200000.0);

  ClosedBillRecord c{};
  ASSERT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1);
  ASSERT_EQ(w.OtworzPlikRachunkowZakonczonych(), 0);
  ASSERT_EQ(w.OdczytajRekordRachunkuZakonczonego(0), 0);
  std::memcpy(&c, CRachunki::ClosedCurrent(), sizeof c);
  EXPECT_EQ(+w.closedCount, 1);
  w.ZamknijPlikRachunkowZakonczonych();
  EXPECT_DOUBLE_EQ(c.Wartosc, -250000.0);
  EXPECT_DOUBLE_EQ(c.Gotowka, -250000.0);
  EXPECT_EQ(+c.RodzajDok, 6);
  EXPECT_EQ(+c.NrZamowienia, 17);
  EXPECT_EQ(+c.NrStolika, 4);
  EXPECT_EQ(+c.NrOperatora, 9);
  EXPECT_EQ(+c.NrOperatoraRozliczenia, 9);
  EXPECT_EQ(std::string(c.Opis), std::string(20, 'r'));
  EXPECT_NE(c.NrDok[0], 0);
  EXPECT_NE(+c.IdentDok, 0);
  EXPECT_EQ(+c.IdDokumentu, +c.IdentDok);

  // The negated lines live on under the return: its closed bill keeps them
  // (the cancelled line has no quantity to keep).
  const std::vector<OrderItemRecord> kept = StoredLines(c.IdentDok);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(+kept[0].Ilosc, -2000);
  EXPECT_EQ(+kept[1].Ilosc, -1000);
  EXPECT_STREQ(kept[1].Nazwa, "Kawa");

  // The order is gone from the open bills and its own file with it;
  // nothing to return again.
  EXPECT_FALSE(OpenBillOf(StoredHeaders(), ident));
  EXPECT_FALSE(std::filesystem::exists(OrderFile(ident)));
  EXPECT_EQ(w.Ident_dok, 0);
  for (int i = 0; i < 2; ++i) EXPECT_LT(+w.lists[0][i].Ilosc, 0);
  EXPECT_EQ(w.ReturnWholeOrder(9, ""), 1) << "the negated lines give nothing to return";
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1);

  ASSERT_EQ(g_print.calls, 1);
  EXPECT_EQ(g_print.kind, 69);
  EXPECT_EQ(g_print.id, +c.IdentDok);
  EXPECT_EQ(g_print.key, +c.KluczDokumentu);
  EXPECT_EQ(g_print.operatorNumber, 9);
  EXPECT_STREQ(g_print.header.WynosNazwa, "Jan Kowalski");
  EXPECT_EQ(std::string(g_print.header.WynosInfo), std::string(60, 'i'));
}

TEST_F(ReturnWholeOrder, NoKeepsTheReturnUnprintedAndPrintFailuresAreSaid) {
  {
    CZamowienie2 w;
    SavedOrder(w);
    HostTestQueueAnswer(kNo);
    EXPECT_EQ(w.ReturnWholeOrder(1, ""), 0);
    EXPECT_EQ(g_print.calls, 0);
    EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1) << "stored all the same";
  }
  CZamowienie2 w;
  SavedOrder(w);
  g_print.answer = 1;
  HostTestClearBoxes(0);
  HostTestQueueAnswer(kYes);
  EXPECT_EQ(w.ReturnWholeOrder(1, ""), 0);
  EXPECT_EQ(g_print.calls, 1);
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_EQ(BoxText(1), "Błąd wydruku zwrotu.");
}

TEST_F(ReturnWholeOrder, FailuresLoseNothing) {
  // No return document (5,000 lines are too many): the order is as it
  // was, and the identifier and number drawn for it go back.
  {
    CZamowienie2 w;
    SavedOrder(w);
    const int ident = w.Ident_dok;
    std::vector<OrderItemRecord> many(5001, Goods("Chleb", 6, 1000, 10000));
    Put(w, 1, many);
    ASSERT_EQ(HostTestSetCounter(hostdoc::kReceiptReturn, 40), 0);
    const int lastId = HostNewDocumentId();
    EXPECT_EQ(w.ReturnWholeOrder(1, ""), 1);
    EXPECT_EQ(w.Ident_dok, ident);
    EXPECT_EQ(+w.lists[0][0].Ilosc, 2000);
    EXPECT_TRUE(OpenBillOf(StoredHeaders(), ident));
    EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 0);
    EXPECT_EQ(HostNextNumber(hostdoc::kReceiptReturn), 41);
    EXPECT_EQ(HostNewDocumentId(), lastId + 1);
    ClosingJournal journal(ReturnJournalIdent(ident));
    ASSERT_TRUE(journal.Load());
    EXPECT_FALSE(journal.Stored());
  }
  // The closed bills cannot be written: said, answered as a failure, and
  // the order still cannot be billed again.
  CZamowienie2 w;
  SavedOrder(w);
  const int ident = w.Ident_dok;
  char closedName[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, closedName);
  std::filesystem::create_directories(closedName);
  HostTestClearBoxes(0);
  HostTestQueueAnswer(0x5001);
  EXPECT_EQ(w.ReturnWholeOrder(1, ""), 2);
  ASSERT_EQ(HostTestBoxCount(0), 1) << "a return the closed bills lack is not printed";
  EXPECT_EQ(g_print.calls, 0);
  EXPECT_NE(BoxText(0).find("nie zapisano go\nw rejestrze rachunków zamkniętych"), std::string::npos) << BoxText(0);
  EXPECT_FALSE(OpenBillOf(StoredHeaders(), ident));
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1);
  EXPECT_NE(ModuleLog().find("dopisanie zwrotu"), std::string::npos);
}

// A return killed at any step point of the host's file code is made once:
// the next return of the order (the waiter opening the table again, or a
// window still showing it) finishes the one cut short, with one return
// document, one closed record of it keeping the negated lines and the
// order gone; a return that was whole is not made again. Its print-out,
// asked for once, comes out once: the next return neither asks again nor
// prints it a second time, and a print cut off midway is settled by the
// person at the station. Its document has the identifier and number of a
// return that was not cut, and the next ones drawn follow them (none lost,
// none given twice).
TEST_F(ReturnWholeOrder, AReturnCutShortIsMadeOnceByTheNextReturnOfTheOrder) {
  CZamowienie2 w;
  SavedOrder(w);
  const int ident = w.Ident_dok;
  ASSERT_EQ(HostTestSetCounter(hostdoc::kReceiptReturn, 40), 0);
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  g_printLog = (folder_ / "wydruki-zwrotu.txt").string();
  const auto prints = [&] {
    std::ifstream in(g_printLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  hostdoc::ReturnHeader whole{};
  const auto give = [&] {
    std::filesystem::remove(g_printLog);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(kYes);
    return w.ReturnWholeOrder(1, "") == 0 ? 0 : 1;
  };
  const auto check = [&] {
    killharness::Problems out;
    ClosingJournal journal(ReturnJournalIdent(ident));
    const bool cut = !journal.Load() || journal.Stored();
    hostdoc::ReturnHeader made{};
    const bool returned = FindReturnOfOrder(ident, &made);
    // The return keeps the answer to its print question in slot 2.
    const bool printAsked = journal.Stored() && journal.Drawn(2) != 0;
    const ClosingStepEntry* print = journal.Stored() ? journal.Entry(kClosingPrint) : nullptr;
    const int printedBefore = prints();
    // The next return: of the order still open, or finishing a cut one.
    // A whole return is refused by the order screen before it comes here.
    HostTestClearBoxes(0);
    if (OpenBillOf(StoredHeaders(), ident) || cut || !returned) {
      // Asked to print (a return cut before the question), or whether the
      // print cut off came out (the person sees the printer).
      if (!printAsked) HostTestQueueAnswer(kYes);
      else if (print && print->state != kStepAnswered) HostTestQueueAnswer(printedBefore ? kYes : kNo);
      HostTestQueueAnswer(0x5001);
      if (w.ReturnWholeOrder(1, "") != 0) out.push_back("the next return failed");
      if (printAsked && (!print || print->state == kStepAnswered))
        for (int i = 0; i < HostTestBoxCount(0); ++i)
          if (BoxText(i).find("wydrukowa") != std::string::npos) out.push_back("asked again: " + BoxText(i));
    }
    if (prints() != 1) out.push_back(std::to_string(prints()) + " print-outs of the return");
    if (HostTestDocumentCount(hostdoc::kReceiptReturn) != 1)
      out.push_back(std::to_string(HostTestDocumentCount(hostdoc::kReceiptReturn)) + " return documents");
    if (!FindReturnOfOrder(ident, &made)) return out;
    int closed = 0;
    if (w.OtworzPlikRachunkowZakonczonych() == 0) {
      for (int i = 0; i < w.closedCount; ++i)
        if (w.OdczytajRekordRachunkuZakonczonego(i) == 0 && CRachunki::ClosedCurrent()->IdentDok == made.identifier)
          ++closed;
      w.ZamknijPlikRachunkowZakonczonych();
    }
    if (closed != 1) out.push_back(std::to_string(closed) + " closed records of the return");
    const std::vector<OrderItemRecord> kept = StoredLines(made.identifier);
    if (kept.size() != 2 || kept[0].Ilosc != -2000 || kept[1].Ilosc != -1000) {
      std::string got = "the return's lines:";
      for (const OrderItemRecord& l : kept) got += " " + std::to_string(l.Ilosc);
      out.push_back(got);
    }
    if (OpenBillOf(StoredHeaders(), ident)) out.push_back("the order is still open");
    ClosingJournal after(ReturnJournalIdent(ident));
    if (!after.Load() || after.Stored()) out.push_back("journal left");
    for (const std::string& p : test::ReturnNumberProblems(made, whole)) out.push_back(p);
    return out;
  };
  whole = test::ReturnMadeUncut(give, ident, folder_ / "zwrot-bez-przerwy.txt");
  folder.Restore();
  ASSERT_EQ(+whole.number, 41);
  killharness::Problems problems;
  EXPECT_GE(killharness::KillAtEveryPoint(folder, give, check, problems), 5);
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A window still showing an order another window gave back: its "Zwrot
// całości" is refused with the reason, and nothing is returned, stored or
// put back among the open bills.
TEST_F(ReturnWholeOrder, AnOrderGivenBackIsNotGivenBackAgainFromAnotherWindow) {
  CZamowienie2 w;
  SavedOrder(w);
  const int ident = w.Ident_dok;
  CZamowienie2 stale;
  stale.tableNumber = w.tableNumber;
  stale.orderNumber = w.orderNumber;
  Put(stale, 0, {Goods("Zupa", 3, 2000, 100000), Goods("Kawa", 4, 1000, 50000)});
  stale.Ident_dok = ident;
  stale.printReturn = &RecordPrint;
  stale.stoliki.operatorNumber = 1;
  stale.operatorIndex = 1;
  stale.windowOperator.number = 1;
  for (int k = 0; k < 9; ++k) stale.windowOperator.rights[k] = 0xFFFF;
  HostTestQueueAnswer(kNo);
  ASSERT_EQ(w.ReturnWholeOrder(1, ""), 0);
  ASSERT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1);
  HostTestClearBoxes(0);
  stale.HandleEvent(static_cast<short>(0x417C), 1);
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zamówienie zostało już zwrócone.");
  EXPECT_EQ(HostTestBoxCount(0), 1) << "not asked whether to give it back";
  EXPECT_EQ(HostTestDocumentCount(hostdoc::kReceiptReturn), 1);
  EXPECT_FALSE(OpenBillOf(StoredHeaders(), ident));
  EXPECT_EQ(+stale.lists[0][0].Ilosc, 2000);
}

}  // namespace
}  // namespace mesora
