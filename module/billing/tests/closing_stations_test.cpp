// Several stations closing bills on one data folder, killed at random and
// started again (each start finishes the closings cut short): afterwards
// every document is its closed bill's, of its value, no journal is left,
// the numbers of each kind are unique and without gaps, and each card bill
// was charged once.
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

class ClosingStations : public test::ClosingFolderTest {
 protected:
  // The key a bill is closed with: a card bill by an invoice, the others
  // by a WZ or an RW.
  static int KeyOf(const OrderHeaderRecord& h) {
    if (h.Karta > 0) return kBillInvoice;
    return h.IdentDok % 2 ? kBillWz : kBillRw;
  }
  // A station's work until the deadline: its start finishes the closings
  // cut short, then it opens bills and closes open ones.
  void Work(unsigned seed, Clock::time_point until) const {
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
  // What the folder holds against the checks; figures of the run.
  std::vector<std::string> Check(const test::PeerPrograms& programs, int* closedCount) const {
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
    for (int kind : {hostdoc::kInvoice, hostdoc::kDeliveryNote, hostdoc::kInternalIssue}) {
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
        if (kind != hostdoc::kInternalIssue && std::fabs(value - closed->second.Wartosc) > 1)
          out.push_back("document " + std::to_string(id) + " value " + std::to_string(value) + ", closed " +
                        std::to_string(closed->second.Wartosc));
      }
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
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder_ / ClosingJournal::Folder(), ec))
      if (ClosingJournal::IdentOfFileName(e.path().filename().c_str()) != 0)
        out.push_back("journal left: " + e.path().filename().string());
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
  const std::unique_ptr<test::PeerPrograms> programs = ForkablePeers("stations");
  ASSERT_TRUE(programs);
  constexpr int kStations = 6;
  const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  std::mt19937 rng(seed);
  std::vector<std::unique_ptr<killharness::Station>> stations(kStations);
  int started = 0, kills = 0;
  const auto start = [&](int i) {
    const unsigned s = seed + static_cast<unsigned>(++started) * 7919;
    stations[static_cast<size_t>(i)] = std::make_unique<killharness::Station>(
        "KASA" + std::to_string(i + 1), [this, s, until] { Work(s, until); });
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
  // The next start finishes what was cut short; then every bill left open
  // is closed.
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
  int closed = 0;
  const std::vector<std::string> problems = Check(*programs, &closed);
  std::printf("closing stations: %d stations started, %d kills, %d bills closed, %zu faults\n", started, kills, closed,
              problems.size());
  EXPECT_GT(closed, 10);
  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

}  // namespace
