// Delivery zones as the form object loads them, and the street chooser.
#include <string>

#include "hostapi/mazovia.h"
#include "module/inc/closed_bill_record.h"
#include "module/orders/rachunki.h"

#include "module/delivery/tests/delivery_fixture.h"

namespace mesora::test {
namespace {

using Zones = DeliveryTest;

TEST_F(Zones, NamelessZonesAreSkippedSortedByNumberAndAbsentNumbersAnswerMinusOne) {
  // A form that has loaded nothing must answer -1 even for 0, the number an unset field would
  // hold.
  CKlasaNaWynos empty;
  EXPECT_EQ(empty.ZoneIndex(0), -1);  // nothing loaded: not the first zone
  // Five zones go in and four come out: number 3 has no name. Number 7 is there twice to show that
  // the sort is stable.
  PutZones({Zone(7, "Dalsze"), Zone(3, ""), Zone(2, "Centrum"), Zone(7, "Dalsze bis"), Zone(5, "Osiedle")});
  CKlasaNaWynos form;
  EXPECT_EQ(form.LoadDeliveryZones(), 1);
  form.SortZones();
  ASSERT_EQ(form.ZoneCount(), 4);
  // The unary plus hands the macro a plain value instead of a reference into the record.
  EXPECT_EQ(+form.Zone(0).number, 2);
  EXPECT_EQ(+form.Zone(1).number, 5);
  // Equal numbers keep their order.
  EXPECT_EQ(FieldText(form.Zone(2).name), "Dalsze");
  EXPECT_EQ(FieldText(form.Zone(3).name), "Dalsze bis");
  // 7 stands at indexes 2 and 3 and the first is answered; 3 was stored without a name, so it
  // counts as absent.
  struct Case {
    int number, index;
  } cases[] = {{2, 0}, {5, 1}, {7, 2}, {3, -1}, {0, -1}, {99, -1}};
  for (const Case& c : cases) EXPECT_EQ(form.ZoneIndex(c.number), c.index) << c.number;
  EXPECT_EQ(form.FindZone(3), nullptr);
}

// A delivery bill's closed record keeps its zone's commission for the
// driver, from the zones as the start-up gives them to the bill registers;
// a bill of a zone not stored keeps the commission its bill had (none).
TEST_F(Zones, AClosedBillKeepsItsZonesCommissionForTheDriver) {
  // The call answers with the source it replaces, which is put back at the end for the tests that
  // follow.
  const ZoneCommissionSource before = SetZoneCommissionSource(&DriverCommissionOfZone);
  // Zone 7 has a commission but no name, so its case expects 0 just like zone 9, which is not
  // stored at all.
  PutZones({Zone(2, "Centrum", 45000), Zone(5, "Osiedle", 0), Zone(7, "", 99000)});
  struct Case {
    int16_t zone;
    double commission;
  } cases[] = {{2, 45000}, {5, 0}, {7, 0}, {9, 0}, {0, 0}};
  int ident = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    OrderHeaderRecord h{};
    // Each case gets its own number, 61 to 65, so the search below finds the bill of this round
    // and not an earlier one.
    h.IdentDok = ++ident;
    h.NrStrefy = c.zone;
    h.StatusZam = kOrderTakeaway;
    AppendHeader(h);
    CRachunki bills;
    ASSERT_EQ(bills.PrzeniesZamowienieDoZamknietych(ident, kClosedKindReceipt, "PAR/1", 0, 0, 0, "", 0, 0, 1, 1, 0,
                                                    nullptr, 0),
              kMoveDone);
    ClosedBillRecord closed{};
    ASSERT_GE(bills.FindClosedBill(ident, &closed), 0);
    EXPECT_DOUBLE_EQ(+closed.ProwizjaKierowcy, c.commission);
  }
  SetZoneCommissionSource(before);
}

using Streets = DeliveryTest;

TEST_F(Streets, SearchMatchesAnywhereWhateverTheCaseAndEqualNamesKeepTheirOrder) {
  // The zones all differ, so a zone number tells which street stands in a row, even between the
  // two named Kwiatowa.
  PutStreets({Street("Wiśniowa"_mz, 2, 1, 40), Street("Kwiatowa", 1), Street("", 3), Street("Akacjowa", 4, 2, 8),
              Street("Kwiatowa", 5, 10, 20), Street("Łąkowa"_mz, 6)});
  CViewUliceDialog d;
  EXPECT_EQ(d.LoadStreets(), 0);
  EXPECT_EQ(d.StreetCount(), 5);  // the nameless street is not loaded
  d.SortStreets();
  d.FilterStreets();
  ASSERT_EQ(d.FilteredCount(), 5);
  EXPECT_EQ(FieldText(d.Filtered(0).name), "Akacjowa");
  EXPECT_EQ(+d.Filtered(1).zone, 1);
  EXPECT_EQ(+d.Filtered(2).zone, 5);
  // No house numbers print nothing.
  EXPECT_EQ(std::string(d.RowText(1)), "2\rKwiatowa\r\r\r1\r");
  // Every stored name contains "owa", so it gives the whole sorted list. The "ŁĄK" case needs
  // Polish letters folded too, and the empty search after "xyz" shows that each filtering starts
  // from all the streets.
  struct Case {
    const char* search;
    std::vector<int> zones;
  } cases[] = {{"owa", {4, 1, 5, 6, 2}}, {"KWIAT", {1, 5}}, {"iśn"_mz, {2}}, {"ŁĄK"_mz, {6}}, {"xyz", {}}, {"", {4, 1, 5, 6, 2}}};
  for (const Case& c : cases) {
    d.SetSearch(c.search);
    d.FilterStreets();
    std::vector<int> zones;
    for (int i = 0; i < d.FilteredCount(); ++i) zones.push_back(d.Filtered(i).zone);
    EXPECT_EQ(zones, c.zones) << c.search;
  }
  d.SetSearch("kwiat");
  d.FilterStreets();
  // \x02 and \x01 enclose the matched part, which keeps the case of the stored name, not that of
  // the search.
  EXPECT_EQ(std::string(d.RowText(0)), std::string("1\r\x02Kwiat\x01owa\r\r\r1\r"));
}

TEST_F(Streets, TypedSearchNarrowsTheListAndOkGivesTheChosenStreet) {
  PutStreets({Street("Kwiatowa", 1, 1, 9), Street("Polna", 2), Street("Kwiatowa Boczna", 3)});
  // Row 0 is first Kwiatowa of zone 1. After "boczna" is typed only Kwiatowa Boczna is left, so
  // choosing row 0 then must give zone 3.
  HostTestSetDialogScript(
      "expect-text 16385 \"1\\rKwiatowa\\r1\\r9\\r1\\r\"\n"
      "set 16642 \"boczna\"\n"
      "choose 16385 0\n"
      "end 0x5001\n");
  CViewUliceDialog d;
  EXPECT_EQ(RunStreetChooser(d), dialogs::kOk);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_NE(d.Chosen(), nullptr);
  EXPECT_EQ(+d.Chosen()->zone, 3);
  EXPECT_NE(std::string(HostTestWaitWindows(0)).find("Proszę czekać, wczytanie ulic"), std::string::npos);
}

}  // namespace
}  // namespace mesora::test
