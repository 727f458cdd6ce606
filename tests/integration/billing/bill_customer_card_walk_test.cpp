// A bill with a customer card settled from the hall's service: the host
// program with the real module looks the card up in the host's cards.
// A card in use forbids its payment forms in the payment dialog and puts
// its number on the sales document; a card that is unknown, past its last
// day or blocked is refused with its message and the bill stays open as
// it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demo_copy.h"
#include "hostapi/document_records.h"
#include "host/lodrik/core/lodrik.h"
#include "walk_peers.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

// The WZ documents stored in the data folder: their order information.
std::vector<std::string> DeliveryNotesInfo(const std::string& data) {
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = data;
  std::vector<std::string> out;
  const int n = lodrik::HostTestDocumentCount(hostdoc::kDeliveryNote);
  for (int i = 0; i < n; ++i) {
    hostdoc::SalesHeader h{};
    if (lodrik::HostTestReadDocument(hostdoc::kDeliveryNote, i, &h, sizeof h, nullptr, 0) < 0) continue;
    out.emplace_back(h.orderInfo, strnlen(h.orderInfo, sizeof h.orderInfo));
  }
  lodrik::Settings().dataFolder = before;
  return out;
}

TEST(BillCustomerCardWalk, TheCardsForbiddenFormAndItsNumberApplyToTheTablesBill) {
  DemoCopy demo("mesora-bill-card-");
  ASSERT_TRUE(demo.Make("tables cardbill 5001"));
  const std::string data = demo.Data();
  itest::PutContractor(data, 42);
  const itest::CommandRun r = demo.RunWith("ORVANTA_CONTRACTORS=42", "bill-customer-card.txt");
  // Every expectation of the script held: cash disabled, the shortfall.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<std::string> notes = DeliveryNotesInfo(data);
  ASSERT_EQ(notes.size(), 1u) << r.output;
  EXPECT_NE(notes[0].find("Karta:5001"), std::string::npos) << notes[0];
  const std::string log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
  EXPECT_NE(log.find("PrzeniesZamowienieDoZamknietych dopisanie rekordu"), std::string::npos) << log;
}

TEST(BillCustomerCardWalk, ACardThatCannotBeUsedIsRefusedAndTheBillStaysOpen) {
  const struct {
    const char* card;
    const char* message;
  } cases[] = {
      {"7777", "Nie odnaleziono karty klienta nr 7777."},
      {"5002", "Karta klienta nr 5002 straci"},
      {"5003", "Karta klienta nr 5003 jest zablokowana."},
  };
  for (const auto& c : cases) {
    DemoCopy demo("mesora-bill-card-refused-");
    ASSERT_TRUE(demo.Make(std::string("tables cardbill ") + c.card));
    const std::string data = demo.Data();
    const itest::CommandRun r = demo.Run("bill-customer-card-refused.txt");
    EXPECT_EQ(r.exitCode, 0) << c.card << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.card << r.output;
    EXPECT_NE(r.output.find("Rachunku nie rozliczono."), std::string::npos) << c.card << r.output;
    // No payment dialog, no document, nothing closed.
    EXPECT_TRUE(DeliveryNotesInfo(data).empty()) << c.card;
    const std::string log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
    EXPECT_EQ(log.find("PrzeniesZamowienieDoZamknietych"), std::string::npos) << c.card << log;
  }
}

}  // namespace
