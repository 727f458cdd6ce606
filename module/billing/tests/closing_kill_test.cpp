// The closing of a bill killed at its step points and resumed: one charge,
// one document with one write-off, one closed record, at most one fiscal
// receipt.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <cstdlib>
#include <filesystem>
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

class ClosingKills : public test::ClosingFolderTest {
 protected:
  static constexpr int kStay = 7;

  // The identifier and number of the kind's first stored document (0, 0
  // when there is none).
  static std::pair<int32_t, int32_t> FirstDocument(int kind) {
    if (kind == hostdoc::kInternalIssue) {
      hostdoc::RwHeader h{};
      if (HostTestReadDocument(kind, 0, &h, sizeof h, nullptr, 0) < 0) return {0, 0};
      return {h.identifier, h.number};
    }
    hostdoc::SalesHeader h{};
    if (HostTestReadDocument(kind, 0, &h, sizeof h, nullptr, 0) < 0) return {0, 0};
    return {h.identifier, h.number};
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
    const int nextId = HostNewDocumentId();
    if (nextId != whole.first + 1) out.push_back("next identifier " + std::to_string(nextId));
    if (kind != hostdoc::kReceipt) {
      const int next = HostNextNumber(kind);
      if (next != whole.second + 1) out.push_back("next number " + std::to_string(next));
    }
    return out;
  }
};

TEST_F(ClosingKills, ACutClosingResumesWithoutDoingAnyStepTwice) {
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("closing");
  ASSERT_TRUE(programs);
  const test::ClosingCase cases[] = {
      {"card receipt", kCloseReceipt, 30, 70, 0, hostdoc::kReceipt, 1, 1, 1, 3, 0},
      {"invoice", kBillInvoice, 0, 100, 0, hostdoc::kInvoice, 2, 0, 1, 6, 0},
      {"RW", kBillRw, 100, 0, 0, hostdoc::kInternalIssue, 3, 0, 0, 6, 0},
      {"hotel charge", kCloseRwAfterHotel, 0, 0, kStay, hostdoc::kInternalIssue, 8, 0, 0, 6, 2},
  };
  const char* kills = std::getenv("MESORA_CLOSING_KILLS");
  const bool all = kills && std::string(kills) == "all";
  // Under valgrind every child is slow: a quarter of the share.
  const int slower = RUNNING_ON_VALGRIND ? 4 : 1;
  ASSERT_EQ(HostTestPutHotelStay(kStay, 12, 0, "Jan Kowalski"), 0);
  killharness::DataFolder folder(folder_.string());
  std::vector<std::string> problems;
  for (const test::ClosingCase& c : cases) {
    const int ident = NewBill(c.cash, c.card, c.reservation);
    if (c.key == kBillInvoice) SetContractor(ident, kContractor);
    folder.Snapshot();
    // Charged to the host's stay first, as the payment dialog does.
    const auto close = [&] { return CloseBill(ident, c.key, c.stayCharges != 0); };
    const killharness::ChildRun counted = killharness::RunInChild(close);
    ASSERT_FALSE(counted.killed) << c.name;
    ASSERT_EQ(counted.answer, 0) << c.name;
    const std::pair<int32_t, int32_t> whole = FirstDocument(c.documentKind);
    ASSERT_GT(whole.second, 0) << c.name;
    for (int n = 1; n <= counted.steps; ++n) {
      const std::string& point = counted.names[static_cast<size_t>(n - 1)];
      const bool write = point[0] == 'W';
      // The points where a peer is reached always; of the others a share
      // (all of them with MESORA_CLOSING_KILLS=all).
      const bool peer = point.find("terminal") != std::string::npos || point.find("fiskal") != std::string::npos;
      const int every = c.every * slower;
      if (!all && !peer && (n + every / 2) % every != 0 && n != counted.steps) continue;
      for (int mode = 0; mode <= (write ? 1 : 0); ++mode) {
        const std::string where =
            std::string(c.name) + " point " + std::to_string(n) + " (" + point + (mode ? ", half written" : "") + "): ";
        folder.Restore();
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
        for (const std::string& p : WriteOffProblems(1)) problems.push_back(where + p);
        CRachunek r;
        ClosedBillRecord closed{};
        if (r.FindClosedBill(ident, &closed) < 0) {
          problems.push_back(where + "no closed record");
        } else {
          if (closed.RodzajDok != c.closedKind) problems.push_back(where + "closed as " + std::to_string(closed.RodzajDok));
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
    folder.Restore();
    EXPECT_GE(counted.steps, 10) << c.name;
  }
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
