#pragma once
// A temporary data folder with the order registers, and small builders of
// order lines; OrderDialogTest adds the dialog templates and an empty
// dialog script for tests that run the order dialogs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/inc/order_records.h"
#include "module/core/register_files.h"
#include "module/buttons/button_bars.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/buttons/order_commands.h"
#include "module/orders/zamowienie.h"
#include "module/templates/templates.h"

namespace mesora::test {

// The bill as a closing cut off after the card was charged leaves it: its
// journal holds the charge. The journal is given to finish it with.
inline ClosingJournal ClosingCutAfterTheCharge(int ident) {
  ClosingJournal journal(ident);
  EXPECT_TRUE(journal.Load());
  EXPECT_EQ(journal.Step(kClosingTerminal, "M1", 0, 0, [] { return 0; },
                         [](const ClosingStepEntry&) { return kSettleRunAgain; }),
            0);
  return journal;
}

class OrderFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-orders-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    HostTestSetComputerName("KASA1");
    HostTestClearBoxes(0);
    HostTestReleaseClock(0);
    HostTestInjectFailures(1, 0);
    HostTestInjectFailures(2, 0);
    HostTestInjectFailures(3, 0);
    HostTestInjectFailures(4, 0);
    HostSetLockScope(0);
    // The sounds and passed documents the host counted for earlier tests.
    HostTestPlayedSounds(1);
    HostTestPassedDocumentCount(1);
    ReopenLogPaths();
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    // What the start-up installs: a bill whose closing was cut short is
    // owned by its closing's journal.
    SetPendingClosingCheck(&PendingClosingOwnsBill);
    // Identifiers of every test lie above those of the tests before it
    // (the program remembers the last one it handed out).
    static int next = 0;
    next += 100000;
    HostTestSetCounter(24, next);
  }
  void TearDown() override {
    SetPendingClosingCheck(nullptr);
    HandheldServiceCounter() = 0;
    HostTestReleaseClock(0);
    HostTestClearBoxes(0);
    for (int k = 1; k <= 4; ++k) HostTestInjectFailures(k, 0);
    ReleaseLogPaths();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  static OrderItemRecord Line(const char* name, int16_t product, int32_t quantity, double price, int16_t list = 0) {
    OrderItemRecord l{};
    PutText(l.Nazwa, name);
    PutText(l.Symbol, name);
    l.Identyfikator = product;
    l.Ilosc = quantity;
    l.CenaBezRabatu = price;
    l.CenaBrutto = price;
    l.NrDania = list;
    l.WartoscBrutto = quantity * price / 1000.0;
    l.WartoscBezRabatu = l.WartoscBrutto;
    return l;
  }
  std::string OrderFile(int ident) const {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, ident, name);
    return name;
  }
  // Stores lines as the whole content of an order file.
  void StoreLines(int ident, const std::vector<OrderItemRecord>& lines) const {
    EnsureBillSumFields();
    ASSERT_EQ(HostWriteRegisterFile(OrderFile(ident).c_str(), ModuleDescriptor(1270), lines.data(),
                                    static_cast<int32_t>(lines.size())),
              1);
  }
  // The lines of an order as stored, list after list.
  static std::vector<OrderItemRecord> StoredLines(int ident) {
    CZamowienie o;
    std::vector<OrderItemRecord> out;
    if (o.OtworzPlikZamowienia(ident) != 0) return out;
    o.Ident_dok = ident;
    if (o.WczytajZamowienie() == 0)
      for (int l = 0; l < kOrderLists; ++l)
        for (int i = 0; i < o.counts[l]; ++i) out.push_back(o.lists[l][i]);
    o.ZamknijPlikZamowienia();
    return out;
  }
  // The open-bills headers (or those of another bill register) as stored,
  // in file order.
  std::vector<OrderHeaderRecord> StoredHeaders(int registerType = GASTRO_RACHUNKI) const {
    std::vector<OrderHeaderRecord> out;
    char name[260] = {};
    BuildRegisterFileName(registerType, 0, name);
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(registerType, name, ModuleDescriptor(1269), &count);
    if (!f) return out;
    for (int32_t i = 0; i < count; ++i) {
      OrderHeaderRecord h;
      if (od_fseek(f, i, nullptr, ModuleDescriptor(1269), &h) == 1) out.push_back(h);
    }
    std::fclose(f);
    return out;
  }
  void AppendHeader(const OrderHeaderRecord& h) const {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, ModuleDescriptor(1269), &h, -1), 0);
  }
  static std::string BoxText(int i) {
    const char* t = HostTestBoxText(i, 1);
    return t ? t : "";
  }
  // Makes the lines list `list` of lists/counts (freed with std::free,
  // one zeroed record after the last).
  static void Put(OrderItemRecord** lists, int* counts, int list, const std::vector<OrderItemRecord>& lines) {
    std::free(lists[list]);
    lists[list] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
    for (size_t i = 0; i < lines.size(); ++i) lists[list][i] = lines[i];
    counts[list] = static_cast<int>(lines.size());
  }
  static void Put(CZamowienie& o, int list, const std::vector<OrderItemRecord>& lines) {
    Put(o.lists, o.counts, list, lines);
  }
  // The quantities of a list, line by line.
  static std::vector<int32_t> Quantities(OrderItemRecord* const* lists, const int* counts, int list) {
    std::vector<int32_t> q;
    for (int i = 0; i < counts[list]; ++i) q.push_back(+lists[list][i].Ilosc);
    return q;
  }

  std::filesystem::path folder_;
};

// MESORA_KEEP_PICTURES=<folder> keeps a test's picture for a look.
inline void KeepPictureForALook(const std::filesystem::path& picture) {
  if (const char* keep = std::getenv("MESORA_KEEP_PICTURES"))
    std::filesystem::copy_file(picture, std::filesystem::path(keep) / picture.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

class OrderDialogTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    // A window changes the module-wide command table (the NIP button's
    // caption) and the bar layout; the next test starts from them as loaded.
    std::memcpy(commands_, OrderCommandTable(), sizeof commands_);
    std::memcpy(bars_, CurrentButtonBarLayout(), sizeof bars_);
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    std::memcpy(CurrentButtonBarLayout(), bars_, sizeof bars_);
    std::memcpy(OrderCommandTable(), commands_, sizeof commands_);
    OrderFolderTest::TearDown();
  }

 private:
  OrderCommand commands_[kOrderCommandLeadingEmpty + kOrderCommandEntries + 1];
  int32_t bars_[kBarLayoutSize];
};

// Another station (a child process named `computer`) holding the lock of
// an open order until Release() or the end of the holder.
class OrderHeldElsewhere {
 public:
  OrderHeldElsewhere(int identDok, const char* computer) {
    if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      HostTestSetComputerName(computer);
      CIdDokZamowienia list;
      char c = list.ZablokujRekord(identDok, nullptr, nullptr) == 0 ? 'L' : 'F';
      (void)!write(toParent_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);
      CRachunki bills;
      c = bills.UnlockBillRecords() == 1 ? 'U' : 'F';
      (void)!write(toParent_[1], &c, 1);
      (void)!read(toChild_[0], &c, 1);
      _exit(0);
    }
    char c = 0;
    held_ = child_ > 0 && read(toParent_[0], &c, 1) == 1 && c == 'L';
  }
  ~OrderHeldElsewhere() {
    if (child_ <= 0) return;
    if (!released_) Release();
    (void)!write(toChild_[1], "x", 1);
    int status = 0;
    waitpid(child_, &status, 0);
    for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) close(fd);
  }
  OrderHeldElsewhere(const OrderHeldElsewhere&) = delete;
  OrderHeldElsewhere& operator=(const OrderHeldElsewhere&) = delete;
  bool Held() const { return held_; }
  // The other station lets the order go: true when it did.
  bool Release() {
    released_ = true;
    char c = 0;
    return write(toChild_[1], "x", 1) == 1 && read(toParent_[0], &c, 1) == 1 && c == 'U';
  }

 private:
  int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false, released_ = false;
};

}  // namespace mesora::test
