// The closed-bill extract from its list window: F4 fills the register for
// the period, leaves out the categories outside the mark set, and the list
// shows the records it wrote (the host reads the register again); 31926
// painted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "module/reports/closed_extract.h"
#include "module/billing/tests/closing_fixture.h"
#include "module/billing/tests/extract_period.h"
#include "module/hotels/tests/hotel_test_support.h"
#include "module/core/register_catalogue.h"
#include "module/inc/text_field.h"
#include "module/reports/report_range.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
using namespace mesora::test;

constexpr int kCategoryMarks = 507;

class ExtractWindow : public ClosingFolderTest {
 protected:
  void SetUp() override {
    ClosingFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    char buffer[260] = {};
    BuildRegisterFileName(GASTRO_WYCIAG_ZAMKNIETYCH, 0, buffer);
    name_ = buffer;
    ASSERT_EQ(HostWriteRegisterFile(name_.c_str(), ModuleDescriptor(1280), nullptr, 0), 1);
    keptBrowse_ = ModuleDescriptor(1280)->browse;
    ModuleDescriptor(1280)->browse = &BrowseClosedBillExtract;
    ASSERT_TRUE(ExtractPeriodToday());
  }
  void TearDown() override {
    ModuleDescriptor(1280)->browse = keptBrowse_;
    HostTestSetDialogScript(nullptr);
    ClosingFolderTest::TearDown();
  }
  // A closed bill whose order holds these lines.
  int ClosedBill(const std::vector<OrderItemRecord>& lines) {
    const int ident = NewBill(100, 0, 0);
    HostTestScriptContractorChoice(kContractor);
    CRachunek r;
    EXPECT_TRUE(Load(r, ident));
    EXPECT_EQ(r.IssueFinalDocuments(kCloseNonFiscal, ident, 0), 3);
    StoreLines(ident, lines);
    return ident;
  }
  static OrderItemRecord Categorised(const char* name, int16_t category) {
    OrderItemRecord l = Line(name, 5, 1000, 10 * kZl);
    std::memcpy(reinterpret_cast<char*>(&l) + 448, &category, sizeof category);
    return l;
  }
  // F4 in the register's list window, the period dialog run by `script`:
  // the records the list holds when it ends.
  int RunF4(const std::string& script) {
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    HostListPostKey(0x3E00);
    return HostBrowseRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, name_.c_str(), ModuleDescriptor(1280));
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    int32_t n = 0;
    FILE* f = HostOpenRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, name_.c_str(), ModuleDescriptor(1280), &n);
    for (int32_t i = 0; f && i < n; ++i) {
      ClosedBillExtractRecord r;
      if (od_fseek(f, i, nullptr, ModuleDescriptor(1280), &r) > 0) out.push_back(r.name);
    }
    if (f) std::fclose(f);
    return out;
  }
  std::string name_;
  RegisterBrowseCallback keptBrowse_ = nullptr;
};

TEST_F(ExtractWindow, F4FillsTheListWithTheLinesOfTheMarkedCategories) {
  ClosedBill({Categorised("Zupa", 1), Categorised("Piwo", 2), Categorised("Kawa", 9)});
  const struct {
    const char* what;
    std::vector<int> marked;  // none: the set never stored
    std::vector<std::string> names;
  } cases[] = {
      {"no mark set: every category", {}, {"Zupa", "Piwo", "Kawa"}},
      {"categories 1 and 9", {1, 9}, {"Zupa", "Kawa"}},
      {"category 2", {2}, {"Piwo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.marked.empty()) {
      std::vector<uint8_t> marks(8192, 0);
      for (int m : c.marked) marks[m / 8] |= static_cast<uint8_t>(1u << (m % 8));
      ASSERT_EQ(HostWriteMarkSet(kCategoryMarks, marks.data()), 0);
    }
    HostTestListLog(1);
    EXPECT_EQ(RunF4("click 20481\n"), static_cast<int>(c.names.size())) << "the list read the register again";
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    EXPECT_EQ(Names(), c.names);
    EXPECT_NE(std::string(HostTestListLog(0)).find("reread 1280"), std::string::npos) << HostTestListLog(0);
  }
  // A cancelled period leaves the register empty, and the list shows that.
  EXPECT_EQ(RunF4("key Esc\n"), 0);
  EXPECT_TRUE(Names().empty());
  // F5 "Kategorie" opens the host's chooser of the extract's categories
  // (cancelled: the marks stay as they are) and the dialog stays; then OK
  // fills the list.
  EXPECT_EQ(RunF4("key F5\nexpect-text 0 \"Kategorie\"\nkey Esc\nexpect-text 0 \"Wprowadź zakres dat lub numerów\"\nclick 20481\n"), 1);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  EXPECT_EQ(Names(), std::vector<std::string>{"Piwo"});
  // A set that marks no category is refused by OK: the dialog stays, and
  // its cancel leaves the register empty.
  std::vector<uint8_t> none(8192, 0);
  ASSERT_EQ(HostWriteMarkSet(kCategoryMarks, none.data()), 0);
  HostTestClearBoxes(0);
  EXPECT_EQ(RunF4("answer 0x5001 \"Nie wybrano żadnej kategorii towarów\"\nclick 20481\n"
                  "expect-text 0 \"Wprowadź zakres dat lub numerów\"\nkey Esc\n"),
            0);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_TRUE(Names().empty());
}

TEST_F(ExtractWindow, ThePeriodDialogIsPainted) {
  ClosedBill({Categorised("Zupa", 1)});
  using mesora::hoteltest::Pictures;
  using mesora::hoteltest::ScriptText;
  HostTestSetPictureFolder(Pictures().string().c_str());
  EXPECT_EQ(RunF4(ScriptText("closed-bills-extract.txt")), 1);
  HostTestSetPictureFolder(nullptr);
  EXPECT_EQ(HostTestDialogFailures(0), std::string());
  const platform::Image image = platform::Image::LoadPng((Pictures() / "closed-bills-31926.png").string());
  ASSERT_GT(image.Width(), 0);
  EXPECT_EQ(image.Width(), 540) << "60 cells";
  EXPECT_EQ(image.Pixel(5, 5), RGB(44, 82, 130)) << "the title bar";
  // The period goes by dates: the first option's dot is filled, the
  // second's not.
  EXPECT_EQ(image.Pixel(36, 75), RGB(255, 255, 255)) << "an empty circle";
  EXPECT_NE(image.Pixel(36, 55), RGB(255, 255, 255)) << "the chosen one's dot";
}

}  // namespace

namespace {

using namespace mesora;
using namespace mesora::test;

class FiscalisingAgain : public ClosingFolderTest {};

TEST_F(FiscalisingAgain, BothPrintersMeanThoseDefined) {
  const int ident = NewBill(100, 0, 0);
  HostTestScriptContractorChoice(kContractor);
  CRachunek r;
  ASSERT_TRUE(Load(r, ident));
  ASSERT_EQ(r.IssueFinalDocuments(kCloseNonFiscal, ident, 0), 3);
  ASSERT_EQ(Receipts().size(), 1u);
  const int32_t document = Receipts()[0].identifier;
  // Only the main printer defined: "both" prints there and succeeds.
  HostTestSetFiscalPort(1, -1);
  EXPECT_EQ(HostFiscalizeDocument(hostdoc::kReceipt, document, 1, 0, 1, 9), 0);
  EXPECT_EQ(main_->Counters().receipts, 1);
  EXPECT_EQ(aux_->Counters().receipts, 0);
  // Both defined: a repeat prints on each.
  HostTestSetFiscalPort(1, kAuxFiscalCom);
  EXPECT_EQ(HostFiscalizeDocument(hostdoc::kReceipt, document, 2, 0, 1, 9), 0);
  EXPECT_EQ(main_->Counters().receipts, 2);
  EXPECT_EQ(aux_->Counters().receipts, 1);
  // Only the auxiliary one.
  HostTestSetFiscalPort(0, -1);
  EXPECT_EQ(HostFiscalizeDocument(hostdoc::kReceipt, document, 2, 0, 1, 9), 0);
  EXPECT_EQ(main_->Counters().receipts, 2);
  EXPECT_EQ(aux_->Counters().receipts, 2);
}

}  // namespace
