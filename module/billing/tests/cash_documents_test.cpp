// Cash paid in and out: the amount asked, the record, the documents, the
// fiscal printer first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/inc/closed_bill_record.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_scan.h"
#include "module/billing/cash_documents.h"
#include "module/billing/closing_journal.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"
#include "module/templates/templates.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

// Checks cash paid in and out through RegisterCashInOut, from the amount typed in a scripted
// dialog to the closed-bill record, the printed document and the fiscal printer. A test sets the
// dialog script first, then makes the call, then compares the register, the printer's output or
// the fiscal log. The first argument of the call tells paying in (0) from paying out (1), and a
// last argument of 1 sends the movement to the fiscal printer before it is recorded. The last test
// cuts a movement short at its step points and lets the next one finish it.
class Cash : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    InstallRegisterTypeHook();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogFailures(1);
    HostTestFiscalLog(1);
    HostTestClearBoxes(0);
    HostTestSetDeviceTiming(5, 2000);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestSetDeviceTiming(0, 0);
    KitchenFolder::TearDown();
  }
  // The count stays 0 when the register cannot be opened, so a missing file reads as no records.
  int Records() {
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(1862, "", ModuleDescriptor(1273), &count);
    if (f) std::fclose(f);
    return count;
  }
  // The shift and amount of the cash records, in their order.
  std::vector<std::pair<int, double>> Movements() {
    std::vector<std::pair<int, double>> out;
    ScanRegisterRecords<ClosedBillRecord>(1862, "", ModuleDescriptor(1273), [&](const ClosedBillRecord& r) {
      const int shift = r.NrZmiany;  // packed fields: copied, never bound
      const double amount = r.Wartosc;
      out.emplace_back(shift, amount);
    });
    return out;
  }
};

TEST_F(Cash, AWithdrawalPrintsOriginalAndCopy) {
  TcpSink sink;
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = kPrinterActive | 0x800;
  r.options = kPrinterKeptLocally;
  r.polishStandard = 1;
  std::strcpy(r.tcpAddress, "127.0.0.1");
  // A port above 32767 becomes negative in this 16-bit field, though its bits are kept.
  r.tcpPort = static_cast<int16_t>(sink.Port());
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekDok=\"\"\nStopkaDok=\"\"\n");
  GastroOptionsRecord options{};
  // The movement takes its shift from these stored options, so they have to be written before the
  // call; the 7 comes back in the record below.
  options.shiftNumber = 7;
  ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &options, sizeof options), 0);
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Kwota wypłaty\"\nset 16641 \"150,00\"\nset 16643 \"Na zakupy\"\n"
                                    "click 20481\n"),
            0);
  ASSERT_EQ(RegisterCashInOut(1, 3, 0), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // Amounts are held in ten-thousandths: 150.00 is 1500000, with a minus for money paid out.
  const std::vector<std::pair<int, double>> withdrawal = {{7, -1500000.0}};
  EXPECT_EQ(Movements(), withdrawal) << "recorded negative, in the current shift";
  const std::string got = sink.Received(400);
  const size_t original = got.find("ORYGINAŁ"_mz), copy = got.find("KOPIA");
  ASSERT_NE(original, std::string::npos) << got;
  ASSERT_NE(copy, std::string::npos);
  EXPECT_LT(original, copy);
  EXPECT_NE(got.find("KW (wypłata z kasy)"_mz), std::string::npos);
  EXPECT_NE(got.find("\nNa zakupy\n"), std::string::npos);
  EXPECT_NE(got.find("Wypłata:               150.00"_mz), std::string::npos);
  const std::string signature = "           Nazwisko i imię\n\n"_mz;
  EXPECT_EQ(got.compare(got.size() - signature.size(), signature.size(), signature), 0);

  // A deposit without a description has no description block.
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WriteCashDocumentText(50000, 0, &r, 0, "", f), 0);
  std::rewind(f);
  // Reading one byte less than the zeroed buffer holds leaves a terminator for strstr.
  char text[1024] = {};
  EXPECT_GT(std::fread(text, 1, sizeof text - 1, f), 0u);
  std::fclose(f);
  EXPECT_NE(std::strstr(text, "--------------------------------------\nWpłata:"_mz), nullptr) << text;
}

TEST_F(Cash, TheFiscalPrinterFirst) {
  ASSERT_EQ(HostTestSetDialogScript("set 16641 \"20\"\nset 16643 \"Reszta\"\nclick 20481\n"), 0);
  ASSERT_EQ(RegisterCashInOut(0, 3, 1), 0);
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), "cash in 20.00 Reszta;");
  EXPECT_EQ(Records(), 1);
  // The refusal comes before the record is written, so the count stays at 1 and the register
  // agrees with the fiscal printer.
  HostTestFailFiscalCash(1);
  ASSERT_EQ(HostTestSetDialogScript("set 16641 \"20\"\nclick 20481\n"), 0);
  EXPECT_EQ(RegisterCashInOut(0, 3, 1), 1);
  EXPECT_EQ(Records(), 1) << "a movement the fiscal printer refused is not recorded";
  // Text, a negative amount and an overflow are refused alike: 1e400 is beyond the range of a
  // double, about 1.8e308.
  for (const char* bad : {"abc", "-5", "", "1e400"}) {
    ASSERT_EQ(HostTestSetDialogScript((std::string("set 16641 \"") + bad + "\"\nclick 20481\n").c_str()), 0);
    EXPECT_EQ(RegisterCashInOut(0, 3, 1), 1) << bad;
  }
  EXPECT_EQ(Records(), 1);
  ASSERT_EQ(HostTestSetDialogScript("click 20482\n"), 0);
  EXPECT_EQ(RegisterCashInOut(0, 3, 1), 1);
}

TEST_F(Cash, TheDescriptionFromTheDictionary) {
  // The dictionary's screen cancelled: the description stays as typed.
  ASSERT_EQ(HostTestSetDialogScript("set 16641 \"20\"\nset 16643 \"Moja\"\nclick 88\nclick 20482\nclick 20481\n"), 0);
  ASSERT_EQ(RegisterCashInOut(0, 3, 1), 0);
  // Reading with 1 also empties the log, so the next check sees just its own movement.
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), "cash in 20.00 Moja;");
  // A phrase of the first group's second button; it keeps its commas.
  Write("wyrazy.ini", "[Grupa1]\nNazwa=Kasa\nIlosc=2\nWyraz1=Reszta\nWyraz2=Na zakupy, pilne\n"
                      "[Grupa2]\nIlosc=1\nWyraz1=Zwrot\n");
  // The first 20481 accepts the phrase on the dictionary's screen and the second accepts the
  // amount form, after the text has been seen to arrive there.
  ASSERT_EQ(HostTestSetDialogScript("set 16641 \"20\"\nclick 88\nclick 17921\nclick 20481\n"
                                    "expect-text 16643 \"Na zakupy, pilne\"\nclick 20481\n"),
            0);
  ASSERT_EQ(RegisterCashInOut(0, 3, 1), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::string(HostTestFiscalLog(1)), "cash in 20.00 Na zakupy, pilne;");
}

TEST_F(Cash, AMovementCutShortIsRecordedOnceByTheStationsNextMovement) {
  killharness::DataFolder folder(folder_.string());
  folder.Snapshot();
  const auto move = [] {
    if (HostTestSetDialogScript("set 16641 \"20\"\nset 16643 \"Reszta\"\nclick 20481\n") != 0) return 10;
    RegisterCashInOut(0, 3, 0);
    return 0;
  };
  const auto check = [&] {
    killharness::Problems out;
    const int before = Records();
    // The station's next movement (cancelled at its amount) finishes the
    // one cut short first.
    HostTestSetDialogScript("click 20482\n");
    RegisterCashInOut(0, 3, 0);
    const int after = Records();
    // A kill before anything was kept may leave no record, even after the next movement; once
    // there is one it must stay, and there may not be a second.
    if (after > 1 || after < before) out.push_back(std::to_string(before) + " -> " + std::to_string(after) + " records");
    const std::vector<std::pair<int, double>> moved = Movements();
    if (after == 1 && (moved.size() != 1 || moved[0].second != 200000.0)) out.push_back("not the movement recorded");
    // The journal belongs to the station: station 3, for example, uses identifier -1003. It must
    // be gone after the next movement has finished the work.
    if (std::filesystem::exists(folder_ / ClosingJournal::FileName(-1000 - HostStationNumber())))
      out.push_back("journal left");
    return out;
  };
  killharness::Problems problems;
  // The minimum of 3 keeps the test from passing when the movement reaches hardly any step points.
  EXPECT_GE(killharness::KillAtEveryPoint(folder, move, check, problems), 3);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  folder.Restore();
}

}  // namespace
}  // namespace mesora
