// The closed-bills register of the bill registers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/killharness/killharness.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/billing/cash_documents.h"
#include "module/inc/table_button_state.h"
#include "module/orders/tests/order_fixture.h"

namespace {

using namespace mesora;
using mesora::test::OrderFolderTest;

// Fixture for the closed-bills register. Its helpers build sample records and read registers back
// from disk without going through a CRachunki object, so a test compares what was really stored,
// not what the object under test still holds in memory.
class ClosedBills : public OrderFolderTest {
 protected:
  // Fields not set here stay zero because of the r{} initialiser. The tests rely on that for
  // StatusZam: a flag found set later can only come from the call being tested.
  static ClosedBillRecord Closed(int ident, double value) {
    ClosedBillRecord r{};
    r.IdentDok = ident;
    r.Wartosc = value;
    r.RodzajDok = kClosedKindReceipt;
    std::strcpy(r.NrDok, "PAR/1/2026");
    r.IloscStorn = -2;
    return r;
  }
  // The records of a register as stored, in file order.
  template <class Record>
  static std::vector<Record> StoredOf(int registerType, RegisterDescriptor* descriptor) {
    std::vector<Record> out;
    int32_t count = 0;
    char name[260] = {};
    BuildRegisterFileName(registerType, 0, name);
    // The open call fills in count, which bounds the loop below. When the file cannot be opened
    // the result is an empty vector, so Stored().empty() passes both for a register without
    // records and for one that cannot be opened.
    FILE* f = HostOpenRegisterFile(registerType, name, descriptor, &count);
    if (!f) return out;
    for (int32_t i = 0; i < count; ++i) {
      Record r;
      // Positions start at 0. A record is kept only when od_fseek answers 1, so the size of the
      // result can be smaller than count.
      if (od_fseek(f, i, nullptr, descriptor, &r) == 1) out.push_back(r);
    }
    std::fclose(f);
    return out;
  }
  static std::vector<ClosedBillRecord> Stored() {
    return StoredOf<ClosedBillRecord>(GASTRO_RACHUNKI_ZAMKNIETE, CRachunki::ClosedDescriptor());
  }
};

// Follows one register through its whole life: refused calls while closed, an append that opens it
// itself, work on the open register, then a check of the file after closing.
TEST_F(ClosedBills, AppendsReadsRewritesAndDeletesByPosition) {
  CRachunki bills;
  EXPECT_EQ(bills.OdczytajRekordRachunkuZakonczonego(0), -1) << "not open";
  EXPECT_EQ(bills.WriteClosedBillRecord(0), -1);
  EXPECT_EQ(bills.DeleteClosedBillRecord(0), -1);
  // Without the register open the append opens it for the call.
  ASSERT_EQ(bills.AppendClosedBillRecord(Closed(11, 10000)), 0);
  ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
  // The record appended before the open is already counted. The unary plus hands the macro a plain
  // value instead of a reference to the field.
  EXPECT_EQ(+bills.closedCount, 1);
  ASSERT_EQ(bills.AppendClosedBillRecord(Closed(12, 20000)), 0);
  ASSERT_EQ(bills.AppendClosedBillRecord(Closed(13, 30000)), 0);
  EXPECT_EQ(+bills.closedCount, 3) << "the open slots follow their own appends";
  // Positions just outside 0..2 are tried with three records stored. Reading answers 1 for them,
  // but -1 when the register is not open, so callers can tell the two apart; writing past the end
  // answers -1 in both cases.
  for (int n : {-1, 3}) EXPECT_EQ(bills.OdczytajRekordRachunkuZakonczonego(n), 1) << n;
  EXPECT_EQ(bills.WriteClosedBillRecord(3), -1);
  // The read fills the shared record behind ClosedCurrent, and WriteClosedBillRecord stores that
  // same record. The order read, change, write at one position matters: writing without the read
  // would put whatever was read last into that position.
  ASSERT_EQ(bills.OdczytajRekordRachunkuZakonczonego(1), 0);
  EXPECT_EQ(+CRachunki::ClosedCurrent()->IdentDok, 12);
  EXPECT_EQ(+CRachunki::ClosedCurrent()->IloscStorn, -2) << "a signed count";
  CRachunki::ClosedCurrent()->StatusZam |= kOrderFiscalised;
  EXPECT_EQ(bills.WriteClosedBillRecord(1), 0);
  EXPECT_EQ(bills.DeleteClosedBillRecord(0), 0);
  EXPECT_EQ(+bills.closedCount, 2);
  // Closing a second time must be harmless. The register is closed here before Stored opens the
  // file for itself.
  bills.ZamknijPlikRachunkowZakonczonych();
  bills.ZamknijPlikRachunkowZakonczonych();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // Record 11 was deleted, so 12 + 13 = 25 remain. Checking the sum leaves open in which order a
  // delete arranges the records that stay.
  EXPECT_EQ(+stored[0].IdentDok + stored[1].IdentDok, 25);
  for (const auto& r : stored)
    EXPECT_EQ(+r.StatusZam, r.IdentDok == 12 ? kOrderFiscalised : 0u) << +r.IdentDok;
  EXPECT_STREQ(stored[0].NrDok, "PAR/1/2026");
}

// The value returned is the record's position, not its identifier. The cash record takes position
// 0, so orders 5, 7 and 9 sit at 1, 2 and 3, and order 8, appended last, at 4.
TEST_F(ClosedBills, AnOrdersClosedRecordIsFoundByItsKey) {
  CRachunki bills;
  EXPECT_EQ(bills.FindClosedBill(7, nullptr), -1) << "no register yet";
  ClosedBillRecord cash{};
  cash.StatusZam = kOrderCashOrLoginRecord;
  cash.Wartosc = 50000;
  ASSERT_EQ(bills.AppendClosedBillRecord(cash), 0);
  for (int ident : {5, 7, 9}) ASSERT_EQ(bills.AppendClosedBillRecord(Closed(ident, ident * 10000.0)), 0);
  ClosedBillRecord found{};
  EXPECT_EQ(bills.FindClosedBill(7, &found), 2);
  EXPECT_DOUBLE_EQ(+found.Wartosc, 70000);
  EXPECT_EQ(bills.FindClosedBill(8, &found), -1);
  // The cash record's IdentDok is 0, so a plain comparison would match it at position 0. The
  // search has to refuse identifier 0 before comparing.
  EXPECT_EQ(bills.FindClosedBill(0, &found), -1) << "cash records have no order";
  ASSERT_EQ(bills.OtworzPlikRachunkowZakonczonych(), 0);
  EXPECT_EQ(bills.FindClosedBill(9, nullptr), 3) << "through the open slots too";
  ASSERT_EQ(bills.AppendClosedBillRecord(Closed(8, 1)), 0);
  EXPECT_EQ(bills.FindClosedBill(8, nullptr), 4) << "an append is seen at once";
}

// Record 22 is set, record 23 is set and cleared again, and 21 is not touched, so only 22 may
// carry the flag at the end. Identifiers without a record, and 0, answer -1.
TEST_F(ClosedBills, TheFiscalisedFlagIsSetAndClearedOnTheOrdersRecord) {
  CRachunki bills;
  for (int ident : {21, 22, 23}) ASSERT_EQ(bills.AppendClosedBillRecord(Closed(ident, 1)), 0);
  EXPECT_EQ(bills.SetClosedBillFiscalised(22, 1), 0);
  EXPECT_EQ(bills.SetClosedBillFiscalised(23, 1), 0);
  EXPECT_EQ(bills.SetClosedBillFiscalised(23, 0), 0);
  EXPECT_EQ(bills.SetClosedBillFiscalised(24, 1), -1);
  EXPECT_EQ(bills.SetClosedBillFiscalised(0, 1), -1);
  // The call opened the register for itself and must leave it closed, as it found it.
  EXPECT_EQ(bills.closedData, nullptr) << "closed again";
  for (const auto& r : Stored()) EXPECT_EQ(+r.StatusZam, r.IdentDok == 22 ? kOrderFiscalised : 0u) << +r.IdentDok;
}

TEST_F(ClosedBills, CashRecordsCarryTheirAmountsAndNoOrder) {
  // An amount this close to zero counts as nothing: the call succeeds but no record is written. An
  // exact comparison with zero would have stored it.
  EXPECT_EQ(AppendCashRecord(7, 0, 0.000001, 3, 2, "nic", 4), 0);
  EXPECT_TRUE(Stored().empty()) << "nothing to write";
  // The second argument ends up in Wartosc and the third in Karta: -150 * 10000 is stored as
  // -1500000. The two numbers after them are the operator and the shift, and the last is the
  // workstation.
  ASSERT_EQ(AppendCashRecord(7, -150 * 10000.0, 0, 3, 2, "Wypłata na zakupy i inne"_mz, 4), 0);
  ASSERT_EQ(AppendCashRecord(7, 0, 20 * 10000.0, 3, 2, "", 4), 0);
  ASSERT_EQ(AppendCashRecord(kClosedKindOpeningCash, -500 * 10000.0, 0, 5, 6, "", 4), 0);
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 3u);
  const ClosedBillRecord& out = stored[0];
  EXPECT_DOUBLE_EQ(+out.Wartosc, -1500000);
  EXPECT_DOUBLE_EQ(+out.Gotowka, 0);
  EXPECT_EQ(+out.StatusZam, kOrderCashOrLoginRecord);
  EXPECT_EQ(+out.IdentDok, 0);
  EXPECT_EQ(+out.RodzajDok, kClosedKindCash);
  EXPECT_EQ(+out.NrOperatora, 3);
  EXPECT_EQ(+out.NrOperatoraRozliczenia, 3);
  EXPECT_EQ(+out.NrZmiany, 2);
  EXPECT_EQ(+out.NrStanowiska, 4);
  // The text is cut after 20 characters, the last one being the blank after "i". The _mz literal
  // is in Mazovia, where the Polish letter takes one byte, so characters and bytes agree; in UTF-8
  // the cut would fall one letter earlier.
  EXPECT_STREQ(out.Opis, "Wypłata na zakupy i "_mz) << "20 characters";
  EXPECT_EQ(std::strlen(out.DataZamowienia), 8u);
  // A cash record is opened and closed in the same moment, so both pairs of date and time must be
  // equal.
  EXPECT_STREQ(out.DataZamkniecia, out.DataZamowienia);
  EXPECT_STREQ(out.GodzZamkniecia, out.GodzZamowienia);
  EXPECT_DOUBLE_EQ(+stored[1].Wartosc, 0) << "card only";
  EXPECT_DOUBLE_EQ(+stored[1].Karta, 200000);
  EXPECT_DOUBLE_EQ(+stored[2].Wartosc, -5000000) << "opening cash as a negative amount";
  EXPECT_EQ(+stored[2].NrZmiany, 6);
}

}  // namespace

namespace {

// Adds open bills to the fixture and the call that moves them. A move touches up to three
// registers: the open bills, the closed bills and, for takeaway orders, the unsettled ones.
class BillMove : public ClosedBills {
 protected:
  // The amounts agree with each other: 70000 cash and 30000 card make the 100000 of Wartosc.
  // Operator 4 differs from the 9 that Move passes, so a test can see whose number was stored.
  static OrderHeaderRecord Open(int ident, int16_t hall, int16_t table, uint32_t status = 0) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.NrSali = hall;
    h.NrStolika = table;
    h.NrOperatora = 4;
    h.StatusZam = status;
    h.Wartosc = 100000;
    h.Gotowka = 70000;
    h.Karta = 30000;
    h.IloscStorn = 1;
    PutText(h.Opis, "stolik przy oknie");
    PutText(h.DataOtwarcia, "19.12.26");
    return h;
  }
  // Fixes the arguments the tests do not vary: document 71 with key 72, settling operator 9,
  // workstation 3. With text left null, the bill keeps its own description.
  static int Move(CRachunki& bills, int ident, uint32_t flags = 0, const char* text = nullptr, uint32_t options = 0) {
    return bills.PrzeniesZamowienieDoZamknietych(ident, kClosedKindReceipt, "PAR/7", 71, 72, 0, "", 0, 0, 9, 3,
                                                 flags, text, options);
  }
  // Goes through the same route as Stored, so the kill test, which works in a data folder of its
  // own, compares registers of one and the same folder.
  static std::vector<OrderHeaderRecord> StoredHeadersHere() {
    return StoredOf<OrderHeaderRecord>(GASTRO_RACHUNKI, CRachunki::Descriptor());
  }
  // Unsettled bills are read with the layout of open bill headers, not with that of closed
  // records.
  static std::vector<OrderHeaderRecord> Unsettled() {
    return StoredOf<OrderHeaderRecord>(GASTRO_RACHUNKI_NIEROZLICZONE, CRachunki::Descriptor());
  }
};

TEST_F(BillMove, ABillMovesOnceWithItsFieldsAndTheCallersOnes) {
  AppendHeader(Open(31, 1, 5));
  AppendHeader(Open(32, 1, 6));
  CRachunki bills;
  EXPECT_EQ(Move(bills, 0), kMoveDone) << "identifier 0 moves nothing";
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Move(bills, 31, kOrderFiscalised, "karta i gotowka"), kMoveDone);
  // The first move took bill 31 out of the open register, so the second finds nothing to close.
  // This answer is what keeps a bill from being closed twice.
  EXPECT_EQ(Move(bills, 31), kMoveNoOpenBill) << "closing twice";
  EXPECT_EQ(Move(bills, 33), kMoveNoOpenBill);
  const auto closed = Stored();
  ASSERT_EQ(closed.size(), 1u);
  const ClosedBillRecord& c = closed[0];
  EXPECT_EQ(+c.IdentDok, 31);
  EXPECT_EQ(+c.StatusZam, kOrderFiscalised);
  EXPECT_DOUBLE_EQ(+c.Wartosc, 100000);
  EXPECT_DOUBLE_EQ(+c.Karta, 30000);
  EXPECT_EQ(+c.RodzajDok, kClosedKindReceipt);
  EXPECT_STREQ(c.NrDok, "PAR/7");
  EXPECT_EQ(+c.IdDokumentu, 71);
  EXPECT_EQ(+c.KluczDokumentu, 72);
  EXPECT_EQ(+c.NrOperatoraRozliczenia, 9);
  EXPECT_EQ(+c.NrOperatora, 4);
  EXPECT_EQ(+c.NrStanowiska, 3);
  EXPECT_EQ(+c.IloscStorn, 1);
  EXPECT_STREQ(c.Opis, "karta i gotowka");
  EXPECT_STREQ(c.DataZamowienia, "19.12.26");
  EXPECT_EQ(std::strlen(c.DataZamkniecia), 8u);
  const auto open = StoredHeaders();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(+open[0].IdentDok, 32);
}

TEST_F(BillMove, OptionsAndFlagsDecideWhereTheOpenBillGoes) {
  struct Case {
    const char* what;
    int16_t hall, table;
    uint32_t status, options;
    size_t openLeft, unsettled;
    uint32_t openStatus;
    int16_t settledBy;
  };
  // Keeping works only for a bill with a table: hall 0 and table 0 let it go despite the option. A
  // takeaway bill goes to the unsettled register even when keeping is asked for. In the last row
  // the settler is the bill's own operator 4 instead of the 9 passed in.
  const Case cases[] = {
      {"plain", 1, 5, 0, 0, 0, 0, 0, 9},
      {"kept table bill", 1, 5, 0, kMoveKeepTableBill, 1, 0, kOrderFinishedWaiting, 9},
      {"kept needs a table", 0, 0, 0, kMoveKeepTableBill, 0, 0, 0, 9},
      {"delivery unsettled", 1, 5, kOrderTakeaway, kMoveKeepTableBill, 0, 1, 0, 9},
      {"waiter settles", 1, 5, 0, kMoveOperatorFromBill, 0, 0, 0, 4},
  };
  int ident = 40;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ++ident;
    // The cases share one set of registers, so the unsettled count is compared as a difference,
    // and open bills are counted by identifier. Bill 42, kept by the second case, is still open
    // during the later ones.
    const size_t unsettledBefore = Unsettled().size();
    AppendHeader(Open(ident, k.hall, k.table, k.status));
    CRachunki bills;
    ASSERT_EQ(Move(bills, ident, 0, nullptr, k.options), kMoveDone);
    ClosedBillRecord c{};
    ASSERT_GE(bills.FindClosedBill(ident, &c), 0);
    EXPECT_EQ(+c.NrOperatoraRozliczenia, k.settledBy);
    EXPECT_STREQ(c.Opis, "stolik przy oknie") << "the bill's own description";
    size_t left = 0;
    for (const auto& h : StoredHeaders())
      if (h.IdentDok == ident) {
        ++left;
        EXPECT_EQ(+h.StatusZam, k.openStatus);
      }
    EXPECT_EQ(left, k.openLeft);
    EXPECT_EQ(Unsettled().size() - unsettledBefore, k.unsettled);
    // A kept bill is paid: a second move appends nothing.
    EXPECT_EQ(Move(bills, ident), kMoveNoOpenBill);
  }
  EXPECT_EQ(Stored().size(), std::size(cases));
}

TEST_F(BillMove, AFailedAppendLeavesTheBillOpenAndNothingClosed) {
  AppendHeader(Open(51, 1, 5));
  CRachunki bills;
  // The failure is switched on for this single move and off again before the registers are read,
  // so the checks and the retry run without it.
  HostTestInjectFailures(3, 1);
  const int answer = Move(bills, 51);
  HostTestInjectFailures(3, 0);
  EXPECT_EQ(answer, kMoveAppendFailed);
  EXPECT_FALSE(MoveClosedTheBill(answer));
  EXPECT_TRUE(Stored().empty());
  ASSERT_EQ(StoredHeaders().size(), 1u);
  EXPECT_EQ(Move(bills, 51), kMoveDone) << "the next try closes it";
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(BillMove, AMoveStoppedAfterItsAppendIsFinishedWithoutASecondRecord) {
  // The state a move stopped between its append and its delete leaves:
  // the marked bill open, its closed record appended.
  AppendHeader(Open(61, 1, 5, kOrderTakeaway));
  CRachunki bills;
  ASSERT_EQ(Move(bills, 61), kMoveDone);
  const auto closed = Stored();
  const auto unsettled = Unsettled();
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_EQ(unsettled.size(), 1u);
  // The finished move has already left its closed and unsettled records. Putting the bill back
  // with the mark at reserved590 recreates the interrupted state; the next move must recognise it,
  // append nothing and only remove the open bill.
  OrderHeaderRecord marked = Open(61, 1, 5, kOrderTakeaway);
  const uint32_t mark = 0x4B4D4C43;
  std::memcpy(reinterpret_cast<char*>(&marked) + offsetof(OrderHeaderRecord, reserved590), &mark, sizeof mark);
  AppendHeader(marked);
  EXPECT_EQ(Move(bills, 61), kMoveDone);
  EXPECT_EQ(Stored().size(), 1u) << "one closed record";
  EXPECT_EQ(Unsettled().size(), 1u) << "one unsettled record";
  EXPECT_TRUE(StoredHeaders().empty());
  EXPECT_TRUE(MoveClosedTheBill(kMoveOpenBillLeft)) << "the bill left open is closed all the same";
}

TEST_F(BillMove, ABillAnotherStationHoldsIsNotMoved) {
  AppendHeader(Open(71, 1, 5));
  // Two pipes keep the processes in step. The other station reports on the first whether it holds
  // the lock, then blocks on the second, so the lock is surely held while this process tries its
  // move. Both must exist before the station starts, so that it inherits them.
  int locked[2], release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  killharness::Station other("KASA2", [&] {
    CRachunki bills;
    const char answer = bills.LockBillRecord(71, nullptr, nullptr, nullptr) == 0 ? 'y' : 'n';
    (void)!::write(locked[1], &answer, 1);
    char c;
    (void)!::read(release[0], &c, 1);
  });
  char answer = 0;
  ASSERT_EQ(::read(locked[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  CRachunki bills;
  EXPECT_EQ(Move(bills, 71), kMoveHeldElsewhere);
  EXPECT_FALSE(MoveClosedTheBill(kMoveHeldElsewhere));
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(StoredHeaders().size(), 1u);
  (void)!::write(release[1], "x", 1);
  // The retry must wait for the other process to end, since only then is its lock certain to be
  // gone.
  other.Wait();
  EXPECT_EQ(Move(bills, 71), kMoveDone);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);
}

TEST_F(BillMove, AMoveKilledAnywhereIsFinishedByTheNextWithOneRecordEach) {
  const struct {
    const char* what;
    uint32_t status, options;
    size_t unsettled, openLeft;
  } cases[] = {
      {"delivery bill", kOrderTakeaway, 0, 1, 0},
      {"table bill kept paid", 0, kMoveKeepTableBill, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    killharness::DataFolder folder;
    EnsureBillSumFields();
    AppendHeader(Open(91, 1, 5, c.status));
    // The snapshot is taken with bill 91 open and nothing moved yet, the state from which the move
    // starts.
    folder.Snapshot();
    const uint32_t options = c.options;
    killharness::Problems problems;
    const int points = killharness::KillAtEveryPoint(
        folder, [options] {
          CRachunki bills;
          return Move(bills, 91, 0, nullptr, options) == kMoveDone ? 0 : 1;
        },
        [&]() -> killharness::Problems {
          killharness::Problems p;
          // Right after a kill, no closed record or one is fine, depending on whether the append
          // was reached. Two would mean the bill was booked twice.
          const size_t closedBefore = Stored().size();
          if (closedBefore > 1) p.push_back("closed records after the kill: " + std::to_string(closedBefore));
          // The next settling of the bill finishes what was cut.
          CRachunki bills;
          // Both answers are valid: kMoveDone when the kill left work to finish, kMoveNoOpenBill
          // when the move was already complete. Whatever the answer, the counts below must come
          // out the same.
          const int answer = Move(bills, 91, 0, nullptr, options);
          if (answer != kMoveDone && answer != kMoveNoOpenBill) p.push_back("move again: " + std::to_string(answer));
          if (Stored().size() != 1) p.push_back("closed records: " + std::to_string(Stored().size()));
          if (Unsettled().size() != c.unsettled) p.push_back("unsettled: " + std::to_string(Unsettled().size()));
          const auto open = StoredHeadersHere();
          if (open.size() != c.openLeft) p.push_back("open bills: " + std::to_string(open.size()));
          return p;
        },
        problems);
    // Guards the test itself: with hardly any kill points reached, an empty problem list would
    // prove nothing.
    EXPECT_GT(points, 4);
    std::string report;
    for (const auto& x : problems) report += x + "\n";
    EXPECT_TRUE(problems.empty()) << report;
  }
  // The cases ran in temporary data folders, so the fixture's own folder is set again before the
  // logs are reopened.
  HostTestSetDataFolder(folder_.c_str());
  ReopenLogPaths();
}

TEST_F(BillMove, TwoStationsSettlingOneBillLeaveOneClosedRecord) {
  for (int ident = 81; ident <= 86; ++ident) {
    // Odd bills stand at table 5 and are kept open as paid; even ones have no table and are
    // removed. The race is thus run against both ways of recognising a bill that is already
    // closed.
    AppendHeader(Open(ident, 1, ident % 2 ? 5 : 0));
    const uint32_t options = ident % 2 ? kMoveKeepTableBill : 0;
    std::vector<std::unique_ptr<killharness::Station>> stations;
    for (const char* name : {"KASA2", "KASA3"})
      stations.push_back(std::make_unique<killharness::Station>(name, [&] {
        CRachunki bills;
        // Starting from the held answer makes the loop run at least once. A station that meets the
        // other's lock tries again until it gets a definite answer.
        int answer = kMoveHeldElsewhere;
        while (answer == kMoveHeldElsewhere) answer = Move(bills, ident, 0, nullptr, options);
        // _exit does not flush stdio buffers, so this is done by hand. The exit code carries the
        // move's answer back to the parent.
        std::fflush(nullptr);
        _exit(answer);
      }));
    std::vector<int> answers;
    for (auto& s : stations) {
      const int status = s->Wait();
      ASSERT_TRUE(WIFEXITED(status));
      answers.push_back(WEXITSTATUS(status));
    }
    // Either station may win, so the answers are sorted before comparing. Exactly one must have
    // closed the bill and the other found it closed.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<int>{kMoveDone, kMoveNoOpenBill})) << ident;
  }
  // Twelve stations settled six bills, 81 to 86, which must leave one closed record per bill.
  EXPECT_EQ(Stored().size(), 6u);
}

}  // namespace
