// The closing of a bill killed at its step points and resumed: one charge,
// one document with one write-off, one closed record, at most one fiscal
// receipt.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/document_records.h"
#include "module/billing/closing_journal.h"
#include "module/hotels/hotel.h"
#include "module/billing/rachunek.h"
#include "module/billing/tests/closing_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;

// Kills a bill's closing at its step points, lets it go on in a new child process and checks that
// the outcome equals that of one whole closing. Each case first runs uncut in a child, which names
// the step points and yields the document's identifier and number. The data folder is then
// restored before each trial, so a resumed closing must end with those same numbers. The printer
// and the terminal run as programs of their own, and their counts are compared as differences. The
// second test puts a person's action between the cut and the finish.
class ClosingKills : public test::ClosingFolderTest {
 protected:
  static constexpr int kStay = 7;

  // The identifier and number of the kind's first stored document (0, 0
  // when there is none).
  static std::pair<int32_t, int32_t> FirstDocument(int kind) {
    // An internal issue is read through a header type of its own, the other kinds through
    // SalesHeader. The 0, 0 of a missing document cannot pass for a match, because both tests
    // assert that the whole closing's number is above 0.
    if (kind == hostdoc::kInternalIssue) {
      hostdoc::RwHeader h{};
      if (HostTestReadDocument(kind, 0, &h, sizeof h, nullptr, 0) < 0) return {0, 0};
      const int32_t id = h.identifier, number = h.number;  // out of the packed record
      return {id, number};
    }
    hostdoc::SalesHeader h{};
    if (HostTestReadDocument(kind, 0, &h, sizeof h, nullptr, 0) < 0) return {0, 0};
    const int32_t id = h.identifier, number = h.number;
    return {id, number};
  }
  // Whether point n of the counted run is tried: the points where a peer
  // is reached always; of the others every n-th and the last (all of them
  // with MESORA_CLOSING_KILLS=all; under valgrind, where every child is
  // slow, a quarter of the share).
  static bool Tried(const killharness::ChildRun& counted, int n, int every) {
    const char* kills = std::getenv("MESORA_CLOSING_KILLS");
    if (kills && std::string(kills) == "all") return true;
    const std::string& point = counted.names[static_cast<size_t>(n - 1)];
    // A cut around a peer is where a charge or a receipt could be made twice, so these points are
    // not thinned out.
    if (point.find("terminal") != std::string::npos || point.find("fiskal") != std::string::npos) return true;
    every *= RUNNING_ON_VALGRIND ? 4 : 1;
    // The half step shifts the picks off the multiples: every 6 takes points 3, 9, 15, every 3
    // takes 2, 5, 8. Under valgrind 3 becomes 12 and takes 6, 18. The last point is added whatever
    // the share.
    return (n + every / 2) % every == 0 || n == counted.steps;
  }
  // What a closing's numbers must be after it: the document's identifier
  // and number those of the closing that was not cut, and each counter's
  // next number the one after (none lost, none given twice).
  static std::vector<std::string> NumberProblems(int kind, std::pair<int32_t, int32_t> whole) {
    std::vector<std::string> out;
    const std::pair<int32_t, int32_t> now = FirstDocument(kind);
    if (now != whole)
      out.push_back("document " + std::to_string(now.first) + " number " + std::to_string(now.second) + " (not " +
                    std::to_string(whole.first) + ", " + std::to_string(whole.second) + ")");
    // Asking for the next number draws it, so this check itself moves the counters. Call it last
    // in a trial and restore the folder before the next one.
    const int nextId = HostNewDocumentId();
    if (nextId != whole.first + 1) out.push_back("next identifier " + std::to_string(nextId));
    // If the whole closing got number 5, the next draw must give 6: 7 means that the resumed
    // closing drew a second number, 5 that the counter never kept the first. For a receipt only
    // the identifier's counter is drawn from.
    if (kind != hostdoc::kReceipt) {
      const int next = HostNextNumber(kind);
      if (next != whole.second + 1) out.push_back("next number " + std::to_string(next));
    }
    return out;
  }
};

TEST_F(ClosingKills, ACutClosingResumesWithoutDoingAnyStepTwice) {
  // Killed children are forked from this process, so the fixture's own peers are stopped and
  // replaced by separate programs that outlive each child.
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("closing");
  ASSERT_TRUE(programs);
  // Cash and card make up the 100.00 of the bill, except for the hotel charge, where both are 0
  // and the stay takes the bill's two lines, hence 2 stay charges. Only the card receipt expects a
  // fiscal receipt; the invoice expects a terminal charge without one.
  const test::ClosingCase cases[] = {
      {"card receipt", kCloseReceipt, 30, 70, 0, hostdoc::kReceipt, 1, 1, 1, 3, 0},
      {"invoice", kBillInvoice, 0, 100, 0, hostdoc::kInvoice, 2, 0, 1, 6, 0},
      {"RW", kBillRw, 100, 0, 0, hostdoc::kInternalIssue, 3, 0, 0, 6, 0},
      {"hotel charge", kCloseRwAfterHotel, 0, 0, kStay, hostdoc::kInternalIssue, 8, 0, 0, 6, 2},
  };
  ASSERT_EQ(HostTestPutHotelStay(kStay, 12, 0, "Jan Kowalski"), 0);
  killharness::DataFolder folder(folder_.string());
  std::vector<std::string> problems;
  for (const test::ClosingCase& c : cases) {
    const int ident = NewBill(c.cash, c.card, c.reservation);
    // Set before the snapshot, so that every restored copy of the bill carries its contractor.
    if (c.key == kBillInvoice) SetContractor(ident, kContractor);
    folder.Snapshot();
    // Charged to the host's stay first, as the payment dialog does.
    const auto close = [&] { return CloseBill(ident, c.key, c.stayCharges != 0); };
    const killharness::ChildRun counted = killharness::RunInChild(close);
    ASSERT_FALSE(counted.killed) << c.name;
    ASSERT_EQ(counted.answer, 0) << c.name;
    // Read before the first restore, while the uncut closing's document is still there.
    const std::pair<int32_t, int32_t> whole = FirstDocument(c.documentKind);
    ASSERT_GT(whole.second, 0) << c.name;
    for (int n = 1; n <= counted.steps; ++n) {
      const std::string& point = counted.names[static_cast<size_t>(n - 1)];
      // Points whose name starts with W are writes. They are cut twice, in mode 0 and in mode 1,
      // which leaves the write half done.
      const bool write = point[0] == 'W';
      if (!Tried(counted, n, c.every)) continue;
      for (int mode = 0; mode <= (write ? 1 : 0); ++mode) {
        const std::string where =
            std::string(c.name) + " point " + std::to_string(n) + " (" + point + (mode ? ", half written" : "") + "): ";
        folder.Restore();
        // The peers are not set back by the folder's restore, so their totals grow from trial to
        // trial and only the growth since here belongs to this one.
        const size_t charges = programs->Charges().size();
        const int receipts = programs->Receipts();
        const killharness::ChildRun cut = killharness::RunInChild(close, n, mode);
        if (!cut.killed) problems.push_back(where + "not reached");
        // The next start goes on with it.
        const killharness::ChildRun resumed = killharness::RunInChild(close);
        if (resumed.answer != 0) problems.push_back(where + "resumed with " + std::to_string(resumed.answer));
        if (programs->Charges().size() - charges != c.charges)
          problems.push_back(where + testing::PrintToString(programs->Charges()));
        if (programs->Receipts() - receipts != c.receipts)
          problems.push_back(where + std::to_string(programs->Receipts() - receipts) + " fiscal receipts");
        if (HostTestDocumentCount(c.documentKind) != 1)
          problems.push_back(where + std::to_string(HostTestDocumentCount(c.documentKind)) + " documents");
        // One write-off leaves goods 5 and 6 at -1000 each; a step done twice would show as -2000.
        for (const std::string& p : WriteOffProblems(1)) problems.push_back(where + p);
        CRachunek r;
        ClosedBillRecord closed{};
        if (r.FindClosedBill(ident, &closed) < 0) {
          problems.push_back(where + "no closed record");
        } else {
          if (closed.RodzajDok != c.closedKind) problems.push_back(where + "closed as " + std::to_string(closed.RodzajDok));
          // The bit 0x4000 must be set exactly when the case prints a fiscal receipt, so it is
          // also reported when set on an invoice or an RW.
          if (((closed.StatusZam & 0x4000u) != 0) != (c.receipts == 1)) problems.push_back(where + "fiscal flag");
        }
        if (ClosedRecords() != 1) problems.push_back(where + std::to_string(ClosedRecords()) + " closed records");
        if (HostTestStayCharges(kStay, nullptr, 0) != c.stayCharges)
          problems.push_back(where + std::to_string(HostTestStayCharges(kStay, nullptr, 0)) + " hotel charges");
        if (OpenBill(ident)) problems.push_back(where + "open bill left");
        if (JournalLeft(ident)) problems.push_back(where + "journal left");
        for (const std::string& p : NumberProblems(c.documentKind, whole)) problems.push_back(where + p);
      }
    }
    // The next case starts without this closing's documents and closed record, which keeps the
    // counts of exactly 1 valid. This case's bill stays behind, open again.
    folder.Restore();
    // Too few points would let the loop above pass while trying next to nothing.
    EXPECT_GE(counted.steps, 10) << c.name;
  }
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace

namespace {

using namespace mesora;

// What a person does after a closing was cut off at a step point, before
// the closing is finished.
enum class Next { kCloseAgain, kStartThenClose, kAddThenClose, kDeleteThenStart };

// Kills counts the cuts that hit their point, operations grows by a flat two per trial, and faults
// counts trials with at least one problem, not the problems.
struct Figures {
  int points = 0, kills = 0, operations = 0, faults = 0;
};

class ClosingKillsThenWhatFollows : public ClosingKills {
 protected:
  // A coffee of 10.00 added to the stored bill, paid as its first payment
  // (cash, else card), as a station's order window adds it: false when the
  // save was refused.
  bool AddCoffee(int ident) {
    CZamowienie z;
    z.Ident_dok = ident;
    if (z.WczytajZamowienie() != 0) return false;
    z.ZamknijPlikZamowienia();
    OrderItemRecord coffee = Line("Kawa", 7, 1000, 10 * test::kZl);
    coffee.NrMag = 1;
    // A refused insert or save returns before the header is touched, so a bill being closed keeps
    // its value and its split.
    z.currentList = 0;
    if (z.InsertItem(-2, &coffee) < 0) return false;
    if (z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) return false;
    ChangeStoredBill(ident, [](OrderHeaderRecord& h) {
      // Value and payment grow together so that the split still covers the bill: 30 cash and 70
      // card of 100 become 40 and 70 of 110. The invoice has no cash, so its card part goes from
      // 100 to 110.
      h.Wartosc += 10 * test::kZl;
      (h.Gotowka > 0 ? h.Gotowka : h.Karta) += 10 * test::kZl;
    });
    return true;
  }
  // The order deleted as the order window deletes it: false when refused.
  static bool DeleteOrder(int ident) {
    CZamowienie z;
    z.Ident_dok = ident;
    if (z.WczytajZamowienie() != 0) return false;
    z.ZamknijPlikZamowienia();
    return z.UsunPlikZamowienia() == 0;
  }
  // Reads a SalesHeader, so it must not be asked for an internal issue, whose header differs. A
  // missing document gives 0, which the caller reports as a wrong value.
  static double DocumentValue(int kind) {
    hostdoc::SalesHeader h{};
    return HostTestReadDocument(kind, 0, &h, sizeof h, nullptr, 0) < 0 ? 0 : h.value;
  }
};

TEST_F(ClosingKillsThenWhatFollows, EveryPointThenClosedAgainStartedChangedOrDeleted) {
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("following");
  ASSERT_TRUE(programs);
  const test::ClosingCase all[] = {
      {"card receipt", kCloseReceipt, 30, 70, 0, hostdoc::kReceipt, 1, 1, 1, 4, 0},
      {"WZ", kBillWz, 100, 0, 0, hostdoc::kDeliveryNote, 4, 0, 0, 8, 0},
      {"invoice", kBillInvoice, 0, 100, 0, hostdoc::kInvoice, 2, 0, 1, 8, 0},
      {"RW", kBillRw, 100, 0, 0, hostdoc::kInternalIssue, 3, 0, 0, 8, 0},
  };
  // Where every child is slow (valgrind, the sanitizers) the receipt and
  // the WZ stand for the others.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSlowChildren = true;
#else
  const bool kSlowChildren = RUNNING_ON_VALGRIND;
#endif
  // Slow runs take the first two entries, so the order of the table decides which cases they keep.
  const std::vector<test::ClosingCase> cases(std::begin(all), std::begin(all) + (kSlowChildren ? 2 : 4));
  const struct {
    Next next;
    const char* name;
  } nexts[] = {{Next::kCloseAgain, "closed again"},
               {Next::kStartThenClose, "program started, then closed"},
               {Next::kAddThenClose, "a line added, then closed"},
               {Next::kDeleteThenStart, "deleted, then program started"}};
  killharness::DataFolder folder(folder_.string());
  std::vector<std::string> problems;
  std::vector<std::pair<std::string, Figures>> figures;
  // Figures are kept in the order of nexts, and the loop below finds them by the same index.
  for (const auto& n : nexts) figures.emplace_back(n.name, Figures{});
  for (const test::ClosingCase& c : cases) {
    const int ident = NewBill(c.cash, c.card, c.reservation);
    if (c.key != kCloseReceipt) SetContractor(ident, kContractor);
    folder.Snapshot();
    const auto close = [&] { return CloseBill(ident, c.key, false); };
    const killharness::ChildRun counted = killharness::RunInChild(close);
    ASSERT_FALSE(counted.killed) << c.name;
    ASSERT_EQ(counted.answer, 0) << c.name;
    const std::pair<int32_t, int32_t> whole = FirstDocument(c.documentKind);
    ASSERT_GT(whole.second, 0) << c.name;
    for (int point = 1; point <= counted.steps; ++point) {
      const std::string& name = counted.names[static_cast<size_t>(point - 1)];
      if (!Tried(counted, point, c.every)) continue;
      for (size_t k = 0; k < std::size(nexts); ++k) {
        Figures& f = figures[k].second;
        const std::string where = std::string(c.name) + ", " + nexts[k].name + ", point " + std::to_string(point) +
                                  " (" + name + "): ";
        const size_t before = problems.size();
        folder.Restore();
        const size_t charges = programs->Charges().size();
        const int receipts = programs->Receipts();
        ++f.points;
        const killharness::ChildRun cut = killharness::RunInChild(close, point, 0);
        if (cut.killed) ++f.kills;
        else problems.push_back(where + "not reached");
        // What the cut closing had done by then: a bill it owns is neither
        // changed nor deleted; one it did nothing to is the station's.
        ClosingJournal left(ident);
        // Must be read before the next action, which may finish the journal. A journal that is
        // stored but not begun does not make the closing the owner, so such a bill may still be
        // changed or deleted.
        const bool owned = left.Load() && left.Stored() && left.Begun();
        const bool changeable = !owned && OpenBill(ident);
        bool added = false, deleted = false;
        int answer = 0;
        switch (nexts[k].next) {
          case Next::kCloseAgain: answer = killharness::RunInChild(close).answer; break;
          case Next::kStartThenClose:
            // Started in a child like a program of its own. The close that follows must answer 0
            // whether the start finished the closing or left the bill open.
            killharness::RunInChild([] { return ResumeCutClosings(); });
            answer = killharness::RunInChild(close).answer;
            break;
          case Next::kAddThenClose:
            added = AddCoffee(ident);
            // Both ways of going wrong are caught: a line accepted on a bill the closing owns, and
            // one refused on a bill that is still free.
            if (added != changeable) problems.push_back(where + (added ? "a line added to a bill being closed" : "no line added"));
            answer = killharness::RunInChild(close).answer;
            break;
          case Next::kDeleteThenStart:
            deleted = DeleteOrder(ident);
            if (deleted != changeable) problems.push_back(where + (deleted ? "a bill being closed deleted" : "not deleted"));
            // If the deletion was refused, this start alone has to finish the closing. No answer
            // is kept, so the counts below have to show it.
            killharness::RunInChild([] { return ResumeCutClosings(); });
            break;
        }
        f.operations += 2;
        HostTestClearBoxes(0);
        if (answer != 0) problems.push_back(where + "closed with " + std::to_string(answer));
        const size_t charged = programs->Charges().size() - charges;
        const int printed = programs->Receipts() - receipts;
        if (charged != (deleted ? 0 : c.charges)) problems.push_back(where + std::to_string(charged) + " charges");
        if (printed != (deleted ? 0 : c.receipts)) problems.push_back(where + std::to_string(printed) + " receipts");
        if (HostTestDocumentCount(c.documentKind) != (deleted ? 0 : 1))
          problems.push_back(where + std::to_string(HostTestDocumentCount(c.documentKind)) + " documents");
        if (JournalLeft(ident)) problems.push_back(where + "journal left");
        if (OpenBill(ident)) problems.push_back(where + "open bill left");
        // The added coffee is product 7, which WriteOffProblems does not look at, so the expected
        // stock is the same with or without it. A deleted bill must leave the stock at 0.
        for (const std::string& p : WriteOffProblems(deleted ? 0 : 1)) problems.push_back(where + p);
        if (deleted) {
          if (ClosedRecords() != 0) problems.push_back(where + "a closed record of a deleted bill");
          // A number the cut closing drew went back to its counter.
          if (c.documentKind != hostdoc::kReceipt && HostNextNumber(c.documentKind) != whole.second)
            problems.push_back(where + "a number lost with the deleted bill");
        } else {
          CRachunek r;
          ClosedBillRecord closed{};
          if (r.FindClosedBill(ident, &closed) < 0) {
            problems.push_back(where + "no closed record");
          } else {
            // Document value = closed value = receipt total.
            const double value = (added ? 110 : 100) * test::kZl;
            if (std::fabs(closed.Wartosc - value) > 1) problems.push_back(where + "closed " + std::to_string(closed.Wartosc));
            if (c.documentKind != hostdoc::kInternalIssue && std::fabs(DocumentValue(c.documentKind) - value) > 1)
              problems.push_back(where + "document " + std::to_string(DocumentValue(c.documentKind)));
            if (c.receipts && programs->LastTotal() * 100 != static_cast<int64_t>(value))
              problems.push_back(where + "receipt " + std::to_string(programs->LastTotal()));
          }
          for (const std::string& p : NumberProblems(c.documentKind, whole)) problems.push_back(where + p);
        }
        if (problems.size() != before) ++f.faults;
      }
    }
    folder.Restore();
  }
  for (const auto& [name, f] : figures)
    std::printf("%s: points %d, kills %d, operations %d, faults %d\n", name.c_str(), f.points, f.kills, f.operations,
                f.faults);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
