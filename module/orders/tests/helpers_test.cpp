// Weight barcodes, weight confirmation, time charging and the small
// helpers of the order object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/time_charges.h"
#include "module/orders/order_helpers.h"
#include "module/orders/zamowienie2.h"
#include "module/orders/tests/order_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

// A weight barcode of the host's layout: 2, prefix digit, product code (5),
// grams (5), check digit.
std::string WeightCode(const char* product, int grams) {
  // Twelve digits, the check digit and the terminator fill the buffer exactly, so grams must stay
  // within 0 to 99999 and product must supply five digits.
  char d[14];
  std::snprintf(d, sizeof d, "21%.5s%05d", product, grams);
  int sum = 0;
  // EAN-13 weights: digits at even indexes count once, those at odd indexes three times. For
  // product 01234 and 450 grams the twelve digits are 210123400450, and the sum is 13 + 3 * 9 =
  // 40.
  for (int i = 0; i < 12; ++i) sum += (d[i] - '0') * ((i % 2) ? 3 : 1);
  // The outer remainder matters when the sum is already a multiple of ten: 40 gives 10 - 0 = 10,
  // which must become the digit 0.
  d[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
  d[13] = 0;
  return d;
}

// Moves the last digit on by one, with 9 wrapping to 0, so the code keeps its length and stays
// numeric and can be refused for its check digit alone.
std::string WrongCheckDigit(std::string code) {
  code.back() = static_cast<char>('0' + (code.back() - '0' + 1) % 10);
  return code;
}

// Script for one reading of a code: it fills the field and accepts with F12. Several scans joined
// together serve successive readings in order.
std::string Scan(const std::string& code) { return "set 16641 \"" + code + "\"\nkey F12\n"; }

class Helpers : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
  }
  // Host state outlives a test, so the script, the passed documents and the sounds are dealt with
  // here, before the base class takes its folder down. The results of the two calls with argument
  // 1 are dropped on purpose.
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestPassedDocumentCount(1);
    HostTestPlayedSounds(1);
    OrderFolderTest::TearDown();
  }
  // Replaces one list of the order. The array comes from calloc because the next Put on the same
  // list releases it with free. One zeroed record beyond the count is allocated, so an empty
  // vector still gives a valid array.
  static void Put(CZamowienie& o, int list, const std::vector<OrderItemRecord>& lines) {
    std::free(o.lists[list]);
    o.lists[list] = static_cast<OrderItemRecord*>(std::calloc(lines.size() + 1, sizeof(OrderItemRecord)));
    for (size_t i = 0; i < lines.size(); ++i) o.lists[list][i] = lines[i];
    o.counts[list] = static_cast<int>(lines.size());
  }
  // The record's text fields have a fixed width, so the length is bounded by n and a completely
  // filled field without a terminator is not read past its end.
  static std::string Text(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }
};

// The cases share one line and depend on their order. The first three leave the quantity at 1000,
// the fourth sets 450, and the fifth is refused because the fourth has already entered a weight.
TEST_F(Helpers, WeightFromBarcodeSetsTheQuantityOfTheMatchingLineOnly) {
  CZamowienie2 w;
  OrderItemRecord line = Line("01234", 5, 1000, 100000);
  line.Status = 0x0020;
  struct Case {
    std::string script;
    int result;
    int32_t quantity;
    const char* box;
  } cases[] = {
      {Scan(WeightCode("09999", 450)), 1, 1000, "Zdekodowany kod:09999 nie\u00A0pasuje\ndo\nkodu produktu:01234"},
      {Scan("5901234123457"), 1, 1000, "Kod:5901234123457 nie jest kodem wagowym."},
      {"key Esc\n", 1, 1000, nullptr},
      {Scan(WeightCode("01234", 450)), 0, 450, nullptr},
      {Scan(WeightCode("01234", 700)), 1, 450, "Towar ma już wprowadzoną ilość\npoprzez kod wagowy."},
  };
  for (const Case& c : cases) {
    // Boxes are cleared for each case so that the count and the text at index 0 belong to this
    // case alone.
    HostTestClearBoxes(0);
    ASSERT_EQ(HostTestSetDialogScript(c.script.c_str()), 0);
    EXPECT_EQ(+w.WeightFromBarcode(&line), c.result) << c.script;
    // The unary plus gives gtest a promoted copy of the value instead of a reference to the
    // record's field.
    EXPECT_EQ(+line.Ilosc, c.quantity) << c.script;
    if (c.box) {
      ASSERT_EQ(HostTestBoxCount(0), 1) << c.script;
      EXPECT_EQ(BoxText(0), c.box);
    } else {
      EXPECT_EQ(HostTestBoxCount(0), 0) << c.script;
    }
  }
  // The accepted weight has exchanged the marks: 0x0020, set before the loop, is gone and 0x0800
  // stands in its place.
  EXPECT_EQ(+line.Status & 0x0820, 0x0800);
}

TEST_F(Helpers, EachScanConfirmsTheFirstUnweighedLineOfItsCode) {
  CZamowienie2 w;
  OrderItemRecord dish = Line("00777", 7, 1000, 50000);
  // This mark makes a line wait for its weight. The 00555 line lacks it and is passed over.
  dish.Status = 0x1000;
  Put(w, 0, {dish, Line("00555", 5, 1000, 1000), dish});
  Put(w, 1, {dish});
  HostTestSetDialogScript((Scan(WeightCode("00777", 310)) + Scan(WeightCode("00777", 320)) +
                           Scan(WeightCode("00777", 330)) + Scan(WeightCode("00777", 340)))
                              .c_str());
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(+w.lists[0][0].Ilosc, 310);
  EXPECT_EQ(+w.lists[0][0].IloscKuchnia, 310);
  // Confirming clears the waiting mark 0x1000 and sets 0x0800. That is what makes the next scan of
  // the same code go on to the following dish.
  EXPECT_EQ(+w.lists[0][0].Status & 0x1800, 0x0800);
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(+w.lists[0][2].Ilosc, 320);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // The result is 1 when this scan confirmed the last waiting line. The two calls before it
  // returned 0 because dishes were still waiting.
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 1);
  EXPECT_EQ(+w.lists[1][0].Ilosc, 330);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zatwierdzono wszystkie produkty.");
  // The sound log gathers one entry per confirmation, closed by a semicolon. The entry for the
  // last dish holds an additional tone.
  EXPECT_EQ(std::string(HostTestPlayedSounds(1)), "tones:1800/60/1;tones:1800/60/1;tones:1800/60/100,1800/60/1;");
  // Nothing is left to confirm: no code is read.
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  // Index 1, because the box of the previous call has not been cleared.
  EXPECT_EQ(BoxText(1), "W zamówieniu nie ma produktów,\nktóre wymagają zatwierdzenia wagi.");
}

TEST_F(Helpers, ConfirmingAnUnknownCodeSoundsAndNamesIt) {
  CZamowienie2 w;
  OrderItemRecord dish = Line("00777", 7, 1000, 50000);
  dish.Status = 0x1000;
  Put(w, 0, {dish});
  HostTestSetDialogScript(Scan(WeightCode("00123", 300)).c_str());
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(BoxText(0), "W zamówieniu nie ma produktu o kodzie 00123,\nktóry wymaga zatwierdzenia wagi.");
  EXPECT_EQ(+w.lists[0][0].Ilosc, 1000);
  // Searches for the alternating tones within the log instead of comparing the whole of it, so
  // sounds before or after them do not matter.
  EXPECT_NE(std::string(HostTestPlayedSounds(1)).find("1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1"),
            std::string::npos);
}

// The note changes form with the length of the charge. 30 hours are still written as hours and
// minutes with the start time, while 50 hours become 2 days and 2 hours without it.
TEST_F(Helpers, EndingTimeChargeWritesTheElapsedTimeOnTheFixedClock) {
  struct Case {
    const char* endDate;
    const char* endTime;
    const char* note;
  } cases[] = {
      {"2026-12-18", "11:35:00", "Czas:1 godz 35 min od 10:00:00"},
      {"2026-12-19", "16:00:00", "Czas:30 godz 0 min od 10:00:00"},
      {"2026-12-20", "12:00:00", "Czas:2 dni 2 godz"},
  };
  for (const Case& c : cases) {
    CZamowienie w;
    ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:00:00"), 0);
    OrderItemRecord line = Line("BIL1", 9, 0, 200000);
    // The start is stamped from the host clock, so the clock must be fixed at 10:00:00 before this
    // and moved to the end time afterwards.
    HostTodayDate(line.Data);
    HostCurrentTime(line.Godz);
    line.Status2 = 0x0008;
    // Both lines carry the same code and the first has no running mark 0x0008. The charge must
    // therefore be found by its mark and not by its place.
    Put(w, 0, {Line("BIL1", 9, 1000, 200000), line});
    ASSERT_EQ(HostTestFixClockAt(c.endDate, c.endTime), 0);
    HostTestSetDialogScript("set 16641 \"BIL1\"\nkey F12\n");
    w.EndTimeCharge();
    EXPECT_EQ(Text(w.lists[0][1].Uwagi, 41), c.note);
    EXPECT_EQ(+w.lists[0][1].Status2 & 0x0008, 0);
    EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "") << "the running charge is taken first";
  }
}

TEST_F(Helpers, TheElapsedTimeBecomesTheQuantityByTheTariffs) {
  CZamowienie w;
  w.opcje.Record().timeOptions = kTimeChargeOn;
  // Quantities are in thousandths and the tariff counts begun hours as nothing: 10:00 to 12:59 is
  // 2 whole hours, hence 2000, and 2 times the price of 200000 gives the gross value 400000.
  w.opcje.Record().tariffs[0] = TimeTariff{0, 1, 0, 0, 10000.0, 0, 0};  // whole hours, 1.0 each
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:00:00"), 0);
  OrderItemRecord line = Line("BIL1", 9, 0, 200000);
  HostTodayDate(line.Data);
  HostCurrentTime(line.Godz);
  line.Status2 = 0x0008;
  Put(w, 0, {line});
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "12:59:00"), 0);
  HostTestSetDialogScript("set 16641 \"BIL1\"\nkey F12\n");
  w.EndTimeCharge();
  EXPECT_EQ(+w.lists[0][0].Ilosc, 2000);
  EXPECT_EQ(+w.lists[0][0].WartoscBrutto, 400000.0);
}

// The line has no running mark 0x0008, so its time counts as ended and a question comes before
// charging again. The script holds three codes, one for each call of EndTimeCharge.
TEST_F(Helpers, EndingTheTimeOfALineTwiceAsksFirst) {
  CZamowienie w;
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:00:00"), 0);
  OrderItemRecord line = Line("BIL1", 9, 0, 200000);
  HostTodayDate(line.Data);
  HostCurrentTime(line.Godz);
  PutText(line.Nazwa, "Bilard");
  Put(w, 0, {line});
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:20:00"), 0);
  HostTestSetDialogScript("set 16641 \"BIL1\"\nkey F12\nset 16641 \"BIL1\"\nkey F12\nset 16641 \"NONE\"\nkey F12\n");
  HostTestQueueAnswer(0x5009 + 1);  // No
  w.EndTimeCharge();
  EXPECT_EQ(BoxText(0), "Pozycja 1: Bilard ma już zatwierdzoną ilość\u00A0wg\u00A0czasu.\nCzy naliczyć czas ponownie?");
  // Refusing leaves the line as it was, without a note.
  EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "");
  // Yes. The answer has to be queued before the call that asks the question.
  HostTestQueueAnswer(0x5009);
  w.EndTimeCharge();
  EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "Czas:0 godz 20 min od 10:00:00");
  w.EndTimeCharge();
  // The two questions took boxes 0 and 1.
  EXPECT_EQ(BoxText(2), "Nie znaleziono pozycji do zatwierdzenia\nz kodem towaru:NONE");
}

TEST_F(Helpers, TheHostDecodesEan13WeightCodes) {
  struct Case {
    std::string code;
    int ok;
    const char* product;
    int32_t grams;
  } cases[] = {
      {WeightCode("01234", 450), 1, "01234", 450},
      {WeightCode("00001", 99999), 1, "00001", 99999},
      {WrongCheckDigit(WeightCode("01234", 450)), 0, "", 0},
      {"5901234123457", 0, "", 0},                                 // not a store code
      {"210123400450", 0, "", 0},                                  // too short
  };
  for (const Case& c : cases) {
    // The outputs start with values no case expects, which proves that a refused code still sets
    // the product to empty and the grams to 0.
    char product[256] = "x";
    int32_t grams = -1, second = -1;
    // The result is judged by its low 16 bits, so whatever stands in the upper half is dropped
    // before the comparison.
    const int ok = HostDecodeWeightBarcode(c.code.c_str(), product, &grams, &second, 0, 0, 0) & 0xFFFF;
    EXPECT_EQ(ok != 0, c.ok != 0) << c.code;
    EXPECT_STREQ(product, c.product) << c.code;
    EXPECT_EQ(grams, c.grams) << c.code;
  }
}

TEST_F(Helpers, CopyingToTheHeaderKeepsItsWaiter) {
  CZamowienie o;
  o.stoliki.operatorNumber = 5;
  o.nrZamowienia = 31;
  // The pointer is fetched once and read after both copies, so CopyToHeader has to write into this
  // same current record.
  OrderHeaderRecord* h = CRachunki::Current();
  h->NrOperatora = 2;
  o.CopyToHeader();
  EXPECT_EQ(+h->NrOperatora, 2);
  EXPECT_EQ(+h->NrZamowienia, 31);
  // A waiter number of 0 means none is set yet, and then the order's operator 5 is taken over. The
  // 2 above was kept because it was not 0.
  h->NrOperatora = 0;
  o.CopyToHeader();
  EXPECT_EQ(+h->NrOperatora, 5);
}

TEST_F(Helpers, MergingJoinsEqualPlainLinesAndKeepsNotes) {
  CZamowienie o;
  // Name and price are the same for all these lines, leaving the item number, product, quantity
  // and note to tell them apart.
  auto line = [](int16_t item, int16_t product, int32_t q, const char* note) {
    OrderItemRecord l = Line("Zupa", product, q, 120000);
    l.NrTowaru = item;
    PutText(l.Uwagi, note);
    return l;
  };
  // The add-on belongs to the last soup through the shared item number 5.
  OrderItemRecord addOn = line(5, 90, 1000, "");
  addOn.Status = kItemAddOn;
  Put(o, 0,
      {line(1, 7, 1000, ""), line(2, 7, 2000, ""),            // joined into one of 3
       line(3, 7, 1000, "bez soli"), line(4, 7, 1000, "bez soli"),  // same note: joined, note kept
       line(6, 7, 1000, "ostra"),                                  // another note: stays
       line(5, 7, 1000, ""), addOn});                              // has an add-on: never joined
  // Counts the joins, one for each pair.
  EXPECT_EQ(+o.MergeSimilarLines(), 2);
  const OrderItemRecord* l = o.lists[0];
  EXPECT_EQ(+l[0].Ilosc, 0);
  EXPECT_EQ(+l[0].Identyfikator, 0) << "cleared for the rebuild";
  EXPECT_EQ(+l[1].Ilosc, 3000);
  EXPECT_EQ(+l[2].Ilosc, 0);
  EXPECT_EQ(+l[3].Ilosc, 2000);
  EXPECT_EQ(Text(l[3].Uwagi, 41), "bez soli");
  EXPECT_EQ(+l[4].Ilosc, 1000);
  EXPECT_EQ(Text(l[4].Uwagi, 41), "ostra");
  EXPECT_EQ(+l[5].Ilosc, 1000);
}

TEST_F(Helpers, AuxiliarySetQuantitiesInSixtyFourBits) {
  struct Case {
    int32_t component, set, expected;
  } cases[] = {
      {500, 2000, 1000},             // half a portion per set, two sets
      {0, 3000, 3000},               // converted definitions carry no quantity: one each
      {1000, 1000, 1000},
      {2000000, 3000, 6000000},      // the product is beyond 32 bits
  };
  // Both factors are in thousandths, so the product is divided by 1000: 500 * 2000 / 1000 = 1000.
  // In the last case 2000000 * 3000 is 6000000000, which fits 32 bits only after the division.
  for (const Case& c : cases) EXPECT_EQ(AuxiliaryComponentQuantity(c.component, c.set), c.expected);
}

TEST_F(Helpers, SetComponentsFollowTheSetQuantityUnlessFixedAtOne) {
  CZamowienie o;
  OrderItemRecord main = Line("Zestaw", 1, 3000, 300000);
  main.Status = kItemSetMain;
  main.NrZestawu = 4;
  OrderItemRecord c1 = Line("Frytki", 2, 1000, 0);
  c1.Status = kItemSetComponent;
  c1.NrZestawu = 4;
  OrderItemRecord c2 = c1;
  // Marks the component as fixed at one, so it keeps 1000 while its neighbour grows to 3000 with
  // the set.
  c2.OpcjeSkladnika = 0x0040;
  OrderItemRecord other = c1;
  other.NrZestawu = 5;
  Put(o, 1, {main, c1, c2, other});
  // Works on set 4 in list 1. The component of set 5 lies in the same list and must keep its
  // quantity.
  o.SyncSetComponents(o.lists, o.counts, 4, 1);
  EXPECT_EQ(+o.lists[1][1].Ilosc, 3000);
  EXPECT_EQ(+o.lists[1][1].IloscKuchnia, 3000);
  EXPECT_EQ(+o.lists[1][2].Ilosc, 1000);
  EXPECT_EQ(+o.lists[1][3].Ilosc, 1000);
}

TEST_F(Helpers, InsertingNumbersAfterTheHighestItem) {
  CZamowienie o;
  const OrderItemRecord a = Line("A", 1, 1000, 10000);
  // Position 1 lies beyond the end of an empty list and is refused with -1. Position 0 is its end
  // and is accepted.
  EXPECT_EQ(+o.InsertItemAt(1, &a, nullptr, nullptr), -1);
  EXPECT_EQ(+o.InsertItemAt(0, &a, nullptr, nullptr), 0);
  ASSERT_EQ(o.counts[0], 1);
  EXPECT_EQ(+o.lists[0][0].NrTowaru, 1);
  const OrderItemRecord b = Line("B", 2, 1000, 10000);
  EXPECT_EQ(+o.InsertItemAt(1, &b, nullptr, nullptr), 1);
  // The line goes to the front, yet the result is 2: it is the index of the last line after the
  // insertion, not the place used. The list is now B, A, B, and the new front line has number 3.
  EXPECT_EQ(+o.InsertItemAt(0, &b, nullptr, nullptr), 2);
  ASSERT_EQ(o.counts[0], 3);
  EXPECT_EQ(+o.lists[0][0].NrTowaru, 3);
  EXPECT_EQ(Text(o.lists[0][2].Nazwa, 121), "B");
}

TEST_F(Helpers, LineOrderingAndFoldedRows) {
  CZamowienie2 w;
  Put(w, 0, {Line("A", 1, 1000, 1), Line("B", 2, 1000, 1), Line("C", 3, 1000, 1)});
  // The next place to fill. Each move puts the chosen line there and advances it: C goes to 0, A
  // already stands at 1, and B at 2 completes the order, which the result 1 reports.
  w.orderingPosition = 0;
  EXPECT_EQ(+w.MoveLineToPosition(2), 0);  // C
  EXPECT_EQ(+w.MoveLineToPosition(1), 0);  // A
  EXPECT_EQ(+w.MoveLineToPosition(2), 1);  // B: the end of the list
  EXPECT_EQ(Text(w.lists[0][0].Nazwa, 121) + Text(w.lists[0][1].Nazwa, 121) + Text(w.lists[0][2].Nazwa, 121), "CAB");

  OrderItemRecord set = Line("Zestaw", 1, 1000, 1);
  set.Status = kItemSetMain;
  set.NrZestawu = 2;
  OrderItemRecord part = Line("Cz", 2, 1000, 0);
  part.Status = kItemSetComponent;
  part.NrZestawu = 2;
  Put(w, 0, {set, part, part, Line("Kawa", 3, 1000, 1)});
  w.setsFolded = true;
  EXPECT_EQ(+w.RowToLineIndexOwn(0), 0);
  EXPECT_EQ(+w.RowToLineIndexOwn(1), 3);
  EXPECT_EQ(+w.RowToLineIndexOwn(2), -1);
  // Opening the set by its number gives its parts their rows back, and rows and lines match again.
  w.openSet = 2;
  EXPECT_EQ(+w.RowToLineIndexOwn(1), 1);
  EXPECT_EQ(+w.RowToLine(w.lists, w.counts, 3, 0), &w.lists[0][3]);
}

TEST_F(Helpers, TheOrderGoesToTheHostAsATemporaryDocument) {
  CZamowienie2 w;
  // A negative mode reaches the host without its sign.
  w.PassOrderToHost(-4, 3, nullptr, 0, 0);
  ASSERT_EQ(HostTestPassedDocumentCount(0), 1);
  int mode = -1, count = -1, position = -1;
  ASSERT_EQ(HostTestPassedDocument(0, -1, &mode, &count, &position, nullptr, 0), 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(count, 0) << "an order without lines passes the mode alone";

  OrderItemRecord waiting = Line("Ryba", 8, 600, 900000);
  waiting.Status = 0x1000;
  Put(w, 0, {Line("Zupa", 7, 2000, 120000)});
  Put(w, 2, {waiting});
  // The dishes of lists 0 and 2 are joined into one document. The arguments 3, 2 and 77 are found
  // again below in the header and in the extra record.
  w.PassOrderToHost(0, 3, nullptr, 2, 77);
  ASSERT_EQ(HostTestPassedDocumentCount(0), 2);
  ASSERT_EQ(HostTestPassedDocument(1, -1, &mode, &count, &position, nullptr, 0), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(position, 1);
  char line[kDocumentLineSize];
  ASSERT_EQ(HostTestPassedDocument(1, 0, nullptr, nullptr, nullptr, line, sizeof line), 0);
  int32_t q = 0;
  // The quantity is copied out bytewise, since the line is a raw character buffer that need not be
  // aligned for an integer.
  std::memcpy(&q, line + kDocumentLineQuantityOffset, 4);
  EXPECT_EQ(q, 2000);
  EXPECT_STREQ(line + 2, "Zupa");
  ASSERT_EQ(HostTestPassedDocument(1, 1, nullptr, nullptr, nullptr, line, sizeof line), 0);
  std::memcpy(&q, line + kDocumentLineQuantityOffset, 4);
  EXPECT_EQ(q, 0) << "a dish still to be weighed counts nothing";
  // Index -2 reads the extra record, -1 the header, and indexes from 0 the lines.
  ASSERT_EQ(HostTestPassedDocument(1, -2, nullptr, nullptr, nullptr, line, sizeof line), 0);
  int32_t extra = 0;
  std::memcpy(&extra, line + kDocumentLineExtraOffset, 4);
  EXPECT_EQ(extra, 77);
  char header[kDocumentHeaderSize];
  ASSERT_EQ(HostTestPassedDocument(1, -1, nullptr, nullptr, nullptr, header, sizeof header), 0);
  int16_t kind = 0;
  std::memcpy(&kind, header + 219, 2);
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(header + 539, "3");
}

}  // namespace
}  // namespace mesora::test
