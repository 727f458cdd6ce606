#pragma once
// A data folder with open bills to close, the fiscal printers and the card
// terminal of the fiscal fixture, a contractor and the waiter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/billing/closing_journal.h"
#include "module/hotels/hotel.h"
#include "module/billing/rachunek.h"
#include "module/billing/tests/fiscal_fixture.h"
#include "module/operators/kelner.h"

namespace mesora::test {

inline constexpr double kZl = 10000;

// A closing of the kill tests: the bill's split and reservation, the key,
// and what one whole closing leaves.
struct ClosingCase {
  const char* name;
  int key;
  double cash, card;
  int32_t reservation;
  int documentKind;
  int16_t closedKind;
  int receipts;
  size_t charges;   // terminal charges
  int every;        // of the step points where no peer is reached, every n-th
  int stayCharges;  // lines charged to the hotel stay (the reservation's)
};

class ClosingFolderTest : public FiscalFolderTest {
 protected:
  static constexpr int kContractor = 42;

  void SetUp() override {
    FiscalFolderTest::SetUp();
    HostTestFailDocumentStep(0, 0);
    CKelner operators;
    WaiterRecord w{};
    w.number = 1;
    w.type = 1;
    std::snprintf(w.name, sizeof w.name, "Kelner 1");
    const uint16_t documents = 0x01 | 0x02 | 0x04 | 0x08 | 0x80;
    std::memcpy(reinterpret_cast<char*>(&w) + 196, &documents, 2);
    ASSERT_EQ(operators.SaveOperator(&w), 0);
    std::vector<uint8_t> c(2048, 0);
    std::strcpy(reinterpret_cast<char*>(c.data()) + 36, "KOWAL");
    std::strcpy(reinterpret_cast<char*>(c.data()) + 53, "Jan Kowalski");
    std::strcpy(reinterpret_cast<char*>(c.data()) + 205, "1234563218");
    ASSERT_EQ(HostTestPutContractor(kContractor, c.data(), 2048), 0);
  }
  void TearDown() override {
    EXPECT_EQ(DropContractorAnswers(), 0) << "every contractor answer scripted was asked for";
    HostTestFailDocumentStep(0, 0);
    HostContractorNumberRef() = 0;
    FiscalFolderTest::TearDown();
  }

  // Drops the contractor list's answers still queued: how many there were.
  static int DropContractorAnswers() {
    int n = 0;
    while (HostSelectContractor(3068, 3, 0, "Gastro", 0) >= 0) ++n;
    HostContractorNumberRef() = 0;
    return n;
  }
  // An open bill of Zupa 60.00 and Kotlet 40.00 with its split stored
  // (payment entered), on table 2 of hall 1, waiter 1 (and its contractor
  // when given).
  int NewBill(double cash, double card, int32_t hotelReservation, int32_t contractor = 0) const {
    const int ident = HostNextNumber(24);
    OrderItemRecord soup = Line("Zupa", 5, 1000, 60 * kZl), cutlet = Line("Kotlet", 6, 1000, 40 * kZl);
    soup.IloscKuchnia = cutlet.IloscKuchnia = 1000;
    soup.NrMag = cutlet.NrMag = 1;  // goods of warehouse 1: the documents write them off
    StoreLines(ident, {soup, cutlet});
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    h.NrZamowienia = static_cast<int16_t>(ident % 1000 + 1);
    h.NrSali = 1;
    h.NrStolika = 2;
    h.NrOperatora = 1;
    h.Wartosc = 100 * kZl;
    h.Gotowka = cash * kZl;
    h.Karta = card * kZl;
    h.IdRezerwacjiHotel = hotelReservation;
    h.IdentKon = contractor;
    h.StatusZam = 0x1000;
    AppendHeader(h);
    return ident;
  }
  // The bill loaded for waiter 1 with the split it stores.
  static bool Load(CRachunek& r, int ident) {
    if (!r.SetActingOperator(1) || r.LoadBill(ident) != 0) return false;
    r.TakeSplitFromBill();
    return true;
  }
  bool OpenBill(int ident) const {
    for (const auto& h : StoredHeaders())
      if (h.IdentDok == ident) return true;
    return false;
  }
  OrderHeaderRecord StoredBill(int ident) const {
    for (const auto& h : StoredHeaders())
      if (h.IdentDok == ident) return h;
    return {};
  }
  // The stored bill changed by change.
  template <class Change>
  void ChangeStoredBill(int ident, Change change) const {
    CRachunki bills;
    ASSERT_EQ(bills.OtworzPlikRachunkow(GASTRO_RACHUNKI), 0);
    const int at = bills.FindBillByIdent(ident);
    ASSERT_GE(at, 0);
    change(*CRachunki::Current());
    EXPECT_EQ(bills.ZapiszRekordRachunku(at), 0);
    bills.ZamknijPlikRachunkow();
  }
  // The stored bill's contractor.
  void SetContractor(int ident, int32_t contractor) const {
    ChangeStoredBill(ident, [&](OrderHeaderRecord& h) { h.IdentKon = contractor; });
  }
  // The goods of every bill written off once (each bill sells one of each).
  static std::vector<std::string> WriteOffProblems(int bills) {
    std::vector<std::string> out;
    for (int product : {5, 6})
      if (HostTestStock(1, product) != -1000 * bills)
        out.push_back("stock of " + std::to_string(product) + ": " + std::to_string(HostTestStock(1, product)));
    return out;
  }
  static int ClosedRecords() {
    CRachunki bills;
    if (bills.OtworzPlikRachunkowZakonczonych() != 0) return -1;
    const int n = bills.closedCount;
    bills.ZamknijPlikRachunkowZakonczonych();
    return n;
  }
  static bool JournalLeft(int ident) {
    ClosingJournal j(ident);
    return !j.Load() || j.Stored();
  }
  // The printer and the terminal as programs of their own in place of the
  // fixture's peers, for tests that fork (null when they did not start).
  std::unique_ptr<PeerPrograms> ForkablePeers(const char* tag, int stationPrinters = 0) {
    StopPeers();
    auto programs = std::make_unique<PeerPrograms>(
        (std::filesystem::temp_directory_path() / ("mesora-" + std::string(tag) + "-peers-" + Tag(0))).string(),
        stationPrinters);
    if (!programs->Ready()) programs.reset();
    return programs;
  }
  // The bill charged to the configured hotel once, as the payment dialog
  // charges it (unattended).
  static int ChargeToHotel(CRachunek& r, int ident) {
    CHotelDialog hotel;
    return ChargeHotelOnce(
        ident, [&] { return hotel.SendBillToHotel(&r.bill, r.lists, r.counts, 0); },
        [&] { return hotel.ChargedBefore(ident); });
  }
  // The bill closed by key as the payment dialog closes it, unattended,
  // charged to the hotel first when hotel is set; a bill no longer open
  // has its cut closing resumed. 0 closed.
  static int CloseBill(int ident, int key, bool hotel) {
    CRachunek r;
    if (!Load(r, ident)) return ResumeClosing(ident) == 0 ? 0 : 20;
    if (hotel) {
      const int charged = ChargeToHotel(r, ident);
      if (charged != kHotelCharged) return 30 + charged;
    }
    return r.IssueFinalDocuments(key, ident, 1) == 1 ? 11 : 0;
  }
  // The receipts' headers as stored.
  static std::vector<hostdoc::SalesHeader> Receipts() {
    std::vector<hostdoc::SalesHeader> out;
    for (int i = 0; i < HostTestDocumentCount(hostdoc::kReceipt); ++i) {
      hostdoc::SalesHeader h{};
      HostTestReadDocument(hostdoc::kReceipt, i, &h, sizeof h, nullptr, 0);
      out.push_back(h);
    }
    return out;
  }
};

}  // namespace mesora::test
