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
#include "module/orders/rachunki.h"
#include "module/core/register_files.h"
#include "module/delivery/dispatch.h"
#include "module/callerid/phone_books.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/settlement.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/delivery/tests/settlement_kill_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

class DeliveryKill : public SettlementKill {
 protected:
  void TearDown() override {
    PhoneBookWriteStepHook() = step_;
    HostTestSetDataFolder(folder_.c_str());
    ReopenLogPaths();
    SettlementKill::TearDown();
  }
  PhoneBookWriteStep step_ = PhoneBookWriteStepHook();
};

TEST_F(DeliveryKill, ASettlementIsWholeOrNotThereAfterAKill) {
  killharness::Problems problems;
  // The next settlement (or board) finishes one cut short first.
  const int points = KillAtEveryPoint(
      [] {
        if (FinishInterruptedSettlement() < 0) return killharness::Problems{"the journal could not be carried out"};
        return killharness::Problems{};
      },
      problems);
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
        if (stored.empty() || stored.size() > 2) return {"customers: " + std::to_string(stored.size())};
        if (FieldText(stored[0].name) != "Stały") p.push_back("the first customer changed");
        if (stored.size() == 2 && (FieldText(stored[1].symbol) != "601000002" || stored[1].number <= 1))
          p.push_back("the new customer is not whole");
        // The next one saved takes a number nobody has.
        ContractorRecord next = Customer(0, "601000003", "Następny");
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
  if (++g_stepCount == g_killAt) ::_exit(9);
}

TEST_F(DeliveryKill, APhoneBookIndexIsWholeOrAbsentAfterAKill) {
  killharness::DataFolder folder;
  const std::string book = folder.Path() + "/t30s.txt";
  {
    std::ofstream out(book, std::ios::binary);
    for (int i = 0; i < 40; ++i) {
      std::string r(155, ' ');
      char key[16], name[32];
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
    return lookUp(name) == 1 ? g_stepCount : -1;
  });
  ASSERT_FALSE(counted.killed);
  const int points = counted.answer;
  ASSERT_EQ(points, 3);
  for (int k = 1; k <= points; ++k) {
    SCOPED_TRACE(k);
    folder.Restore();
    g_stepCount = 0;
    g_killAt = k;
    EXPECT_TRUE(killharness::RunInChild([&] {
                  char name[kBookNameSize] = {};
                  return lookUp(name);
                }).killed);
    // As left: no index, or the whole one.
    struct stat st {};
    if (::stat(index.c_str(), &st) == 0) {
      EXPECT_EQ(st.st_size, 40 * 17);
    }
    g_killAt = 0;
    char name[kBookNameSize] = {};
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
  ASSERT_EQ(HostReplaceDataFile("DOSTAWY/ROZLICZENIE.JNL", junk.data(), static_cast<int>(junk.size())), 0);
  EXPECT_EQ(FinishInterruptedSettlement(), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "DOSTAWY" / "ROZLICZENIE.JNL"));
  EXPECT_EQ(FinishInterruptedSettlement(), 0) << "none left";
}

}  // namespace
}  // namespace mesora::test
