// The document writer killed at each of its step points: a document is
// stored whole with its lines or not at all, and its stock moves once.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "module/billing/documents.h"
#include "module/billing/tests/documents_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using namespace hostdoc;

class DocumentKills : public test::DocumentFolderTest {};

TEST_F(DocumentKills, AKilledWriteLeavesTheDocumentWholeOrAbsentAndItsStockMovedOnce) {
  // 2 soups and 1 coffee from warehouse 1, on a receipt and an invoice.
  const struct {
    int kind;
    const char* name;
  } cases[] = {{kReceipt, "receipt"}, {kInvoice, "invoice"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Under valgrind every child is slow: the receipt alone (the writer is one).
    if (RUNNING_ON_VALGRIND && c.kind != kReceipt) continue;
    killharness::DataFolder folder(folder_.string());
    folder.Snapshot();
    // The identifier and number the write draws are the same in every run
    // (each starts from the snapshot).
    int32_t id = 0, number = 0;
    const auto write = [&] {
      CZamowienie order;
      Put(order, 0, {Goods("Zupa", 3, 2000, 100000), Goods("Kawa", 6, 1000, 50000)});
      SalesDocument d;
      if (d.Open(order, c.kind, 0, 0, 1, nullptr) != 0) return 10;
      d.AssignNumber();
      d.Total();
      SetDocumentPaymentFlags(d.header);
      return d.Save(0, DocumentCard{}) == kDocumentWritten ? 0 : 11;
    };
    {
      const killharness::ChildRun counted = killharness::RunInChild(write);
      ASSERT_EQ(counted.answer, 0);
      ASSERT_EQ(HostTestDocumentCount(c.kind), 1);
      SalesHeader h{};
      HostTestReadDocument(c.kind, 0, &h, sizeof h, nullptr, 0);
      id = h.identifier;
      number = h.number;
    }
    const auto check = [&] {
      killharness::Problems out;
      SalesHeader h{};
      std::vector<uint8_t> lines;
      const bool stored = ReadStoredDocument(c.kind, id, number, &h, sizeof h, &lines, sizeof(SalesLine));
      // A program started after the kill mends the stock of a stored one.
      if (stored) {
        if (lines.size() != 2 * sizeof(SalesLine)) out.push_back(std::to_string(lines.size() / sizeof(SalesLine)) + " lines");
        if (EnsureDocumentStock(c.kind, id, number) != 0) out.push_back("stock not mended");
      }
      if (HostTestDocumentCount(c.kind) != (stored ? 1 : 0))
        out.push_back(std::to_string(HostTestDocumentCount(c.kind)) + " documents");
      const int32_t soup = stored ? -2000 : 0, coffee = stored ? -1000 : 0;
      if (HostTestStock(1, 3) != soup || HostTestStock(1, 6) != coffee)
        out.push_back("stock " + std::to_string(HostTestStock(1, 3)) + "/" + std::to_string(HostTestStock(1, 6)));
      // Mended once, it is never moved again.
      if (stored && EnsureDocumentStock(c.kind, id, number) == 0 && HostTestStock(1, 3) != soup)
        out.push_back("stock moved twice");
      return out;
    };
    killharness::Problems problems;
    EXPECT_GE(killharness::KillAtEveryPoint(folder, write, check, problems), 4);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    folder.Restore();
  }
}

}  // namespace
