// Regular customers found by phone, and the phones of one customer.
#include <string>
#include <vector>

#include "hostapi/card_records.h"
#include "hostapi/mazovia.h"
#include "module/delivery/tests/delivery_fixture.h"

namespace mesora::test {
namespace {

using Customers = DeliveryTest;

// Looks customers up by symbol, by name and through the phone index. Phone 333 is stored in both
// registers on purpose: without a name register 6 wins, and with Piotr's name its own match does
// not fit and customer 21 is found.
TEST_F(Customers, FoundBySymbolOrPhoneIndexRegisterSixFirst) {
  PutCustomers(kFirstCustomerRegister, {Customer(11, "221111111"), Customer(12, "333", "Anna Nowak")});
  PutCustomers(kNewCustomerRegister, {Customer(21, "333", "Piotr Zięba"), Customer(22, "224444444")});
  // A phone stored only in the phone index still finds its customer.
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 22, kPhoneKey, nullptr, "605000111"), 0);
  struct Case {
    const char* phone;
    const char* name;
    int32_t number;
  } cases[] = {
      {"221111111", nullptr, 11},
      {"333", nullptr, 12},           // in both registers: register 6 answers
      {"333", "Piotr Zięba", 21},     // name given: only the 198 one matches
      {"224444444", nullptr, 22},
      {"605000111", nullptr, 22},     // the phone index
      {"999", nullptr, 0},
      {"", nullptr, 0},               // an empty phone finds nobody
      {nullptr, "Anna Nowak", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(FindRegularCustomer(c.phone, c.name, nullptr), c.number) << c.phone;
  // The owner found through the index is made current and read.
  EXPECT_EQ(FindRegularCustomer("605000111", nullptr, nullptr), 22);
  // The lookup has a side effect besides its result: the host's current contractor becomes the one
  // found, so callers can read the record without a further read.
  EXPECT_EQ(HostContractorNumberRef(), 22);
  EXPECT_EQ(FieldText(CurrentContractor()->symbol), "224444444");
}

// The index names owner 77, but the test stores no such customer. An index entry alone must not
// count as a find.
TEST_F(Customers, AnIndexOwnerTheHostCannotReadIsNoCustomer) {
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 77, kPhoneKey, nullptr, "605000111"), 0);
  EXPECT_EQ(FindRegularCustomer("605000111", nullptr, nullptr), 0);
}

// With the counter at 40 the new customer gets 41, in the stored record and as the host's current
// number, and a lookup by symbol finds it at once.
TEST_F(Customers, NewCustomerTakesTheNextNumberOfCounter198) {
  HostTestSetCounter(kNewCustomerRegister, 40);
  ContractorRecord c = Customer(0, "501501501");
  const int32_t n = AppendNewCustomer(&c);
  EXPECT_EQ(n, 41);
  EXPECT_EQ(HostContractorNumberRef(), 41);
  // The unary plus below passes a copy of the number, since the macro takes its arguments by
  // reference and a packed field cannot be bound to one.
  const auto stored = StoredCustomers(kNewCustomerRegister);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(+stored[0].number, 41);
  EXPECT_EQ(FindRegularCustomer("501501501", nullptr, nullptr), 41);
}

using Phones = DeliveryTest;

// The list starts as 221 (the symbol) and 602. Adding 603 makes three entries, the second add is
// refused, entry 0 cannot be removed, and removing entry 1 takes 602 out. So 603 moves up to the
// second row and is the only phone left in the index.
TEST_F(Phones, DialogAddsRefusesDuplicatesAndKeepsTheBasicPhone) {
  ContractorRecord c = Customer(30, "221000000");
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 30, kPhoneKey, nullptr, "602000000"), 0);
  HostTestSetDialogScript(
      "click 16644\n"             // add the edited phone
      "click 16644\n"             // once more: refused
      "choose 16643 0\n"
      "click 16645\n"             // the basic phone cannot be removed
      "choose 16643 1\n"
      "click 16645\n"             // the indexed one can
      "expect-text 16643 \"2\\r603000000\\r\"\n"
      "click 16647\n");
  CTelefonyKontrahenta phones;
  EXPECT_EQ(phones.LoadPhones(&c, "603000000"), 1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  ASSERT_EQ(phones.Count(), 2);
  EXPECT_STREQ(phones.Phone(0), "221000000");
  EXPECT_EQ(FieldText(c.symbol), "221000000");
  EXPECT_EQ(PhonesOf(30), std::vector<std::string>{"603000000"});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Telefon został już dodany!");
  EXPECT_EQ(boxes[1], "Z tej pozycji telefon/kod podstawowy można tylko zmienić!");
}

// Entry 1 goes from 602 to 607 in the index as well. Typing 221 is then refused as a duplicate of
// entry 0. Changing entry 0 to 223 leaves the index alone and reaches the customer's symbol
// instead.
TEST_F(Phones, ChangeRewritesAFurtherPhoneInTheIndexAndOnlyRelabelsTheBasicOne) {
  ContractorRecord c = Customer(60, "221000000");
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 60, kPhoneKey, nullptr, "602000000"), 0);
  HostTestSetDialogScript(
      "choose 16643 1\n"
      "click 16646\n"             // 602 becomes the edited 607
      "expect-text 16643 \"2\\r607000000\\r\"\n"
      "set 16648 \"221000000\"\n"
      "click 16646\n"             // a phone already listed: refused
      "set 16648 \"223000000\"\n"
      "choose 16643 0\n"
      "click 16646\n"             // the basic phone: only the list's text
      "click 16647\n");
  CTelefonyKontrahenta phones;
  EXPECT_EQ(phones.LoadPhones(&c, "607000000"), 1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(PhonesOf(60), std::vector<std::string>{"607000000"});
  EXPECT_EQ(FieldText(c.symbol), "223000000");  // the first entry becomes the symbol
  EXPECT_EQ(Boxes().front(), "Telefon został już dodany!");
}

// The result tells the cases apart: 0 for an empty phone or the symbol itself, 1 for a phone the
// index already lists.
TEST_F(Phones, NothingToDoForTheSymbolOrAListedPhone) {
  ContractorRecord c = Customer(31, "221000000");
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 31, kPhoneKey, nullptr, "602000000"), 0);
  CTelefonyKontrahenta phones;
  EXPECT_EQ(phones.LoadPhones(&c, ""), 0);
  EXPECT_EQ(phones.LoadPhones(&c, "221000000"), 0);
  EXPECT_EQ(phones.LoadPhones(&c, "602000000"), 1);  // listed: handled, no dialog
  EXPECT_STREQ(HostTestDialogJournal(0), "");  // no dialog ran
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

// With no further phones a question replaces the dialog. Answer 0x5009 puts the phone in the
// symbol, 0x5004 keeps the symbol and adds the phone to the index, and 0x5003 changes neither; all
// three return 1.
TEST_F(Phones, OnlyTheSymbolAsksWhetherToReplaceItOrAddThePhone) {
  struct Case {
    int answer;
    const char* symbol;
    std::vector<std::string> indexed;
  } cases[] = {{0x5009, "604000000", {}}, {0x5004, "221000000", {"604000000"}}, {0x5003, "221000000", {}}};
  int32_t owner = 40;
  for (const Case& k : cases) {
    // Each case takes a fresh owner, 41 to 43, so phones indexed by an earlier case cannot show up
    // in a later one.
    ContractorRecord c = Customer(++owner, "221000000");
    HostTestQueueAnswer(k.answer);
    CTelefonyKontrahenta phones;
    EXPECT_EQ(phones.LoadPhones(&c, "604000000"), 1);
    EXPECT_EQ(FieldText(c.symbol), k.symbol) << k.answer;
    EXPECT_EQ(PhonesOf(owner), k.indexed) << k.answer;
  }
}

// The first attempt to end asks about the phone not yet added, and 0x500A keeps the dialog open.
// The add then fails in the index, so the list must stay at two entries. The second attempt asks
// again and 0x5009 ends it, which makes three boxes.
TEST_F(Phones, EndingWithoutTheEditedPhoneAsksAndAFailedWriteAddsNothing) {
  ContractorRecord c = Customer(50, "221000000");
  ASSERT_EQ(HostWriteKeyValue(kPhoneIndexTable, 50, kPhoneKey, nullptr, "602000000"), 0);
  HostTestQueueAnswer(0x500A);  // no: stay
  // Set only after the phone 602 is stored, because the failure is meant for the write made by the
  // dialog.
  HostTestFailKeyValueWrites(1);
  HostTestSetDialogScript(
      "click 16647\n"
      "click 16644\n"             // the index refuses the write
      "expect-value 16643 0\n"
      "answer 0x5009\n"
      "click 16647\n");
  CTelefonyKontrahenta phones;
  EXPECT_EQ(phones.LoadPhones(&c, "605000000"), 1);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(phones.Count(), 2);
  EXPECT_EQ(PhonesOf(50), std::vector<std::string>{"602000000"});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[0].find("Telefon nie został dodany"), std::string::npos);
  EXPECT_EQ(boxes[1], "Nie zapisano telefonu 605000000");
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

// The customer-card register shares register 198's file name: a register
// of card records takes no customer and keeps its cards.
TEST_F(Customers, ACardRegisterUnderNumber198IsNeverWrittenWithACustomer) {
  HostCustomerCardRecord card{};
  card.id = 5;
  PutText(card.code, "601234000000000005");
  PutText(card.pin, "1234");
  RegisterDescriptor d{};
  d.recordSize = sizeof card;
  ASSERT_EQ(HostWriteRegisterFile(CustomerFile(kNewCustomerRegister).c_str(), &d, &card, 1), 1);
  // The size is compared again after the append and the update: an added record would change it.
  const auto before = std::filesystem::file_size(CustomerFile(kNewCustomerRegister));
  ContractorRecord c = Customer(0, "501501501");
  EXPECT_EQ(AppendNewCustomer(&c), 0);
  EXPECT_EQ(+c.number, 0);
  EXPECT_EQ(FindRegularCustomer("501501501", nullptr, nullptr), 0);
  *CurrentContractor() = Customer(5, "501501501");
  // The current contractor carries number 5, the same as the card's id, so an update that matched
  // by number alone would overwrite the card.
  EXPECT_EQ(HostUpdateContractor(0, 0, 5, 1), 0);  // card 5 is no customer 5
  EXPECT_EQ(std::filesystem::file_size(CustomerFile(kNewCustomerRegister)), before);
  HostCustomerCardRecord read{};
  // The scan reads each record into this buffer, so it must be set before the scan is opened.
  // Reading the card back shows that its content, not just the file size, is unchanged.
  d.currentRecord = &read;
  void* scan = HostOpenRegisterScan(CustomerFile(kNewCustomerRegister).c_str(), &d, 0);
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(HostNextRegisterRecord(scan), 1);
  HostCloseRegisterScan(scan);
  EXPECT_EQ(+read.id, 5);
  EXPECT_EQ(FieldText(read.code), "601234000000000005");
}

}  // namespace
}  // namespace mesora::test
