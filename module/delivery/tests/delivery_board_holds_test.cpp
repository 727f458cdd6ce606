// The delivery board over the stored orders: a marked order is held for
// this station (another station's is not marked, and the board's are not
// taken elsewhere), the commands leave alone what another station holds,
// and the board reads its orders again on its timer.
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/delivery/delivery_board.h"
#include "module/delivery/delivery_registers.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/order_records.h"
#include "module/orders/id_dok_zamowienia.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {
namespace {

OrderHeaderRecord Order(int32_t id, int16_t number) {
  OrderHeaderRecord h{};
  h.IdentDok = id;
  h.NrZamowienia = number;
  h.Wartosc = 10 * 10000.0;
  h.StatusZam = 0x300 | 0x1000;
  h.WynosSposobDostawy = 1;
  PutText(h.DataOtwarcia, "26.12.19");
  PutText(h.GodzOtwarcia, "12:00:00");
  PutText(h.WynosNazwa, "Jan Kowalski");
  return h;
}

// Another station: tries to lock each order of `tries` in the unsettled
// register, tells 'y' or 'n' per order, then holds what it got until
// released (or killed).
class OtherStation {
 public:
  explicit OtherStation(std::vector<int32_t> tries) {
    EXPECT_EQ(::pipe(ready_), 0);
    EXPECT_EQ(::pipe(release_), 0);
    station_ = std::make_unique<killharness::Station>("KASA2", [this, tries] {
      ::close(release_[1]);
      ::close(ready_[0]);
      CRachunki bills;
      std::string answers;
      if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI_NIEROZLICZONE) == 0)
        for (int32_t id : tries) {
          char c[64] = {}, u[64] = {};
          answers += TryLockBillAt(bills.openData, -1, id, c, u) == 0 ? 'y' : 'n';
        }
      if (::write(ready_[1], answers.data(), answers.size()) != static_cast<ssize_t>(answers.size())) return;
      char end;
      while (::read(release_[0], &end, 1) > 0) {
      }
    });
    ::close(ready_[1]);
    ::close(release_[0]);
    // Waits for its answers, a bounded time.
    while (answers_.size() < tries.size()) {
      pollfd wait{ready_[0], POLLIN, 0};
      if (::poll(&wait, 1, 20000) != 1) break;
      char buf[16];
      const ssize_t n = ::read(ready_[0], buf, sizeof buf);
      if (n <= 0) break;
      answers_.append(buf, static_cast<size_t>(n));
    }
  }
  ~OtherStation() { Release(); }
  const std::string& Answers() const { return answers_; }
  void Release() {
    if (release_[1] >= 0) ::close(release_[1]);
    release_[1] = -1;
    if (station_) station_->Wait();
    station_.reset();
    if (ready_[0] >= 0) ::close(ready_[0]);
    ready_[0] = -1;
  }

 private:
  int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
  std::string answers_;
  std::unique_ptr<killharness::Station> station_;
};

class StoredBoard : public DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    for (int32_t id : {71, 72, 73}) AppendHeader(Order(id, static_cast<int16_t>(id - 70)), 1868);
  }
  void TearDown() override {
    ReleaseMarkedOrders();
    DeliveryTest::TearDown();
  }
  void AppendHeader(const OrderHeaderRecord& h, int type) {
    char name[260] = {};
    ASSERT_TRUE(BuildRegisterFileName(type, 0, name));
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, type, CRachunki::Descriptor(), &h,
                          hostapi::kAppendOpenByHost),
              0);
  }
  void LoadUnsettled() {
    int32_t record = -1;
    ASSERT_GE(list_.WczytajZamowienia(&list_.registerFile, GASTRO_RACHUNKI_NIEROZLICZONE, -1, -1, kKindUnsettled,
                                      &record, 0),
              0);
    list_.registerFile.Close();
  }
  static int RowOf(const DeliveryBoard& b, int32_t id) {
    for (int r = 0; r < b.RowCount(); ++r)
      if (b.Row(r).IdentDok == id) return r;
    return -1;
  }
  CIdDokZamowienia list_;
};

TEST_F(StoredBoard, AMarkHoldsTheOrderAndAnotherStationsOrderIsNotMarked) {
  LoadUnsettled();
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  ASSERT_EQ(board.RowCount(), 3);
  ASSERT_EQ(board.ToggleMark(RowOf(board, 71)), 0);
  {
    // The other station cannot take the marked order; it takes 72.
    OtherStation other({71, 72});
    ASSERT_EQ(other.Answers(), "ny");
    HostTestClearBoxes(0);
    EXPECT_EQ(board.ToggleMark(RowOf(board, 72)), 1);
    EXPECT_FALSE(board.IsMarked(RowOf(board, 72)));
    ASSERT_EQ(HostTestBoxCount(0), 1);
    EXPECT_EQ(BoxText(0), "Zamówienie zajęte przez użytkownika\nz komputera \"KASA2\"");
    // The filter dialog's marks pass it over too, told once.
    BoardFilterBounds any;
    EXPECT_EQ(board.MarkMatching(any), 1);
    EXPECT_TRUE(board.IsMarked(RowOf(board, 73)));
    EXPECT_FALSE(board.IsMarked(RowOf(board, 72)));
    EXPECT_EQ(HostTestBoxCount(0), 2);
  }
  // Gone, the other station's lock is no more: 72 is marked now.
  EXPECT_EQ(board.ToggleMark(RowOf(board, 72)), 0);
  // Unmarked orders are free again for others; a view change frees all.
  EXPECT_EQ(board.ToggleMark(RowOf(board, 71)), 0);
  {
    OtherStation other({71, 72});
    EXPECT_EQ(other.Answers(), "yn");
  }
  board.ApplyView(BoardView::kAll);
  OtherStation other({72, 73});
  EXPECT_EQ(other.Answers(), "yy");
}

TEST_F(StoredBoard, CommandsLeaveWhatAnotherStationHoldsAsItWas) {
  OtherStation other({72});
  ASSERT_EQ(other.Answers(), "y");
  HostTestClearBoxes(0);
  const int result = VisitBillRegister(GASTRO_RACHUNKI_NIEROZLICZONE, [](OrderHeaderRecord& r) {
    r.NrKierowcy = 5;
    return true;
  });
  EXPECT_EQ(result, 1);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(BoxText(0).find("#0002"), std::string::npos) << BoxText(0);
  const auto stored = StoredHeaders(GASTRO_RACHUNKI_NIEROZLICZONE);
  ASSERT_EQ(stored.size(), 3u);
  for (const auto& h : stored) EXPECT_EQ(+h.NrKierowcy, h.IdentDok == 72 ? 0 : 5) << h.IdentDok;
  // The orders it wrote are not left locked for this station.
  other.Release();
  OtherStation after({71, 73});
  EXPECT_EQ(after.Answers(), "yy");
}

TEST_F(StoredBoard, TheTimerReadsTheOrdersAgainKeepingTheMarks) {
  LoadUnsettled();
  DeliveryBoard board(list_, {}, 0);
  board.Start();
  ASSERT_EQ(board.ToggleMark(RowOf(board, 71)), 0);
  ASSERT_EQ(board.ToggleMark(RowOf(board, 73)), 0);
  // Another station gives every order a driver: the marked ones are held
  // here, 72 takes it. Then 73 is settled (leaves the register) and a new
  // order comes in.
  {
    killharness::Station other("KASA2", [] {
      const int r = VisitBillRegister(GASTRO_RACHUNKI_NIEROZLICZONE, [](OrderHeaderRecord& h) {
        h.NrKierowcy = 9;
        return true;
      });
      ::_exit(r == 1 ? 0 : 1);
    });
    EXPECT_EQ(other.Wait(), 0);
  }
  CRachunki bills;
  ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI_NIEROZLICZONE), 0);
  bills.UsunRekordRachunku(73);
  bills.ZamknijPlikRachunkow();
  AppendHeader(Order(74, 4), 1868);
  EXPECT_EQ(board.RowCount(), 3) << "nothing read yet";
  EXPECT_EQ(board.Reload(), 0);
  ASSERT_EQ(board.RowCount(), 3);
  EXPECT_EQ(RowOf(board, 73), -1);
  ASSERT_GE(RowOf(board, 74), 0);
  EXPECT_EQ(+board.Row(RowOf(board, 72)).NrKierowcy, 9);
  EXPECT_EQ(+board.Row(RowOf(board, 71)).NrKierowcy, 0);
  EXPECT_TRUE(board.IsMarked(RowOf(board, 71)));
  EXPECT_FALSE(board.IsMarked(RowOf(board, 74)));
  EXPECT_EQ(board.MarkCount(), 1);

  // In the window the timer's tick does it: a fourth order shows after it.
  ReleaseMarkedOrders();
  CIdDokZamowienia list;
  int32_t record = -1;
  ASSERT_EQ(list.WczytajZamowienia(&list.registerFile, GASTRO_RACHUNKI_NIEROZLICZONE, -1, -1, kKindUnsettled, &record, 0),
            3);
  list.registerFile.Close();
  AppendHeader(Order(75, 5), 1868);
  HostTestSetDialogScript("expect-state 17668 0x800 1\ntick 5000\nexpect-state 17668 0x800 0\nend 0x5002\n");
  RunDeliveryBoard(list, {});
  EXPECT_STREQ(HostTestDialogFailures(0), "");
}

}  // namespace
}  // namespace mesora::test
