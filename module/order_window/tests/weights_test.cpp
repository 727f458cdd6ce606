// Weight barcodes, weight confirmation and time charging of order lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/core/time_charges.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_lines_fixture.h"

namespace mesora::test {
namespace {

// A weight barcode of the host's layout: 2, prefix digit, product code (5),
// grams (5), check digit.
std::string WeightCode(const char* product, int grams) {
  // Twelve digits from the format, the check digit and the terminator fill the 14 bytes exactly.
  // The layout holds only for a five-character product and grams from 0 to 99999; a shorter
  // product would shift the grams and leave a gap before the check digit.
  char d[14];
  std::snprintf(d, sizeof d, "21%.5s%05d", product, grams);
  int sum = 0;
  // Digits at even indices weigh 1, at odd indices 3. For product 01234 and 450 g the twelve
  // digits are 210123400450: 13 + 3 * 9 = 40.
  for (int i = 0; i < 12; ++i) sum += (d[i] - '0') * ((i % 2) ? 3 : 1);
  // The outer modulo turns 10 into 0 when the sum already ends in 0, as with the sum 40 above, so
  // the result stays a single digit.
  d[12] = static_cast<char>('0' + (10 - sum % 10) % 10);
  d[13] = 0;
  return d;
}

std::string WrongCheckDigit(std::string code) {
  // Adding one modulo 10 gives a digit that differs from the right one whatever it was: 0 becomes
  // 1, 9 becomes 0. The code must not be empty.
  code.back() = static_cast<char>('0' + (code.back() - '0' + 1) % 10);
  return code;
}

// One scan is the code put into control 16641 and accepted with F12. Scans can be joined into one
// script, and later dialogs go on reading where the earlier ones stopped.
std::string Scan(const std::string& code) { return "set 16641 \"" + code + "\"\nkey F12\n"; }

// One line record passes through all the cases, so their order matters: the first four must leave
// 1000, the fifth stores 450, and the sixth is refused only because a weight is already there.
TEST_F(Helpers, WeightFromBarcodeSetsTheQuantityOfTheMatchingLineOnly) {
  CZamowienie2 w;
  OrderItemRecord line = Line("01234", 5, 1000, 100000);
  line.Status = 0x0020;
  struct Case {
    std::string script;
    int result;
    int32_t quantity;
    std::string box;
  } cases[] = {
      {Scan(WeightCode("09999", 450)), 1, 1000, "Zdekodowany kod:09999 nie\u00A0pasuje\ndo\nkodu produktu:01234"},
      {Scan("5901234123457"), 1, 1000, "Kod:5901234123457 nie jest kodem wagowym."},
      // A line feed written in two bytes (C0 8A) after a good code is no
      // line feed: the code is refused as the scanner gave it.
      {Scan(WeightCode("01234", 450) + "\xC0\x8A"), 1, 1000,
       "Kod:" + WeightCode("01234", 450) + "?? nie jest kodem wagowym."},
      {"key Esc\n", 1, 1000, ""},
      {Scan(WeightCode("01234", 450)), 0, 450, ""},
      {Scan(WeightCode("01234", 700)), 1, 450, "Towar ma już wprowadzoną ilość\npoprzez kod wagowy."},
  };
  for (const Case& c : cases) {
    // Without this, box 0 would still be the message of an earlier case.
    HostTestClearBoxes(0);
    ASSERT_EQ(HostTestSetDialogScript(c.script.c_str()), 0);
    // Zero means the weight was taken; a refused code and a cancelled entry both give 1. The unary
    // plus hands the macro a temporary value instead of a reference into the record.
    EXPECT_EQ(+w.WeightFromBarcode(&line), c.result) << c.script;
    EXPECT_EQ(+line.Ilosc, c.quantity) << c.script;
    if (!c.box.empty()) {
      ASSERT_EQ(HostTestBoxCount(0), 1) << c.script;
      EXPECT_EQ(BoxText(0), c.box);
    } else {
      EXPECT_EQ(HostTestBoxCount(0), 0) << c.script;
    }
  }
  // Two bits are checked at once: 0x0020, set before the loop, is gone, and 0x0800 has been set by
  // the accepted weight.
  EXPECT_EQ(+line.Status & 0x0820, 0x0800);
}

TEST_F(Helpers, EachScanConfirmsTheFirstUnweighedLineOfItsCode) {
  CZamowienie2 w;
  OrderItemRecord dish = Line("00777", 7, 1000, 50000);
  dish.Status = 0x1000;
  // The matching lines stand at both ends of list 0 and in list 1, with another product between
  // them, so the scans must skip 00555 and then move on to the next list.
  Put(w, 0, {dish, Line("00555", 5, 1000, 1000), dish});
  Put(w, 1, {dish});
  HostTestSetDialogScript((Scan(WeightCode("00777", 310)) + Scan(WeightCode("00777", 320)) +
                           Scan(WeightCode("00777", 330)) + Scan(WeightCode("00777", 340)))
                              .c_str());
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(+w.lists[0][0].Ilosc, 310);
  EXPECT_EQ(+w.lists[0][0].IloscKuchnia, 310);
  // Confirming swaps the bits: 0x1000, which marks a line as waiting, is cleared and 0x0800 is
  // set.
  EXPECT_EQ(+w.lists[0][0].Status & 0x1800, 0x0800);
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(+w.lists[0][2].Ilosc, 320);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // The result is 0 while other lines still wait and 1 when this scan confirmed the last of them;
  // -1 below means there was nothing to confirm.
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 1);
  EXPECT_EQ(+w.lists[1][0].Ilosc, 330);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zatwierdzono wszystkie produkty.");
  // Each confirmation logs one entry ended by a semicolon; the third has an extra tone because it
  // completes the order.
  EXPECT_EQ(std::string(HostTestPlayedSounds(1)), "tones:1800/60/1;tones:1800/60/1;tones:1800/60/100,1800/60/1;");
  // Nothing is left to confirm: no code is read.
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), -1);
  EXPECT_EQ(BoxText(1), "W zamówieniu nie ma produktów,\nktóre wymagają zatwierdzenia wagi.");
}

TEST_F(Helpers, SerialWeighingReadsACodeEachTickUntilNothingWaits) {
  CZamowienie2 w;
  OrderItemRecord dish = Line("00777", 7, 1000, 50000);
  dish.Status = 0x1000;
  Put(w, 0, {dish, dish});
  EXPECT_EQ(w.ItemCommand(0x4151), dialogs::kHandled);
  EXPECT_EQ(w.serialWeighing, 1);
  // The script is set after the command, so the first code is there for the first tick.
  ASSERT_EQ(HostTestSetDialogScript((Scan(WeightCode("00777", 310)) + Scan(WeightCode("00777", 320))).c_str()), 0);
  EXPECT_EQ(w.SerialWeighingTick(), 1);
  EXPECT_EQ(w.serialWeighing, 1) << "one more waits";
  EXPECT_EQ(+w.lists[0][0].Ilosc, 310);
  EXPECT_EQ(w.SerialWeighingTick(), 1);
  EXPECT_EQ(+w.lists[0][1].Ilosc, 320);
  EXPECT_EQ(w.serialWeighing, 0) << "all confirmed: the series ends";
  // A tick returns 1 if the series was on when it began, even if that tick ends it, and 0 once it
  // is off.
  EXPECT_EQ(w.SerialWeighingTick(), 0);

  // A reading left ends the series; pressed twice it is off again.
  dish.Status = 0x1000;
  Put(w, 0, {dish});
  w.ItemCommand(0x4151);
  ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
  EXPECT_EQ(w.SerialWeighingTick(), 1);
  EXPECT_EQ(w.serialWeighing, 0);
  EXPECT_EQ(+w.lists[0][0].Ilosc, 1000);
  w.ItemCommand(0x4151);
  // The command is a toggle, so the second press undoes the first before any tick has read a code.
  w.ItemCommand(0x4151);
  EXPECT_EQ(w.serialWeighing, 0);
}

TEST_F(Helpers, ConfirmingAnUnknownCodeSoundsAndNamesIt) {
  CZamowienie2 w;
  OrderItemRecord dish = Line("00777", 7, 1000, 50000);
  dish.Status = 0x1000;
  Put(w, 0, {dish});
  HostTestSetDialogScript(Scan(WeightCode("00123", 300)).c_str());
  // An unknown code returns 0, just like a confirmation with more lines waiting; only the box, the
  // sounds and the unchanged quantity tell them apart.
  EXPECT_EQ(+w.ConfirmWeightByBarcode(), 0);
  EXPECT_EQ(BoxText(0), "W zamówieniu nie ma produktu o kodzie 00123,\nktóry wymaga zatwierdzenia wagi.");
  EXPECT_EQ(+w.lists[0][0].Ilosc, 1000);
  EXPECT_NE(std::string(HostTestPlayedSounds(1)).find("1800/60/1,2000/60/1,1800/60/1,2000/60/1,1800/60/1,2000/60/1"),
            std::string::npos);
}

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
    // The clock has to stand at the start time before the line is stamped with it, and is moved to
    // the end time only afterwards.
    ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:00:00"), 0);
    OrderItemRecord line = Line("BIL1", 9, 0, 200000);
    HostTodayDate(line.Data);
    HostCurrentTime(line.Godz);
    line.Status2 = 0x0008;
    // Both lines carry the same code, and the one without 0x0008 comes first, so taking simply the
    // first match would fail the test.
    Put(w, 0, {Line("BIL1", 9, 1000, 200000), line});
    ASSERT_EQ(HostTestFixClockAt(c.endDate, c.endTime), 0);
    HostTestSetDialogScript("set 16641 \"BIL1\"\nkey F12\n");
    w.EndTimeCharge();
    // At 30 hours the note still counts in hours, while at 50 hours it reads 2 days 2 hours and
    // drops both the minutes and the start time.
    EXPECT_EQ(Text(w.lists[0][1].Uwagi, 41), c.note);
    EXPECT_EQ(+w.lists[0][1].Status2 & 0x0008, 0);
    EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "") << "the running charge is taken first";
  }
}

TEST_F(Helpers, TheElapsedTimeBecomesTheQuantityByTheTariffs) {
  CZamowienie w;
  w.opcje.Record().timeOptions = kTimeChargeOn;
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
  // 2 h 59 min holds two whole hours, and at 1.0 each that is 2000 thousandths; the 59 minutes add
  // nothing. The value is then 2 * 200000 = 400000.
  EXPECT_EQ(+w.lists[0][0].Ilosc, 2000);
  EXPECT_EQ(+w.lists[0][0].WartoscBrutto, 400000.0);
}

TEST_F(Helpers, EndingTheTimeOfALineTwiceAsksFirst) {
  CZamowienie w;
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:00:00"), 0);
  // Status2 is not given 0x0008 here, so the line counts as already confirmed and ending its time
  // raises the question.
  OrderItemRecord line = Line("BIL1", 9, 0, 200000);
  HostTodayDate(line.Data);
  HostCurrentTime(line.Godz);
  PutText(line.Nazwa, "Bilard");
  Put(w, 0, {line});
  ASSERT_EQ(HostTestFixClockAt("2026-12-18", "10:20:00"), 0);
  HostTestSetDialogScript("set 16641 \"BIL1\"\nkey F12\nset 16641 \"BIL1\"\nkey F12\nset 16641 \"NONE\"\nkey F12\n");
  // The question comes up inside EndTimeCharge, so its answer has to be queued before the call.
  HostTestQueueAnswer(0x5009 + 1);  // No
  w.EndTimeCharge();
  EXPECT_EQ(BoxText(0), "Pozycja 1: Bilard ma już zatwierdzoną ilość\u00A0wg\u00A0czasu.\nCzy naliczyć czas ponownie?");
  EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "");
  HostTestQueueAnswer(0x5009);
  w.EndTimeCharge();
  EXPECT_EQ(Text(w.lists[0][0].Uwagi, 41), "Czas:0 godz 20 min od 10:00:00");
  w.EndTimeCharge();
  // Boxes are not cleared between the calls: 0 and 1 are the two questions, which makes the
  // message about the missing code number 2.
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
    // The outputs start with values no case expects, so a refused code passes only if the decoder
    // itself empties the product and sets the grams to 0.
    char product[256] = "x";
    int32_t grams = -1, second = -1;
    // Only the low 16 bits of the return value count as the result.
    const int ok = HostDecodeWeightBarcode(c.code.c_str(), product, &grams, &second, 0, 0, 0) & 0xFFFF;
    EXPECT_EQ(ok != 0, c.ok != 0) << c.code;
    EXPECT_STREQ(product, c.product) << c.code;
    EXPECT_EQ(grams, c.grams) << c.code;
  }
}

}  // namespace
}  // namespace mesora::test
