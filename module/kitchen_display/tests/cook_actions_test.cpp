// The cook's actions that reach other people: the dish-ready message to
// the waiter (once per order, or once per item), and the work time on the
// clock, which only a cook can log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/inc/table_button_state.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen_display/tests/kitchen_display_fixture.h"

namespace mesora {
namespace {

class CookActions : public KitchenDisplay {
 protected:
  void SetUp() override {
    KitchenDisplay::SetUp();
    RegisterDescriptorsWithHost();
    HostTestSetComputerName("KASA1");
  }
  void TearDown() override {
    COpcjeOgolne::ForgetLoaded();
    KitchenDisplay::TearDown();
  }
  static void OpenBill(int identDok) {
    OrderHeaderRecord h{};
    h.IdentDok = identDok;
    h.NrZamowienia = static_cast<int16_t>(identDok);
    char name[260] = {};
    ASSERT_NE(BuildRegisterFileName(GASTRO_RACHUNKI, 0, name), nullptr);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, GASTRO_RACHUNKI, CRachunki::Descriptor(), &h, -1),
              0);
  }
  // Whether the waiter's bill carries the kitchen's "ready" mark; the mark
  // is taken off again so that the next message shows.
  static bool TakeReadyMark(int identDok) {
    CRachunki bills;
    if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return false;
    const int at = bills.FindBillByIdent(identDok);
    bool ready = false;
    if (at >= 0) {
      ready = (CRachunki::Current()->StatusZam & kOrderKitchenReady) != 0;
      CRachunki::Current()->StatusZam &= ~static_cast<uint32_t>(kOrderKitchenReady);
      bills.ZapiszRekordRachunku(at);
    }
    bills.ZamknijPlikRachunkow();
    return ready;
  }
  static void AddOperator(int16_t number, int16_t type, const char* name, const char* pin) {
    CKelner k;
    WaiterRecord w{};
    w.number = number;
    w.type = type;
    std::snprintf(w.name, sizeof w.name, "%s", name);
    std::snprintf(w.identifier, sizeof w.identifier, "%s", pin);
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
};

TEST_F(CookActions, TheWaiterIsToldOncePerOrderOrOncePerItem) {
  struct Case {
    const char* options;
    bool afterFirst, afterSecond;
  } cases[] = {
      // the dish message: only when the order's last item left the display
      {"0,1,1,74,255,0,0", false, true},
      // the item message: every item
      {"0,1,2,74,255,0,0", true, true},
      // no message asked for
      {"0,1,0,74,255,0,0", false, false},
  };
  size_t archived = 0;
  int order = 0;
  for (const Case& c : cases) {
    Options(c.options);
    order += 10;
    OpenBill(order);
    Append(Item(order, 1, 0, "Zupa", 1000));
    Append(Item(order, 1, 1, "Kawa", 1000));
    CKuchnia2 d;
    LoadKitchenDisplay(d, 0);
    EXPECT_EQ(d.ChangeItemState(order, 1, 1, 2, nullptr, nullptr), 0) << c.options;
    EXPECT_EQ(TakeReadyMark(order), c.afterFirst) << c.options;
    EXPECT_EQ(d.ChangeItemState(order, 2, 1, 2, nullptr, nullptr), 0) << c.options;
    EXPECT_EQ(TakeReadyMark(order), c.afterSecond) << c.options;
    EXPECT_TRUE(Stored().empty()) << c.options;
    archived += 2;
    EXPECT_EQ(Stored(GASTRO_KUCHNIA_ARCHIWUM).size(), archived) << c.options;
  }
}

TEST_F(CookActions, TheClockLogsOnlyACooksWorkTime) {
  AddOperator(1, kOperatorWaiter, "Anna", "7");
  AddOperator(2, kOperatorCook, "Kuba", "55");
  IniFileCall(2, "Gastro", "OpcjeOgolne", "%d", 1);  // login by PIN
  COpcjeOgolne::ForgetLoaded();
  CKuchnia2 d;
  // A waiter's PIN is nobody on the cooks' list: nothing is logged.
  HostTestQueuePin(7);
  d.WorkTimeOnClock();
  CKelner k;
  WaiterRecord w{};
  ASSERT_GT(k.FindOperatorByNumber(&w, 1), 0);
  EXPECT_STREQ(w.lastLoginDate, "");
  // The cook's PIN starts his shift.
  HostTestClearBoxes(0);
  HostTestQueuePin(55);
  d.WorkTimeOnClock();
  CKelner after;
  ASSERT_GT(after.FindOperatorByNumber(&w, 2), 0);
  EXPECT_STREQ(w.lastLoginDate, "26.12.19");
  bool told = false;
  for (int i = 0; i < HostTestBoxCount(0); ++i)
    told = told || std::string(HostTestBoxText(i, 1)).find("Zalogowano operatora po raz pierwszy") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace mesora
