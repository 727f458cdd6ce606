// KWHotel: its reservations read in either encoding, the limits, the
// chooser and the charge files, also when a step of the charge fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/product_world.h"
#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_kwhotel.h"
#include "module/hotels/tests/hotel_fixture.h"

namespace {

using namespace mesora;
using test::HotelTest;

// The fixture lays a KWHotel exchange folder inside the test's data folder and points the hotel
// setting at it. A test writes Rezerwacje.txt, builds a bill that names one of its reservations,
// and either reads and checks through CHotelDialog directly or sends the bill through Charge.
// Results are judged by the return code, the message boxes and the bytes left in the exchange
// files. The clock is fixed because the reservation's date range is checked against it.
class KWHotelTest : public HotelTest {
 protected:
  void SetUp() override {
    HotelTest::SetUp();
    exchange_ = folder_ + "/wymiana";
    // The setting is one text: the number 2, a comma, then the exchange folder. The hotel code
    // finds its files only through it, so exchange_ must be set first.
    SetSetting("Hotel", "2," + exchange_);
    // Today is 2026-03-10, 12:00.
    ASSERT_EQ(HostTestFixClockAt("26.03.10", "12:00:00"), 0);
  }
  // Joins with a forward slash. The program's own message about a missing file shows the same
  // folder with a backslash, so that test spells its path out instead of calling this.
  std::string File(const char* name) const { return exchange_ + "/" + name; }
  // The two reservations and a product world of a bar with one group.
  demo::ProductWorld BarWithTwoReservations();
  void Reservations(const std::string& text) { WriteAll(File("Rezerwacje.txt"), text); }
  // The value is given in whole currency units and stored in ten-thousandths: 39.50 becomes
  // 395000. The ident is what the charge remembers a bill by, so a test that needs a second,
  // separate bill must pass another one than 7001.
  static OrderHeaderRecord Bill(int32_t reservation, double value, int ident = 7001) {
    OrderHeaderRecord b{};
    b.IdentDok = ident;
    b.NrZamowienia = 12;
    b.IdRezerwacjiHotel = reservation;
    b.Wartosc = value * 10000;
    PutText(b.DataOtwarcia, "26.03.10");
    PutText(b.GodzOtwarcia, "11:30:00");
    return b;
  }
  // Charges the bill with the items given (one list).
  int Charge(OrderHeaderRecord& bill, std::vector<OrderItemRecord> items) {
    // A zeroed record is put behind the counted items, so the list pointer is valid even with no
    // items. The count leaves it out: two items make a vector of three and a count of 2.
    items.push_back(OrderItemRecord{});
    OrderItemRecord* lists[3] = {items.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(items.size()) - 1, 0, 0};
    // A new dialog for each call: a repeated charge can't lean on what the previous object held in
    // memory, so it has to learn from outside the object what was already done.
    CHotelDialog hotel;
    return hotel.SendBillToHotel(&bill, lists, counts, 0);
  }

  // Set in SetUp below the test's own data folder, so tests don't see one another's exchange
  // files.
  std::string exchange_;
};

// The first line has just the six fields a reservation needs. The second has a lettered room,
// times on both dates, a meal limit of 3 with 1 used, an amount limit of 100.00 with 60.00 used,
// and an eleventh field beyond those that are read.
const char kTwoReservations[] =
    "101;Jan Kowalski;501;11;2026-03-01;2026-03-20 10:00\r\n"
    "12B;Firma XYZ;502;12;2026-03-01 14:00;2026-03-15 11:00;3;1;100.00;60.00;extra\r\n";

// Rezerwacje.txt is written at once, but the world is only returned: the caller adds its products
// and then calls Write, without which they don't reach the product files.
demo::ProductWorld KWHotelTest::BarWithTwoReservations() {
  Reservations(kTwoReservations);
  IniFileCall(2, "Gastro", "Magazyny", "%s", "1111111111");
  demo::ProductWorld world;
  world.AddWarehouse(0, "Bar");
  world.AddGroup(1, "Zupy");
  return world;
}

// Checks which lines count as reservations and how each field is converted. A refused line is
// skipped without failing the read or ending it, as the good lines placed after the bad ones show.
TEST_F(KWHotelTest, ReservationsAreReadFieldByField) {
  const std::string longName(300, 'N');
  Reservations(std::string(kTwoReservations) +
               "103;Za mało pól;503;13;2026-03-01\n"            // 5 fields: not a reservation
               "104;Zła data;504;14;2026-13-45;2026-03-20 10:00\n" // no such date
               "105;Przecinek;505;15;2026-03-01;2026-03-20;0;0;12,50;1,5\n"
               "106;Za duża;506;16;2026-03-01;2026-03-20 10:00;0;0;1e400\n"
               "107;" + longName + ";507;17;2026-03-01;2026-03-20 10:00\n"
               "\n");
  CHotelDialog hotel;
  hotel.ReadConfig();
  std::string path;
  ASSERT_EQ(hotel.ReadKWHotelReservations(&path), 0);
  ASSERT_EQ(hotel.count, 4);
  const HotelReservationRecord& a = hotel.reservations[0];
  // The unary plus hands gtest a plain value instead of a reference to the record's own member.
  EXPECT_EQ(+a.room, 101);
  EXPECT_STREQ(a.guest, "Jan Kowalski");
  EXPECT_EQ(+a.reservation, 501);
  EXPECT_EQ(+a.roomId, 11);
  // Dates change from 2026-03-01 to the yy.mm.dd form of the bill's own dates, and a time without
  // seconds gets ":00".
  EXPECT_STREQ(a.dateFrom, "26.03.01");
  EXPECT_STREQ(a.dateTo, "26.03.20");
  EXPECT_STREQ(a.timeTo, "10:00:00");
  EXPECT_EQ(+a.mealLimit, 0);
  EXPECT_EQ(+a.amountLimit, 0);
  const HotelReservationRecord& b = hotel.reservations[1];
  // The room is kept twice: the number 12 taken out of the text, and the text "12B" itself as the
  // symbol.
  EXPECT_EQ(+b.room, 12);
  EXPECT_STREQ(b.roomSymbol, "12B");
  EXPECT_STREQ(b.dateFrom, "26.03.01");
  EXPECT_EQ(+b.mealLimit, 3);
  EXPECT_EQ(+b.mealsUsed, 1);
  // Amounts are held in ten-thousandths like the bill's value: 100.00 becomes 1000000 and 60.00
  // becomes 600000, so the limit check can compare them directly.
  EXPECT_EQ(+b.amountLimit, 1000000);
  EXPECT_EQ(+b.amountUsed, 600000);
  // A decimal comma, a date without its time (the whole day).
  const HotelReservationRecord& c = hotel.reservations[2];
  EXPECT_EQ(+c.reservation, 505);
  // 12,50 gives 125000 and 1,5 gives 15000, the same as with a decimal point.
  EXPECT_EQ(+c.amountLimit, 125000);
  EXPECT_EQ(+c.amountUsed, 15000);
  EXPECT_STREQ(c.timeTo, "23:59:59");
  // A long field is cut to the record's width.
  EXPECT_EQ(std::string(hotel.reservations[3].guest), longName.substr(0, 100));
}

// The same 150 reservations are written in each encoding and must read alike. The number is large
// enough to show that reading and searching don't stop after a first batch.
TEST_F(KWHotelTest, EitherEncodingAndManyReservations) {
  const struct {
    const char* name;
    std::string bytes;  // "Żółć" in the file's encoding
  } encodings[] = {{"cp1250", "\xAF\xF3\xB3\xE6"}, {"UTF-8 with its mark", "\xEF\xBB\xBF\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87"}};
  for (const auto& e : encodings) {
    std::string text;
    if (e.bytes.rfind("\xEF\xBB\xBF", 0) == 0) text = "\xEF\xBB\xBF";
    // The three mark bytes belong once at the start of the file. They are cut from the name here,
    // since the name is repeated in each of the 150 lines.
    const std::string name = e.bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? e.bytes.substr(3) : e.bytes;
    // Reservation numbers run from 9001 to 9150, so number 9150 stands at index 149.
    for (int i = 1; i <= 150; ++i)
      text += std::to_string(i) + ";" + name + " " + std::to_string(i) + ";" + std::to_string(9000 + i) +
              ";1;2026-03-01;2026-03-20 10:00\r\n";
    Reservations(text);
    CHotelDialog hotel;
    hotel.ReadConfig();
    ASSERT_EQ(hotel.ReadKWHotelReservations(nullptr), 0) << e.name;
    EXPECT_EQ(+hotel.count, 150) << e.name;
    // Both encodings must end in the same internal bytes, those of the _mz literal, whichever
    // bytes the file held.
    EXPECT_EQ(std::string(hotel.reservations[0].guest), "Żółć 1"_mz) << e.name;
    // The 150th is found.
    OrderHeaderRecord bill = Bill(9150, 10);
    // Starts at -1, which is no valid index, so a search that leaves it unset can't pass for a hit
    // on the first row.
    int index = -1;
    EXPECT_EQ(hotel.FindKWHotelReservation(&bill, &index, 1), 0) << e.name;
    EXPECT_EQ(index, 149) << e.name;
  }
}

// Two failures with different messages: a file that isn't there, and a file that is there but
// lacks the bill's reservation.
TEST_F(KWHotelTest, MissingOrEmptyFilesAreSaid) {
  OrderHeaderRecord bill = Bill(501, 10);
  CHotelDialog hotel;
  HotelReservationRecord found{};
  EXPECT_EQ(hotel.GetBillReservation(&found, &bill, 1), 1);
  // Boxes() closes each message with '|', so the comparison also proves that exactly one box was
  // shown.
  EXPECT_EQ(Boxes(), "Brak pliku wymiany informacji:\n" + exchange_ + "\\Rezerwacje.txt|");
  HostTestClearBoxes(0);
  Reservations("");
  // The reservation is looked up before a transaction line is written. That order keeps a refused
  // bill out of Transakcje.txt, which the last check confirms by the file not existing.
  EXPECT_EQ(Charge(bill, {Item("Kawa", 1000, 8)}), kHotelCancelled);
  EXPECT_EQ(Boxes(), "Brak rezerwacji w pliku Rezerwacje.txt o numerze 501.\nOperacja zakończona niepowodzeniem.|");
  EXPECT_FALSE(std::filesystem::exists(File("Transakcje.txt")));
}

// Answer 0 lets the bill through without a word, answer 2 refuses it with a message. Limits are
// inclusive: 60.00 used plus 40.00 reaches 100.00 and passes, 40.01 does not. With 3 meals
// allowed, 2 used leaves room for this one and 3 used does not. A line without limit fields has no
// limit, so 1000 passes.
TEST_F(KWHotelTest, LimitsOfTheReservation) {
  const struct {
    const char* line;
    double bill;
    int answer;
    const char* said;
  } cases[] = {
      {"1;A;1;1;2026-03-01;2026-03-20 10:00", 1000, 0, ""},
      {"1;A;1;1;2026-03-01;2026-03-20 10:00;0;0;100.00;60.00", 40.00, 0, ""},
      {"1;A;1;1;2026-03-01;2026-03-20 10:00;0;0;100.00;60.00", 40.01, 2,
       "Wartość rachunku + wykorzystane 60.00 przekracza\naktualny limit dla rezerwacji hotelowej (100.00).\n"
       "Operacja zakończona niepowodzeniem."},
      {"1;A;1;1;2026-03-01;2026-03-20 10:00;3;3", 1, 2,
       "Ilość wejść na posiłki przekracza aktualny\nlimit dla rezerwacji hotelowej (3).\nOperacja zakończona "
       "niepowodzeniem."},
      {"1;A;1;1;2026-03-01;2026-03-20 10:00;3;2", 1, 0, ""},
      // From the first day at midnight to the last day at its time.
      {"1;A;1;1;2026-03-10 18:00;2026-03-20 10:00", 1, 0, ""},
      {"1;A;1;1;2026-03-01;2026-03-10 12:00", 1, 0, ""},
      {"1;A;1;1;2026-03-01;2026-03-10 11:59", 1, 2,
       "Rezerwacja nie jest aktualna - zakres dat.\nOperacja zakończona niepowodzeniem."},
      {"1;A;1;1;2026-03-11;2026-03-20 10:00", 1, 2,
       "Rezerwacja nie jest aktualna - zakres dat.\nOperacja zakończona niepowodzeniem."},
  };
  // The dates are tried against the fixed noon of 2026-03-10: an end at 12:00 still holds and
  // 11:59 is over, while a start at 18:00 the same day already counts as begun.
  for (const auto& c : cases) {
    // Boxes gather over the loop, so they are emptied for each case or the next comparison would
    // see the earlier text too.
    HostTestClearBoxes(0);
    Reservations(std::string(c.line) + "\n");
    CHotelDialog hotel;
    hotel.ReadConfig();
    OrderHeaderRecord bill = Bill(1, c.bill);
    int index = -1;
    EXPECT_EQ(hotel.FindKWHotelReservation(&bill, &index, 0), c.answer) << c.line << " " << c.bill;
    EXPECT_EQ(Boxes(), *c.said ? std::string(c.said) + "|" : "") << c.line << " " << c.bill;
  }
}

// Follows one charge through its files: a line per item in Transakcje.txt, the reservation's
// counters rewritten in Rezerwacje.txt, and the products exported to Towary.txt.
TEST_F(KWHotelTest, AChargeWritesTheThreeFiles) {
  demo::ProductWorld world = BarWithTwoReservations();
  world.AddProduct({0, 5, 1, 0, 0, "Żurek; domowy", "ZUR", "", "szt", 125000, 100000});
  ASSERT_TRUE(world.Write());
  OrderHeaderRecord bill = Bill(502, 39.50);
  ASSERT_EQ(Charge(bill, {Item("Zupa; dnia\nnowa", 2000, 12.5, 0), Item("Kawa", 1000, 14.5, 1)}), kHotelCharged);
  // Each line holds reservation, opening date and time, name, price, quantity, value, VAT rate and
  // order number. Quantity 2000 is 2.000, and at 12.50 makes 25.00. A ';' or line end in a name
  // would break the line format, so each becomes a space; "Zupa; dnia" therefore shows two.
  EXPECT_EQ(ReadAll(File("Transakcje.txt")),
            "502;26.03.10;11:30:00;Zupa  dnia nowa;12.50;2.000;25.00;23;12\n"
            "502;26.03.10;11:30:00;Kawa;14.50;1.000;14.50;8;12\n");
  // The reservation's line: one more entry, the value more, ';' after field 9.
  EXPECT_EQ(ReadAll(File("Rezerwacje.txt")),
            "101;Jan Kowalski;501;11;2026-03-01;2026-03-20 10:00\r\n"
            "12B;Firma XYZ;502;12;2026-03-01 14:00;2026-03-15 11:00;3;2;100.00;99.50;\r\n");
  EXPECT_FALSE(std::filesystem::exists(File("Rezerwacje.tmp")));
  // The line holds warehouse, product number, name in Windows 1250, unit, net price, gross price
  // and VAT rate. Net comes first here, though AddProduct takes gross first.
  EXPECT_EQ(ReadAll(File("Towary.txt")), "0;5;\xAFurek  domowy;szt;10.00;12.50;23\n");
  // Towary.txt is left alone while it exists; the bill is charged once.
  WriteAll(File("Towary.txt"), "kept\n");
  // The ident 7002 makes this a bill of its own; with 7001 it would count as the one already
  // charged.
  OrderHeaderRecord second = Bill(501, 5, 7002);
  ASSERT_EQ(Charge(second, {Item("Herbata", 1000, 5)}), kHotelCharged);
  EXPECT_EQ(ReadAll(File("Towary.txt")), "kept\n");
  CHotelDialog hotel;
  EXPECT_EQ(hotel.ChargedBefore(7001), 1);
  EXPECT_EQ(hotel.ChargedBefore(7003), 0);
  // Sending bill 7001 again reports success but appends nothing: the file's size equals its two
  // lines plus the one line of bill 7002.
  EXPECT_EQ(Charge(bill, {Item("Zupa; dnia\nnowa", 2000, 12.5, 0), Item("Kawa", 1000, 14.5, 1)}), kHotelCharged);
  EXPECT_EQ(ReadAll(File("Transakcje.txt")).size(),
            std::string("502;26.03.10;11:30:00;Zupa  dnia nowa;12.50;2.000;25.00;23;12\n"
                        "502;26.03.10;11:30:00;Kawa;14.50;1.000;14.50;8;12\n"
                        "501;26.03.10;11:30:00;Herbata;5.00;1.000;5.00;23;12\n")
                .size());
}


TEST_F(KWHotelTest, ALongProductsFileHoldsEveryProductAsTheShortOne) {
  // Enough products for a file of several kB: each line as printf makes
  // it, the names in Windows 1250 with their ';' blanked.
  demo::ProductWorld world = BarWithTwoReservations();
  std::vector<std::string> expected;
  for (int16_t i = 1; i <= 300; ++i) {
    // The uneven steps give prices that need rounding: for product 1, gross 126234.5 prints as
    // 12.62 and net 100777.7 as 10.08.
    const double gross = 125000 + 1234.5 * i, net = 100000 + 777.7 * i;
    const int16_t vat = i % 2;
    world.AddProduct({0, i, 1, 0, vat, "Żurek; nr " + std::to_string(i) + " ąść", "Z" + std::to_string(i), "", "szt",
                      gross, net});
    char line[200];
    std::snprintf(line, sizeof line, "0;%d;\xAFurek  nr %d \xB9\x9C\xE6;szt;%.2f;%.2f;%s\n", i, i, net / 10000.0,
                  gross / 10000.0, vat ? "8" : "23");
    expected.push_back(line);
  }
  ASSERT_TRUE(world.Write());
  OrderHeaderRecord bill = Bill(502, 12.50);
  ASSERT_EQ(Charge(bill, {Item("Zupa", 1000, 12.5, 0)}), kHotelCharged);
  const std::string text = ReadAll(File("Towary.txt"));
  // Makes sure the file really is long; with a short one the test would prove nothing about
  // writing in bulk.
  ASSERT_GT(text.size(), 8000u);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    // Must stop the test here: npos + 1 wraps to 0, and the loop would start again from the
    // beginning without end.
    ASSERT_NE(end, std::string::npos) << "every line ends";
    lines.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  // Sorting both sides leaves the order out of the comparison, while a lost, doubled or garbled
  // line still shows. The order has its own test below.
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}
// The products file lists group 0's entries first, in the files' order
// (its own products and those it copies from the other groups), then
// what the groups hold besides (an add-on of type 3 outside group 0),
// then the other add-ons; without group 0's copies, group 0's own, then
// each group's, then the add-ons.
TEST_F(KWHotelTest, TheProductsFileFollowsGroupZero) {
  struct Case {
    const char* name;
    bool noCopies;
    std::vector<const char*> order;
  } cases[] = {
      {"with group 0's copies", false, {"0;1;A", "0;2;B", "0;5;E", "1;1;F", "1;2;G", "0;3;C", "0;4;D"}},
      {"without them", true, {"0;2;B", "1;1;F", "0;3;C", "0;5;E", "0;1;A", "1;2;G", "0;4;D"}},
  };
  for (const Case& c : cases) {
    demo::ProductWorld world = BarWithTwoReservations();
    world.AddWarehouse(1, "Kuchnia");
    world.AddProduct({0, 1, 2, 0, 0, "A", "A", "", "szt", 10000, 10000});
    world.AddProduct({0, 2, 0, 0, 0, "B", "B", "", "szt", 10000, 10000});
    world.AddProduct({0, 3, 1, 0, 0, "C", "C", "", "szt", 10000, 10000});
    world.AddProduct({0, 4, 1, 0, 0, "D", "D", "", "szt", 10000, 10000});
    world.AddProduct({0, 5, 1, 0, 0, "E", "E", "", "szt", 10000, 10000});
    world.AddProduct({1, 1, 0, 0, 0, "F", "F", "", "szt", 10000, 10000});
    world.AddProduct({1, 2, 2, 0, 0, "G", "G", "", "szt", 10000, 10000});
    world.AddOption(demo::Option(0, 3, 3));
    world.AddOption(demo::Option(0, 4, 1));
    ASSERT_TRUE(world.Write());
    {
      COpcjeOgolne options;
      // Bit 0x10 of orderOptions turns group 0's copies off. The inner block ends the options
      // object before the text is built, so the setting has to come from what was saved.
      options.Data().local.orderOptions = c.noCopies ? 0x10 : 0;
      ASSERT_EQ(options.Save(), 0);
    }
    const std::string text = KWHotelProductsText();
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      ASSERT_NE(end, std::string::npos) << c.name;
      const std::string line = text.substr(at, end - at);
      // Keeps warehouse, number and the one-letter name: the cut falls one character after the
      // second ';', so "0;1;A;..." becomes "0;1;A".
      lines.push_back(line.substr(0, line.find(';', line.find(';') + 1) + 2));
      at = end + 1;
    }
    EXPECT_EQ(lines, std::vector<std::string>(c.order.begin(), c.order.end())) << c.name;
  }
}

// A charge has several steps, and a failure in a later one can't take back the lines already
// appended. The bill is reported as cancelled, and the next send must resume at the failed step
// instead of beginning anew.
TEST_F(KWHotelTest, AFailedStepAfterTheAppendIsNotChargedAgain) {
  Reservations(kTwoReservations);
  const std::string before = ReadAll(File("Rezerwacje.txt"));
  // The rewrite cannot write beside the file: the reservation file stays whole.
  std::filesystem::create_directories(File("Rezerwacje.tmp"));
  OrderHeaderRecord bill = Bill(501, 10);
  // A folder stands where the temporary file should go, so the rewrite fails after the append:
  // Transakcje.txt has its line although the answer is kHotelCancelled.
  EXPECT_EQ(Charge(bill, {Item("Kawa", 1000, 10)}), kHotelCancelled);
  EXPECT_EQ(ReadAll(File("Rezerwacje.txt")), before);
  const std::string charged = ReadAll(File("Transakcje.txt"));
  EXPECT_EQ(charged, "501;26.03.10;11:30:00;Kawa;10.00;1.000;10.00;23;12\n");
  CHotelDialog hotel;
  // Not whole yet: the closing sends again, and the send goes on from its step.
  EXPECT_EQ(hotel.ChargedBefore(bill.IdentDok), 0);
  // The next try goes on with the rewrite; the lines stay appended once.
  std::filesystem::remove(File("Rezerwacje.tmp"));
  EXPECT_EQ(Charge(bill, {Item("Kawa", 1000, 10)}), kHotelCharged);
  EXPECT_EQ(ReadAll(File("Transakcje.txt")), charged);
  // The line had only six fields, so the missing ones are filled in: no meal limit, 1 meal used,
  // no amount limit, 10.00 used. Searching from position 0 tests for a prefix and also shows that
  // the second line follows directly.
  EXPECT_EQ(ReadAll(File("Rezerwacje.txt")).rfind("101;Jan Kowalski;501;11;2026-03-01;2026-03-20 10:00;;1;;10.00;\r\n12B;", 0),
            0u);
  // Products that cannot be written: said, and the next try writes only them.
  std::filesystem::remove(File("Towary.txt"));
  // The same trick for the products file; Towary.txt is removed first because an existing one
  // would not be written again.
  std::filesystem::create_directories(File("Towary.txt.tmp"));
  OrderHeaderRecord other = Bill(502, 1, 7010);
  EXPECT_EQ(Charge(other, {Item("Woda", 1000, 1)}), kHotelCancelled);
  std::filesystem::remove(File("Towary.txt.tmp"));
  // Taken after the failed try, when this bill is already counted in the reservation. The repeat
  // must leave the file the same, or the meal and the amount would be counted twice.
  const std::string reservations = ReadAll(File("Rezerwacje.txt"));
  EXPECT_EQ(Charge(other, {Item("Woda", 1000, 1)}), kHotelCharged);
  EXPECT_EQ(ReadAll(File("Rezerwacje.txt")), reservations);
  EXPECT_TRUE(std::filesystem::exists(File("Towary.txt")));
}

// Rows count from 0, so choosing row 1 takes reservation 502. Leaving with Esc changes the answer
// to 1, but the bill's reservation, room and limit are filled in both cases; a caller has to go by
// the answer.
TEST_F(KWHotelTest, TheChooserStoresTheHighlightedReservation) {
  Reservations(kTwoReservations);
  const struct {
    const char* script;
    int answer;
  } cases[] = {{"choose 16641 1\nkey F12\n", 0}, {"choose 16641 1\nkey Esc\n", 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    OrderHeaderRecord bill{};
    CHotelDialog hotel;
    EXPECT_EQ(hotel.ChooseReservation(&bill), c.answer) << c.script;
    EXPECT_EQ(+bill.IdRezerwacjiHotel, 502) << c.script;
    EXPECT_EQ(+bill.NrPokoju, 12) << c.script;
    EXPECT_EQ(+bill.LimitKwoty, 1000000) << c.script;
    // The row text the list draws, one column per '\r': room symbol, guest, first day, end with
    // the time before the date, amount limit and amount used, then meal limit and meals used.
    EXPECT_EQ(std::string(hotel.HandleEvent23(1)), "12B\rFirma XYZ\r2026.03.01\r11:00 2026.03.15\r100.00\r60.00\r3\r1\r");
    // Takes the script away so that it can't drive the dialog of the next case.
    HostTestSetDialogScript(nullptr);
  }
}

}  // namespace
