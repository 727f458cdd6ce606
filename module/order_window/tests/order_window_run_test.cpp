// The order window run on a table: the order chosen or started, the
// waiter's rights on the way in and at the window, and what is kept when
// the window is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/operators/kelner.h"
#include "module/core/settings_store.h"
#include "module/floor/stoliki.h"
#include "module/login/login_logout.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_window.h"
#include "module/order_window/tests/order_window_run_fixture.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/ready_display.h"
#include "module/inc/table_button_state.h"
#include "platform/udp.h"

namespace mesora::test {
namespace {

// SetUp has already drawn 0 from the number counter, so the first new order gets 1. Leaving it
// empty stores no header and puts the number back, which is why the second window ends with 1 in
// the current header and not 2.
TEST_F(OrderWindowRun, AnEmptyNewOrderGivesItsNumberBack) {
  // The literal is split after \x01 because c is a hex digit: written together, \x01c would be the
  // single character 0x1C instead of 0x01 followed by c. The doubled backslash hands the script a
  // backslash and an n, not a line break.
  EXPECT_EQ(Open(1, "expect-text 16675 \"\x01" "c\x01" "Stolik 5\\n#0001\"\nkey Esc\n"), kOpenNothing);
  EXPECT_EQ(Failures(), "");
  const int first = CRachunki::Current()->NrZamowienia;
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(StoredHeaders().empty());
  // The next new order gets the same number.
  EXPECT_EQ(Open(1, "key Esc\n"), kOpenNothing);
  EXPECT_EQ(+CRachunki::Current()->NrZamowienia, first);
}

// StoreOrder writes order 40 with one portion at 12.00, so the title shows #0040 and the stored
// value is 12 * M, that is 120000. Leaving with Esc must keep the same document, value and
// operator.
TEST_F(OrderWindowRun, AStoredOrderReopensWithItsLines) {
  const int ident = StoreOrder(1);
  ASSERT_GT(ident, 0);
  EXPECT_EQ(Open(1, "expect-text 16675 \"\x01" "c\x01" "Stolik 5\\n#0040\"\nkey Esc\n"), kOpenRan);
  EXPECT_EQ(Failures(), "");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  // The unary plus turns the record's field into a temporary value, so the macro's reference
  // parameters bind to that copy and not to the field inside the record.
  EXPECT_EQ(+headers[0].IdentDok, ident);
  EXPECT_EQ(+headers[0].Wartosc, 12 * M);
  EXPECT_EQ(+headers[0].NrOperatora, 1);
}

TEST_F(OrderWindowRun, AnotherWaitersOrderIsOnlyShownOrReplacedByANewOne) {
  const int ident = StoreOrder(1);
  // Without the offer: shown only, no window.
  EXPECT_EQ(Open(2, "key Esc\n"), kOpenOnlyShown);
  EXPECT_EQ(std::string(HostTestDialogJournal(1)), "");
  // Offered and declined.
  HostTestQueueAnswer(0x500A);
  EXPECT_EQ(Open(2, "key Esc\n", 1), kOpenNewDeclined);
  // Offered and taken: a new order with a new number; the other one stays.
  HostTestQueueAnswer(0x5009);
  // The new order is number 1 although 40 is in use: StoreOrder sets its number directly and draws
  // nothing from the counter. The new order is left empty, so the result is kOpenNothing and the
  // only header stored is still Anna's.
  EXPECT_EQ(Open(2, "expect-text 16675 \"\x01" "c\x01" "Stolik 5\\n#0001\"\nkey Esc\n", 1), kOpenNothing);
  EXPECT_EQ(Failures(), "");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(+headers[0].IdentDok, ident);
  EXPECT_EQ(+headers[0].NrOperatora, 1);
  EXPECT_EQ(+headers[0].Wartosc, 12 * M);
}

// SetUp saves operators 1 to 3, so nobody stands at position 9. On a free table the right to start
// an order is what fails, with a message. With an order stored, position 0 ends in
// kOpenUnknownOperator. The empty journal shows that no window ran.
TEST_F(OrderWindowRun, UnknownOperatorOrNobodyOpensNothing) {
  // A new order needs the operator's right first.
  EXPECT_EQ(Open(9, "key Esc\n"), kOpenNothing);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Nie masz upranień do otwarcia nowego zamówienia.");
  StoreOrder(1);
  EXPECT_EQ(Open(0, "key Esc\n"), kOpenUnknownOperator);
  EXPECT_EQ(std::string(HostTestDialogJournal(1)), "");
}

// Bartek lacks bit 0x20 of rights[6], so both the F1 key and the button code 0x419B must be
// refused. Anna passes the same check and gets as far as the message that nothing was printed. The
// simulation key is refused for Bartek because his operator type is 1, not the manager's 2.
TEST_F(OrderWindowRun, RightsHoldForFunctionKeysAndButtonsAlike) {
  // F1 carries "Zamówienie do kuchni" (setting 5) for every window.
  {
    COpcjeOgolne o;
    o.Data().global.keyCommands[0] = 5;
    o.Record().keyCommands[0] = 5;
    o.Save();
  }
  // Read through a fresh object, so that it is the saved setting that counts. Without it F1 would
  // carry no kitchen command and the first case would fail for a reason that has nothing to do
  // with rights.
  ASSERT_EQ(COpcjeOgolne().Record().keyCommands[0], 5);
  struct Case {
    short op;
    const char* step;
    const char* box;
  } cases[] = {
      {2, "key F1", "Brak uprawnień do tego polecenia."},
      {2, "key 0x419B", "Brak uprawnień do tego polecenia."},
      {1, "key 0x419B", "Nic nie wydrukowano."},
      {2, "key 0x0001", "Symulacja sprzedaży wymaga uprawnień kierownika."},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    const std::string script = std::string(c.step) + "\nkey Esc\n";
    Open(c.op, script.c_str());
    ASSERT_GE(HostTestBoxCount(0), 1) << c.step;
    EXPECT_STREQ(HostTestBoxText(0, 1), c.box) << c.step;
  }
}

// Anna opens at position 1. The text 2*2222 stays in the entry as typed, and six 0x5300 keys, as
// many as it has characters, come before the bare code 2222. With Enter that code logs Bartek in:
// the entry is empty and the caption carries his name.
TEST_F(OrderWindowRun, LoginByPinAtTheWindowNeverShowsTheCode) {
  // Operator 2 opens; Anna's code typed logs her in and is not shown.
  EXPECT_EQ(Open(1, "type \"2*\"\nexpect-text 17863 \"2*\"\ntype \"2222\"\nexpect-text 17863 \"2*2222\"\n"
                    "key 0x5300\nkey 0x5300\nkey 0x5300\nkey 0x5300\nkey 0x5300\nkey 0x5300\n"
                    "type \"2222\"\nkey Enter\nexpect-text 17863 \"\"\n"
                    "expect-text 17415 \"\x01" "c\x01" "Bartek\"\nkey Esc\n"),
            kOpenNothing);
  EXPECT_EQ(Failures(), "");
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// One failure is set for each of kinds 2 and 3, and the first Esc uses them up. The title check
// between the two keys proves that the window is still there with order 40; the second Esc then
// stores the lines. Document and value must come out unchanged.
TEST_F(OrderWindowRun, AFailedLineSaveKeepsTheWindowAndTheOrder) {
  const int ident = StoreOrder(1);
  HostTestClearBoxes(0);
  for (int kind : {2, 3}) HostTestInjectFailures(kind, 1);
  // The first Esc cannot store the lines: the window stays; the second does.
  EXPECT_EQ(Open(1, "key Esc\nexpect-text 16675 \"\x01" "c\x01" "Stolik 5\\n#0040\"\nkey Esc\n"), kOpenRan);
  // Clears whatever is left of the injected failures, since they are host state outside this
  // window and would otherwise hit a later save.
  for (int kind : {2, 3}) HostTestInjectFailures(kind, 0);
  EXPECT_EQ(Failures(), "");
  ASSERT_GE(HostTestBoxCount(0), 1);
  ASSERT_EQ(HostTestBoxCount(0), 2);
  EXPECT_STREQ(HostTestBoxText(1, 1), "Nie zapisano pozycji zamówienia (-3).\nZamówienie pozostaje otwarte.");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(+headers[0].IdentDok, ident);
  EXPECT_EQ(+headers[0].Wartosc, 12 * M);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(OrderWindowRun, SendToTvGivesTheNumberThreeTimesToTheDisplay) {
  platform::UdpSocket rx;
  uint32_t loopback = 0;
  ASSERT_TRUE(platform::ParseIPv4("127.0.0.1", &loopback));
  ASSERT_TRUE(rx.Open());
  // Port 0 lets the system pick a free port. LocalPort gives the number chosen, and it goes into
  // the station's settings below so that the display's messages arrive at this socket.
  ASSERT_TRUE(rx.Bind(loopback, 0));
  // The station's settings name the display; wrong values give the
  // broadcast default.
  struct Setting {
    const char* address;
    int port;
    const char* wantAddress;
    int wantPort;
  } settings[] = {{nullptr, 0, "255.255.255.255", 3001},
                  {"10.1.2", 70000, "255.255.255.255", 3001},
                  {"tv.local;x", -1, "255.255.255.255", 3001},
                  {"192.168.7.20", 4000, "192.168.7.20", 4000}};
  for (const Setting& c : settings) {
    if (c.address) {
      IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", c.address);
      IniFileCall(2, "Gastro", "MesoraTvPort", "%d", c.port);
    }
    EXPECT_STREQ(ReadyDisplayTarget().address, c.wantAddress) << (c.address ? c.address : "-");
    EXPECT_EQ(ReadyDisplayTarget().port, c.wantPort) << (c.address ? c.address : "-");
  }
  IniFileCall(2, "Gastro", "MesoraTvAdres", "%s", "127.0.0.1");
  IniFileCall(2, "Gastro", "MesoraTvPort", "%d", static_cast<int>(rx.LocalPort()));
  StoreOrder(1);
  EXPECT_EQ(Open(1, "key 0x4187\nkey Esc\n"), kOpenRan);
  for (int i = 0; i < 3; ++i) {
    char buf[64];
    const long n = rx.ReceiveFrom(buf, sizeof buf, nullptr, 2000);
    ASSERT_GT(n, 0) << i;
    // The datagram has no terminating zero, so the string is built from the length received. Order
    // 40 is sent padded to four digits and closed by a carriage return.
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "#0040\r");
  }
}

TEST_F(OrderWindowRun, ANoteForTheLastLineIsCutToItsField) {
  const int ident = StoreOrder(1);
  // 30 typed characters (the entry's limit) and "+": the note is folded
  // and ends within the line's field.
  EXPECT_EQ(Open(1, "type \"DOBRZE WYSMAZONY BEZ SOLI ABC\"\ntype \"+\"\nkey Esc\n"), kOpenRan);
  EXPECT_EQ(Failures(), "");
  // Read back from the order's own file by a separate object, so the note is checked as stored and
  // not as the window held it.
  CZamowienie z;
  ASSERT_EQ(z.OtworzPlikZamowienia(ident), 0);
  ASSERT_EQ(z.WczytajZamowienie(), 0);
  z.ZamknijPlikZamowienia();
  ASSERT_EQ(z.counts[0], 1);
  // All 29 typed characters come back, turned to lower case. The plus sign that ended the entry is
  // not part of the note.
  EXPECT_STREQ(z.lists[0][0].Uwagi, "dobrze wysmazony bez soli abc");
}

TEST_F(OrderWindowRun, ListSwitchGoesOverTheListsInUse) {
  CZamowienie2 w;
  LogIn(w);
  auto press = [&] {
    w.HandleEvent(0x410B, 1);
    return w.currentList;
  };
  // One list in use: the switch offers it and the next, empty one.
  Put(w, 0, {Line("zupa", 1, 1000, M)});
  EXPECT_EQ(press(), 1);
  EXPECT_EQ(press(), 0);
  // With lists 0, 1 and 2 filled the switch runs 0, 1, 2 and back to 0. It does not go on to list
  // 3, which holds cancelled lines, although with a single list in use it did offer the empty one
  // after it.
  Put(w, 1, {Line("kawa", 2, 1000, M)});
  Put(w, 2, {Line("ciasto", 3, 1000, M)});
  EXPECT_EQ(press(), 1);
  EXPECT_EQ(press(), 2);
  EXPECT_EQ(press(), 0);
}

// The document number is held twice, in the window and in the current header, and both must drop
// to 0, or the new order would still point at document 1234. Event, description and lines go as
// well, and the order number comes from the counter: 1, after the 0 drawn in SetUp.
TEST_F(OrderWindowRun, NewOrderResetForgetsThePreviousOrdersFile) {
  CZamowienie2 w;
  w.Ident_dok = 1234;
  w.tableNumber = 5;
  w.eventId = 9;
  std::snprintf(w.opis, sizeof w.opis, "urodziny");
  Put(w, 0, {Line("zupa", 1, 1000, M)});
  CRachunki::Current()->IdentDok = 1234;
  w.StartNewOrder();
  EXPECT_EQ(w.Ident_dok, 0);
  EXPECT_EQ(w.eventId, 0);
  EXPECT_STREQ(w.opis, "");
  EXPECT_EQ(w.counts[0], 0);
  EXPECT_EQ(+CRachunki::Current()->IdentDok, 0);
  EXPECT_EQ(w.orderNumber, 1);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(OrderWindowRun, SearchTwiceGivesBackTheKeyboardOfBefore) {
  CZamowienie2 w;
  LogIn(w);
  // KeyboardView returns a reference to a value shared by the windows, so the test keeps what it
  // found and puts it back at the end.
  const int before = CZamowienie2::KeyboardView();
  for (int view : {0, 1, 2}) {
    CZamowienie2::KeyboardView() = view;
    EXPECT_EQ(w.HandleEvent(kCmdSearchByName, 1), 4098);
    EXPECT_EQ(w.searchMode, 1);
    // The other search takes over; the keyboard of before is kept.
    EXPECT_EQ(w.HandleEvent(kCmdSearchByCode, 1), 4098);
    EXPECT_EQ(w.searchMode, 2);
    // The view is changed while the search is on, so that ending the search has something to undo.
    // For views 0 and 2 this proves that the remembered view is restored and the current one is
    // not simply left; for view 1 the two are the same.
    CZamowienie2::KeyboardView() = 1;
    EXPECT_EQ(w.HandleEvent(kCmdSearchByCode, 1), 4098);
    EXPECT_EQ(w.searchMode, 0);
    EXPECT_EQ(CZamowienie2::KeyboardView(), view);
  }
  CZamowienie2::KeyboardView() = before;
}

TEST_F(OrderWindowRun, KeyboardSwitchedOnByItsButtonOpensWithTheNextWindow) {
  const int before = CZamowienie2::KeyboardView();
  struct Case {
    int view;
    int stored;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}};
  // A view stored before: the window's first read of it (once a run) keeps
  // the view of the first case.
  IniFileCall(2, "Gastro", "MesoraWidokKlawiaturki", "%d", 0);
  // Views 0 and 2 are stored as they are, but view 1 is stored as 0, so the setting does not carry
  // it over. IniFileCall writes with 2 and reads with 1; the -1 set before reading matches no
  // case, so a read that fills in nothing is noticed.
  for (const Case& c : cases) {
    CZamowienie2::KeyboardView() = c.view;
    Open(1, "key Esc\n");
    int stored = -1;
    IniFileCall(1, "Gastro", "MesoraWidokKlawiaturki", "%d", &stored);
    EXPECT_EQ(stored, c.stored) << c.view;
  }
  CZamowienie2::KeyboardView() = before;
}

}  // namespace
}  // namespace mesora::test

#include <fstream>
#include <iterator>

namespace mesora::test {
namespace {

// A file that is missing or cannot be opened gives an empty vector, not an error, so the caller
// has to check the size before looking into the bytes.
std::vector<unsigned char> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, highest first; at + 3 must lie within the vector. The first byte is widened to
// unsigned before its shift, since a byte of 0x80 or more moved up 24 places does not fit a signed
// int. For example 00 00 03 84 gives 3 * 256 + 132 = 900.
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST_F(OrderWindowRun, WindowPaintsLoggedOutLoggedInAndSearching) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  {
    // Nobody logged in: the red caption; a command is refused.
    CZamowienie2 w;
    w.tableNumber = 5;
    w.orderNumber = 12;
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript("expect-text 17415 \"\x01" "c\x01" "Brak operatora\\nZaloguj się!\"\n"
                                      "png out.png\nkey 0x419C\nkey Esc\n"),
              0);
    // Run on the object itself with no operator set, because the fixture's Open goes through the
    // checks on the way in, which turn position 0 away when an order is stored.
    w.RunOrderWindow(0);
    EXPECT_EQ(Failures(), "");
    EXPECT_STREQ(HostTestBoxText(0, 1), "Proszę zalogować operatora");
  }
  StoreOrder(1);
  EXPECT_EQ(Open(1, "png in.png\nkey 0x45C2\nexpect-text 17863 \"Początek nazwy:\"\npng search.png\n"
                    "key 0x45C2\nexpect-text 17863 \"\"\nkey Esc\n"),
            kOpenRan);
  EXPECT_EQ(Failures(), "");
  HostTestSetPictureFolder(nullptr);
  std::vector<std::vector<unsigned char>> shots;
  for (const char* name : {"out.png", "in.png", "search.png"}) {
    shots.push_back(FileBytes(pictures / name));
    // MESORA_KEEP_PICTURES=<folder> keeps the pictures for a look.
    if (const char* keep = std::getenv("MESORA_KEEP_PICTURES"))
      std::filesystem::copy_file(pictures / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
    const auto& b = shots.back();
    // The PNG header keeps the width in bytes 16 to 19 and the height in 20 to 23, so more than 24
    // bytes must be there before Be32 reads them. The picture has to be 900 by 626 pixels, the
    // height being 26 + 30 * 20.
    ASSERT_GT(b.size(), 24u) << name;
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "PNG") << name;
    EXPECT_EQ(Be32(b, 16), 100u * 9) << name;
    EXPECT_EQ(Be32(b, 20), 26u + 30 * 20) << name;
  }
  // Only a difference is asked for: logging in and starting a search must each change the painted
  // window. The exact pixels are not compared with stored pictures.
  EXPECT_NE(shots[0], shots[1]);
  EXPECT_NE(shots[1], shots[2]);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(OrderWindowRun, DrawerNeedsItsRightAndMacrosPushTheirKeys) {
  // F2 carries "Otwórz szufladę" (entry 11, setting 14).
  {
    COpcjeOgolne o;
    o.Data().global.keyCommands[1] = 14;
    o.Record().keyCommands[1] = 14;
    o.Save();
  }
  CKelner operators;
  WaiterRecord noDrawer = *operators.GetOperator(2);
  // The whole word is replaced, so Bartek now lacks 0x4000 alone and has bit 0x20 back. A refused
  // drawer in the cases below can therefore come only from the drawer right.
  noDrawer.rights[6] = static_cast<uint16_t>(0xFFFF & ~0x4000);
  ASSERT_EQ(operators.SaveOperator(&noDrawer), 0);
  // Reading with 1 also empties the list of pushed keys, so each case sees only its own. The macro
  // codes keep their distance: 0x4143 lies 6 above 0x413D, and the pushed 00B2 lies 6 above 00AC.
  // Bartek's macro works without the drawer right.
  HostTestPushedKeys(1);
  struct Case {
    short op;
    const char* step;
    const char* pushed;
  } cases[] = {
      {1, "key F2", "drawer;"},
      {1, "key 0x415B", "drawer;"},
      {2, "key F2", ""},
      {2, "key 0x415B", ""},
      {2, "key 0x413D", "00AC;"},
      {1, "key 0x4143", "00B2;"},
  };
  for (const Case& c : cases) {
    const std::string script = std::string(c.step) + "\nkey Esc\n";
    Open(c.op, script.c_str());
    EXPECT_STREQ(HostTestPushedKeys(1), c.pushed) << c.op << " " << c.step;
  }
}

TEST_F(OrderWindowRun, EscOverTheLimitKeepsTheWindowAndACopyKeepsKitchenQuantities) {
  {
    CZamowienie2 w;
    w.tableNumber = 5;
    w.stoliki.currentHall = 1;
    w.stoliki.operatorNumber = 1;
    w.orderNumber = 41;
    w.amountLimit = 10 * M;
    OrderItemRecord sent = Line("zupa", 1, 1000, 12 * M);
    sent.IloscKuchnia = 1000;
    Put(w, 0, {sent});
    std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
    ASSERT_EQ(w.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr), 0);
    // StoreOrder has no such step: here the header is filled from the window and saved once more,
    // so that the limit of 10.00 is there when the order is opened again. One portion at 12.00
    // then exceeds it.
    w.CopyToHeader(CRachunki::Current());
    ASSERT_EQ(w.ZapiszNaglowekZamowieniaWOtwartych(1, 1), 0);
    w.UnlockBillRecords();
  }
  HostTestClearBoxes(0);
  EXPECT_EQ(Open(1, "key 0x4157\nkey Esc\nexpect-text 16675 \"\x01" "c\x01" "Stolik 5\\n#0041\"\n"), kOpenRan);
  EXPECT_EQ(Failures(), "");
  // The copy runs before Esc and can put up a box of its own, for instance when nothing was
  // printed, so the limit's message is looked for in every box and not at a fixed place.
  bool limitSaid = false;
  for (int i = 0; i < HostTestBoxCount(0); ++i)
    limitSaid |= std::string(HostTestBoxText(i, 1)).find("został przekroczony") != std::string::npos;
  EXPECT_TRUE(limitSaid);
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  CZamowienie z;
  ASSERT_EQ(z.OtworzPlikZamowienia(headers[0].IdentDok), 0);
  ASSERT_EQ(z.WczytajZamowienie(), 0);
  z.ZamknijPlikZamowienia();
  ASSERT_EQ(z.counts[0], 1);
  EXPECT_EQ(+z.lists[0][0].IloscKuchnia, 1000);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// The setting's name ends in the operator's index, here 1. Group 7 is taken over, while 99999 and
// -3 lie outside the groups and become 0. Leaving the window writes the corrected value back, so a
// bad setting does not last.
TEST_F(OrderWindowRun, TheLastGroupIsKeptPerOperatorWithinTheGroups) {
  struct Case {
    int stored, kept;
  } cases[] = {{7, 7}, {99999, 0}, {-3, 0}};
  for (const Case& c : cases) {
    IniFileCall(2, "Gastro", "ZamLastPos1", "%d", c.stored);
    CZamowienie2 w;
    w.operatorIndex = 1;
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript("key Esc\n"), 0);
    w.RunOrderWindow(0);
    EXPECT_EQ(w.currentGroup, c.kept) << c.stored;
    int written = -1;
    IniFileCall(1, "Gastro", "ZamLastPos1", "%d", &written);
    EXPECT_EQ(written, c.kept) << c.stored;
  }
}

// The last digit is a checksum. For 526025027 the weights 6, 5, 7, 2, 3, 4, 5, 6, 7 give 30 + 10 +
// 42 + 0 + 6 + 20 + 0 + 12 + 49 = 169, and 169 mod 11 is 4, so 5260250274 holds and 5260250275
// does not. Hyphens are allowed; a letter, a wrong length or an empty text is not.
TEST_F(OrderWindowRun, TypedNipIsCheckedAndCutToItsField) {
  struct Case {
    const char* nip;
    int valid;
  } cases[] = {{"5260250274", 1}, {"526-025-02-74", 1}, {"5260250275", 0}, {"526025027", 0}, {"52602502741", 0},
               {"526025027A", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(HostIsValidNip(c.nip), c.valid) << c.nip;

  StoreOrder(1);
  HostTestClearBoxes(0);
  // A wrong checksum is said and stored all the same; a longer text is cut
  // to the 13 characters of the field.
  EXPECT_EQ(Open(1, "type \"526-025-02-75-99\"\nkey 0x41B0\nkey Esc\n"), kOpenRan);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Niewłaściwy format numeru NIP");
  const auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_STREQ(headers[0].WynosNip, "526-025-02-75");
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(OrderWindowRun, ANipTypedOnABillWhoseClosingWasCutShortIsRefusedAndTheBillKeepsItsBuyer) {
  const int ident = StoreOrder(1);
  // The card was charged, then the closing was cut off: its invoice takes
  // the buyer from the header when the closing is finished.
  ClosingJournal journal = ClosingCutAfterTheCharge(ident);
  HostTestClearBoxes(0);
  EXPECT_EQ(Open(1, "type \"5260250274\"\nkey 0x41B0\nkey Esc\n"), kOpenRan);
  ASSERT_GE(HostTestBoxCount(0), 1);
  // rfind with position 0 can only match at the start, so a result of 0 means that the last box
  // begins with this text, whatever follows it.
  EXPECT_EQ(std::string(HostTestBoxText(HostTestBoxCount(0) - 1, 1)).rfind("Zamknięcie tego rachunku nie zostało dokończone", 0),
            0u);
  auto headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_STREQ(headers[0].WynosNip, "");
  EXPECT_EQ(StoredLines(ident).size(), 1u);
  // Finished, the bill takes it.
  ASSERT_TRUE(journal.Finish());
  // The same keys are typed again once the journal is finished. This time there is no box, the
  // number being valid, and it reaches the header, so the earlier refusal came from the open
  // closing alone.
  HostTestClearBoxes(0);
  EXPECT_EQ(Open(1, "type \"5260250274\"\nkey 0x41B0\nkey Esc\n"), kOpenRan);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  headers = StoredHeaders();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_STREQ(headers[0].WynosNip, "5260250274");
}

TEST_F(OrderWindowRun, AWaiterLoggingInOnAnothersOrderNeedsTheRight) {
  StoreOrder(1);
  HostTestClearBoxes(0);
  // Bartek may not continue Anna's order: refused, and nobody stays
  // logged in at the window.
  short after = -1;
  // Anna's window is already running, so the refusal comes at the login and the result is still
  // kOpenRan. Bartek's rights[2] is 0 in SetUp. The -1 put in before shows that the 0 read
  // afterwards was really handed back by the window.
  EXPECT_EQ(Open(1, "type \"2222\"\nkey Enter\nkey Esc\n", 0, &after), kOpenRan);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(after, 0);
  ASSERT_EQ(HostTestBoxCount(0), 1);
  EXPECT_STREQ(HostTestBoxText(0, 1), "Operator Bartek nie ma uprawnień\ndo kontynuowania czyjegoś zamówienia.");
}

TEST_F(OrderWindowRun, SalesSimulationIsAManagersTool) {
  struct Case {
    short op;
    const char* boxes;
  } cases[] = {
      {2, "Symulacja sprzedaży wymaga uprawnień kierownika.;"},
      {3, "Czy przełączyć program w tryb demonstracyjny\nsymulacja sprzedaży na Mesora?;Wyłączono tryb symulacji;"},
  };
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    HostTestQueueAnswer(0x5009);
    Open(c.op, "key 0x0002\nkey 0x0001\nkey Esc\n");
    std::string boxes;
    for (int i = 0; i < HostTestBoxCount(0); ++i) boxes += std::string(HostTestBoxText(i, 1)) + ";";
    // Both simulation keys are refused for Bartek, so his message is expected twice. The manager's
    // text already holds both boxes, the question answered with yes and the notice of switching
    // off, which also leaves the simulation off at the end.
    EXPECT_EQ(boxes, c.op == 2 ? std::string(c.boxes) + c.boxes : c.boxes) << c.op;
  }
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(OrderWindowRun, ReadyMarkAndJoiningSimilarLines) {
  CZamowienie2 w;
  LogIn(w);
  w.status = kOrderDishCarried | kOrderKitchen;
  EXPECT_EQ(w.HandleEvent(kCmdReady, 1), 4098);
  // The ready mark takes the place of the carried mark, and the kitchen mark stays beside it.
  EXPECT_EQ(w.status, kOrderKitchenReady | kOrderKitchen);
  Put(w, 0, {Line("kawa", 2, 1000, 5 * M), Line("zupa", 1, 1000, 9 * M), Line("kawa", 2, 2000, 5 * M)});
  EXPECT_EQ(w.HandleEvent(kCmdJoinSimilar, 1), 4098);
  int32_t coffee = 0;
  int coffeeLines = 0;
  for (int i = 0; i < w.counts[0]; ++i)
    if (w.lists[0][i].Identyfikator == 2 && w.lists[0][i].Ilosc) {
      coffee += w.lists[0][i].Ilosc;
      ++coffeeLines;
    }
  // The two coffee lines, 1000 and 2000 with soup between them, must become one of 3000. Lines
  // with quantity 0 are skipped in the count, so it does not matter whether the joined line is
  // removed or stays behind empty.
  EXPECT_EQ(coffeeLines, 1);
  EXPECT_EQ(coffee, 3000);
}

TEST_F(OrderWindowRun, WaiterListsOfTheLoginPanel) {
  CZamowienie2 w;
  auto text = [](intptr_t p) { return p ? std::string(reinterpret_cast<const char*>(p)) : std::string("<null>"); };
  // Row -1 asks for the number of rows: one heading and the three operators from SetUp make 4.
  // Other rows answer with a pointer to text, and row 4, one past the end, with null, which the
  // helper above turns into a word before a string is built from it.
  EXPECT_EQ(w.HandleEvent22(-1, 0), 4);
  EXPECT_EQ(w.HandleEvent30(-1, 0), 4);
  struct Row {
    short row;
    const char* login;
    const char* logout;
  } rows[] = {
      {0, " Proszę się zalogować!"_mz, "\x01" "c\x01" "Wyloguj się!"_mz},
      {1, "   1 Anna", "   1 Anna"},
      {3, "   3 Kierownik", "   3 Kierownik"},
      {4, "<null>", "<null>"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(text(w.HandleEvent22(r.row, 0)), r.login) << r.row;
    EXPECT_EQ(text(w.HandleEvent30(r.row, 0)), r.logout) << r.row;
  }
}

// The limit itself is not enough: choice 1 is not due at 20 seconds but at 21, choice 3 not at 60
// but at 61. Choices 0 and 5 do not log out even at 9999. Modes 4 and 6 need the 1-Wire flag and
// mode 13 the Mera flag, while mode 14 stays logged in with both set.
TEST(AutoLogout, TheDelayAndTheLoginModeDecide) {
  // keys: a 1-Wire key only for the login (modes 4, 6), a Mera key only for
  // the login (mode 13).
  struct Case {
    int mode, choice, idle, oneWireKeyOnlyForLogin, meraKeyOnlyForLogin;
    int due;
  } cases[] = {
      {1, 1, 20, 0, 0, 0},  {1, 1, 21, 0, 0, 1},   {0, 2, 41, 0, 0, 1},    {12, 3, 60, 0, 0, 0},
      {12, 3, 61, 0, 0, 1}, {7, 4, 121, 0, 0, 1},  {1, 0, 9999, 0, 0, 0},  {1, 5, 9999, 0, 0, 0},
      {3, 1, 99, 0, 0, 0},  {5, 1, 99, 0, 0, 0},   {4, 1, 99, 0, 0, 0},    {4, 1, 99, 1, 0, 1},
      {6, 1, 99, 1, 0, 1},  {13, 1, 99, 1, 0, 0},  {13, 1, 99, 0, 1, 1},   {14, 1, 99, 1, 1, 0},
  };
  for (const Case& c : cases) {
    OptionsData d{};
    d.login.loginMode = static_cast<uint16_t>(c.mode);
    d.login.autoLogout = static_cast<uint16_t>(c.choice);
    d.oneWireMode = static_cast<decltype(d.oneWireMode)>(c.oneWireKeyOnlyForLogin);
    d.meraMode = static_cast<decltype(d.meraMode)>(c.meraKeyOnlyForLogin);
    EXPECT_EQ(IsAutoLogoutDue(&d, c.idle) != 0, c.due != 0) << c.mode << " " << c.choice << " " << c.idle;
  }
}

TEST_F(OrderWindowRun, AnIdleWindowLogsOutAndTheLoginCommandFollowsTheMode) {
  auto settings = [](int mode, int autoLogout) {
    COpcjeOgolne o;
    o.Data().login.loginMode = static_cast<uint16_t>(mode);
    o.Data().login.autoLogout = static_cast<uint16_t>(autoLogout);
    o.Save();
  };
  const std::string anna = "expect-text 17415 \"\x01" "c\x01" "Anna\"\n";
  const std::string nobody = "expect-text 17415 \"\x01" "c\x01" "Brak operatora\\nZaloguj się!\"\n";
  // After 20 idle seconds, not at 20: a key in between starts again.
  settings(1, 1);
  short after = -1;
  // The key typed after 15 seconds starts the count again. At the next check 35 seconds have
  // passed since opening but only 20 since the key, so Anna is still there; one second more makes
  // 21 and the caption says that nobody is logged in.
  Open(1, (anna + "tick 15000\ntype \"1\"\ntick 20000\n" + anna + "tick 1000\n" + nobody + "key Esc\n").c_str(), 0,
       &after);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(after, 0);
  struct Case {
    int mode;
    const char* then;  // what the caption says after the login command
    const char* box;
  } cases[] = {{3, "Anna", ""}, {2, nullptr, ""}, {9, nullptr, ""}, {8, "Anna", "Użyj identyfikatora!"}};
  for (const Case& c : cases) {
    // Automatic logout is switched off here, so that only the login command 0x4407 can change the
    // caption. A case without a name expects the caption of an empty window.
    settings(c.mode, 0);
    HostTestClearBoxes(0);
    const std::string expect = c.then ? anna : nobody;
    Open(1, ("key 0x4407\n" + expect + "key Esc\n").c_str());
    EXPECT_EQ(Failures(), "") << c.mode;
    EXPECT_EQ(BoxText(0), c.box) << c.mode;
  }
  settings(1, 0);
}

TEST_F(OrderWindowRun, AKitchenNoteIsWrittenOnThePhraseScreenWithinItsField) {
  struct Case {
    const char* before;
    const char* script;
    int result;
    const char* after;
  } cases[] = {
      // Taken in upper case; OK stores the edited text.
      {"bez cebuli", "expect-text 0x4559 \"BEZ CEBULI\"\nset 0x4559 \"BEZ CEBULI, OSTRE\"\nkey F12\n", 0,
       "BEZ CEBULI, OSTRE"},
      // Left: the note as it was.
      {"bez cebuli", "set 0x4559 \"XXX\"\nkey Esc\n", 1, "bez cebuli"},
      // A note filling its field is read to its end and no further.
      {"0123456789012345678901234567890123456789", "expect-text 0x4559 \"0123456789012345678901234567890123456789\"\n"
       "key F12\n", 0, "0123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    OrderItemRecord line{};
    std::snprintf(line.Uwagi, sizeof line.Uwagi, "%s", c.before);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    // The screen gets a bare pointer and no size, so it has to keep to the field's length by
    // itself. The 40 digits check this at full length. The result is 0 when the note is stored and
    // 1 when the screen is left.
    EXPECT_EQ(w.EditItemNote(line.Uwagi), c.result) << c.before;
    EXPECT_STREQ(line.Uwagi, c.after) << c.before;
    EXPECT_EQ(Failures(), "") << c.before;
  }
}

TEST_F(OrderWindowRun, InternetOrdersAreSaidWhenMoreArrive) {
  // Two waiting from the start, said once; none more for the next ticks.
  HostTestSetWebOrders(2, 3, "dzwonek.wav");
  // Takes away alerts left from before, so that the text compared below comes from this window
  // alone. The 1 in alert:1 is not the number of orders, since two are waiting in the first run.
  HostTestWebOrderAlerts(1);
  HostTestClearBoxes(0);
  Open(1, "tick 3000\nkey Esc\n");
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_EQ(BoxText(0), "Zamówienia internetowe do obsłużenia: 2");
  EXPECT_STREQ(HostTestWebOrderAlerts(1), "alert:1:dzwonek.wav;");
  // Flags without the sound: no file.
  HostTestSetWebOrders(1, 1, "dzwonek.wav");
  Open(1, "tick 1000\nkey Esc\n");
  EXPECT_STREQ(HostTestWebOrderAlerts(1), "alert:1:;");
  // Web orders are host state that outlives the window; left set, they would raise boxes in
  // windows opened later.
  HostTestSetWebOrders(0, 0, nullptr);
}

}  // namespace
}  // namespace mesora::test
