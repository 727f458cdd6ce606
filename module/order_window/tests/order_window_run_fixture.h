#pragma once
// The order window run on table 5 of hall 1 by three waiters: Anna (every
// right), Bartek (neither others' orders nor the kitchen) and a manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "hostapi/host_slots.h"
#include "module/operators/kelner.h"
#include "module/floor/stoliki.h"
#include "module/order_window/order_window.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {

constexpr double M = 10000.0;

class OrderWindowRun : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    TableRecord r{};
    r.hall = 1;
    r.table = 5;
    r.slot = 1;
    ASSERT_GE(s.SaveTable(&r), 0);
    s.Close();
    // Every waiter serves table 5 (taking over an order checks it).
    ServeTable5({1, 2, 3});
    // A fresh counter hands out 0 first: the orders here start at 1.
    COpcjeOgolne().NextOrderNumber(1);
    CKelner operators;
    // 1 may do everything; 2 may not continue others' orders nor send to
    // the kitchen; 3 is a manager.
    struct Op {
      int number, type;
      const char* name;
      const char* pin;
      uint16_t word3, word7;
    } ops[] = {{1, 1, "Anna", "1111", 0xFFFF, 0xFFFF}, {2, 1, "Bartek", "2222", 0, 0xFFFF & ~0x20},
               {3, 2, "Kierownik", "3333", 0xFFFF, 0xFFFF}};
    for (const Op& o : ops) {
      WaiterRecord w{};
      w.number = static_cast<int16_t>(o.number);
      w.type = static_cast<int16_t>(o.type);
      std::snprintf(w.name, sizeof w.name, "%s", o.name);
      std::snprintf(w.identifier, sizeof w.identifier, "%s", o.pin);
      uint16_t rights[9];
      for (uint16_t& x : rights) x = 0xFFFF;
      rights[2] = o.word3;
      rights[6] = o.word7;
      std::memcpy(reinterpret_cast<char*>(&w) + offsetof(WaiterRecord, rights), rights, sizeof rights);
      ASSERT_EQ(operators.SaveOperator(&w), 0);
    }
  }
  static void ServeTable5(std::initializer_list<int> waiters) {
    CStoliki tables;
    ASSERT_EQ(tables.Open(1), 1);
    ASSERT_GT(tables.LoadAll(1), 0);
    tables.Close();
    for (int waiter : waiters) {
      tables.operatorNumber = waiter;
      tables.currentHall = 1;
      for (int32_t k = 0; k < tables.tableCount; ++k) tables.tables[k].number = 1;
      ASSERT_EQ(tables.SaveOperatorTables(), 1);
    }
  }
  // Runs the window on table 5 for the operator at `position` with the
  // script; the result, the position after it in *after.
  static int Open(short position, const char* script, int offerNew = 0, short* after = nullptr) {
    HostTestSetDialogScript(nullptr);
    EXPECT_EQ(HostTestSetDialogScript(script), 0);
    short op = position;
    const int r = PokazOknoZamowienia(5, 1, &op, 0, offerNew, 0, 3, nullptr, 0);
    if (after) *after = op;
    return r;
  }
  // An order of operator `waiter` on table 5 with one line (on that
  // list; 3 holds cancelled lines), stored.
  int StoreOrder(int waiter, int16_t list = 0) {
    CZamowienie2 w;
    w.tableNumber = 5;
    w.stoliki.currentHall = 1;
    w.stoliki.operatorNumber = waiter;
    w.orderNumber = 40;
    Put(w, list, {Line("zupa", 1, list == 3 ? 0 : 1000, 12 * M, list)});
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    EXPECT_EQ(w.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
    w.UnlockBillRecords();
    return w.Ident_dok;
  }
  static std::string Failures() { return HostTestDialogFailures(0); }
  // A window with a waiter of every right logged in, for its handler alone.
  static void LogIn(CZamowienie2& w) {
    w.operatorIndex = 1;
    w.windowOperator.number = 1;
    w.windowOperator.rights[6] = 0xFFFF;
  }
};

}  // namespace mesora::test
