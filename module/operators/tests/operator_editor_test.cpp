// The operator editor's record, the rights of each type, the list rows,
// and adding and copying operators that store nothing until edited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/operators/operator_editor.h"

namespace {

using namespace mesora;

// Covers the editor record's conversions, the type presets, the row text, and adding and copying
// operators. The storing tests start from numbers 1, 2 and 4, and the callback handed to
// AddOperator or CopyOperator stands in for the editor: 0 means nothing is stored, 1 means the
// edited record is. Results are read back through a freshly built CKelner, so they show what
// reached the folder and not what the tested object remembers.
WaiterRecord Full(int16_t type) {
  WaiterRecord w{};
  w.number = 5;
  w.type = type;
  std::strcpy(w.name, "Jan");
  std::strcpy(w.identifier, "KARTA");
  w.driverNumber = 7;
  w.allowedPrices = 0x1F;
  w.maxDiscount = 15000;
  w.handheldPin = 99;
  // Gives each word its own value, 0x1111 up to 0x9999, so a shifted or swapped word shows in a
  // comparison.
  for (int i = 0; i < 9; ++i) w.rights[i] = static_cast<uint16_t>(0x1111 * (i + 1));
  w.buttonLayout[53] = 9;
  w.groupAccess[449] = 1;
  w.closingWord = 0x1234;
  return w;
}

TEST(OperatorEditorRecord, ConversionsAndTheDriverRule) {
  OperatorEditorRecord e;
  WaiterRecord back;
  const WaiterRecord waiter = Full(kOperatorWaiter);
  EditorRecordFromWaiter(waiter, &e);
  EXPECT_EQ(e.rights[2].word, 0x3333);
  EXPECT_EQ(e.rights[2].pageMarker, -1);
  WaiterFromEditorRecord(e, &back);
  // Compares the whole record byte for byte, which also covers fields with no check of their own
  // here, such as closingWord.
  EXPECT_EQ(std::memcmp(&back, &waiter, sizeof back), 0);
  // A driver keeps his data but no rights beyond word 1 = 0x0400.
  EditorRecordFromWaiter(Full(kOperatorDriver), &e);
  // back still holds the waiter from the first conversion, so the zeros expected below must be
  // written by this call.
  WaiterFromEditorRecord(e, &back);
  EXPECT_STREQ(back.name, "Jan");
  EXPECT_STREQ(back.identifier, "KARTA");
  EXPECT_EQ(+back.driverNumber, 7);
  EXPECT_EQ(+back.rights[0], kDriverRight);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(+back.rights[i], 0);
  EXPECT_EQ(+back.allowedPrices, 0);
  EXPECT_EQ(back.maxDiscount, 0);
  EXPECT_EQ(back.handheldPin, 0);
  EXPECT_EQ(+back.buttonLayout[53], 0);
  EXPECT_EQ(+back.groupAccess[449], 0);
}

TEST(OperatorEditorRecord, RightsOfEachType) {
  struct Case {
    int type;
    uint16_t w1, w5;
  } cases[] = {{0, 0, 0},           {1, 0xFFFD, 0x2001}, {2, 0xFFFF, 0xFFFF},
               {3, 0x0780, 0x0100}, {4, 0xFFFD, 0x2001}, {5, 0, 0}};
  for (const Case& c : cases) {
    // Both start at 1, a value no case expects, so a type with no rights passes only if the zeros
    // are really written.
    uint16_t w1 = 1, w5 = 1;
    TypeRightsSet(c.type, &w1, &w5);
    EXPECT_EQ(w1, c.w1) << c.type;
    EXPECT_EQ(w5, c.w5) << c.type;
  }
  char row[128];
  OperatorRowText(Full(kOperatorManager), row, sizeof row);
  // Number, name and type each end in \x01\r, and \x05 stands before the type.
  EXPECT_EQ(std::string(row), std::string("5\x01\rJan\x01\r\x05") + "Menedżer"_mz + "\x01\r");
}

class AddingOperators : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    CKelner k;
    for (int16_t n : {1, 2, 4}) {
      WaiterRecord w = Full(kOperatorWaiter);
      w.number = n;
      ASSERT_EQ(k.SaveOperator(&w), 0);
    }
  }
  void TearDown() override {
    // The hook is set through an accessor and would otherwise stay installed for later tests.
    InstalledOperatorTablesCopy() = nullptr;
    DataFolderTest::TearDown();
  }
  static std::vector<int> Stored() {
    CKelner k;
    std::vector<int> numbers;
    for (int i = 1; i <= k.LoadedCount(); ++i) numbers.push_back(k.GetOperatorNumber(i));
    return numbers;
  }
  // Static, so that the hook's lambda, which captures nothing, can fill it.
  static std::vector<std::pair<int, int>> copied;
};
std::vector<std::pair<int, int>> AddingOperators::copied;

TEST_F(AddingOperators, NothingStoredUntilEdited) {
  CKelner k;
  EXPECT_EQ(AddOperator(k, [](OperatorEditorRecord*) { return 0; }), 0);
  EXPECT_EQ(Stored(), (std::vector<int>{1, 2, 4}));
  const int number = AddOperator(k, [](OperatorEditorRecord* r) {
    std::strcpy(r->name, "Nowy");
    EXPECT_EQ(r->rights[0].word, 0xFFFF);  // the built-in set
    return 1;
  });
  EXPECT_EQ(number, 3);
  // The new operator takes the gap at 3 but is listed last: list order is not number order.
  EXPECT_EQ(Stored(), (std::vector<int>{1, 2, 4, 3}));
}

TEST_F(AddingOperators, TwoStationsNeverDrawOneNumber) {
  CKelner first, second;  // both loaded before either adds
  auto named = [](const char* name) {
    return [name](OperatorEditorRecord* r) {
      std::strcpy(r->name, name);
      return 1;
    };
  };
  EXPECT_EQ(AddOperator(first, named("A")), 3);
  // By its own load, second would still see 3 as free; getting 5 shows that the number is drawn
  // against what is stored now.
  EXPECT_EQ(AddOperator(second, named("B")), 5);
  CKelner k;
  WaiterRecord w{};
  ASSERT_GT(k.FindOperatorByNumber(&w, 3), 0);
  EXPECT_STREQ(w.name, "A");
}

TEST_F(AddingOperators, CopyGetsAFreeNumberNoSecretsAndTheTables) {
  copied.clear();
  InstalledOperatorTablesCopy() = [](int from, int to) {
    copied.emplace_back(from, to);
    return 0;
  };
  CKelner k;
  EXPECT_EQ(CopyOperator(k, 2, [](OperatorEditorRecord*) { return 0; }), 0);
  // A copy that is not edited must not copy tables either.
  EXPECT_TRUE(copied.empty());
  EXPECT_EQ(Stored(), (std::vector<int>{1, 2, 4}));
  const int number = CopyOperator(k, 2, [](OperatorEditorRecord* r) {
    // The source has KARTA and PIN 99; both are gone before the callback sees the copy.
    EXPECT_STREQ(r->identifier, "");
    EXPECT_EQ(r->handheldPin, 0);
    std::strcpy(r->name, "Kopia");
    return 1;
  });
  EXPECT_EQ(number, 3);
  EXPECT_EQ(copied, (std::vector<std::pair<int, int>>{{2, 3}}));
  CKelner after;
  WaiterRecord w{};
  ASSERT_GT(after.FindOperatorByNumber(&w, 3), 0);
  EXPECT_EQ(+w.rights[2], 0x3333);
  EXPECT_STREQ(w.identifier, "");
  // The callback would accept, so the 0 comes from the unknown number alone.
  EXPECT_EQ(CopyOperator(k, 77, [](OperatorEditorRecord*) { return 1; }), 0);  // no such operator
}

}  // namespace
