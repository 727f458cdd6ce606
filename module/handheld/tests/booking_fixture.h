#pragma once
// The booking tests' folder: order registers with the closings' fiscal
// printers and terminal, a kitchen printer, the world's catalogue, and a
// handheld's order files of product 1 booked straight away.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "module/billing/tests/closing_fixture.h"
#include "module/handheld/booking.h"
#include "module/handheld/order_lines.h"
#include "module/handheld/tests/handheld_fixture.h"
#include "module/orders/tests/world_catalogue.h"

namespace mesora::test {

class BookingTest : public HandheldFixture<ClosingFolderTest> {
 protected:
  void SetUp() override {
    HandheldFixture::SetUp();
    catalogue_ = std::make_unique<CTowaryGastro>();
    LoadWorldCatalogue(*catalogue_, {{1, 100000}, {2, 55000}});
  }
  void TearDown() override {
    catalogue_.reset();
    RemoveCatalogueHooks();
    HandheldFixture::TearDown();
  }
  // An order file of handheld 3 (its order 1 unless told), item lines of
  // product 1 (Zupa at 10.00) with the quantities given.
  static std::string Order(const std::string& kom, const std::vector<std::string>& quantities, int ident = 0,
                           const std::string& extra = "", int handheldId = 1) {
    std::string text = "NR#0000;SAL1;STO2;OPE1;IDE" + std::to_string(ident) + ";PAL3;IDP" + std::to_string(handheldId) +
                       extra + ";KOM" + kom + "\r\n";
    int item = 1;
    for (const std::string& q : quantities)
      text += "SYMS1;NAZZupa;ILO" + q + ";CEN10.00;DAN0;TOW" + std::to_string(item++) + ";ZES0;IDE1;MAG0;DRU1;STA1\r\n";
    return text;
  }
  int Book(const std::string& text, const char* name = "03_a.pal") {
    Upload(name, text);
    const int result = ImportHandheldOrder(dir_.c_str(), name, nullptr, catalogue_.get());
    std::filesystem::remove(exchange_ / name);
    return result;
  }
  // The text of the answer about the order (its KOM field).
  std::string Answer(int ident, int handheldId = 1) const {
    char name[64];
    HandheldAnswerFileName(name, sizeof name, 3, handheldId, ident);
    const std::string text = FromWindowsText(ReadBack(name).c_str(), 4096);
    const size_t at = text.find(";KOM");
    return at == std::string::npos ? "(no answer " + std::string(name) + ")" : text.substr(at + 4, text.find('\r', at) - at - 4);
  }
  // The order's lists as stored.
  std::vector<int> StoredCounts(int ident) {
    CZamowienie o;
    o.Ident_dok = ident;
    if (o.OtworzPlikZamowienia(ident) != 0 || o.WczytajZamowienie() != 0) return {};
    o.ZamknijPlikZamowienia();
    return {o.counts[0], o.counts[1], o.counts[2], o.counts[3]};
  }
  // The Ident_dok of the n-th closed bill (0 when there is none).
  static int ClosedIdent(int n) {
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0 || bills.OdczytajRekordRachunkuZakonczonego(n) != 0) return 0;
    const int ident = CRachunki::ClosedCurrent()->IdentDok;
    bills.ZamknijPlikRachunkowZakonczonych();
    return ident;
  }
  std::unique_ptr<CTowaryGastro> catalogue_;
};

}  // namespace mesora::test
