#pragma once
// The order window's adding and item commands under test: a catalogue of
// dishes, add-ons and a set on the host's product world, table 5 and a
// waiter who may do everything (tests then take rights away).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/settings_store.h"
#include "module/floor/stoliki.h"
#include "module/buttons/button_bars.h"
#include "module/order_window/order_window.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"
#include "module/products/product_catalogue.h"

namespace mesora::test {

constexpr double M = 10000.0;
constexpr uint16_t kZakazy = 3;  // rights word 4
constexpr int kFirstProductButton = 17725;

// Products of group 1: 1 a plain dish, 2 once per order, 3 asking its own
// code, 4 asking a kitchen note and leading to group 2, 5 a drink of
// group 2 with a stock of 3.000, 6 weighed cheese of code 12345; 7 and 8
// add-ons of every group; 9 a set of its own price (26.00) asking its
// components: 10 and 11 chosen, 12 always in it.
class ProductTap : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    // A window run starts the bar of its waiter: the layout comes back after.
    std::memcpy(savedBar_, CurrentButtonBarLayout(), sizeof savedBar_);
    InstallRegisterTypeHook();
    IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
    demo::ProductWorld world;
    world.AddWarehouse(0, "Kuchnia");
    world.AddGroup(1, "Dania");
    world.AddGroup(2, "Napoje");
    struct P {
      int16_t id, group;
      const char* name;
      const char* symbol;
      double gross;
      int32_t stock;
      uint16_t flags;
      int16_t afterChoice, nextGroup;
      int16_t type = 0;
    } products[] = {
        {1, 1, "Zupa", "Z1", 12 * M, 50000, 0, 0, 0},
        {2, 1, "Deser dnia", "D1", 9 * M, 50000, kOncePerOrder, 0, 0},
        {3, 1, "Wino", "W1", 30 * M, 50000, 0, 2, 0},
        {4, 1, "Stek", "S1", 60 * M, 50000, 0, 1, 2},
        {5, 2, "Cola", "C1", 6 * M, 3000, 0, 0, 0},
        {6, 1, "Ser", "12345", 40 * M, 50000, kSoldByWeight, 0, 0},
        {7, 1, "Grzanki", "G1", 3 * M, 50000, 0, 0, 0, 2},
        {8, 1, "Śmietana", "G2", 2 * M, 50000, 0, 0, 0, 2},
        {9, 1, "Zestaw obiadowy", "ZO", 26 * M, 50000, kAskComponents, 0, 0, 4},
        {10, 1, "Frytki", "F1", 7 * M, 50000, 0, 0, 0},
        {11, 1, "Ryż", "R1", 5 * M, 50000, 0, 0, 0},
        {12, 1, "Surówka", "SU", 4 * M, 50000, 0, 0, 0},
        {13, 2, "Piwo", "P1", 8 * M, 0, 0, 0, 0},
        {14, 2, "Sok", "P2", 5 * M, 0, 0, 0, 0},
        {15, 2, "Woda", "P3", 4 * M, 0, 0, 0, 0},
    };
    for (const P& p : products) {
      demo::Product d;
      d.id = p.id;
      d.group = p.group;
      d.name = p.name;
      d.symbol = p.symbol;
      d.code = p.symbol;
      d.gross = p.gross;
      d.stock = p.stock;
      world.AddProduct(d);
      if (p.flags || p.afterChoice || p.nextGroup || p.type) {
        ProductOptionRecord o{};
        o.productId = p.id;
        o.flags = p.flags;
        o.afterChoice = p.afterChoice;
        o.nextGroup = p.nextGroup;
        o.type = p.type;
        world.AddOption(o);
      }
    }
    ProductSetRecord set{};
    set.productId = 9;
    set.slots[0] = {0, 10, kComponentOptional, 1000};
    set.slots[1] = {0, 11, kComponentOptional, 1000};
    set.slots[2] = {0, 12, 0, 1000};
    world.AddSet(set);
    ASSERT_TRUE(world.Write());
    ASSERT_EQ(cat_.LoadCatalogue(0), 0);

    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    TableRecord r{};
    r.hall = 1;
    r.table = 5;
    r.slot = 1;
    ASSERT_GE(s.SaveTable(&r), 0);
    s.Close();
    COpcjeOgolne().NextOrderNumber(1);
    CKelner operators;
    WaiterRecord w{};
    w.number = 1;
    w.type = 1;
    std::snprintf(w.name, sizeof w.name, "Anna");
    std::snprintf(w.identifier, sizeof w.identifier, "1111");
    w.allowedPrices = 1;
    for (uint16_t& x : w.rights) x = 0xFFFF;
    w.rights[kZakazy] = 0;
    ASSERT_EQ(operators.SaveOperator(&w), 0);

    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = &cat_;
    w_->operatorIndex = 1;
    w_->windowOperator = w;
  }
  void TearDown() override {
    std::memcpy(CurrentButtonBarLayout(), savedBar_, sizeof savedBar_);
    w_.reset();
    RemoveCatalogueHooks();
    OrderDialogTest::TearDown();
  }
  static void Script(const char* s) {
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(s), 0);
  }
  ProductEntry* Product(int16_t id) { return cat_.FindProduct(id, 0); }
  // The stock of a product in the host's product record (warehouse 0).
  static unsigned char* LoadHost(int16_t id) {
    RegisterDescriptor* d = HostGetRegisterDescriptor(49);
    void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
    if (!record) return nullptr;
    *HostCurrentProductNumberRef() = id;
    *HostCurrentWarehouseRef() = 0;
    return HostLoadProduct(-1, 0) ? static_cast<unsigned char*>(record) : nullptr;
  }
  static void SetHostStock(int16_t id, int32_t stock) {
    unsigned char* r = LoadHost(id);
    ASSERT_NE(r, nullptr);
    std::memcpy(r + host_product::kStock, &stock, sizeof stock);
    ASSERT_NE(HostLoadProduct(2, 0), 0);
  }
  static int32_t HostStock(int16_t id) {
    int32_t stock = INT32_MIN;
    if (const unsigned char* r = LoadHost(id)) std::memcpy(&stock, r + host_product::kStock, sizeof stock);
    return stock;
  }
  static std::string Box(int i) { return HostTestBoxText(i, 1) ? HostTestBoxText(i, 1) : ""; }
  // The window run on table 5 for Anna with the script; the lines of the
  // order stored when it was left.
  // The keyboard view on: the normal product layout, products from 17734;
  // the module-wide view and its stored value come back afterwards.
  std::vector<OrderItemRecord> RunWindow(const char* script) {
    Script(script);
    short op = 1;
    int& view = CZamowienie2::KeyboardView();
    int& saved = CZamowienie2::SavedKeyboardView();
    const int before = view, savedBefore = saved;
    view = 2;
    PokazOknoZamowienia(5, 1, &op, 0, 0, 0, 3, &cat_, 0);
    // A view never read yet (-1) was read by this window's start (2).
    view = before >= 0 ? before : 2;
    saved = savedBefore;
    EXPECT_EQ(HostTestDialogFailures(0), std::string());
    const auto headers = StoredHeaders();
    if (headers.empty()) return {};
    return StoredLines(headers.back().IdentDok);
  }
  CTowaryGastro cat_{CatalogueSettings{}};
  std::unique_ptr<CZamowienie2> w_;
  int32_t savedBar_[kBarLayoutSize] = {};
};

}  // namespace mesora::test
