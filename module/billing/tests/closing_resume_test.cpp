// Closings cut by a kill and resumed when the module starts again: the
// journals' folder listed, each bill's closing claimed by one process at a
// time, and every cut closing finished once or dropped with the bill open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/valgrind.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/billing/closing_journal.h"
#include "module/hotels/hotel.h"
#include "module/billing/rachunek.h"
#include "module/billing/tests/closing_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;

std::vector<std::string> Listed(const char* folder, const char* mask, int stopAfter = 0, int* answer = nullptr) {
  struct Seen {
    std::vector<std::string> names;
    int stopAfter;
  } seen{{}, stopAfter};
  const int n = HostListDataFolder(
      folder, mask,
      [](void* context, const char* name) {
        auto* s = static_cast<Seen*>(context);
        s->names.push_back(name);
        return s->stopAfter > 0 && static_cast<int>(s->names.size()) >= s->stopAfter ? 1 : 0;
      },
      &seen);
  if (answer) *answer = n;
  return seen.names;
}

class ClosingResume : public test::ClosingFolderTest {
 protected:
  static constexpr int kStay = 7;
  void Touch(const std::string& name) const {
    std::filesystem::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name) << "x";
  }
};

TEST_F(ClosingResume, TheJournalsFolderIsListedSortedByMaskWithoutFolders) {
  for (const char* name : {"ZAMKNIECIA/12.JRN", "ZAMKNIECIA/3.jrn", "ZAMKNIECIA/12.TRN", "ZAMKNIECIA/\xC5\xBC.JRN",
                           "ZAMKNIECIA/\xE6\x97\xA5.JRN", "ZAMKNIECIA/x/1.JRN"})
    Touch(name);
  std::filesystem::create_directories(folder_ / "ZAMKNIECIA" / "9.JRN");
  int answer = 0;
  // Letter case is not compared; a name the module's code page cannot hold
  // and a folder are left out; names arrive in the module's code page.
  EXPECT_EQ(Listed("ZAMKNIECIA", "*.JRN", 0, &answer),
            (std::vector<std::string>{"12.JRN", "3.jrn", "\xA7.JRN"}));
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(Listed("ZAMKNIECIA", "*.JRN", 1, &answer), std::vector<std::string>{"12.JRN"}) << "the callback ends it";
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(Listed("BRAK", "*", 0, &answer).empty());
  EXPECT_EQ(answer, 0) << "a missing folder holds nothing";
  Listed("../ZAMKNIECIA", "*", 0, &answer);
  EXPECT_EQ(answer, -1) << "outside the data folder";
  EXPECT_EQ(HostListDataFolder("ZAMKNIECIA", "*", nullptr, nullptr), -1);

  EXPECT_EQ(ClosingJournal::IdentOfFileName("12.JRN"), 12);
  for (const char* other : {"12.TRN", "012.JRN", "-3.JRN", "12.JRN.tmp", "99999999999.JRN", ".JRN", "ZAMKNIECIA.LCK"})
    EXPECT_EQ(ClosingJournal::IdentOfFileName(other), 0) << other;
}

TEST_F(ClosingResume, ABillsClosingIsHeldByOneClaimAtATime) {
  const char* file = "ZAMKNIECIA/PROBA.LCK";
  const int first = HostClaimDataKey(file, 5);
  ASSERT_GT(first, 0);
  EXPECT_EQ(HostClaimDataKey(file, 5), 0) << "another claim of this process";
  const int other = HostClaimDataKey(file, 6);
  EXPECT_GT(other, 0) << "another key";
  EXPECT_EQ(HostClaimDataKey(file, -1), -1);
  EXPECT_EQ(HostReleaseDataClaim(first), 0);
  EXPECT_EQ(HostReleaseDataClaim(first), -1) << "released already";
  // A process holding a key keeps it from this one until it is killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const char held = HostClaimDataKey(file, 5) > 0 ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    ::pause();
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(HostClaimDataKey(file, 5), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  const int again = HostClaimDataKey(file, 5);
  EXPECT_GT(again, 0) << "the killed holder's claim ended with it";
  HostReleaseDataClaim(again);
  HostReleaseDataClaim(other);

  // The module's claim: nested in one thread, busy for another.
  ClosingClaim outer(77);
  ASSERT_TRUE(outer.Held());
  {
    ClosingClaim inner(77);
    EXPECT_TRUE(inner.Held());
  }
  bool busy = false, held2 = true;
  std::thread([&] {
    ClosingClaim elsewhere(77);
    busy = elsewhere.Busy();
    held2 = elsewhere.Held();
  }).join();
  EXPECT_TRUE(busy);
  EXPECT_FALSE(held2);
  EXPECT_EQ(HostClaimDataKey("ZAMKNIECIA/ZAMKNIECIA.LCK", 77), 0) << "still held after the nested one ended";
}

TEST_F(ClosingResume, AClosingHeldElsewhereIsNeitherClosedNorResumed) {
  const int ident = NewBill(100, 0, 0);
  const int claim = HostClaimDataKey("ZAMKNIECIA/ZAMKNIECIA.LCK", ident);
  ASSERT_GT(claim, 0);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  EXPECT_EQ(r.IssueFinalDocuments(kBillRw, ident, 1), 1);
  EXPECT_TRUE(OpenBill(ident));
  EXPECT_EQ(ClosedRecords(), 0);
  HostReleaseDataClaim(claim);
}

// A receipt begun on one station's fiscal printer and cut off there is
// settled by that station alone: another station's printer cannot tell
// whether it printed (its counter may well stand where the first one's
// stood), so it neither prints it again nor takes it for printed, and its
// start leaves the closing to the station that began it.
TEST_F(ClosingResume, AReceiptBegunOnAnotherStationsPrinterIsLeftToThatStation) {
  const int ident = NewBill(100, 0, 0);
  int32_t counter = 0;
  double total = 0;
  ASSERT_EQ(HostFiscalLastReceipt(0, &counter, &total), 0);
  HostTestSetComputerName("KASA2");
  {
    ClosingJournal journal(ident);
    ASSERT_TRUE(journal.Load());
    // Cut off while KASA2's printer printed it: begun, never answered.
    ASSERT_EQ(journal.Step(kClosingFiscal, journal.Reference(), counter, 100 * test::kZl, [] { return kStepUnsettled; },
                           [](const ClosingStepEntry&) { return kSettleRunAgain; }),
              kStepUnsettled);
  }
  HostTestSetComputerName("KASA1");
  ClosingJournal journal(ident);
  ASSERT_TRUE(journal.Load());
  EXPECT_TRUE(BegunOnAnotherStation(journal));
  std::unique_ptr<TransactionRecord> rec = Receipt();
  rec->total = 100 * test::kZl;
  int prints = 0;
  EXPECT_EQ(PrintFiscalReceiptOnce(journal, *rec, 0, [&] { return ++prints, 0; }), 1);
  EXPECT_EQ(prints, 0) << "printed again on another station's printer";
  ASSERT_NE(journal.Entry(kClosingFiscal), nullptr);
  const int32_t state = journal.Entry(kClosingFiscal)->state;  // a packed field, by copy
  EXPECT_EQ(state, kStepBegun) << "taken for settled";
  EXPECT_EQ(ResumeClosing(ident), 1);
  ClosingJournal kept(ident);
  ASSERT_TRUE(kept.Load());
  EXPECT_TRUE(kept.Stored());
  // On the station that began it, it is its own.
  HostTestSetComputerName("KASA2");
  EXPECT_FALSE(BegunOnAnotherStation(kept));
  HostTestSetComputerName("KASA1");
  ASSERT_TRUE(kept.Finish());
}

// The numbers a closing drew for a bill that stored nothing wait for the
// bill's next closing while the bill is open. A start (or a closing) that
// cannot read the open bills just then (another station's delete cut its
// read short) keeps them: the bill is not taken for gone, its number is not
// given up after another bill drew the next one, and no number is lost.
TEST_F(ClosingResume, NumbersDrawnForAnOpenBillWaitForItWhenTheOpenBillsCannotBeRead) {
  const struct {
    const char* name;
    int failedReads;  // the start's first record reads of the registers fail
  } cases[] = {{"read", 0}, {"two reads fail", 2}, {"five reads fail", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int first = HostNextNumber(hostdoc::kDeliveryNote) + 1;
    HostTestSetCounter(hostdoc::kDeliveryNote, first - 1);
    const int held = NewBill(100, 0, 0, kContractor), other = NewBill(100, 0, 0, kContractor);
    // The first closing draws its numbers and fails to store its document.
    HostTestFailDocumentStep(2, 1);
    EXPECT_EQ(CloseBill(held, kBillWz, false), 11);
    HostTestFailDocumentStep(0, 0);
    {
      ClosingJournal j(held);
      ASSERT_TRUE(j.Load());
      ASSERT_TRUE(j.Stored() && !j.Begun() && j.HoldsNumbers());
    }
    // Another bill takes the next number.
    ASSERT_EQ(CloseBill(other, kBillWz, false), 0);
    HostTestInjectFailures(1, c.failedReads);
    ResumeCutClosings();
    HostTestInjectFailures(1, 0);
    EXPECT_TRUE(JournalLeft(held)) << "the journal and its numbers stay while the bill is open";
    ASSERT_EQ(CloseBill(held, kBillWz, false), 0);
    std::vector<int32_t> numbers;
    for (int i = 0; i < HostTestDocumentCount(hostdoc::kDeliveryNote); ++i) {
      hostdoc::SalesHeader h{};
      HostTestReadDocument(hostdoc::kDeliveryNote, i, &h, sizeof h, nullptr, 0);
      const int32_t number = h.number;  // out of the packed record
      if (number >= first) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{first, first + 1})) << "no number lost";
    EXPECT_EQ(HostNextNumber(hostdoc::kDeliveryNote), first + 2);
    EXPECT_FALSE(JournalLeft(held));
  }
}

// A closing killed at its step points; the module then starts again: the
// bill ends closed once (one charge, one document with its write-off, the
// receipt once) or open as it was, with no journal left either way.
TEST_F(ClosingResume, AtStartEveryCutClosingEndsClosedOnceOrOpenAsBefore) {
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("resume");
  ASSERT_TRUE(programs);
  const test::ClosingCase cases[] = {
      {"card receipt", kCloseReceipt, 30, 70, 0, hostdoc::kReceipt, 1, 1, 1, 10, 0},
      {"hotel charge", kCloseRwAfterHotel, 0, 0, kStay, hostdoc::kInternalIssue, 8, 0, 0, 10, 2},
  };
  const char* kills = std::getenv("MESORA_CLOSING_KILLS");
  const bool all = kills && std::string(kills) == "all";
  const int slower = RUNNING_ON_VALGRIND ? 4 : 1;
  ASSERT_EQ(HostTestPutHotelStay(kStay, 12, 0, "Jan Kowalski"), 0);
  killharness::DataFolder folder(folder_.string());
  std::vector<std::string> problems;
  for (const test::ClosingCase& c : cases) {
    const int ident = NewBill(c.cash, c.card, c.reservation);
    folder.Snapshot();
    const auto close = [&] { return CloseBill(ident, c.key, c.stayCharges != 0); };
    const killharness::ChildRun counted = killharness::RunInChild(close);
    ASSERT_FALSE(counted.killed) << c.name;
    ASSERT_EQ(counted.answer, 0) << c.name;
    int closedOnce = 0, leftOpen = 0;
    for (int n = 1; n <= counted.steps; ++n) {
      const std::string& point = counted.names[static_cast<size_t>(n - 1)];
      const bool peer = point.find("terminal") != std::string::npos || point.find("fiskal") != std::string::npos ||
                        point.find("hotel") != std::string::npos;
      const int every = c.every * slower;
      if (!all && !peer && n % every != 0 && n != 1 && n != counted.steps) continue;
      const std::string where = std::string(c.name) + " point " + std::to_string(n) + " (" + point + "): ";
      folder.Restore();
      const size_t charges = programs->Charges().size();
      const int receipts = programs->Receipts();
      if (!killharness::RunInChild(close, n).killed) problems.push_back(where + "not reached");
      // The module starts again.
      const killharness::ChildRun started = killharness::RunInChild([] { return ResumeCutClosings(); });
      if (started.answer != 0) problems.push_back(where + "start left " + std::to_string(started.answer));
      const bool closed = ClosedRecords() > 0;
      std::vector<std::string> found;
      const auto expect = [&](long long got, long long want, const char* what) {
        if (got != want) found.push_back(std::string(what) + " " + std::to_string(got));
      };
      expect(ClosedRecords(), closed ? 1 : 0, "closed records");
      expect(OpenBill(ident), closed ? 0 : 1, "open bill");
      expect(HostTestDocumentCount(c.documentKind), closed ? 1 : 0, "documents");
      expect(static_cast<long long>(programs->Charges().size() - charges), closed ? static_cast<long long>(c.charges) : 0,
             "terminal charges");
      expect(programs->Receipts() - receipts, closed ? c.receipts : 0, "fiscal receipts");
      expect(HostTestStayCharges(kStay, nullptr, 0), closed ? c.stayCharges : 0, "hotel charges");
      expect(JournalLeft(ident), 0, "journal left");
      for (int product : {5, 6}) expect(HostTestStock(1, product), closed ? -1000 : 0, "stock");
      if (!closed && found.empty()) {
        // Open as before: it closes whole when it is closed again.
        if (killharness::RunInChild(close).answer != 0 || ClosedRecords() != 1 ||
            HostTestDocumentCount(c.documentKind) != 1)
          found.push_back("closing it again failed");
      }
      for (const std::string& f : found) problems.push_back(where + f);
      ++(closed ? closedOnce : leftOpen);
    }
    folder.Restore();
    EXPECT_GT(closedOnce, 0) << c.name << ": some kills leave a closing the start finishes";
    EXPECT_GT(leftOpen, 0) << c.name << ": some kills come before anything was done";
  }
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
