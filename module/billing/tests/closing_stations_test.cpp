// Several stations closing bills on one data folder, each with a fiscal
// printer of its own, killed at random and started again (each start
// finishes the closings cut short; a receipt begun on a station's printer
// is finished by that station): afterwards every document is its closed
// bill's, of its value, no journal is left, the numbers of each kind are
// unique and without gaps, each card bill was charged once, and the
// printers' receipts are those of the closed receipt bills, each of its
// bill's value.
#include <gtest/gtest.h>
#include <valgrind/valgrind.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/document_records.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/orders/rachunki.h"
#include "module/billing/tests/closing_fixture.h"
#include "tests/killharness/killharness.h"

namespace {

using namespace mesora;
using Clock = std::chrono::steady_clock;
constexpr uint32_t kClosedFiscalised = 0x4000;  // a closed bill's flag: its receipt printed

class ClosingStations : public test::ClosingFolderTest {
 protected:
  // The key a bill is closed with: a card bill by an invoice, the others
  // by a fiscal receipt, a WZ or an RW.
  static int KeyOf(const OrderHeaderRecord& h) {
    if (h.Karta > 0) return kBillInvoice;
    if (h.IdentDok % 3 == 0) return kCloseReceipt;
    return h.IdentDok % 2 ? kBillWz : kBillRw;
  }
  // A station's work until the deadline, on its own printer: its start
  // finishes the closings cut short, then it opens bills and closes open
  // ones.
  void Work(const test::PeerPrograms& programs, int station, unsigned seed, Clock::time_point until) const {
    programs.UseStationPrinter(station);
    ResumeCutClosings();
    std::mt19937 rng(seed);
    while (Clock::now() < until) {
      if (rng() % 10 < 4) {
        const bool card = rng() % 3 == 0;
        NewBill(card ? 0 : 100, card ? 100 : 0, 0, kContractor);
        continue;
      }
      const std::vector<OrderHeaderRecord> open = StoredHeaders();
      if (open.empty()) continue;
      const OrderHeaderRecord& h = open[rng() % open.size()];
      CloseBill(h.IdentDok, KeyOf(h), false);
    }
  }
  // The module's log line of a closing that could not give number back to
  // counter (a gap it made knowingly), "" when none logged it.
  std::string GivenUp(int32_t number, int counter) const {
    const std::string text = "zwrot numeru " + std::to_string(number) + " licznika " + std::to_string(counter) + " ";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_ / "LOG", ec)) {
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) return line.substr(std::min(line.find("PC="), line.size()));
    }
    return "";
  }
  // What the folder holds against the checks, with the receipts of the
  // stations' printers; figures of the run.
  std::vector<std::string> Check(const test::PeerPrograms& programs,
                                 const std::vector<test::PeerPrograms::PrinterReceipts>& printers, int* closedCount,
                                 int* receiptCount) const {
    std::vector<std::string> out;
    std::map<int32_t, ClosedBillRecord> closedById;  // by the document identifier
    {
      CRachunki bills;
      if (bills.OtworzPlikRachunkowZakonczonych() != 0) return {"closed bills not read"};
      for (int n = 0; n < bills.closedCount; ++n) {
        if (bills.OdczytajRekordRachunkuZakonczonego(n) != 0) continue;
        const ClosedBillRecord c = *CRachunki::ClosedCurrent();
        const int32_t document = c.KluczDokumentu;  // out of the packed record
        if (!closedById.emplace(document, c).second) out.push_back("two closed bills of one document");
      }
      bills.ZamknijPlikRachunkowZakonczonych();
    }
    *closedCount = static_cast<int>(closedById.size());
    std::set<int32_t> ids;
    size_t documents = 0, cardBills = 0;
    std::multiset<int64_t> receiptBills;  // the closed values of the receipt bills (grosze)
    for (int kind : {hostdoc::kInvoice, hostdoc::kDeliveryNote, hostdoc::kInternalIssue, hostdoc::kReceipt}) {
      std::vector<int32_t> numbers;
      for (int i = 0; i < HostTestDocumentCount(kind); ++i) {
        int32_t id = 0, number = 0;
        double value = 0;
        if (kind == hostdoc::kInternalIssue) {
          hostdoc::RwHeader h{};
          HostTestReadDocument(kind, i, &h, sizeof h, nullptr, 0);
          id = h.identifier, number = h.number;
        } else {
          hostdoc::SalesHeader h{};
          HostTestReadDocument(kind, i, &h, sizeof h, nullptr, 0);
          id = h.identifier, number = h.number, value = h.value;
        }
        ++documents;
        numbers.push_back(number);
        if (!ids.insert(id).second) out.push_back("identifier " + std::to_string(id) + " twice");
        const auto closed = closedById.find(id);
        if (closed == closedById.end()) {
          out.push_back("document " + std::to_string(id) + " of no closed bill");
          continue;
        }
        if (closed->second.Karta > 0) ++cardBills;
        if (kind == hostdoc::kReceipt) {
          if (closed->second.StatusZam & kClosedFiscalised)
            receiptBills.insert(std::llround(closed->second.Wartosc / 100));
          else
            out.push_back("receipt bill " + std::to_string(id) + " not fiscalised");
        }
        if (kind != hostdoc::kInternalIssue && std::fabs(value - closed->second.Wartosc) > 1)
          out.push_back("document " + std::to_string(id) + " value " + std::to_string(value) + ", closed " +
                        std::to_string(closed->second.Wartosc));
      }
      // A receipt's number is its printer's.
      if (kind == hostdoc::kReceipt) continue;
      std::sort(numbers.begin(), numbers.end());
      // Every number missing, told apart: one a closing gave up (it logs
      // that it could not give it back to its counter) or one lost unseen.
      for (int32_t n = 1, i = 0; n <= (numbers.empty() ? 0 : numbers.back()); ++n) {
        if (static_cast<size_t>(i) < numbers.size() && numbers[static_cast<size_t>(i)] == n) {
          ++i;
          continue;
        }
        const std::string given = GivenUp(n, kind);
        out.push_back("kind " + std::to_string(kind) + ": number " + std::to_string(n) + " missing (" +
                      (given.empty() ? "lost unlogged" : "given up: " + given) + ")");
      }
      for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] == numbers[i - 1]) out.push_back("kind " + std::to_string(kind) + ": number " +
                                                        std::to_string(numbers[i]) + " twice");
      const int next = HostNextNumber(kind);
      if (next != static_cast<int>(numbers.size()) + 1)
        out.push_back("kind " + std::to_string(kind) + ": next number " + std::to_string(next) + " after " +
                      std::to_string(numbers.size()));
    }
    if (documents != closedById.size())
      out.push_back(std::to_string(closedById.size()) + " closed bills, " + std::to_string(documents) + " documents");
    std::set<std::string> references;
    size_t approved = 0;
    for (const std::string& line : programs.Charges()) {
      if (line.find(" APPROVED ") == std::string::npos) continue;
      ++approved;
      if (!references.insert(line.substr(0, line.find(' '))).second) out.push_back("charged twice: " + line);
    }
    if (approved != cardBills)
      out.push_back(std::to_string(approved) + " charges for " + std::to_string(cardBills) + " card bills");
    // Every receipt printed is a closed receipt bill's, of its value; none
    // printed twice, none lost by its printer.
    std::multiset<int64_t> printed;
    for (size_t i = 0; i < printers.size(); ++i) {
      printed.insert(printers[i].totals.begin(), printers[i].totals.end());
      if (printers[i].counter != static_cast<int32_t>(printers[i].totals.size()))
        out.push_back("printer " + std::to_string(i + 1) + ": counter " + std::to_string(printers[i].counter) + ", " +
                      std::to_string(printers[i].totals.size()) + " receipts");
    }
    // The bills left open at the end are closed on the shared printer (each
    // of 100.00).
    for (int i = 0; i < programs.Receipts(); ++i) printed.insert(10000);
    if (printed != receiptBills)
      out.push_back(std::to_string(printed.size()) + " receipts printed for " + std::to_string(receiptBills.size()) +
                    " receipt bills (or of other values)");
    *receiptCount = static_cast<int>(printed.size());
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_ / ClosingJournal::Folder(), ec))
      if (const int ident = ClosingJournal::IdentOfFileName(e.path().filename().c_str()); ident != 0) {
        // Its steps: step:state, and the station that began the receipt.
        std::string steps;
        ClosingJournal j(ident);
        if (!j.Load()) steps = " unreadable";
        for (int step : {kClosingTerminal, kClosingDocument, kClosingMove, kClosingFiscal, kClosingPrint})
          if (const ClosingStepEntry* entry = j.Entry(step)) {
            steps += " " + std::to_string(step) + ":" + std::to_string(entry->state);
            if (step == kClosingFiscal) steps += "@" + std::to_string(entry->station);
          }
        out.push_back("journal left: " + e.path().filename().string() + steps);
      }
    return out;
  }
};

TEST_F(ClosingStations, SixStationsKilledAtRandomCloseEveryBillOnceWithNumbersWithoutGaps) {
  // The long form runs for MESORA_STATIONS_SECONDS; the suite's run is a
  // few seconds.
  const char* longForm = std::getenv("MESORA_STATIONS_SECONDS");
  const double seconds = longForm && *longForm ? std::atof(longForm) : (RUNNING_ON_VALGRIND ? 6.0 : 3.0);
  const char* seedText = std::getenv("MESORA_STATIONS_SEED");
  const unsigned seed = seedText && *seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261224;
  std::printf("closing stations: seed %u, %.0f s\n", seed, seconds);
  constexpr int kStations = 6;
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("stations", kStations);
  ASSERT_TRUE(programs);
  const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  std::mt19937 rng(seed);
  std::vector<std::unique_ptr<killharness::Station>> stations(kStations);
  int started = 0, kills = 0;
  const auto start = [&](int i) {
    const unsigned s = seed + static_cast<unsigned>(++started) * 7919;
    stations[static_cast<size_t>(i)] = std::make_unique<killharness::Station>(
        "KASA" + std::to_string(i + 1), [this, &programs, i, s, until] { Work(*programs, i, s, until); });
  };
  for (int i = 0; i < kStations; ++i) start(i);
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 300));
    if (Clock::now() >= until) break;
    const int i = static_cast<int>(rng() % kStations);
    stations[static_cast<size_t>(i)]->Kill();
    stations[static_cast<size_t>(i)]->Wait();
    ++kills;
    start(i);
  }
  for (auto& s : stations) s->Wait();
  // Each station's next start finishes what was cut short there; then
  // every bill left open is closed (on the shared printer).
  for (int i = 0; i < kStations; ++i) {
    const killharness::ChildRun resumed = killharness::RunInChild([&] {
      killharness::BecomeStation("KASA" + std::to_string(i + 1));
      programs->UseStationPrinter(i);
      return ResumeCutClosings();
    });
    EXPECT_FALSE(resumed.killed) << "KASA" << i + 1;
  }
  const killharness::ChildRun last = killharness::RunInChild([this] {
    ResumeCutClosings();
    int failed = 0;
    for (const OrderHeaderRecord& h : StoredHeaders())
      if (const int answer = CloseBill(h.IdentDok, KeyOf(h), false); answer != 0) {
        ClosingJournal j(h.IdentDok);
        std::fprintf(stderr, "bill %d (key 0x%X): %d, journal %s\n", h.IdentDok, KeyOf(h), answer,
                     !j.Load() ? "unreadable" : !j.Stored() ? "none" : j.Begun() ? "begun" : "without steps");
        ++failed;
      }
    return failed;
  });
  EXPECT_EQ(last.answer, 0) << "a bill left open could not be closed";
  EXPECT_TRUE(StoredHeaders().empty());
  int closed = 0, receipts = 0;
  const std::vector<std::string> problems = Check(*programs, programs->StopStationPrinters(), &closed, &receipts);
  std::printf("closing stations: %d stations started, %d kills, %d bills closed, %d fiscal receipts, %zu faults\n",
              started, kills, closed, receipts, problems.size());
  EXPECT_GT(closed, 10);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
