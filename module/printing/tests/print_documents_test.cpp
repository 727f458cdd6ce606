// Print-outs of the stored documents: their texts, the printers and copies
// they go to, and the system printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/mazovia.h"
#include "module/billing/documents.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/billing/print_documents.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"

namespace mesora {
namespace {

using namespace hostdoc;

// Stores returns, RW documents and sales in the registers, then checks the text written from the
// stored record or the bytes that reach a local TCP sink. StoreReturn and StoreSale hand back the
// new identifier, by which the print functions find the document again. TextOf captures what a
// writer puts into a stream; Printer points printer 0 at a sink. Device timing is state of the
// host that outlives a test, so TearDown sets it back to 0 before the folder goes.
class DocumentPrints : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    InstallRegisterTypeHook();
    HostTestClearBoxes(0);
    HostTestSystemPrints(1, nullptr, nullptr, nullptr);
    Write("DrukKuch.ini", "[Drukarka0]\nNaglowekDok=\"\"\nStopkaDok=\"\"\n");
    HostTestSetDeviceTiming(5, 2000);
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    KitchenFolder::TearDown();
  }
  // The text a writer gives, read back.
  template <class Writer>
  static std::string TextOf(Writer write) {
    // One stream serves for writing and reading, so it has to be rewound in between; a tmpfile
    // disappears when it is closed.
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(write(f), 0);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
  // The reason goes into the header's description, which the text prints under "Przyczyna
  // zwrotu:"; an empty one leaves that block out.
  static int32_t StoreReturn(const char* reason, std::vector<ReturnLine> lines) {
    ReturnHeader h{};
    h.identifier = HostNewDocumentId();
    h.number = 12;
    std::strcpy(h.numberText, "ZW 12/2026");
    std::strcpy(h.documentDate, "26.03.05");
    std::strcpy(h.description, reason);
    EXPECT_EQ(ZapiszDokumentZwrotWRejestrze(h, lines, kReceiptReturn, kReturnContent, ".PAR"), kDocumentWritten);
    return h.identifier;
  }
  // Quantities are in thousandths and prices in ten-thousandths: 1000000 and 10000 print as 1000
  // pieces at 1.00, 1000.00 together.
  static ReturnLine Returned(const char* name, int32_t quantity, double price) {
    ReturnLine l{};
    std::strcpy(l.name, name);
    std::strcpy(l.unit, "szt.");
    l.quantity = quantity;
    l.price = price;
    HostPrepareReturnLine(0, &l, 1);
    return l;
  }
  // The kind also picks where the sale is kept: a receipt goes under kReceiptContent with ".PAR",
  // another kind under the register the host gives for its code, with ".FAK".
  static int32_t StoreSale(int kind, const char* name, int32_t quantity, double price) {
    SalesDocument d;
    d.kind = kind;
    d.header.identifier = HostNewDocumentId();
    d.header.number = 5;
    SalesLine l{};
    std::strcpy(l.name, name);
    std::strcpy(l.unit, "szt.");
    l.quantity = quantity;
    l.netPrice = l.price = price;
    d.lines.push_back(l);
    // Number and totals are worked out once the line is in the document and before it is written,
    // so the stored header agrees with its lines.
    d.AssignNumber();
    d.Total();
    const int content = kind == kReceipt ? kReceiptContent : HostRegisterForCode(kind);
    EXPECT_EQ(ZapiszDokumentSprzedazyWRejestrze(d, kind, content, kind == kReceipt ? ".PAR" : ".FAK"), kDocumentWritten);
    return d.header.identifier;
  }
  // Always writes printer 0, so a second call replaces the first one's port and roles. Callers
  // clear the printer cache afterwards so that the next print looks the record up afresh.
  static void Printer(int port, uint16_t roles) {
    LocalPrinterRecord r{};
    r.model = 10;
    r.roles = kPrinterActive | roles;
    r.options = kPrinterKeptLocally;
    r.charactersPerLine = 40;
    std::strcpy(r.tcpAddress, "127.0.0.1");
    // The field has 16 signed bits, so a port above 32767 is kept as a negative number with the
    // same bits: 50000 becomes -15536.
    r.tcpPort = static_cast<int16_t>(port);
    ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  }
  // The search goes on one character after each match, so overlapping ones count too: "aa" is
  // found twice in "aaa".
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(DocumentPrints, QuantitiesPrintWithoutAnExponent) {
  const struct {
    int32_t thousandths;
    const char* text;
  } cases[] = {{1000, "      1"}, {1000000, "   1000"}, {2500, "    2.5"}, {125, "  0.125"}, {-3000, "     -3"},
               {1500000, "   1500"}};
  for (const auto& c : cases) {
    char out[32];
    // The 7 is the width the number is right-aligned to. Trailing zeros go, so 2500 gives 2.5, and
    // 1000000 gives 1000 written out in full.
    FormatQuantity(out, sizeof out, c.thousandths, 7);
    EXPECT_STREQ(out, c.text) << c.thousandths;
  }
}

TEST_F(DocumentPrints, AReturnPrintsItsItemsAndItsReasonOnlyWhenGiven) {
  const int32_t plain = StoreReturn("", {Returned("Zupa", 1000000, 10000)});
  const std::string text = TextOf([&](FILE* f) { return WriteReturnDocumentText(plain, 12, nullptr, f); });
  EXPECT_EQ(text.find("Przyczyna zwrotu:"), std::string::npos) << text;
  // rfind from position 0 can match only at the start, so this checks that nothing is printed
  // before the title.
  EXPECT_EQ(text.rfind("Zwrot\nNumer: ZW 12/2026\n\nData: 26.03.05\n", 0), 0u) << text;
  EXPECT_NE(text.find("Zupa\n   1000 szt.*      1.00      1000.00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Razem "), std::string::npos);
  const int32_t reasoned = StoreReturn("Zimna zupa", {Returned("Zupa", 1000, 10000)});
  const std::string withReason = TextOf([&](FILE* f) { return WriteReturnDocumentText(reasoned, 12, nullptr, f); });
  EXPECT_NE(withReason.find("Przyczyna zwrotu:\nZimna zupa\n\n\nData:"), std::string::npos) << withReason;
  // A document that is not stored gives no text and a failure.
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(WriteReturnDocumentText(reasoned + 1000, 12, nullptr, f), 1);
  std::fclose(f);
}

TEST_F(DocumentPrints, AnRwLinesUpItsColumnsToTheLineWidth) {
  RwDocument rw;
  rw.header.identifier = HostNewDocumentId();
  rw.header.number = 3;
  std::strcpy(rw.header.numberText, "RW 3/2026");
  RwLine l{};
  std::strcpy(l.name, "Zupa");
  std::strcpy(l.unit, "szt.");
  // 2000 thousandths at 100000 ten-thousandths make 200000, printed as 2, 10.00 and 20.00.
  l.quantity = 2000;
  l.price = 100000;
  l.value = 200000;
  rw.lines.push_back(l);
  rw.Total();
  ASSERT_EQ(ZapiszDokumentRwWRejestrze(rw), kDocumentWritten);
  const std::string text = TextOf([&](FILE* f) { return WriteRwDocumentText(rw.header.identifier, 3, 40, nullptr, f); });
  // Columns of 7, 5, 1, 10 and 14 characters.
  EXPECT_NE(text.find("\nZupa\n      2szt. *     10.00         20.00\n"), std::string::npos) << text;
  // The rule takes the full 40 characters passed in, although the columns add up to 37.
  EXPECT_NE(text.find(std::string(40, '-')), std::string::npos);
  EXPECT_NE(text.find(std::string(17, ' ') + "podpis\n"), std::string::npos) << text;
}

TEST_F(DocumentPrints, AReceiptPrintsOnceAnInvoiceTwiceOnThePrintersOfTheirRoles) {
  const struct {
    int kind;
    uint16_t role;
    const char* title;
    int copies;
  } cases[] = {{kReceipt, 0x400, "Paragon", 1}, {kInvoice, 0x20, "Faktura VAT", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const int32_t id = StoreSale(c.kind, "Zupa", 1000, 100000);
    {
      TcpSink other;
      Printer(other.Port(), 0x40);  // a WZ printer takes neither
      ClearLocalPrinterCache();
      // The answer is 0 even when no printer has the role, so only the empty sink shows that
      // nothing was sent.
      EXPECT_EQ(PrintSalesDocument(id, 5, c.kind, 3, 0, 0, 0, 0, nullptr), 0);
      EXPECT_EQ(other.Received(0), "");
    }
    TcpSink sink;
    Printer(sink.Port(), c.role);
    ClearLocalPrinterCache();
    EXPECT_EQ(PrintSalesDocument(id, 5, c.kind, 3, 0, 0, 0, 0, nullptr), 0);
    const std::string got = sink.Received(100);
    EXPECT_EQ(Count(got, c.title), c.copies) << got;
    EXPECT_EQ(Count(got, "Do zap"), c.copies) << got;
    EXPECT_NE(got.find("y: 10.00\n"), std::string::npos) << got;
    // A bill paid in cash opens the drawer with its receipt, once; not
    // with an invoice, nor for a handheld.
    OrderHeaderRecord bill{};
    bill.Gotowka = 100000;
    // Reads the keys only to drop them, so that those of an earlier kind of document do not count
    // in the check below.
    HostTestPushedKeys(1);
    // The keys are read once after both runs: a single "drawer;" for the receipt means that only
    // one of the two opened the drawer.
    for (int fromHandheld : {0, 1}) {
      EXPECT_EQ(PrintSalesDocument(id, 5, c.kind, 3, 0, 0, 0, fromHandheld, &bill), 0);
      sink.Received(100);
    }
    EXPECT_STREQ(HostTestPushedKeys(1), c.kind == kReceipt ? "drawer;" : "");
  }
}

TEST_F(DocumentPrints, TheSystemPrinterTakesTheKindsItsOptionsName) {
  const int32_t id = StoreSale(kReceipt, "Zupa", 1000, 100000);
  WaiterRecord op{};
  op.number = 4;
  std::strcpy(op.name, "Ala");
  // Options 0 and 2 refuse a receipt and 1 takes it. The last row passes the receipt's identifier
  // as a delivery note: the kind is taken, but the printer reports no print, so the answer is 0
  // and not -1.
  const struct {
    int16_t options;
    int kind;
    int printed;
    int answer;
  } cases[] = {{0, kReceipt, 0, -1}, {2, kReceipt, 0, -1}, {1, kReceipt, 1, 1}, {1 | 8, kDeliveryNote, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    WriteSystemPrinterOptions(c.options, 0, 0);
    // -1 the kind is not printed there; 0 the printer did not print it.
    EXPECT_EQ(PrintDocumentOnSystemPrinter(id, c.kind, 0, &op), c.answer);
    int32_t printedId = 0;
    int kind = 0, cashier = 0;
    // Reading with 1 also clears the count, so each row sees only its own print.
    EXPECT_EQ(HostTestSystemPrints(1, &printedId, &kind, &cashier), c.printed);
    if (c.printed) {
      EXPECT_EQ(printedId, id);
      EXPECT_EQ(cashier, 4);
    }
  }
}

}  // namespace
}  // namespace mesora
