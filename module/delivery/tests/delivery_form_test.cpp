// The delivery form of one order: lookups behind the phone field, the
// street list, payment, time and way of delivery, saving the caller.
#include <cstdio>
#include <fstream>
#include <string>

#include "hostapi/mazovia.h"
#include "module/callerid/settings.h"
#include "module/core/settings_store.h"
#include "module/delivery/delivery_form.h"
#include "module/callerid/phone_books.h"
#include "module/delivery/tests/delivery_fixture.h"
#include "module/inc/call_record.h"
#include "module/inc/order_records.h"

namespace mesora::test {
namespace {

// The hook is a plain function pointer and can capture nothing, so the tests hand the call over
// through this global. SetUp empties it for each test.
CallRecord g_call{};
int FakeLastCall(CallRecord* out) {
  // An empty number stands for no call: the answer is 0 and the caller's record is left untouched.
  if (!g_call.number[0]) return 0;
  *out = g_call;
  return 1;
}

class Form : public DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    // The former hook must be read before the next line replaces it, since TearDown puts it back.
    callLog_ = LastCallSourceHook();
    LastCallSourceHook() = &FakeLastCall;
    g_call = CallRecord{};
    IniFileCall(2, "Gastro", "Kierowca", "%d", 0);
    // The station's books, stored as the caller-ID dialog stores them.
    CallerIdSettings books;
    // The settings are loaded first so that saving them back changes the text book path and keeps
    // the rest.
    LoadCallerIdOptions(&books);
    PutText(books.textBookPath, (folder_.string() + "/ksiazka.txt").c_str());
    SaveCallerIdOptions(&books);
    // Zone 4 is stored before zone 2, yet the form lists zone 2 as row 0 and zone 4 as row 1. The
    // tests below rely on that. The commission is scaled by 10000.
    PutZones({Zone(4, "Centrum", 3 * 10000.0), Zone(2, "Osiedle")});
  }
  void TearDown() override {
    LastCallSourceHook() = callLog_;
    DeliveryTest::TearDown();
  }
  // A t30s book with one record.
  void PhoneBook(const char* key, const char* name, const char* street, const char* town) {
    // A record is 155 bytes of blanks with texts laid over fixed offsets. Each replacement is as
    // long as its text, so the length holds as long as the texts fit: a name has 53 bytes before
    // it would run into the street at 60.
    std::string r(155, ' ');
    auto put = [&](size_t at, const char* t) { r.replace(at, std::strlen(t), t); };
    put(7, name);
    put(60, street);
    put(102, key);
    put(123, town);
    std::ofstream(folder_ / "t30s.txt", std::ios::binary) << r;
    std::ofstream(folder_ / "t01s.txt", std::ios::binary) << "";
  }
  // The script must be set before the call, because the form plays it while it runs. The result is
  // 1 after OK and 0 after cancel. Failed expectations inside the script do not change it, which
  // is why tests also compare HostTestDialogFailures with an empty string.
  int Edit(const char* script, OrderHeaderRecord* header, uint16_t flags = 0) {
    HostTestSetDialogScript(script);
    return EditOrderDelivery(&customer_, &driver_, &zone_, &payment_, flags, header, nullptr);
  }
  LastCallSource callLog_ = nullptr;
  // These go into the form as well as come out of it, and they keep their values between two Edit
  // calls of one test.
  int32_t customer_ = 0;
  int16_t driver_ = 0, zone_ = 0, payment_ = 0;
};

TEST_F(Form, RegularCustomerFillsTheFormAndEnterOnTheSamePhoneKeepsIt) {
  ContractorRecord c = Customer(15, "221234567", "Anna Nowak", "Polna 3", "Radom");
  PutText(c.notes, "domofon 12");
  PutText(c.nip, "1234563218");
  c.zone = 4;
  // Turnover is stored times 10000, so 2505000 is shown as "250.50".
  c.turnover = 250.5 * 10000;
  PutCustomers(kFirstCustomerRegister, {c});
  OrderHeaderRecord h{};
  // Zone 4 of the customer appears as row 1, and state 0x800 of control 16664 is 0 for a regular
  // customer. The second Enter is the point of the test: a new lookup there would overwrite the
  // typed name.
  ASSERT_EQ(Edit("click 16643\n"
                 "set 16643 \"221234567\"\n"
                 "key Enter\n"
                 "expect-text 16649 \"Anna Nowak\"\n"
                 "expect-text 16645 \"Polna 3\"\n"
                 "expect-text 16647 \"Radom\"\n"
                 "expect-text 16655 \"domofon 12\"\n"
                 "expect-text 16657 \"250.50\"\n"
                 "expect-value 16673 1\n"
                 "expect-text 16660 \"Uaktualnij w spisie klientów\"\n"
                 "expect-state 16664 0x800 0\n"
                 // Enter again on the unchanged phone keeps what was typed since.
                 "set 16649 \"Anna Nowak-Kos\"\n"
                 "click 16643\n"
                 "key Enter\n"
                 "expect-text 16649 \"Anna Nowak-Kos\"\n"
                 "end 0x5001\n",
                 &h),
            1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(customer_, 15);
  EXPECT_EQ(zone_, 4);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Anna Nowak-Kos");
  // "Polna 3" has 7 bytes and 18 blanks follow, which puts the town at offset 25.
  EXPECT_EQ(FieldText(h.WynosAdres), std::string("Polna 3") + std::string(18, ' ') + "Radom");
  EXPECT_EQ(FieldText(h.WynosSymbol), "221234567");
  // The header started with no flags, so the form itself has set at least one of these two bits.
  EXPECT_NE(h.StatusZam & 0x300, 0u);
  // The customer was updated with what the form holds.
  EXPECT_EQ(FieldText(StoredCustomers(kFirstCustomerRegister)[0].name), "Anna Nowak-Kos");
}

TEST_F(Form, PhoneBookFillsANewCallerAndSavingMakesHimACustomer) {
  // The book's key and the number typed later differ in brackets, blank and leading 0, yet must
  // match. Byte 9C is "ś" in Windows 1250, and the form has to show it converted.
  PhoneBook("(22) 7654321", "Wi\x9Cniewski Adam", "Le\x9Cna 8", "Warszawa");  // Windows 1250
  // The counter holds the last number given, so the new customer gets 501.
  HostTestSetCounter(kNewCustomerRegister, 500);
  OrderHeaderRecord h{};
  // An old remark in the header must vanish once the lookup fills the form, as the script checks
  // on field 16655.
  PutText(h.WynosInfo, "stara uwaga");
  ASSERT_EQ(Edit("click 16643\n"
                 "set 16643 \"0227654321\"\n"
                 "key Enter\n"
                 "expect-text 16649 \"Wiśniewski Adam\"\n"
                 "expect-text 16645 \"Leśna 8\"\n"
                 "expect-text 16647 \"Warszawa\"\n"
                 "expect-text 16655 \"\"\n"
                 "expect-state 16664 0x800 1\n"
                 "expect-text 16660 \"Zapisz jako stałego klienta\"\n"
                 "click 16660\n"
                 "expect-text 16660 \"Uaktualnij w spisie klientów\"\n"
                 "end 0x5001\n",
                 &h),
            1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(customer_, 501);
  const auto saved = StoredCustomers(kNewCustomerRegister);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(+saved[0].number, 501);
  // The customer is stored under the number as typed, with its leading 0, and not under the book's
  // spelling.
  EXPECT_EQ(FieldText(saved[0].symbol), "0227654321");
  EXPECT_EQ(FieldText(saved[0].phone2), "0227654321");
  EXPECT_EQ(FindRegularCustomer("0227654321", nullptr, nullptr), 501);
}

TEST_F(Form, StreetListFillsStreetTownAndZoneAndAnUnloadedZoneIsNone) {
  // Zone 2 is loaded and zone 9 is not. Choosing "Polna" must therefore clear the row set by
  // "Kwiatowa" before it; 65535 is -1 in 16 bits.
  PutStreets({Street("Kwiatowa", 2, 1, 30, "Radom"), Street("Polna", 9, 0, 0, "Jedlnia")});
  OrderHeaderRecord h{};
  ASSERT_EQ(Edit("key F5\n"
                 "choose 16385 0\n"
                 "end 0x5001\n"
                 "expect-text 16645 \"Kwiatowa\"\n"
                 "expect-text 16647 \"Radom\"\n"
                 "expect-value 16673 0\n"
                 "key F5\n"
                 "choose 16385 1\n"
                 "end 0x5001\n"
                 "expect-text 16645 \"Polna\"\n"
                 "expect-value 16673 65535\n"  // no row
                 "end 0x5001\n",
                 &h),
            1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(zone_, 0);  // zone 9 is not loaded: no zone, never the first one
  EXPECT_EQ(FieldText(h.WynosAdres), std::string("Polna") + std::string(20, ' ') + "Jedlnia");
}

TEST_F(Form, CompulsoryPaymentRefusesOkUntilAFormIsChosen) {
  OrderHeaderRecord h{};
  // The first OK is refused with one message and the form stays open, so the script can go on to
  // choose a row and press OK again.
  ASSERT_EQ(Edit("end 0x5001\n"
                 "choose 16675 2\n"
                 "end 0x5001\n",
                 &h, kFormPaymentCompulsory),
            1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_EQ(Boxes(), std::vector<std::string>{"Wymagane wskazanie formy płatności"});
  // A row is not a payment code: row 2 stands for code 12, and in the next test row 4 gives code
  // 3.
  EXPECT_EQ(payment_, 12);
  EXPECT_EQ(+h.SposobPlatnosci, 12);
}

TEST_F(Form, PaymentCodesWithoutARowSurviveOk) {
  // Where the script only presses OK, the code must come back as it went in. Where it chooses a
  // row, that row's code replaces the old one, as with 11 becoming 3.
  struct Case {
    int code;
    const char* script;
    int expected;
  } cases[] = {
      {4, "end 0x5001\n", 4},        {8, "end 0x5001\n", 8},
      {11, "end 0x5001\n", 11},      {11, "choose 16675 4\nend 0x5001\n", 3},
      {13, "end 0x5001\n", 13},      {2, "choose 16675 0\nend 0x5001\n", 0},
  };
  for (const Case& c : cases) {
    OrderHeaderRecord h{};
    h.SposobPlatnosci = static_cast<int16_t>(c.code);
    ASSERT_EQ(Edit(c.script, &h), 1) << c.code;
    EXPECT_EQ(+h.SposobPlatnosci, c.expected) << c.code << " " << c.script;
    // The member still holds the previous case's code when the form opens, so this also shows that
    // the header's code is the one that counts.
    EXPECT_EQ(payment_, c.expected);
  }
}

TEST_F(Form, ModeThreeDropsTheDeliveryFlagsAndTimeIsWrittenWithSeconds) {
  struct Case {
    int mode;
    const char* time;
    uint32_t flags;
    const char* stored;
  } cases[] = {{1, "12:30", 0x300, "12:30:00"}, {3, "18:05", 0, "18:05:00"}, {2, "", 0x300, ""}};
  for (const Case& c : cases) {
    OrderHeaderRecord h{};
    // Bit 0x1 has nothing to do with delivery and must outlast every mode; only the 0x300 pair may
    // go, and only with mode 3.
    h.StatusZam = 0x300 | 0x1;
    PutText(h.WynosNazwa, "Jan Kowalski");
    // The first case gives: choose row 1, set the time to "12:30", press OK. An empty time has to
    // stay empty and not become ":00".
    const std::string script = std::string("choose 16679 ") + std::to_string(c.mode) + "\nset 16677 \"" + c.time +
                               "\"\nend 0x5001\n";
    ASSERT_EQ(Edit(script.c_str(), &h), 1);
    EXPECT_EQ(h.StatusZam & 0x300, c.flags) << c.mode;
    EXPECT_EQ(h.StatusZam & 0x1, 0x1u);
    EXPECT_EQ(FieldText(h.WynosGodz), c.stored);
    EXPECT_EQ(+h.WynosSposobDostawy, c.mode);
  }
  // Cancel changes nothing.
  OrderHeaderRecord h{};
  PutText(h.WynosNazwa, "Jan");
  EXPECT_EQ(Edit("set 16649 \"Ktoś\"\nend 0x5002\n", &h), 0);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Jan");
}

TEST_F(Form, LastCallIsTakenAtFourMinutesAndAskedAboutAtSix) {
  PutCustomers(kFirstCustomerRegister, {Customer(8, "221112233", "Ewa Lis", "Długa 1", "Radom")});
  struct Case {
    const char* callTime;
    int answer;  // queued for a question
    const char* name;
    // With the clock at 12:00:00, a call at 11:56 is 4 minutes old and is taken unasked. One at
    // 11:54 is 6 minutes old and brings up a question: 0x5009 takes the caller, 0x500A leaves the
    // form empty.
    int boxes;
  } cases[] = {{"11:56:00", 0, "Ewa Lis", 0}, {"11:54:00", 0x5009, "Ewa Lis", 1}, {"11:54:00", 0x500A, "", 1}};
  for (const Case& c : cases) {
    HostTestClearBoxes(0);
    ASSERT_EQ(HostTestFixClockAt("2026-12-19", "12:00:00"), 0);
    g_call = CallRecord{};
    PutText(g_call.number, "0221112233");
    PutText(g_call.time, c.callTime);
    // An answer is queued only where a question is expected, so none is left over for a later
    // case.
    if (c.answer) HostTestQueueAnswer(c.answer);
    OrderHeaderRecord h{};
    ASSERT_EQ(Edit("click 16661\nend 0x5001\n", &h), 1);
    EXPECT_EQ(FieldText(h.WynosNazwa), c.name) << c.callTime;
    EXPECT_EQ(HostTestBoxCount(0), c.boxes) << c.callTime;
    if (c.boxes) {
      EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("ponad 5 minut temu (11:54:00)"), std::string::npos);
    }
    if (c.name[0]) {
      EXPECT_EQ(FieldText(h.WynosSymbol), "221112233");  // the trunk '0' dropped
    }
  }
}

TEST_F(Form, CustomerListFillsTheFormWithTheChosenCustomer) {
  ContractorRecord c = Customer(70, "221777777", "Zenon Mak", "Wąska 4", "Radom");
  PutCustomers(kFirstCustomerRegister, {c});
  // The scripted choice is the customer's number, not a row of the list; -1 further down stands
  // for a cancelled list.
  HostTestScriptContractorChoice(70);
  OrderHeaderRecord h{};
  ASSERT_EQ(Edit("click 16665\n"
                 "expect-text 16643 \"221777777\"\n"
                 "expect-text 16649 \"Zenon Mak\"\n"
                 "expect-state 16664 0x800 0\n"
                 "end 0x5001\n",
                 &h),
            1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(customer_, 70);
  EXPECT_EQ(FieldText(h.WynosNazwa), "Zenon Mak");
  // Cancelled: the form keeps what it had.
  HostTestScriptContractorChoice(-1);
  OrderHeaderRecord k{};
  PutText(k.WynosNazwa, "Ktoś");
  // The first half left 70 here. Without the reset, the check for 0 could not tell a cancelled
  // choice from the old customer.
  customer_ = 0;
  ASSERT_EQ(Edit("click 16665\nend 0x5001\n", &k), 1);
  EXPECT_EQ(customer_, 0);
  EXPECT_EQ(FieldText(k.WynosNazwa), "Ktoś");
}

TEST_F(Form, FailedCustomerUpdateIsToldAndTheOrderStillTakesTheData) {
  PutCustomers(kFirstCustomerRegister, {Customer(9, "221000999", "Olga", "Krótka 2", "Radom")});
  // The knob makes the customer update fail; TearDown clears it again.
  HostTestFailContractorUpdates(1);
  // The number goes in with the call, so the form opens on a known customer and OK tries to update
  // him without any phone lookup.
  customer_ = 9;
  OrderHeaderRecord h{};
  PutText(h.WynosSymbol, "221000999");
  PutText(h.WynosNazwa, "Olga");
  // The answer is still 1: the failed update costs one message, while the header takes the new
  // name and the stored customer keeps the old one.
  ASSERT_EQ(Edit("set 16649 \"Olga Nowa\"\nend 0x5001\n", &h), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Błąd aktualizacji danych kontrahenta."});
  EXPECT_EQ(FieldText(h.WynosNazwa), "Olga Nowa");
  EXPECT_EQ(FieldText(StoredCustomers(kFirstCustomerRegister)[0].name), "Olga");
}

}  // namespace
}  // namespace mesora::test
