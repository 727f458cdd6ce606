// The order window's command table, function keys, typed input, captions
// and the table-number prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "hostapi/card_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/floor/stoliki.h"
#include "module/buttons/order_captions.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_input.h"
#include "module/orders/tests/order_fixture.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

// Money in the order header is held in ten-thousandths: 123.45 * M stored in Wartosc comes back
// from FillOrderButtonState as 123.45.
constexpr double M = 10000.0;

// The table is three empty records with id -1, then the entries 0 to 95, then a closing record
// with id 0. OrderCommandCount gives 95, which is the number of the last entry and not how many
// entries there are.
TEST(OrderCommands, TableHasEmptyRecordsCommandsAndAnEnd) {
  const OrderCommand* t = OrderCommandTable();
  // One picture for each leading empty record, so this array has to grow with
  // kOrderCommandLeadingEmpty or the loop below reads past it.
  const int pictures[] = {0x6E05, 0x6E4F, 0x6DC5};
  for (int i = 0; i < kOrderCommandLeadingEmpty; ++i) {
    EXPECT_EQ(t[i].id, -1);
    EXPECT_EQ(t[i].picture, pictures[i]);
    EXPECT_EQ(t[i].caption, nullptr);
  }
  const OrderCommand& end = t[kOrderCommandLeadingEmpty + kOrderCommandEntries];
  EXPECT_EQ(end.id, 0);
  EXPECT_EQ(end.caption, nullptr);
  EXPECT_EQ(OrderCommandCount(), 95);

  std::set<int> ids;
  for (int n = kOrderCommandLeadingEmpty; n < kOrderCommandLeadingEmpty + kOrderCommandEntries; ++n) {
    const OrderCommand* c = GetOrderCommand(n);
    // ASSERT and not EXPECT, because the next lines dereference the record.
    ASSERT_NE(c, nullptr);
    // The ids have to be unique because FindOrderCommand picks a record by its id alone;
    // insert().second turns false at the first repeat.
    EXPECT_TRUE(ids.insert(c->id).second) << std::hex << c->id;
    EXPECT_EQ(c->zero, 0);
  }
  // GetOrderCommand gives null below the table and also at the closing record, although that
  // record exists in memory and was read directly above.
  EXPECT_EQ(GetOrderCommand(-1), nullptr);
  EXPECT_EQ(GetOrderCommand(kOrderCommandLeadingEmpty + kOrderCommandEntries), nullptr);
  EXPECT_FALSE(ids.count(kCmdTaken));

  struct Row {
    int entry, id, picture, picture2;
    const char* caption;
  } rows[] = {
      {0, 0x45C1, 0x402C, -1, "\001c\001Przyciski"},
      {1, 0x4401, 0x4107, 0x6D9B, "\001c\001Wyjście"_mz},
      {31, 0x414B, -1, -1, "\001c\001 1/2"},
      {54, 0x417E, -1, -1, "\001c\001 Zamknij bonem\nbez fiskalizacji"},
      {63, 0x4187, 0x6E2A, 0x6D89, "\001c\001 Wyślij\nna TV"_mz},
      {95, 0x41B2, -1, -1, "\001c\001Które\ndrukarki"_mz},
  };
  for (const Row& r : rows) {
    // GetOrderCommand counts from the first empty record, so entry 31 is asked for as 31 + 3 = 34.
    const OrderCommand* c = GetOrderCommand(r.entry + kOrderCommandLeadingEmpty);
    EXPECT_EQ(c->id, r.id) << r.entry;
    EXPECT_EQ(c->picture, r.picture) << r.entry;
    EXPECT_EQ(c->picture2, r.picture2) << r.entry;
    EXPECT_STREQ(c->caption, r.caption) << r.entry;
  }
  // Entry 93 lies among the commands and still has no caption, so a null caption must not be taken
  // as the end of the table.
  EXPECT_EQ(GetOrderCommand(93 + 3)->caption, nullptr);
  // Hard spaces are the code page's byte 0xFF.
  EXPECT_EQ(std::string(GetOrderCommand(2 + 3)->caption), std::string("\001c\001Zamówienie do"_mz) + "\xFF" "kuchni");
  EXPECT_STREQ(GetOrderCommand(1 + 3)->tooltip, "Opuszczenie\nbieżącego\nzamówienia"_mz);
}

class OrderWindow : public OrderDialogTest {};

// A setting is an index into the whole command table, empty records included: setting 4 means
// entry 4 - 3 = 1, whose id is 0x4401. Zero and anything from the closing record on give 0, while
// settings that hit an empty record give that record's id, -1.
TEST_F(OrderWindow, FunctionKeysTakeTheirCommandsFromTheSettings) {
  CZamowienie2 w;
  // This points into the window's own settings record, so what a case writes here is what
  // CommandForKey reads.
  uint16_t* keys = w.opcjeOkna.Record().keyCommands;
  struct Case {
    int key;
    // F1 to F10 step the key's high byte from 0x3B to 0x44 and take slots 0 to 9: 0x3F is four
    // steps on, so F5 has slot 4. F11 and "@" lie outside that run and take slots 10 and 11. A
    // non-zero low byte, as in 0x3B01, means it is no function key.
    int slot;
    int setting;
    int expected;
  } cases[] = {
      {0x3F00, 4, 0, 0},                 // F5 off
      {0x3F00, 4, 3, 0x45C1},            // the set switch, entry 0
      {0x3F00, 4, 4, 0x4401},            // entry 1
      {0x3F00, 4, 1, -1},                // an empty record: nothing handles it
      {0x3F00, 4, 999, 0},               // beyond the table: the key stays off
      {0x3F00, 4, 3 + 96, 0},            // the closing record is no command
      {0x3B00, 0, 5, 0x419B},            // F1
      {0x4400, 9, 98, 0x41B2},           // F10, the last entry
      {0x8500, 10, 6, 0x419C},           // F11
      {0x0040, 11, 7, 0x419E},           // "@"
      {0x3B01, -1, 0, 0x3B01},           // not a function key: unchanged
      {0x4500, -1, 0, 0x4500},
      {'a', -1, 0, 'a'},
  };
  for (const Case& c : cases) {
    // All twelve slots are cleared first, so an expected id can come only from the slot this case
    // fills.
    std::memset(keys, 0, 12 * sizeof(uint16_t));
    // Slot -1 marks a key that has no slot; writing it would land before the array.
    if (c.slot >= 0) keys[c.slot] = static_cast<uint16_t>(c.setting);
    EXPECT_EQ(w.CommandForKey(c.key), c.expected) << std::hex << c.key << " " << std::dec << c.setting;
  }
}

// The result is a sum of bits: 1 code, 2 quantity, 4 price, 8 percent, 16 "Suma:", 32 "Dopłata:",
// 64 "Reszta:". So "1.5*3.25/xKAWA" gives 1 + 2 + 4 = 7. Refused text gives -1 and is cut just
// before the character that could not be read, but values read earlier stay set: "2*3*" leaves the
// text "2*3" and the quantity 2000.
TEST(OrderInput, ReadsQuantityPricePercentAndCode) {
  struct Case {
    const char* text;
    int flags;
    const char* code;
    // Quantities are in thousandths, so 1.5 is 1500, while price and percent are in
    // ten-thousandths, so 3.25 is 32500 and 10% is 100000.
    int32_t quantity;
    double price, percent;
    const char* left;  // the text after the call
  } cases[] = {
      {"2*PIZ1", 3, "PIZ1", 2000, -1, -1, "2*PIZ1"},
      {"10%PIZ1", 9, "PIZ1", -1, -1, 100000, "10%PIZ1"},
      {"2*3*", -1, "", 2000, -1, -1, "2*3"},
      {"Reszta: 50", 65, "50", -1, -1, -1, "Reszta: 50"},
      {"Suma:", 16, "", -1, -1, -1, "Suma:"},
      {"Dopłata: 2*"_mz, 34, "", 2000, -1, -1, "Dopłata: 2*"_mz},
      {"  \t ", 0, "", -1, -1, -1, "  \t "},
      {"", 0, "", -1, -1, -1, ""},
      {"1.5*3.25/xKAWA", 7, "KAWA", 1500, 32500, -1, "1.5*3.25/xKAWA"},
      {"12,5*", -1, "", -1, -1, -1, "12"},
      {"2*-", 3, "-", 2000, -1, -1, "2*-"},
      {"-", 1, "-", -1, -1, -1, "-"},
      {"-5", -1, "", -1, -1, -1, ""},
      {"*KAWA", -1, "", -1, -1, -1, ""},
      {"3*2%2*x", -1, "", 3000, -1, 20000, "3*2%2"},
      {"2* ZUPA", 3, " ZUPA", 2000, -1, -1, "2* ZUPA"},
      {"2*żur"_mz, 3, "żur"_mz, 2000, -1, -1, "2*żur"_mz},
      {"2*#12", 3, "#12", 2000, -1, -1, "2*#12"},
      {"2*!", -1, "", 2000, -1, -1, "2*"},
  };
  for (const Case& c : cases) {
    // The parser shortens refused text in place, so it needs a writable copy and not the literal.
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.text);
    char code[32] = "";
    // Starting from -1 shows which outputs the parser left alone; zero could be mistaken for a
    // value it had read.
    int32_t quantity = -1;
    double price = -1, percent = -1;
    EXPECT_EQ(ParseOrderInput(text, code, sizeof code, &quantity, &price, &percent), c.flags) << c.text;
    EXPECT_STREQ(code, c.code) << c.text;
    EXPECT_EQ(quantity, c.quantity) << c.text;
    EXPECT_EQ(price, c.price) << c.text;
    EXPECT_EQ(percent, c.percent) << c.text;
    EXPECT_STREQ(text, c.left) << c.text;
  }
}

// The buffer of 21 holds 20 characters and the terminator, and the other 280 are dropped without
// turning the result into a refusal. Null is accepted for price and percent here, where the text
// holds neither.
TEST(OrderInput, LongBurstIsCutToTheCodeBuffer) {
  std::string burst = "3*" + std::string(300, 'A');
  char code[21] = {};
  int32_t quantity = 0;
  EXPECT_EQ(ParseOrderInput(burst.data(), code, sizeof code, &quantity, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(code), std::string(20, 'A'));
  EXPECT_EQ(quantity, 3000);
}

TEST_F(OrderWindow, ButtonStateFromAHeader) {
  TableButtonState s;
  // The block is filled with a pattern so that any byte FillOrderButtonState fails to write shows
  // in the memcmp below. With no label and an empty header the whole structure has to come out
  // zero.
  std::memset(&s, 0x5A, sizeof s);
  OrderHeaderRecord h{};
  EXPECT_EQ(FillOrderButtonState(&s, nullptr, &h), &s);
  TableButtonState zero{};
  EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);

  std::memcpy(h.DataOtwarcia, "26.12.19", 9);
  std::memcpy(h.GodzOtwarcia, "12:30:00", 9);
  std::memcpy(h.WynosGodz, "14:05", 6);
  h.StatusZam = 0x101;
  h.Wartosc = 123.45 * M;
  h.NrZamowienia = 12;
  h.NrSali = 2;
  h.NrKierowcy = 3;
  h.IdRezerwacjiHotel = 77;
  h.WynosSposobDostawy = 4;
  // The source is longer than the field, so the copy fills it to the last byte. The reader must
  // stop at a length, not at a terminator: the description ends after 20 characters.
  std::memcpy(h.Opis, "okno przy barze i dalej", sizeof h.Opis);  // no NUL inside the field
  std::snprintf(h.WynosAdres, sizeof h.WynosAdres, "%s", "  Długa 5"_mz);
  std::snprintf(h.WynosNazwa, sizeof h.WynosNazwa, "Jan Kowalski Nowak ");
  std::snprintf(h.WynosSymbol, sizeof h.WynosSymbol, "600100200");
  // Podsumowanie is filled to its end and the byte after it is set to 'q'. The remark must hold
  // exactly the p's; a reader searching for a terminator would carry the q along.
  std::memset(h.Podsumowanie, 'p', sizeof h.Podsumowanie);  // runs into the next fields
  h.reserved546[0] = 'q';
  FillOrderButtonState(&s, "ANNA MARIA KOWALSKA-NOWAKOWSKA-ZIELIŃSKA"_mz, &h);
  // The unary plus passes the macro a copy of the field's value instead of a reference to the
  // field.
  EXPECT_EQ(+s.status, 0x101u);
  EXPECT_EQ(+s.amount, 123.45);
  EXPECT_EQ(+s.orderNumber, 12);
  EXPECT_EQ(+s.hall, 2);
  EXPECT_EQ(+s.driver, 3);
  EXPECT_EQ(+s.hotelReservation, 77);
  EXPECT_EQ(+s.deliveryMode, 4);
  int64_t opened = 0, delivery = 0;
  ASSERT_EQ(HostParseDate("26.12.19", "12:30:00", &opened), 1);
  // The delivery field holds only an hour, so the expected time joins it to the opening date.
  // HostParseDate takes the year with two or four digits, and from 12:30 to 14:05 is 95 minutes,
  // or 5700 seconds.
  ASSERT_EQ(HostParseDate("2026.12.19", "14:05", &delivery), 1);
  EXPECT_EQ(+s.openedAt, opened);
  EXPECT_EQ(+s.takeawayTime, delivery);
  EXPECT_EQ(delivery - opened, 95 * 60);
  EXPECT_EQ(+s.secondTime, 0);
  // The first letter is kept, the rest is lowered, and the label is cut at 30 characters.
  EXPECT_STREQ(s.label, "Anna maria kowalska-nowakowska");
  EXPECT_STREQ(s.description, "okno przy barze i da");
  // The address loses its leading spaces, then a space and the customer's name follow, and the
  // joined text is cut at 25 characters, here inside "Nowak".
  EXPECT_STREQ(s.takeawayAddress, "Długa 5 Jan Kowalski Nowa"_mz);
  EXPECT_STREQ(s.takeawaySymbol, "600100200");
  EXPECT_EQ(std::string(s.remark), std::string(sizeof h.Podsumowanie, 'p'));
}

// The change is the payments less the order's total and is negative while money is still owed: 100
// + 30 - 120 = 10, but 100 - 120 = -20. The amount returned and the one stored in Reszta have to
// agree.
TEST_F(OrderWindow, ChangeOfThePaymentsIsStoredInTheHeader) {
  CZamowienie2 w;
  Put(w, 0, {Line("obiad", 1, 1000, 120 * M)});
  struct Case {
    double cash, card, euro;
    double change;
  } cases[] = {{100 * M, 0, 0, -20 * M}, {100 * M, 30 * M, 0, 10 * M}, {0, 0, 0, -120 * M}};
  for (const Case& c : cases) {
    OrderHeaderRecord* h = CRachunki::Current();
    // The same header serves all the cases, so every payment is written each time, zeros included;
    // otherwise the card's 30 would remain in the third case.
    h->Gotowka = c.cash;
    h->Karta = c.card;
    h->Euro = c.euro;
    EXPECT_EQ(w.ShowChangeText(), c.change);
    EXPECT_EQ(+h->Reszta, c.change);
  }
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// Two ticks show the table and number, the next two the description: ticks 0 and 1, then 2 and 3,
// then 4 starts again. Without a description the title stays put. Table 0 drops the table, and the
// order number is padded to four digits.
TEST_F(OrderWindow, TitleAlternatesWithTheDescription) {
  CZamowienie2 w;
  w.orderNumber = 12;
  struct Case {
    int table;
    uint32_t status;
    const char* description;
    int ticks;
    const char* title;
  } cases[] = {
      {5, 0, "", 2, "\001c\001Stolik 5\n#0012"},
      {5, 0, "urodziny", 0, "\001c\001Stolik 5\n#0012"},
      {5, 0, "urodziny", 1, "\001c\001Stolik 5\n#0012"},
      {5, 0, "urodziny", 2, "\001c\001urodziny"},
      {5, 0, "urodziny", 3, "\001c\001urodziny"},
      {5, 0, "urodziny", 4, "\001c\001Stolik 5\n#0012"},
      {0, 0, "", 0, "\001c\001#0012"},
      {3, kOrderTakeaway, "", 0, "\001c\001Dostawa do domu3\n#0012"},
      {0, kOrderTakeaway, "", 0, "\001c\001Dostawa do domu\n#0012"},
  };
  for (const Case& c : cases) {
    w.tableNumber = c.table;
    w.status = c.status;
    std::snprintf(w.opis, sizeof w.opis, "%s", c.description);
    w.windowTicks = c.ticks;
    EXPECT_EQ(w.TitleText(), c.title) << c.table << " " << c.ticks;
  }
}

// Table numbers may repeat between halls, so a number is accepted only if one hall has it: 9 leads
// to hall 4, while 7 is in halls 2 and 3 and is refused. The hall and table are held in the window
// and in the header, and both copies have to change together or not at all.
TEST_F(OrderWindow, TablePromptKeepsHallAndTableUnlessANumberIsTaken) {
  {
    // The tables are written through a separate object, which is closed before the window is
    // created.
    CStoliki s;
    ASSERT_EQ(s.Open(1), 1);
    for (auto [hall, table] : {std::pair{1, 5}, {2, 7}, {3, 7}, {4, 9}}) {
      TableRecord r{};
      r.hall = static_cast<int16_t>(hall);
      r.table = static_cast<int16_t>(table);
      r.slot = 1;
      ASSERT_GE(s.SaveTable(&r), 0);
    }
    s.Close();
  }
  CZamowienie2 w;
  struct Case {
    int typed;  // -1 cancel
    int result, hall, table;
    int boxes;
  } cases[] = {
      {-1, -1, 1, 5, 0},  // cancelled: the order keeps its table
      {7, -1, 1, 5, 1},   // in two halls: refused, said, nothing changed
      {12, -1, 1, 5, 1},  // no such table
      {9, 9, 4, 9, 0},
      {0, 0, 0, 0, 0},    // no table: no hall either
  };
  for (const Case& c : cases) {
    // Every case starts again from hall 1, table 5, in the window and in the header, so an
    // unchanged pair proves that a refusal touched neither.
    w.tableNumber = 5;
    w.stoliki.currentHall = 1;
    OrderHeaderRecord* h = CRachunki::Current();
    h->NrSali = 1;
    h->NrStolika = 5;
    HostTestClearBoxes(0);
    HostTestQueueNumberPad(c.typed);
    // Cancelling and refusing both return -1; only the message box tells them apart. Zero is a
    // valid answer and means the order has no table.
    EXPECT_EQ(w.AskTableNumber(), c.result) << c.typed;
    EXPECT_EQ(w.stoliki.currentHall, c.hall) << c.typed;
    EXPECT_EQ(w.tableNumber, c.table) << c.typed;
    EXPECT_EQ(+h->NrSali, c.hall) << c.typed;
    EXPECT_EQ(+h->NrStolika, c.table) << c.typed;
    EXPECT_EQ(HostTestBoxCount(0), c.boxes) << c.typed;
  }
  EXPECT_STREQ(HostTestShownReport(3), "Podaj numer stolika");
}

// Asking for the mode already shown switches it off. Mode 6 returns 2 when switched on and mode 8
// returns 1; zero means either switched off or refused because the panel is busy. The look of
// kCmdBill changes in the shared command table, outside the window object, so it has to be
// restored at the end.
TEST_F(OrderWindow, BillPanelSwitchesBetweenItsModes) {
  CZamowienie2 w;
  HostPanelMode(0);
  HostTestSetPanelBusy(1);
  EXPECT_EQ(w.SetBillPanelMode(6), 0);
  HostTestSetPanelBusy(0);
  // This would return 0 if the refused call above had already recorded mode 6, since the second
  // request would then switch it off.
  EXPECT_EQ(w.SetBillPanelMode(6), 2);
  EXPECT_STREQ(FindOrderCommand(kCmdBill)->caption, "\001c\001Rachunek");
  EXPECT_EQ(w.SetBillPanelMode(6), 0);
  EXPECT_EQ(w.SetBillPanelMode(8), 1);
  EXPECT_STREQ(FindOrderCommand(kCmdBill)->caption, "\001c\001Rachunek szczegółowo"_mz);
  EXPECT_EQ(FindOrderCommand(kCmdBill)->picture, 28165);
  EXPECT_EQ(w.SetBillPanelMode(8), 0);
  EXPECT_EQ(w.SetBillPanelMode(6), 2);
  EXPECT_EQ(FindOrderCommand(kCmdBill)->picture, 17165);
  // The table's original look comes back for the next test.
  SetOrderCommandLook(kCmdBill, "\001c\001Rachunek", 0x430D, 0x6DE3);
}

}  // namespace
}  // namespace mesora::test

#include "module/order_commands/weights.h"

namespace mesora::test {
namespace {

// In the hint a negative quantity is worded as a return and zero is left out. The price has two
// decimals, while the quantity has no trailing zeros.
TEST_F(OrderWindow, EntryCaptionNipCaptionAndPriceLevels) {
  CZamowienie2 w;
  struct Hint {
    double quantity, price;
    const char* hint;
  } hints[] = {
      {-2, 0, "\005ZWROT: -2\001"},
      {3, 0, "\005ILOŚĆ: 3\001"_mz},
      {0, 0, ""},
      {0, 12.5, "\005CENA: 12.50\001"},
      {0.5, 4, "\005CENA: 4.00   ILOŚĆ: 0.5\001"_mz},
  };
  for (const Hint& h : hints) {
    w.enteredQuantity = h.quantity;
    w.enteredPrice = h.price;
    w.SetEntryCaption("KAWA", 1);
    EXPECT_EQ(w.entryHint, std::string(h.hint)) << h.hint;
    EXPECT_STREQ(w.typedEntry, "KAWA");
  }
  // 28 characters take only 2 of 5 more; a full entry takes none.
  w.SetEntryCaption("1234567890123456789012345678", 0);
  // The result is 1 as soon as part of the text fits, so it does not promise that all of it was
  // taken.
  EXPECT_EQ(w.AppendEntryText("abcde"), 1);
  EXPECT_STREQ(w.typedEntry, "1234567890123456789012345678ab");
  EXPECT_EQ(w.AppendEntryText("x"), 0);
  w.SetEntryCaption("", 0);
  // One key code can add more than one character: this one puts in both letters of the currency
  // mark.
  EXPECT_EQ(w.AppendEntryKey(-0x5B00), 1);
  EXPECT_STREQ(w.typedEntry, "zł"_mz);

  // The NIP caption: changed once, then the same.
  EXPECT_EQ(w.UpdateNipButton(), 1);
  EXPECT_EQ(w.UpdateNipButton(), 0);
  std::snprintf(w.takeawayTaxId, sizeof w.takeawayTaxId, "%s", "5260250274");
  EXPECT_EQ(w.UpdateNipButton(), 1);
  EXPECT_STREQ(w.nipCaption, "\001c\001NIP:\n5260250274");

  struct Level {
    uint16_t allowed;
    int defaultLevel, expected;
  } levels[] = {{0x0002, 0, 1}, {0x0008, 0, -1}, {0x0008, 3, 3}, {0x0005, 1, 0}, {0, 0, -1}};
  // Bit n of allowedPrices permits level n. A permitted default wins: 0x0008 has bit 3, so default
  // 3 gives 3. Otherwise a lower level can step in: 0x0005 with default 1 gives 0, and 0x0002 with
  // default 0 gives 1. Level 3 is not used that way, so 0x0008 with default 0 gives -1.
  for (const Level& l : levels) {
    w.windowOperator.allowedPrices = l.allowed;
    w.opcjeOkna.Data().local.defaultPriceLevel = static_cast<uint16_t>(l.defaultLevel);
    EXPECT_EQ(w.DefaultAllowedPriceLevel(), l.expected) << l.allowed << " " << l.defaultLevel;
  }
  // The size passed counts the terminator: in four bytes "ab" has room for one more character, and
  // the next is refused with the text left as it was.
  char text[4] = "ab";
  EXPECT_EQ(AppendCharToText(text, 'c', 4), 1);
  EXPECT_EQ(AppendCharToText(text, 'd', 4), 0);
  EXPECT_STREQ(text, "abc");
  EXPECT_DOUBLE_EQ(ParseEnteredNumber("12.5x"), 12.5);
}

// The discount here is in thousandths of a percent, so 10000 prints as 10.00%, unlike
// ParseOrderInput, where 10% is 100000. A delivery text takes the first line and pushes discount
// and payment onto one line without the "Rabat:" heading. The card's holder appears when no
// payment method is set. Delivery method 0 gives "Dowóz" only for a takeaway order, but 3 gives
// "Kurier" even without that status.
TEST_F(OrderWindow, BackgroundCaptionsTellDiscountPaymentAndCard) {
  CZamowienie2 w;
  HostTestSetPaymentFormName(1, "Gotówka"_mz);
  HostTestSetPaymentFormName(12, "Karta");
  struct Case {
    int discount, payment, delivery;
    uint32_t status;
    const char* card;
    const char* text;
  } cases[] = {
      {10000, 1, 0, 0, "", "Rabat:\n10.00%\nGotówka"_mz},
      {10000, 0, 0, 0, "K77", "Rabat:\n10.00%\nK77"},
      {2500, 12, 2, kOrderTakeaway, "", "Odbiór osobisty\n2.50% Karta"_mz},
      {0, 12, 0, kOrderTakeaway, "", "Dowóz\nKarta"_mz},
      {0, 0, 0, 0, "", ""},
      {0, 1, 3, 0, "", "Kurier\nGotówka"_mz},
  };
  for (const Case& c : cases) {
    w.paymentMethod = static_cast<int16_t>(c.payment);
    w.takeawayDeliveryMethod = static_cast<int16_t>(c.delivery);
    w.status = c.status;
    // The card is emptied between cases, or the holder from the second case would still be there
    // in the later ones.
    w.cardBlock = CardRecord{};
    std::snprintf(w.cardBlock.holder, sizeof w.cardBlock.holder, "%s", c.card);
    EXPECT_EQ(w.DiscountCaptionText(c.discount), std::string(c.text)) << c.text;
  }
  // The customer caption: holder, the card's further texts, the delivery.
  w.status = kOrderTakeaway;
  w.takeawayDeliveryMethod = 0;
  std::snprintf(w.cardBlock.holder, sizeof w.cardBlock.holder, "%s", "Jan Nowak");
  std::snprintf(w.cardBlock.text162, sizeof w.cardBlock.text162, "%s", "VIP");
  std::snprintf(w.cardBlock.text62, sizeof w.cardBlock.text62, "%s", "ul. Polna 1");
  EXPECT_EQ(w.CustomerCaptionText(), std::string("Jan Nowak\nVIP\nul. Polna 1\nDowóz"_mz));
  // The payment names are kept by the host and not by the window, so they outlive this window and
  // are reset here.
  HostTestSetPaymentFormName(1, nullptr);
  HostTestSetPaymentFormName(12, nullptr);
}

TEST_F(OrderWindow, ArmingOneItemCommandDisarmsTheOthersButItsFamily) {
  struct Case {
    std::vector<int> pressed;
    std::vector<int> armed;  // armed afterwards
  } cases[] = {
      {{16735, 16800}, {16800}},                 // weight by barcode after the line to the kitchen
      {{16801, 16812, 16813}, {16801, 16812, 16813}},  // the weight commands stay together
      {{16801, 16812, 16735}, {16735}},
      {{16736, 16738}, {16736, 16738}},          // the two timers
      {{16736, 16738, 12}, {12}},
      {{16735, 16735}, {}},                      // pressed again: disarmed
      {{16772, 4711}, {16772}},                  // a command that never arms changes nothing
  };
  for (const Case& c : cases) {
    // A new window for each case, so that nothing armed by an earlier one remains.
    CZamowienie2 w;
    w.orderingPosition = 3;
    for (int id : c.pressed) w.ToggleArmed(id);
    std::vector<int> armed;
    // The armed ids are collected in the order of this list, not in the order they were pressed,
    // and the expected lists have to follow it.
    for (int id : {16800, 16801, 16812, 16813, 16735, 16714, 16778, 16739, 16736, 16738, 16761, 16767, 16772, 16773,
                   16818, 12})
      if (w.IsArmed(id)) armed.push_back(id);
    EXPECT_EQ(armed, c.armed) << c.pressed.front();
  }
  CZamowienie2 w;
  w.ToggleArmed(16772);
  w.orderingPosition = 4;
  // Zero names no command to keep, so everything is disarmed, and the line ordering position goes
  // back to 0 with it.
  w.DisarmOtherModes(0);
  EXPECT_EQ(w.armedMask, 0u);
  EXPECT_EQ(w.orderingPosition, 0);  // line ordering starts again
}

// The first character is handed in and the rest come from the key queue. The result is the closing
// key, 0 when reading stopped early, or -1 when a foreign key was posted back. Silence of 249 ms
// is still within a code and 250 ms ends it. In each case the buffer keeps what was read.
TEST_F(OrderWindow, AScannersCodeEndsWithItsKeyAndAPauseStopsIt) {
  struct Key {
    int key, pause;
  };
  struct Case {
    int first;
    std::vector<Key> keys;
    int result;
    const char* read;
    const char* posted;
  } cases[] = {
      {'5', {{'9', 5}, {'0', 5}, {'1', 5}, {'\r', 5}}, '\r', "5901", ""},
      {'2', {{'*', 5}, {'P', 5}, {-0x5B00, 5}, {'=', 5}}, '=', "2*Pzł"_mz, ""},
      // A pause of 250 ms: the code is incomplete, what came stays.
      {'5', {{'9', 5}, {-1, 250}, {'\r', 5}}, 0, "59", ""},
      {'5', {{-1, 249}, {'\r', 0}}, '\r', "5", ""},
      // Another key goes back to the window.
      {'5', {{0x3B00, 5}}, -1, "5", "3B00;"},
      // Text the window cannot read stops at once.
      {'2', {{'*', 5}, {'3', 5}, {'*', 5}, {'\r', 5}}, 0, "2*3*", ""},
  };
  CZamowienie2 w;
  for (const Case& c : cases) {
    HostTestFixClock(1800000000);
    // Some cases stop with their Enter still queued, so the queue and the posted keys are reset
    // before the next case.
    HostTestQueueKey(-2, 0);
    HostTestPostedKeys(1);
    for (const Key& k : c.keys) HostTestQueueKey(k.key, k.pause);
    // The old content must disappear: the buffer has to begin with the character handed in.
    char buffer[31] = "x";
    EXPECT_EQ(w.ReadScannerInput(buffer, c.first, sizeof buffer), c.result) << c.read;
    EXPECT_STREQ(buffer, c.read);
    EXPECT_STREQ(HostTestPostedKeys(1), c.posted) << c.read;
  }
  // No room left: stopped.
  HostTestQueueKey(-2, 0);
  HostTestQueueKey('2', 1);
  HostTestQueueKey('3', 1);
  // Three bytes hold two characters and the terminator, so "12" fits and the 3 stops the reading.
  char small[3] = {};
  EXPECT_EQ(w.ReadScannerInput(small, '1', sizeof small), 0);
  EXPECT_STREQ(small, "12");
  HostTestQueueKey(-2, 0);
  HostTestReleaseClock(0);
}

// The second runs from the first character and later typing does not extend it: "20" at 0 ms and
// "0" at 999 ms are both gone at 1000 ms, and "77" then begins a new second.
TEST_F(OrderWindow, ScanOnlyEntryWipesSlowTyping) {
  struct Case {
    const char* script;
    const char* code;
  } cases[] = {
      // A reader's code with its Enter inside the second: taken whole.
      {"focus 16641\ntype \"2001234500017\"\nkey F12\n", "2001234500017"},
      // Typed slowly: a second after its first character the field is
      // empty; the next character starts a new second.
      {"focus 16641\ntype \"20\"\ntick 999\ntype \"0\"\ntick 1\nexpect-text 16641 \"\"\ntype \"77\"\nkey F12\n", "77"},
      {"focus 16641\ntype \"20\"\ntick 1000\nkey F12\n", ""},
  };
  for (const Case& c : cases) {
    // The clock stands still between the steps: only a tick moves it.
    HostTestFixClock(1800000000);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    char code[64] = "x";
    CSzybkieWczytanieWagiDialog dialog(code, sizeof code);
    // ReadCode returns 0 even when the field was wiped, so an empty read shows only in the buffer,
    // which must lose its "x".
    EXPECT_EQ(dialog.ReadCode(), 0) << c.script;
    EXPECT_STREQ(code, c.code) << c.script;
    // A failed expect-text step does not stop the script; its message is collected and has to be
    // checked here.
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
  }
}

}  // namespace
}  // namespace mesora::test

#include "module/core/register_catalogue.h"
#include "module/order_lists/components_chooser.h"

namespace mesora::test {
namespace {

class SetComponentPages : public OrderDialogTest {
 protected:
  // The catalogue is local to the test body and is already destroyed when this runs, so its hooks
  // are taken out before the base class tears down the rest.
  void TearDown() override {
    RemoveCatalogueHooks();
    OrderDialogTest::TearDown();
  }
};

TEST_F(SetComponentPages, PagesKeepTheirTicksGoingBackAndTheChoiceIsTakenInPageOrder) {
  CTowaryGastro catalogue{CatalogueSettings{}};
  for (int16_t id = 1; id <= 6; ++id) {
    ProductEntry e{};
    std::snprintf(e.name, sizeof e.name, "Produkt %d", id);
    std::snprintf(e.symbol, sizeof e.symbol, "S%d", id);
    e.productId = id;
    e.group = 1;
    catalogue.AddToGroup(&e, 1, 1);
  }
  // ChooseSetComponents rewrites the record in place, so each part builds its own. The page breaks
  // split the slots into the pages 1 and 2, 3 and 4, 5 and 6.
  auto set = [] {
    ProductSetRecord r{};
    r.productId = 50;
    const ComponentSlot slots[] = {{0, 1, 0, 1000}, {0, 2, 0, 1000}, {0, 0, kComponentPageBreak, 0},
                                   {0, 3, 0, 1000}, {0, 4, 0, 1000}, {0, 0, kComponentPageBreak, 0},
                                   {0, 5, 0, 1000}, {0, 6, 0, 1000}};
    std::memcpy(r.slots, slots, sizeof slots);
    return r;
  };
  CZamowienie2 w;
  // The window keeps a plain pointer, so the catalogue is declared first and outlives it.
  w.catalogue = &catalogue;
  {
    // Page 1: tick product 2; page 2: tick 3, back with F2; page 1 shows
    // 2 still ticked and the limit counts page 2's tick; then on to the end.
    ProductSetRecord r = set();
    HostTestSetDialogScript(nullptr);
    // Controls 16642 and 16643 are the first and second product of the current page, so 16643
    // means product 2 on page 1 and product 6 on page 3. 0x5001 goes forward, and 0x3C00, which is
    // 15360, goes back. The literal is split after \x01 because the c that follows would be read
    // as another hex digit.
    ASSERT_EQ(HostTestSetDialogScript("expect-state 15360 0x800 1\nclick 16643\nend 0x5001\n"
                                      "click 16642\nend 0x3C00\n"
                                      "expect-text 17931 \"\x01" "c\x01Można jeszcze dodać \x05" "1\x01 składnik\"\n"
                                      "end 0x5001\nend 0x5001\nclick 16643\nend 0x5001\n"),
              0);
    EXPECT_EQ(w.ChooseSetComponents(3, 4, &r, 0), 1);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    std::vector<int> chosen;
    // Slots with product id 0 are page breaks or unused and are skipped.
    for (const ComponentSlot& s : r.slots)
      if (s.productId) chosen.push_back(s.productId);
    EXPECT_EQ(chosen, (std::vector<int>{2, 3, 6}));
  }
  {
    // Cancel on the second page: the set stays as it was.
    ProductSetRecord r = set();
    const ProductSetRecord before = r;
    HostTestSetDialogScript(nullptr);
    // Product 1 is ticked and page 1 accepted before 0x5002 cancels on page 2, so ticks must not
    // reach the record until the last page is confirmed.
    ASSERT_EQ(HostTestSetDialogScript("click 16642\nend 0x5001\nend 0x5002\n"), 0);
    EXPECT_EQ(w.ChooseSetComponents(0, 4, &r, 0), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  }
}

}  // namespace
}  // namespace mesora::test
