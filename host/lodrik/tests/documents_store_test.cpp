// The host's document store: numbers, totals, content files, stock,
// contractors and its small services.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/tests/store_fixture.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"

namespace {

using namespace hostdoc;
using DocumentStore = HostDataFolder;

// The result is returned as std::string, so the text is copied out before the local name buffer
// goes out of scope. The kind picks the register, and 'u' asks for the register file, where the
// content tests below pass 'f'.
std::string RegisterPath(int kind) {
  char name[260] = {};
  return lodrik::HostBuildRegisterFileName(kind, name, "MMM", ".UNR", 'u');
}

// Builds a line with money in ten-thousandths and quantity in thousandths: quantity 2000 at price
// 123000 is 2 x 12.30. The warehouse is fixed at 1, which is why the stock checks below ask for
// warehouse 1. The line's value stays zero here and is worked out by the store.
SalesLine GoodsLine(int16_t product, int32_t quantity, double price, int16_t vat = 0) {
  SalesLine l{};
  l.product = product;
  l.warehouse = 1;
  l.quantity = quantity;
  l.netPrice = price;
  l.price = price;
  l.vatCode = vat;
  return l;
}

// A NIP has nine digits weighted 6, 5, 7, 2, 3, 4, 5, 6, 7 and a check digit equal to the sum
// modulo 11. For 1234563218 the sum is 118, and 118 mod 11 is 8, the last digit, so the same
// number ending in 7 fails. Dashes and spaces are skipped, but nine or eleven digits, a letter or
// an empty text are refused.
TEST(DocumentStoreServices, NipChecksum) {
  const struct {
    const char* text;
    int valid;
  } cases[] = {
      {"1234563218", 1}, {"123-456-32-18", 1}, {"123 456 32 18", 1}, {"1234563217", 0},
      {"123456321", 0},  {"12345632180", 0},   {"12345632a8", 0},    {"", 0},
      {"0000000030", 0},  // the weighted sum leaves 10: no check digit fits
  };
  for (const auto& c : cases) EXPECT_EQ(lodrik::HostIsValidNip(c.text), c.valid) << c.text;
  // A null text counts as an invalid number and must not crash the check.
  EXPECT_EQ(lodrik::HostIsValidNip(nullptr), 0);
}

// Polish takes the second form for counts ending in 2 to 4, except those ending in 12 to 14, and
// the singular for exactly 1. So 22 gives "składniki" while 12 and 112 give "składników", and 101
// is not singular although it ends in 1. A negative count is judged by its size, so -3 reads like
// 3.
TEST(DocumentStoreServices, PolishPluralForms) {
  const struct {
    int count;
    const char* form;
  } cases[] = {{1, "składnik"},    {2, "składniki"},    {4, "składniki"},   {5, "składników"},
               {0, "składników"},  {12, "składników"},  {14, "składników"}, {22, "składniki"},
               {101, "składników"}, {112, "składników"}, {-3, "składniki"}};
  for (const auto& c : cases)
    EXPECT_STREQ(lodrik::HostPluralForm(c.count, "składnik", "składniki", "składników"), c.form) << c.count;
}

TEST_F(DocumentStore, IdentifiersAreUniqueAndNumbersFollowTheirKind) {
  // A set drops duplicates, so five entries prove five different identifiers. It is also ordered,
  // so checking the first one for being positive covers them all.
  std::set<int> ids;
  for (int i = 0; i < 5; ++i) ids.insert(lodrik::HostNewDocumentId());
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_GT(*ids.begin(), 0);

  RegisterDescriptor* sales = lodrik::HostGetRegisterDescriptor(kSalesHeaderRegister);
  ASSERT_NE(sales, nullptr);
  // A receipt number already in the register is not given again.
  SalesHeader stored{};
  // Number 1 is taken in the register first, so that the assignment below has a clash to avoid.
  stored.number = 1;
  // The last argument of -1 adds the record to the register; the test with two processes below
  // stores its documents the same way and reads every one back.
  ASSERT_EQ(lodrik::Nowy_rekord(nullptr, nullptr, nullptr, nullptr, RegisterPath(kReceipt).c_str(), kReceipt, sales,
                                &stored, -1),
            0);
  SalesHeader h{};
  // The header starts with the number that is already taken. Mode 3 has to move it to a free one,
  // which is why the answer must be above 1.
  h.number = 1;
  // Nine bytes copy the eight characters and the terminator. The year of the number text comes
  // from this date: "26" becomes 2026 in the text checked below.
  std::memcpy(h.documentDate, "26.03.05", 9);
  const int n = lodrik::HostAssignDocumentNumber(sales, kReceipt, &h, 3, 0);
  EXPECT_GT(n, 1);
  // The unary plus makes a copy of the value, because the EXPECT macros bind references and a
  // packed field cannot be bound to one.
  EXPECT_EQ(+h.number, n);
  // Mode 2 keeps the number the header already has and answers it, so a second call does not use
  // up another number.
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kReceipt, &h, 2, 0), n);
  EXPECT_EQ(std::string(h.numberText), "PAR " + std::to_string(n) + "/2026");
  EXPECT_EQ(h.invoiceNumberText[0], 0);
  // An invoice's number text is in its own field; the own numbering has its own counter.
  SalesHeader inv{};
  inv.number = 7;
  // The invoice keeps its number 7 under mode 2, although no invoice is stored in the register.
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kInvoice, &inv, 2, 0), 7);
  EXPECT_EQ(std::string(inv.invoiceNumberText).substr(0, 5), "FV 7/");
  // Mode -4 ignores the 7 in the header and counts from 1 by its own counter, so two calls in a
  // row give 1 and then 2. The text changes its prefix from "FV " to "FV/M/".
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kInvoice, &inv, -4, 0), 1);
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kInvoice, &inv, -4, 0), 2);
  EXPECT_EQ(std::string(inv.invoiceNumberText).substr(0, 5), "FV/M/");
  // Records of another kind, unknown kinds and modes are refused.
  RwHeader rw{};
  // The descriptor belongs to sales headers while the kind is an internal issue, so the pair is
  // refused with -1. The same record is numbered as soon as it comes with its own descriptor.
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kInternalIssue, &rw, 2, 0), -1);
  EXPECT_GT(lodrik::HostAssignDocumentNumber(lodrik::HostGetRegisterDescriptor(kRwHeaderRegister), kInternalIssue,
                                             &rw, 2, 0),
            0);
  EXPECT_EQ(std::string(rw.numberText).substr(0, 3), "RW ");
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, 12345, &h, 2, 0), -1);
  EXPECT_EQ(lodrik::HostAssignDocumentNumber(sales, kReceipt, &h, 9, 0), -1);
}

// A document marked fiscalised while another station stores its own
// documents: the mark is made where the document's header is, under the
// register's lock, so no document stored meanwhile is lost.
TEST_F(DocumentStore, MarkingADocumentFiscalisedKeepsTheDocumentsOtherStationsStoreMeanwhile) {
  RegisterDescriptor* sales = lodrik::HostGetRegisterDescriptor(kSalesHeaderRegister);
  ASSERT_NE(sales, nullptr);
  const std::string path = RegisterPath(kReceipt);
  SalesHeader first{};
  // Identifier 1 is the document to be marked. The other process uses 100 to 249, so the two sets
  // never overlap.
  first.identifier = 1;
  first.number = 1;
  ASSERT_EQ(lodrik::Nowy_rekord(nullptr, nullptr, nullptr, nullptr, path.c_str(), kReceipt, sales, &first, -1), 0);
  constexpr int kStored = 150;
  // A real second process is used, since the lock has to hold between stations and not only
  // between calls of one process.
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    for (int i = 0; i < kStored; ++i) {
      SalesHeader h{};
      h.identifier = 100 + i;
      h.number = 100 + i;
      // The child reports failure by its exit status only, because a failed expectation in it
      // would not reach the parent's test result. It leaves through _exit, so that the test
      // framework's exit handlers and the buffers inherited from the parent are not run or flushed
      // twice.
      if (lodrik::Nowy_rekord(nullptr, nullptr, nullptr, nullptr, path.c_str(), kReceipt, sales, &h, -1) != 0) _exit(1);
    }
    _exit(0);
  }
  int marks = 0, status = 0;
  // With WNOHANG waitpid answers 0 while the child still runs, so marks are made for as long as
  // documents are being stored. The mark is set and cleared in turn, so the header keeps being
  // rewritten.
  while (waitpid(other, &status, WNOHANG) == 0) {
    EXPECT_EQ(lodrik::HostMarkDocumentFiscalised(kReceipt, 1, marks % 2 == 0 ? 1 : 0), 0);
    ++marks;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The loop may have ended on a clearing call, so the mark is set once more before the register
  // is read back.
  EXPECT_EQ(lodrik::HostMarkDocumentFiscalised(kReceipt, 1, 1), 0);
  std::set<int32_t> ids;
  SalesHeader h{};
  // The scan reads each record into currentRecord. A copy of the descriptor is used, so the shared
  // one is not left pointing at a local variable of this test.
  RegisterDescriptor d = *sales;
  d.currentRecord = &h;
  void* scan = lodrik::HostOpenRegisterScan(path.c_str(), &d, 0);
  ASSERT_NE(scan, nullptr);
  while (lodrik::HostNextRegisterRecord(scan) == 1) {
    const int32_t id = h.identifier;  // packed fields, by copy
    const uint16_t flags = h.flags;
    // Identifiers are collected rather than counted, so a lost document and one stored twice would
    // not cancel out. 1 and 100 to 249 make 151.
    ids.insert(id);
    if (id == 1) EXPECT_NE(flags & 0x0800, 0) << "the mark";
  }
  lodrik::HostCloseRegisterScan(scan);
  EXPECT_EQ(ids.size(), static_cast<size_t>(kStored + 1)) << marks << " marks made meanwhile";
  // Identifier 999 was never stored, so the call has to fail instead of marking some other
  // document.
  EXPECT_EQ(lodrik::HostMarkDocumentFiscalised(kReceipt, 999, 1), -1) << "no such document";
}

TEST_F(DocumentStore, TotalsPerVatCodeAreComputedAgainEachTime) {
  std::vector<SalesLine> lines;
  // The lines are worth 24.60 and 5.00 under code 0 and 15.00 under code 1, that is 246000, 50000
  // and 150000, together 446000.
  lines.push_back(GoodsLine(1, 2000, 123000, 0));
  lines.push_back(GoodsLine(2, 1500, 100000, 1));
  lines.push_back(GoodsLine(3, 1000, 50000, 0));
  SalesHeader h{};
  // Each call adds its line to the header's running value, so the total is right before the
  // document is completed.
  for (auto& l : lines) ASSERT_EQ(lodrik::HostAddDocumentItem(0, &l, &h, 1), 0);
  EXPECT_DOUBLE_EQ(h.value, 246000 + 150000 + 50000);
  // Completing twice must give the same figures: the totals are built anew from the lines and not
  // added to what the header holds.
  for (int twice = 0; twice < 2; ++twice) {
    ASSERT_EQ(lodrik::HostCompleteDocument(lines.data(), 3, &h, 0, 0), 0);
    EXPECT_DOUBLE_EQ(h.value, 446000);
    // The gross of code 0 is the sum of the first and third lines, 246000 + 50000. VAT is taken
    // out of this sum and rounded once, not line by line.
    EXPECT_DOUBLE_EQ(+h.vat[0].gross, 296000);
    EXPECT_DOUBLE_EQ(+h.vat[0].vat, 55300);  // 29.60 x 23/123 = 5.5349.. -> 5.53
    EXPECT_DOUBLE_EQ(+h.vat[1].gross, 150000);
    EXPECT_DOUBLE_EQ(+h.vat[1].vat, 11100);  // 15.00 x 8/108 = 1.111.. -> 1.11
    EXPECT_DOUBLE_EQ(h.netValue + h.vatValue, h.value);
  }
  EXPECT_DOUBLE_EQ(+lines[1].value, 150000);
  // A document discount is spread over the lines and sums to itself.
  ASSERT_EQ(lodrik::HostApplyDocumentDiscount(lines.data(), 3, 10000), 0);
  // Completing again is what carries the discounted lines into the header. 446000 less the
  // discount of 10000, that is 1.00, leaves 436000, and the tolerance of 100 is 0.01.
  ASSERT_EQ(lodrik::HostCompleteDocument(lines.data(), 3, &h, 0, 0), 0);
  EXPECT_NEAR(h.value, 436000, 100) << "within a grosz per line";
}

TEST_F(DocumentStore, ContentIsWrittenWholeOrKeptAsItWas) {
  RegisterDescriptor* lineDescriptor = lodrik::HostGetRegisterDescriptor(kSalesLineRegister);
  char name[260] = {};
  ASSERT_TRUE(lodrik::HostBuildRegisterFileName(77, name, "MMM", ".PAR", 'f'));
  // Starts at -1, so the 0 expected below proves that the open really set the count for a new
  // file.
  int32_t count = -1;
  FILE* f = lodrik::HostOpenRegisterFile(kReceiptContent, name, lineDescriptor, &count);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(count, 0);
  std::vector<SalesLine> lines = {GoodsLine(1, 1000, 10000), GoodsLine(2, 2000, 20000)};
  EXPECT_EQ(lodrik::Zachowaj_malloc(f, lineDescriptor, lines.data(), 2), 2);
  // Step 2 is made to fail once, so the next store of the content breaks and answers below zero.
  lodrik::HostTestFailDocumentStep(2, 1);
  EXPECT_LT(lodrik::Zachowaj_malloc(f, lineDescriptor, lines.data(), 1), 0);
  // The file is closed before it is opened again, so that the count comes from what is on disk and
  // not from the first handle.
  EXPECT_EQ(lodrik::do_fclose_like(f), 0);
  f = lodrik::HostOpenRegisterFile(kReceiptContent, name, lineDescriptor, &count);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(count, 2) << "the failed write kept the lines before it";
  std::fclose(f);
  // Discarding takes the file's name, not its handle, so the file is closed first; afterwards
  // access must no longer find it.
  EXPECT_EQ(lodrik::HostDiscardDocumentContent(name), 0);
  EXPECT_NE(access(name, F_OK), 0);
}

// The general settings' production option (table 64, byte 605, bit 0).
void SetProductionOption(uint16_t value) {
  RegisterDescriptor* settings = lodrik::HostGetRegisterDescriptor(64);
  ASSERT_NE(settings, nullptr);
  // The settings are synchronised with -1 before the edit and with 1 after it, so the order of the
  // calls matters: the record is changed in the host's buffer between the two. ASSERT leaves only
  // this helper on failure, and the calling test goes on.
  ASSERT_EQ(lodrik::HostSyncSettingsRecord(-1), 0);
  auto* record = static_cast<uint8_t*>(lodrik::HostInitRegisterBuffer(settings, 255));
  ASSERT_NE(record, nullptr);
  // memcpy is used since offset 605 is odd and a direct 16-bit write there would be misaligned.
  // Both bytes, 605 and 606, are overwritten, so value is the whole field and not only the
  // option's bit.
  std::memcpy(record + 605, &value, sizeof value);
  ASSERT_EQ(lodrik::HostSyncSettingsRecord(1), 0);
}

TEST_F(DocumentStore, StockIsProducedAndWrittenOffOncePerDocument) {
  RegisterDescriptor* lineDescriptor = lodrik::HostGetRegisterDescriptor(kSalesLineRegister);
  SetProductionOption(1);
  // Product 5 is made of 200 of product 8 and 1,500 of product 9 per unit.
  lodrik::HostTestSetRecipe(1, 5, 1, 8, 200);
  lodrik::HostTestSetRecipe(1, 5, 1, 9, 1500);
  // 2 units of product 5, 3 of product 6, and a line with product 0, which touches no stock.
  std::vector<SalesLine> lines = {GoodsLine(5, 2000, 10000), GoodsLine(6, 3000, 10000), GoodsLine(0, 1000, 500)};
  char name[260] = {};
  ASSERT_TRUE(lodrik::HostBuildRegisterFileName(90, name, "MMM", ".PAR", 'f'));
  FILE* f = lodrik::HostOpenRegisterFile(kReceiptContent, name, lineDescriptor, nullptr);
  ASSERT_NE(f, nullptr);
  uint8_t work[44] = {};
  // The whole pass is run twice for the same document. The expected stock is the same after both,
  // so a repeated store replaces the document's movements instead of adding to them.
  for (int again = 0; again < 2; ++again) {
    // Production comes before the write-off: it brings in the 2000 of product 5 that the sale then
    // takes out, leaving 0.
    ASSERT_EQ(lodrik::HostProduceForDocument(kReceipt, 3, lines.data(), "PAR 1", 0, 0), 0);
    ASSERT_EQ(lodrik::HostWriteOffDocument(kReceipt, lineDescriptor, lines.data(), 3, f, 0, 0, 1, work, 0, 0, 0), 0);
    EXPECT_EQ(lodrik::HostTestStock(1, 5), 0) << "made and sold";
    // Two units at 200 each use 400 of product 8, and at 1,500 each 3,000 of product 9. Stock may
    // go below zero.
    EXPECT_EQ(lodrik::HostTestStock(1, 8), -400);
    EXPECT_EQ(lodrik::HostTestStock(1, 9), -3000);
    EXPECT_EQ(lodrik::HostTestStock(1, 6), -3000);
  }
  // Five movements are one in for product 5, two out for its ingredients 8 and 9, and one sale
  // each for products 5 and 6.
  EXPECT_EQ(lodrik::HostTestDocumentMovements(90), 5);
  // A failed store of the movements moves nothing.
  char other[260] = {};
  ASSERT_TRUE(lodrik::HostBuildRegisterFileName(91, other, "MMM", ".PAR", 'f'));
  FILE* g = lodrik::HostOpenRegisterFile(kReceiptContent, other, lineDescriptor, nullptr);
  // Step 4 fails once. Had the stock moved in spite of it, product 6 would stand at -6000 instead
  // of -3000.
  lodrik::HostTestFailDocumentStep(4, 1);
  EXPECT_NE(lodrik::HostWriteOffDocument(kReceipt, lineDescriptor, lines.data(), 3, g, 0, 0, 1, work, 0, 0, 0), 0);
  EXPECT_EQ(lodrik::HostTestStock(1, 6), -3000);
  EXPECT_EQ(lodrik::HostTestDocumentMovements(91), 0);
  std::fclose(f);
  std::fclose(g);
  // Recipes and the production option live outside this test, so they are put back for the tests
  // that follow.
  lodrik::HostTestSetRecipe(1, 5, 1, 8, 0);
  lodrik::HostTestSetRecipe(1, 5, 1, 9, 0);
  SetProductionOption(0);
}

// Without the production option a product with a recipe is only sold: its
// ingredients stay as they were.
TEST_F(DocumentStore, WithoutTheProductionOptionNothingIsProduced) {
  RegisterDescriptor* lineDescriptor = lodrik::HostGetRegisterDescriptor(kSalesLineRegister);
  lodrik::HostTestSetRecipe(1, 5, 1, 8, 200);
  for (const uint16_t option : {uint16_t(0), uint16_t(1)}) {
    SetProductionOption(option);
    std::vector<SalesLine> lines = {GoodsLine(5, 1000, 10000)};
    char name[260] = {};
    // Each pass has its own document, 92 and then 93, so the second is not taken for a repeat of
    // the first.
    ASSERT_TRUE(lodrik::HostBuildRegisterFileName(92 + option, name, "MMM", ".PAR", 'f'));
    FILE* f = lodrik::HostOpenRegisterFile(kReceiptContent, name, lineDescriptor, nullptr);
    ASSERT_NE(f, nullptr);
    uint8_t work[44] = {};
    // Stock is compared with its level before the pass, since the passes share it. One unit sold
    // uses 200 of product 8 when the option is on.
    const int32_t before = lodrik::HostTestStock(1, 8);
    ASSERT_EQ(lodrik::HostProduceForDocument(kReceipt, 1, lines.data(), "PAR 2", 0, 0), 0);
    ASSERT_EQ(lodrik::HostWriteOffDocument(kReceipt, lineDescriptor, lines.data(), 1, f, 0, 0, 1, work, 0, 0, 0), 0);
    EXPECT_EQ(lodrik::HostTestStock(1, 8) - before, option ? -200 : 0) << option;
    std::fclose(f);
  }
  lodrik::HostTestSetRecipe(1, 5, 1, 8, 0);
  SetProductionOption(0);
}

TEST_F(DocumentStore, ContractorsAreFoundByAccountAndFillTheBuyer) {
  // The contractor is a raw record: the symbol is at byte 36, the name at 53 and the NIP at 205.
  // The rest stays zero, which also ends the texts.
  std::vector<uint8_t> c(2048, 0);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 36, "KOWAL");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 53, "Jan Kowalski");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 205, "1234563218");
  ASSERT_EQ(lodrik::HostTestPutContractor(42, c.data(), 2048), 0);
  EXPECT_EQ(lodrik::HostLoadContractor(41), 0);
  // The scripted answer serves one choice only, so the first selection gives 42 and the second has
  // nothing to answer with.
  lodrik::HostTestScriptContractorChoice(42);
  EXPECT_EQ(lodrik::HostSelectContractor(3068, 2, 0, "Gastro", 0), 42);
  EXPECT_EQ(lodrik::HostSelectContractor(3068, 2, 0, "Gastro", 0), -1) << "headless without an answer: cancelled";
  // An argument of -1 loads the contractor already chosen. It is still 42 after the cancelled
  // selection, as the buyer's fields below show.
  ASSERT_EQ(lodrik::HostLoadContractor(-1), 1);
  SalesHeader h{};
  ASSERT_EQ(lodrik::HostFillDocumentBuyer(&h), 0);
  EXPECT_STREQ(h.customerName, "Jan Kowalski");
  EXPECT_STREQ(h.customerSymbol, "KOWAL");
  EXPECT_STREQ(h.nip, "1234563218");
  EXPECT_EQ(+h.contractorAccount, 42);
  // The chosen contractor is global to the host, so it is cleared for the later tests.
  lodrik::HostContractorNumberRef() = 0;
}

// The default names count from form 5, so form 7 is "Inne 3". Form 4 has no name here and gives
// null. Setting a null name brings the default back.
TEST(DocumentStoreServices, PaymentFormsFiveToSevenAndCurrencies) {
  EXPECT_STREQ(lodrik::HostPaymentFormName(5), "Inne 1");
  EXPECT_STREQ(lodrik::HostPaymentFormName(7), "Inne 3");
  EXPECT_EQ(lodrik::HostPaymentFormName(4), nullptr);
  lodrik::HostTestSetPaymentFormName(6, "Bon Sodexo");
  EXPECT_STREQ(lodrik::HostPaymentFormName(6), "Bon Sodexo");
  lodrik::HostTestSetPaymentFormName(6, nullptr);
  EXPECT_STREQ(lodrik::HostPaymentFormName(6), "Inne 2");
  double rate = 0;
  EXPECT_STREQ(lodrik::HostCurrency(0, &rate), "PLN");
  // Rates are in ten-thousandths: 10000 is 1.0 for the home currency, and 43000 is 4.30. A
  // currency that is not set gives null.
  EXPECT_DOUBLE_EQ(rate, 10000);
  EXPECT_EQ(lodrik::HostCurrency(1, &rate), nullptr);
  lodrik::HostTestSetCurrency(1, "EUR", 43000);
  EXPECT_STREQ(lodrik::HostCurrency(1, &rate), "EUR");
  EXPECT_DOUBLE_EQ(rate, 43000);
  lodrik::HostTestSetCurrency(1, nullptr, 0);
}

TEST_F(DocumentStore, FatalExitIsRecordedWhenAskedTo) {
  // With 1 the exits are recorded instead of ending the process, which would end the test run. The
  // call with 0 answers the recorded code and clears it, so the second call answers 0.
  lodrik::HostTestFatalExits(1);
  lodrik::HostFatalExit(150);
  EXPECT_EQ(lodrik::HostTestFatalExits(0), 150);
  EXPECT_EQ(lodrik::HostTestFatalExits(0), 0);
}

TEST_F(DocumentStore, ProbedFilesAreFoundInTheFolderOrItsArchive) {
  std::filesystem::create_directories(folder_ / "ARCHIWUM");
  { std::ofstream(Path("a.GAS")) << "x"; }
  { std::ofstream((folder_ / "ARCHIWUM" / "b.GAS").string()) << "x"; }
  // A bare name is looked up in the data folder. A full path into that folder also finds a file
  // that lies only in its archive, and 0xFFFFFFFF means it is in neither.
  EXPECT_EQ(lodrik::HostProbeFile("a.GAS"), 0u);
  EXPECT_EQ(lodrik::HostProbeFile(Path("b.GAS").c_str()), 0u);
  EXPECT_EQ(lodrik::HostProbeFile("c.GAS"), 0xFFFFFFFFu);
}

}  // namespace
