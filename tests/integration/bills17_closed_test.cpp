// The closed bills end to end: the host program with the real module on the
// demo restaurant closes table 5's order at the order window on a fiscal
// receipt (the fiscal printer simulator on a pty), then the closed-bills
// browser invoices the receipt to a contractor, prints its fiscal receipt
// again and returns an item.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/lodrik/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "host_run.h"
#include "tools/fiscal-sim/fiscal_sim.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The contractor the invoice is made out to, in the data folder's register.
void PutContractor(const std::string& data, int number) {
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = data;
  std::vector<uint8_t> c(2048, 0);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 36, "KOWAL");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 53, "Jan Kowalski");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 154, "ul. Prosta 1, Warszawa");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 205, "1234563218");
  EXPECT_EQ(lodrik::HostTestPutContractor(number, c.data(), 2048), 0);
  lodrik::Settings().dataFolder = before;
}

// The demo's waiters hold every prohibition: Anna (operator 1) is let
// print a fiscal receipt again and take returns (word 3 of the rights at
// +186 of the 1,278-byte operator record, register 1860).
void LetReturnAndRepeat(const std::string& data) {
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = data;
  char path[260] = {};
  ASSERT_NE(lodrik::HostBuildRegisterFileName(1860, path, "MMM", ".UNR", 'U'), nullptr);
  RegisterDescriptor d;
  d.recordSize = 1278;
  std::array<uint8_t, 1278> record{};
  d.currentRecord = record.data();
  std::vector<std::array<uint8_t, 1278>> operators;
  void* scan = lodrik::HostOpenRegisterScan(path, &d, 0);
  ASSERT_NE(scan, nullptr);
  while (lodrik::HostNextRegisterRecord(scan) == 1) operators.push_back(record);
  lodrik::HostCloseRegisterScan(scan);
  bool found = false;
  for (auto& r : operators) {
    int16_t number;
    std::memcpy(&number, r.data() + 2, sizeof number);
    if (number != 1) continue;
    uint16_t prohibitions;
    std::memcpy(&prohibitions, r.data() + 186 + 2 * 3, sizeof prohibitions);
    prohibitions = static_cast<uint16_t>(prohibitions & ~(0x1000 | 0x4000));
    std::memcpy(r.data() + 186 + 2 * 3, &prohibitions, sizeof prohibitions);
    found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(lodrik::HostWriteRegisterFile(path, &d, operators.data(), static_cast<int32_t>(operators.size())), 1);
  lodrik::Settings().dataFolder = before;
}

TEST(ClosedBillsScript, AReceiptClosedAtTheWindowIsInvoicedFiscalisedAgainAndReturned) {
  const auto top = std::filesystem::temp_directory_path() / ("mesora-bills17-" + std::to_string(getpid()));
  std::filesystem::remove_all(top);
  std::filesystem::create_directories(top);
  const std::string data = (top / "data").string();
  const std::string pictures = (top / "pictures").string();
  std::filesystem::create_directories(pictures);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  PutContractor(data, 42);
  LetReturnAndRepeat(data);
  {
    fiscalsim::Simulator printer((top / "fiscal.mem").string());
    ASSERT_TRUE(printer.StartPty());
    const std::string environment = "ORVANTA_FISCAL_COM=51 ORVANTA_COM51='" + printer.SlavePath() +
                                    "' ORVANTA_FISCAL_WAIT_MS=3000 ORVANTA_CONTRACTORS=42";
    const itest::CommandRun r =
        itest::RunHostIn(data, environment,
                         "--headless --script '" MESORA_SOURCE_DIR "/demo/scripts/bills17-closed.txt' --pictures '" +
                             pictures + "'");
    // Every expectation of the script held (a failed one ends with 4).
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Exactly the receipts asked for: the closing's and the repeat; the
    // invoice to the receipt and the return print none.
    EXPECT_EQ(printer.Counters().receipts, 2) << r.output;
    // Both of the order's 12.00 ("R <number> <total in grosze>").
    std::vector<std::string> totals;
    for (const fiscalsim::Printout& p : printer.Printouts())
      if (!p.lines.empty() && p.lines[0].rfind("R ", 0) == 0) totals.push_back(p.lines[0].substr(p.lines[0].rfind(' ') + 1));
    EXPECT_EQ(totals, (std::vector<std::string>{"1200", "1200"}));
    EXPECT_NE(r.output.find("Kwota zwrotu dla klienta: 12.00. Wykonać zwrot?"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Nie wydrukowano"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Nie wybrano kontrahenta"), std::string::npos) << r.output;
    printer.Stop();
  }
  const std::string log = ReadText(std::filesystem::path(data) / "LOG" / "MESORA.LOG");
  // The receipt's document and the invoice's, each stored whole.
  size_t stored = 0;
  for (size_t at = log.find("dokument został poprawnie dopisany"); at != std::string::npos;
       at = log.find("dokument został poprawnie dopisany", at + 1))
    ++stored;
  EXPECT_EQ(stored, 2u) << log;
  EXPECT_NE(log.find("zwrot został poprawnie dopisany"), std::string::npos) << log;
  for (const char* png : {"bills17-1-paragon.png", "bills17-2-zaznaczony.png", "bills17-3-faktura.png",
                          "bills17-4-fiskalizacja.png", "bills17-5-zwrot.png", "bills17-6-po-zwrocie.png"})
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(pictures) / png), 1000u) << png;
  // MESORA_KEEP_WALK keeps the folder (data, log and pictures) for a look.
  if (!std::getenv("MESORA_KEEP_WALK")) std::filesystem::remove_all(top);
}

}  // namespace
