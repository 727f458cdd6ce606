// The delivery data killed at each step of its writes: the settlement with
// a driver, a new customer saved from the form and a phone book's index.
// The next run sees the state before or after, never a part of each, and
// no lock or journal is left.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/billing/rachunki.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/phone_books.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/settlement.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

// Amounts in the records are scaled by 10000.
constexpr double M = 10000.0;

// Takes the place of the report printer, so that a settlement runs to its end without printing.
int PrintedFine(const char*, int) { return 0; }

std::string RegisterPath(int type) {
  char name[260] = {};
  BuildRegisterFileName(type, 0, name);
  return name;
}

// Problems are collected in the list and not asserted here, so one check can report several of
// them together.
void CheckRegister(const std::string& path, int registerId, const char* what, killharness::Problems& out) {
  char report[4096] = {};
  if (HostTestCheckRegister(path.c_str(), registerId, report, sizeof report) > 0)
    out.push_back(std::string(what) + ": " + report);
}

class DeliveryKill : public DeliveryTest {
 protected:
  // The tests work in a folder of the kill harness, so the host is pointed back at the fixture's
  // own folder, and the log paths are reopened, before the base class tears down.
  void TearDown() override {
    DeliveryReportPrinterHook() = printer_;
    PhoneBookWriteStepHook() = step_;
    HostTestSetDataFolder(folder_.c_str());
    ReopenLogPaths();
    DeliveryTest::TearDown();
  }
  // Both hooks are read when the fixture is constructed, before a test body can replace them.
  DeliveryReportPrinter printer_ = DeliveryReportPrinterHook();
  PhoneBookWriteStep step_ = PhoneBookWriteStepHook();
};

TEST_F(DeliveryKill, ASettlementIsWholeOrNotThereAfterAKill) {
  killharness::DataFolder folder;
  EnsureBillSumFields();
  DeliveryReportPrinterHook() = &PrintedFine;
  std::vector<OrderHeaderRecord> rows;
  // Each order is stored twice, as a row of the unsettled register and as a closed bill marked as
  // on the way. A settlement has to change both, and for both orders.
  for (int32_t id : {301, 302}) {
    OrderHeaderRecord h{};
    h.IdentDok = id;
    h.NrZamowienia = static_cast<int16_t>(id - 300);
    h.Wartosc = 20 * M;
    h.Gotowka = 20 * M;
    h.SposobPlatnosci = 1;
    h.NrKierowcy = 7;
    h.StatusZam = kFinishedFlag | 0x300;
    PutText(h.DataOtwarcia, "26.12.19");
    rows.push_back(h);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, RegisterPath(GASTRO_RACHUNKI_NIEROZLICZONE).c_str(),
                          GASTRO_RACHUNKI_NIEROZLICZONE, ModuleDescriptor(1269), &h, -1),
              0);
    ClosedBillRecord c{};
    FillClosedBillRecord(&c, &h);
    c.IdentDok = id;
    c.StatusZam = h.StatusZam | kOnTheWayFlag;
    CRachunki bills;
    ASSERT_EQ(bills.AppendClosedBillRecord(c), 0);
  }
  // The snapshot comes after all the setting up, so it holds two orders that are not settled yet.
  folder.Snapshot();
  const int32_t marks[] = {1, 1};
  killharness::Problems problems;
  const int points = killharness::KillAtEveryPoint(
      folder,
      [&] {
        // The answer is queued inside the action because each run asks the question anew.
        HostTestQueueAnswer(0x5009);  // "Czy rozliczyć?"
        return SettleDriver(rows.data(), marks, 2, 1) == 1 ? 0 : 1;
      },
      [&]() -> killharness::Problems {
        killharness::Problems p;
        // The next settlement (or board) finishes one cut short first.
        if (FinishInterruptedSettlement() < 0) p.push_back("the journal could not be carried out");
        int settled = 0;
        for (const OrderHeaderRecord& r : rows) {
          CRachunki bills;
          ClosedBillRecord c{};
          if (bills.FindClosedBill(r.IdentDok, &c) < 0) {
            p.push_back("closed bill " + std::to_string(r.IdentDok) + " missing");
            continue;
          }
          const bool closedSettled = (c.StatusZam & (kOnTheWayFlag | kTakeawayUnsettledFlag)) == 0;
          bool unsettled = false;
          for (const auto& h : StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE)) unsettled |= h.IdentDok == r.IdentDok;
          // For each order exactly one may be true: the bill is settled, or the row is still
          // listed. Both true means a settled bill that is still listed; both false means the row
          // is gone while the bill still waits.
          if (closedSettled == unsettled)
            p.push_back("order " + std::to_string(r.IdentDok) + " settled in one register only");
          settled += closedSettled;
        }
        // The two orders belong to one settlement, so a count of 1 means that it was carried out
        // by half.
        if (settled != 0 && settled != 2) p.push_back("settled " + std::to_string(settled) + " of 2");
        CheckRegister(RegisterPath(GASTRO_RACHUNKI_NIEROZLICZONE), 1269, "unsettled bills", p);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(folder.Path()) / "DOSTAWY" / "ROZLICZENIE.JNL", ec))
          p.push_back("journal left");
        return p;
      },
      problems);
  // A lower bound on the kill points guards against a run that passes because it was hardly
  // interrupted.
  EXPECT_GE(points, 6);
  EXPECT_EQ(problems, killharness::Problems{});
}

TEST_F(DeliveryKill, ANewCustomerIsStoredOnceOrNotAtAllAfterAKill) {
  killharness::DataFolder folder;
  PutCustomers(kNewCustomerRegister, {Customer(1, "601000001", "Stały")});
  HostTestSetCounter(kNewCustomerRegister, 1);
  folder.Snapshot();
  killharness::Problems problems;
  const int points = killharness::KillAtEveryPoint(
      folder,
      [] {
        // The record goes in with number 0 and the append gives it one. Number 1 is taken, so
        // success means a number above 1.
        ContractorRecord c = Customer(0, "601000002", "Nowy klient");
        return AppendNewCustomer(&c) > 1 ? 0 : 1;
      },
      [&]() -> killharness::Problems {
        killharness::Problems p;
        // Opened as the next program opens it (a change cut short is
        // carried out or dropped), then checked as stored.
        ContractorRecord buffer{};
        RegisterDescriptor d{};
        d.recordSize = sizeof buffer;
        d.currentRecord = &buffer;
        int32_t count = 0;
        if (FILE* f = HostOpenRegisterFile(kNewCustomerRegister, CustomerFile(kNewCustomerRegister).c_str(), &d, &count))
          std::fclose(f);
        CheckRegister(CustomerFile(kNewCustomerRegister), 0, "customers", p);
        auto stored = StoredCustomers(kNewCustomerRegister);
        // Only one or two records are possible here, the old customer alone or with the new one.
        // Anything else returns at once, because the checks below index into the vector.
        if (stored.empty() || stored.size() > 2) return {"customers: " + std::to_string(stored.size())};
        if (FieldText(stored[0].name) != "Stały") p.push_back("the first customer changed");
        if (stored.size() == 2 && (FieldText(stored[1].symbol) != "601000002" || stored[1].number <= 1))
          p.push_back("the new customer is not whole");
        // The next one saved takes a number nobody has.
        ContractorRecord next = Customer(0, "601000003", "Następny");
        // The next customer is appended after the stored ones were read. Read later, the list
        // would hold this customer too, and its number would seem to be given twice.
        const int32_t n = AppendNewCustomer(&next);
        for (const ContractorRecord& c : stored)
          if (c.number == n) p.push_back("number " + std::to_string(n) + " given twice");
        if (n <= 0) p.push_back("the next customer was not saved");
        return p;
      },
      problems);
  EXPECT_GE(points, 3);
  EXPECT_EQ(problems, killharness::Problems{});
}

// The index is the module's own file: its steps are the module's points.
int g_stepCount = 0, g_killAt = 0;
void CountOrStop(const char*) {
  // The count is raised before it is compared, so a g_killAt of 0 never matches and the hook only
  // counts. _exit skips destructors and the flushing of streams, much as a kill would.
  if (++g_stepCount == g_killAt) ::_exit(9);
}

TEST_F(DeliveryKill, APhoneBookIndexIsWholeOrAbsentAfterAKill) {
  killharness::DataFolder folder;
  const std::string book = folder.Path() + "/t30s.txt";
  {
    // The inner block closes the stream, so the whole book is on disk before the snapshot.
    std::ofstream out(book, std::ios::binary);
    for (int i = 0; i < 40; ++i) {
      std::string r(155, ' ');
      char key[16], name[32];
      // Subscriber 1 gets "(22) 1007919", the number looked up below as "0221007919". The largest
      // product is 39 * 7919 = 308841, so the remainder changes nothing and all 40 keys differ.
      std::snprintf(key, sizeof key, "(22) %07d", 1000000 + (i * 7919) % 9000000);
      std::snprintf(name, sizeof name, "Abonent %d", i);
      r.replace(102, 12, key);
      r.replace(7, std::strlen(name), name);
      out << r;
    }
  }
  folder.Snapshot();
  const std::string index = folder.Path() + "/t30s.inx";
  PhoneBookWriteStepHook() = &CountOrStop;
  const auto lookUp = [&](char* name) {
    char town[kBookPlaceSize] = {}, street[kBookPlaceSize] = {}, message[kBookMessageSize] = {};
    return LookUpInTextPhoneBooks("0221007919", name, town, street, book.c_str(), message);  // subscriber 1
  };
  g_killAt = 0;
  g_stepCount = 0;
  folder.Restore();
  const killharness::ChildRun counted = killharness::RunInChild([&] {
    char name[kBookNameSize] = {};
    // The steps are counted in the child's own memory, so the count has to come back as its
    // answer; -1 reports a failed lookup.
    return lookUp(name) == 1 ? g_stepCount : -1;
  });
  ASSERT_FALSE(counted.killed);
  const int points = counted.answer;
  ASSERT_EQ(points, 3);
  for (int k = 1; k <= points; ++k) {
    SCOPED_TRACE(k);
    folder.Restore();
    // Both globals are set before the child starts, as it takes them over from here.
    g_stepCount = 0;
    g_killAt = k;
    EXPECT_TRUE(killharness::RunInChild([&] {
                  char name[kBookNameSize] = {};
                  return lookUp(name);
                }).killed);
    // As left: no index, or the whole one.
    struct stat st {};
    // A missing index is allowed. One that exists must hold all 40 entries of 17 bytes, 680 in
    // total.
    if (::stat(index.c_str(), &st) == 0) {
      EXPECT_EQ(st.st_size, 40 * 17);
    }
    // The lookup below runs in the test program itself, so the kill must be switched off first or
    // the hook would end the whole run.
    g_killAt = 0;
    char name[kBookNameSize] = {};
    // Whatever the kill left behind, the next lookup finds the subscriber and leaves a full index.
    EXPECT_EQ(lookUp(name), 1);
    EXPECT_STREQ(name, "Abonent 1");
    ASSERT_EQ(::stat(index.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 40 * 17);
  }
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(DeliveryKill, AJournalThatIsNotWholeIsDroppedUnused) {
  const std::string junk = "MRZ1 not a journal";
  // The journal is written by its path within the data folder, which here is the fixture's own and
  // not one of the kill harness.
  ASSERT_EQ(HostReplaceDataFile("DOSTAWY/ROZLICZENIE.JNL", junk.data(), static_cast<int>(junk.size())), 0);
  // The answer 0 means there was nothing to carry out and is no failure; the file must be gone all
  // the same, so that later runs do not meet it again.
  EXPECT_EQ(FinishInterruptedSettlement(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "DOSTAWY" / "ROZLICZENIE.JNL"));
  EXPECT_EQ(FinishInterruptedSettlement(), 0) << "none left";
}

}  // namespace
}  // namespace mesora::test
