// The register list callbacks called as the host's list window calls them:
// each in its descriptor's slot, with the list's records and files.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "hostapi/safefile.h"
#include "module/app/basic_options.h"
#include "module/app/browse_callbacks.h"
#include "module/app/browse_floor.h"
#include "module/app/tests/browse_fixture.h"
#include "module/orders/rachunki.h"
#include "module/login/login_reader.h"
#include "module/operators/kelner.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/host_edge.h"
#include "module/inc/order_records.h"
#include "module/templates/templates.h"
#include "module/inc/tests/script_used_up.h"
#include "tests/killharness/killharness.h"

namespace mesora {
namespace {

using namespace listkey;

using test::Browse;
using test::FakeList;
using test::ListLog;

// The loop covers ids 1268 to 1286 inclusive. It compares each slot with what
// InstalledBrowseCallback gives for the same id, so an id whose descriptor was wired to a
// neighbour's callback fails with that id in the message.
TEST_F(Browse, EveryDescriptorHoldsItsCallback) {
  for (int id = 1268; id <= 1286; ++id) {
    // A missing descriptor has to end the test through ASSERT_NE, because the next two lines
    // dereference the pointer.
    RegisterDescriptor* d = ModuleDescriptor(id);
    ASSERT_NE(d, nullptr) << id;
    // Checked apart from the comparison below: if the slot and the installed callback were both
    // null, the two would compare equal and the gap would pass.
    EXPECT_NE(d->browse, nullptr) << id;
    EXPECT_EQ(d->browse, InstalledBrowseCallback(id)) << id;
  }
  // The loop compares two lookups with each other, so these lines pin some ids to fixed facts:
  // 1271 to a named function, 1279 and 1286 to one shared callback, 1277 and 1278 to different
  // ones. The extra parentheses keep the preprocessor from splitting the macro's arguments at the
  // template's comma.
  EXPECT_EQ(ModuleDescriptor(1271)->browse, (HostEdge<&BrowseOperators, 1>));
  EXPECT_EQ(ModuleDescriptor(1279)->browse, ModuleDescriptor(1286)->browse);
  EXPECT_NE(ModuleDescriptor(1277)->browse, ModuleDescriptor(1278)->browse);
}

// Rights, refusals and the keys that only the module's dialogs may use.
TEST_F(Browse, RightsAndRefusals) {
  // One key press on a one-row list. descriptor and recordSize build the list, type goes to the
  // callback together with code. The two numbers are separate because one descriptor can serve
  // several registers, as 1269 does for 1858 and 1868.
  struct Case {
    int descriptor, type, recordSize, code;
    // Rights taken away for this press, as number pairs that each end in a semicolon; an empty
    // string takes none away.
    const char* denied;
    // The callback's return value. For Del, 1 stops the host from deleting the row and 0 lets it
    // go ahead. A refused Enter or function key answers 0 too, but posts -5 to the list.
    int answer;
    const char* log;  // what the list was asked
  };
  // Rows come in contrasting groups. Del on 1271 with "36,0;" or "0,12;" denied answers 1 and logs
  // nothing, while Enter with "36,0;" denied answers 0 and posts -5. With nothing denied, Enter on
  // 1271 leaves the log empty, so a callback that refused regardless of rights would fail on that
  // row.
  const Case cases[] = {
      {1271, 1860, 1278, kEnter, "36,0;", 0, "post -5\n"},
      {1271, 1860, 1278, kEnter, "", 0, ""},
      {1271, 1860, 1278, kF6, "36,0;", 0, "post -5\n"},
      {1271, 1860, 1278, kDel, "36,0;", 1, ""},
      // Without the delete right the host never deletes an operator.
      {1271, 1860, 1278, kDel, "0,12;", 1, ""},
      // Importing over a row and the FTP servers' passwords need the right.
      {1271, 1860, 1278, kF11, "36,0;", 0, "post -5\n"},
      {1271, 1860, 1278, kCtrlP, "36,0;", 0, "post -5\n"},
      {1272, 1861, 106, kEnter, "36,0;", 0, "post -5\n"},
      {1272, 1861, 106, kDel, "36,0;", 1, ""},
      {1272, 1861, 106, kDel, "", 0, ""},
      {1268, 1857, 260, kDel, "36,0;", 1, ""},
      {1268, 1857, 260, kF4, "36,0;", 0, "post -5\n"},
      {1268, 1857, 260, kCtrlP, "", 0, "suspend 1268\nprepare\nbrowse 1866 MMMU1866.UNR 1277\nresume 1268\n"},
      {1268, 1857, 260, kCode147, "", 0, "suspend 1268\nprepare\nbrowse 1867 MMMU1867.UNR 1278\nresume 1268\n"},
      {1274, 1863, 455, kEnter, "46,9;", 0, "post -5\n"},
      {1274, 1863, 455, kEnter, "0,12;", 0, "post -5\n"},
      {1274, 1863, 455, kDel, "0,12;", 1, ""},
      {1274, 1863, 455, kDel, "", 0, ""},
      {1277, 1866, 36, kIns, "", 1, ""},
      {1277, 1866, 36, kDel, "", 1, ""},
      {1278, 1867, 1006, kCode0500, "", 1, ""},
      {1278, 1867, 1006, kEnter, "", 0, "post -5\n"},
      {1278, 1867, 1006, kF4, "", 0, ""},
      {1282, 1873, 137, kEnter, "", 0, "post -5\n"},
      {1279, 1869, 436, kDel, "", 0, ""},
      {1286, 1877, 313, kIns, "", 0, ""},
      {1269, 1858, 746, kEnter, "46,7;", 0, "post -5\n"},
      {1269, 1858, 746, kDel, "46,7;", 1, ""},
      {1270, 1859, 509, kDel, "46,10;", 1, ""},
      {1273, 1862, 616, kDel, "46,8;", 1, ""},
      {1273, 1862, 616, kEnter, "46,8;", 0, "post -5\n"},
  };
  for (const Case& c : cases) {
    // The rows all fail at the same two EXPECT lines; the trace tells which descriptor, key and
    // denied right was being tried.
    SCOPED_TRACE(testing::Message() << c.descriptor << " code " << c.code << " denied '" << c.denied << "'");
    FakeList list(c.descriptor, c.recordSize, 1);
    // Set for the empty string as well: the call replaces the previous row's denials, without
    // which a row with "" would still be refused.
    HostTestDenyRights(c.denied);
    EXPECT_EQ(list.Press(c.code, c.type), c.answer);
    std::string log = ListLog();
    // Register file names carry the data folder.
    for (size_t at; (at = log.find(folder_.string() + "/")) != std::string::npos;)
      log.erase(at, folder_.string().size() + 1);
    // By now the loop above has cut the folder out wherever it occurred, searching again after
    // each cut. A logged "<folder>/MMMU1866.UNR" compares as "MMMU1866.UNR", so the expected text
    // does not depend on where the test runs.
    EXPECT_EQ(log, c.log);
  }
}

// F11 on an empty line: the operator logged in (by his code) gives no
// type and no rights he lacks himself; with nobody logged in the host's
// right alone decides.
TEST_F(Browse, AnImportGivesNoMoreThanTheLoggedInOperatorHolds) {
  {
    CKelner k;
    WaiterRecord w{};
    w.number = 1;
    w.type = kOperatorWaiter;
    std::strcpy(w.name, "Kelner");
    // This code links the stored operator to the login: the identity set further down carries the
    // same "2222", and that is how the import finds whose rights set the limit.
    std::strcpy(w.identifier, "2222");
    // Just the lowest bit of the first rights word. The file asks for 65535, which is 0xFFFF, so
    // it goes beyond this operator by fifteen bits, and by its type as well.
    w.rights[0] = 0x0001;
    ASSERT_EQ(k.SaveOperator(&w), 0);
  }
  const std::string path = (folder_ / "szef.txt").string();
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[Kelner]\nNazwa=Szef\nTyp=2\nUprawnienie1=65535\n", f);
    // Closing flushes the buffered text, so the import finds the whole file on disk.
    std::fclose(f);
  }
  // The login identity outlives this test. The copy is the base for both variants below and is put
  // back at the end, so that later tests do not run as the waiter or as nobody.
  const LogerIdentity before = LogerSaveIdentity();
  LogerIdentity waiter = before;
  std::snprintf(waiter.identifier, sizeof waiter.identifier, "%s", "2222");
  LogerRestoreIdentity(waiter);
  HostTestClearBoxes(0);
  FakeList list(1271, 1278, 1);
  // One queued choice answers one file question, which is why the same path is queued again before
  // the second F11.
  HostTestQueueFileChoice(path.c_str());
  list.Press(kF11, 1860);
  // The refusal covers the whole import: even the name, which needs no right, must not reach the
  // row.
  EXPECT_STREQ(list.Row<WaiterRecord>(0)->name, "");
  const int boxes = HostTestBoxCount(0);
  // The message is looked up as the last box shown, at index boxes - 1, so there has to be at
  // least one box before the lookup.
  ASSERT_GT(boxes, 0);
  EXPECT_NE(std::string(HostTestBoxText(boxes - 1, 1)).find("Plik nadaje typ lub uprawnienia"), std::string::npos);
  LogerIdentity nobody = before;
  // An empty identifier stands for nobody logged in. The same file that was refused above is now
  // taken, with its name and type.
  nobody.identifier[0] = 0;
  LogerRestoreIdentity(nobody);
  HostTestQueueFileChoice(path.c_str());
  list.Press(kF11, 1860);
  EXPECT_STREQ(list.Row<WaiterRecord>(0)->name, "Szef");
  // The unary plus hands EXPECT_EQ a promoted copy, so no reference to the record's own field is
  // bound.
  EXPECT_EQ(+list.Row<WaiterRecord>(0)->type, kOperatorManager);
  LogerRestoreIdentity(before);
}

// Both presses go through the callback of descriptor 1269, so what decides is the register number
// passed in. With 1858 denied, Enter on it posts -5, while the same Enter on 1868 goes through.
TEST_F(Browse, RegisterRightClosesBillLists) {
  FakeList list(1269, 746, 1);
  HostTestDenyRegisters("1858;");
  EXPECT_EQ(list.Press(kEnter, 1858), 0);
  EXPECT_EQ(ListLog(), "post -5\n");
  EXPECT_EQ(list.Press(kEnter, 1868), 0);
  // Reading the log also empties it: the "post -5" checked two lines earlier is gone, and an empty
  // string here means that the second press logged nothing.
  EXPECT_EQ(ListLog(), "");
}

// Row 0 has 3600 seconds booked and its deletion is stopped with 1; row 1 was left empty and may
// go, with 0.
TEST_F(Browse, WorkTimeWithDataIsKept) {
  FakeList list(1282, 137, 2);
  list.Row<WorkTimeRecord>(0)->seconds = 3600;
  list.At(0);
  EXPECT_EQ(list.Press(kDel, 1873), 1);
  list.At(1);
  EXPECT_EQ(list.Press(kDel, 1873), 0);
}

TEST_F(Browse, OperatorNumberOfAnotherIsTakenBack) {
  WaiterRecord w{};
  for (int16_t n : {1, 2, 3}) {
    w.number = n;
    Append(1860, 1271, &w);
  }
  SAFEFILE data;
  int32_t count = 0;
  const std::string name = RegisterName(1860);
  // The callback looks for a number already in use in this open register, not in the rows on
  // screen, so the three operators have to be stored and opened first.
  OpenRegisterFile(&data, 1860, name.c_str(), BoundModuleDescriptor(1271), &count);
  ASSERT_EQ(count, 3);
  struct Case {
    int16_t edited;
    bool failRead;
    int16_t expected;
    const char* box;
  };
  // The edited row is the second one and held number 2. Typing 1 collides with the first record
  // and goes back to 2; 7 is free and stays; 2 is found in the register, but in the row's own
  // record, so it is no clash. With the read failing, even the free 7 goes back to 2.
  const Case cases[] = {
      {1, false, 2, "Kelner o tym numerze już zdefiniowany"},
      {7, false, 7, nullptr},
      {2, false, 2, nullptr},  // its own number
      // A register that cannot be read cannot show the number is free.
      {7, true, 2, "Problemy z odczytem rejestru"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edited);
    HostTestClearBoxes(0);
    FakeList list(1271, 1278, 3);
    list.dataFile = data.Get();
    list.count = 3;
    for (int i = 0; i < 3; ++i) list.Row<WaiterRecord>(i)->number = static_cast<int16_t>(i + 1);
    // The row as it was before the edit, from which the old number comes back. It has to be taken
    // after the rows are numbered and before the edit below: earlier it would lack the 2, later it
    // would hold the rejected number.
    list.before.assign(list.storage[1].begin(), list.storage[1].end());
    list.At(1);
    list.Row<WaiterRecord>(1)->number = c.edited;
    // Switched on right before the press and off right after it, so that the failure hits the
    // callback's search and not the set-up of this case or the next.
    if (c.failRead) HostTestInjectFailures(1, 1);
    list.Press(kRecordAccepted, 1860, 2);
    HostTestInjectFailures(1, 0);
    EXPECT_EQ(static_cast<int>(list.Row<WaiterRecord>(1)->number), c.expected);
    if (c.box) {
      ASSERT_EQ(HostTestBoxCount(0), 1);
      EXPECT_NE(Box(0).find(c.box), std::string::npos) << Box(0);
    } else {
      EXPECT_EQ(HostTestBoxCount(0), 0);
    }
  }
}

// The operator's number names the tables file: row 1 with number 7 opens one ending in MMMS7.GAS.
// Row 0 has no number, so F6 there opens nothing and asks for no reload.
TEST_F(Browse, OperatorTablesAndWorkTimeOpenAsNestedLists) {
  FakeList list(1271, 1278, 2);
  list.Row<WaiterRecord>(1)->number = 7;
  list.At(0);
  EXPECT_EQ(list.Press(kF6, 1860), 0);
  EXPECT_EQ(ListLog(), "");
  EXPECT_EQ(list.reload, 0);
  list.At(1);
  EXPECT_EQ(list.Press(kF6, 1860), 0);
  EXPECT_EQ(list.reload, 1);
  const std::string log = ListLog();
  // rfind with position 0 is a starts-with test. The log is checked by its beginning and its end
  // because the folder's path stands between them.
  EXPECT_EQ(log.rfind("suspend 1271\nprepare\nbrowse-file 1861 ", 0), 0u) << log;
  EXPECT_NE(log.find("MMMS7.GAS 1272\nresume 1271\n"), std::string::npos) << log;
  EXPECT_EQ(list.Press(kF9, 1860), 0);
  EXPECT_NE(ListLog().find("browse 1873 "), std::string::npos);
}

// 0x5002 declines and the callback answers 1, which keeps the row; 0x5009 agrees and the answer 0
// lets the host delete it.
TEST_F(Browse, DeletingAnOperatorAsksFirst) {
  FakeList list(1271, 1278, 2);
  list.Row<WaiterRecord>(0)->number = 4;
  list.At(0);
  HostTestQueueAnswer(0x5002);
  EXPECT_EQ(list.Press(kDel, 1860), 1);
  HostTestQueueAnswer(0x5009);
  EXPECT_EQ(list.Press(kDel, 1860), 0);
  EXPECT_EQ(Box(0), "Czy jesteś pewien usunięcia operatora?");
  // An empty row goes without a question.
  list.At(1);
  EXPECT_EQ(list.Press(kDel, 1860), 0);
  // Still the two boxes of the first two presses, which shows that the empty row was let go
  // without asking.
  EXPECT_EQ(HostTestBoxCount(0), 2);
}

// The table number is the 16-bit value at offset 4 of the 106-byte record. Operator 1 gets tables
// 5 and 6, operator 2 gets table 9. After the copy operator 2 must have 2 records; 3 would mean
// that the source's tables were added to the old one instead of replacing it.
TEST_F(Browse, CopyingTablesOnlyGivesExactlyTheSourcesTables) {
  uint8_t table[106] = {};
  for (int16_t t : {5, 6}) {
    std::memcpy(table + 4, &t, 2);
    Append(1861, 1272, table, 1);
  }
  int16_t other = 9;
  std::memcpy(table + 4, &other, 2);
  Append(1861, 1272, table, 2);
  ASSERT_EQ(CopyOperatorTables(1, 2), 0);
  EXPECT_EQ(std::filesystem::file_size(RegisterName(1861, 2)), std::filesystem::file_size(RegisterName(1861, 1)));
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1861, RegisterName(1861, 2).c_str(), BoundModuleDescriptor(1272), &count);
  EXPECT_EQ(count, 2);
  data.Detach();
  // A source without tables leaves the target without any.
  ASSERT_EQ(CopyOperatorTables(3, 2), 0);
  EXPECT_FALSE(std::filesystem::exists(RegisterName(1861, 2)));
}

// F8 in the operators list: asked first, then the plain list points out the
// source and 31952 chooses what is copied. Every control of 31952 pressed:
// each box copies its own part of the source into the row and no other, the
// tables box the source's tables file; OK ends with what is chosen, Anuluj
// and Esc change nothing; no box ends the screen.
TEST_F(Browse, EveryBoxOfTheCopyDialogCopiesItsOwnPart) {
  // The screens are built from this template block, so the host needs it before the first F8
  // brings up 31952.
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  WaiterRecord source{};
  source.number = 1;
  std::strcpy(source.name, "Szef");
  // Nine different values, 0x1100 to 0x1108, so that a right landing in the wrong slot shows up in
  // the comparison.
  for (int i = 0; i < 9; ++i) source.rights[i] = static_cast<uint16_t>(0x1100 + i);
  source.allowedPrices = 0x0015;
  source.maxDiscount = 25000;
  std::memset(source.buttonLayout, 0x5A, sizeof source.buttonLayout);
  source.groupAccess[3] = 1;
  // Set far from the start of the array, so that a copy of just its first part would be noticed.
  source.groupAccess[449] = 1;
  source.closingWord = 7;
  {
    CKelner k;
    ASSERT_EQ(k.SaveOperator(&source), 0);
  }
  uint8_t table[106] = {};
  for (int16_t t : {5, 6}) {
    std::memcpy(table + 4, &t, 2);
    Append(1861, 1272, table, 1);
  }
  // The target differs from the source in each part that the checker compares. Were a part equal
  // in both, copying it by mistake, or failing to copy it, would go unnoticed.
  WaiterRecord target{};
  target.number = 2;
  std::strcpy(target.name, "Ewa");
  target.rights[0] = 0x0003;
  target.allowedPrices = 0x0001;
  target.maxDiscount = 1000;
  target.groupAccess[0] = 1;
  target.closingWord = 1;
  using Check = std::function<void(const WaiterRecord&)>;
  // Builds a checker for one set of parts: where a part's bit is set the row must hold the
  // source's value, elsewhere the target's. only(kRights) thus expects rights from 0x1100 on but
  // still allowedPrices 0x0001 and maxDiscount 1000. Tables are a file of their own and are
  // checked separately, by record count.
  auto only = [source, target](int part) {
    return [source, target, part](const WaiterRecord& r) {
      const WaiterRecord& rights = part & copy_choice::kRights ? source : target;
      const WaiterRecord& prices = part & copy_choice::kPrices ? source : target;
      const WaiterRecord& discount = part & copy_choice::kDiscount ? source : target;
      const WaiterRecord& buttons = part & copy_choice::kButtons ? source : target;
      const WaiterRecord& groups = part & copy_choice::kGroups ? source : target;
      EXPECT_EQ(std::memcmp(r.rights, rights.rights, sizeof r.rights), 0);
      EXPECT_EQ(r.allowedPrices, prices.allowedPrices);
      EXPECT_EQ(int{r.maxDiscount}, int{discount.maxDiscount});
      EXPECT_EQ(std::memcmp(r.buttonLayout, buttons.buttonLayout, sizeof r.buttonLayout), 0);
      EXPECT_EQ(std::memcmp(r.groupAccess, groups.groupAccess, sizeof r.groupAccess), 0);
      // closingWord has no box of its own: it travels with the groups, so it is 7 when they are
      // copied and stays 1 otherwise.
      EXPECT_EQ(r.closingWord, groups.closingWord);
      // Name and number say who the operator is, and no choice of boxes may carry them over.
      EXPECT_STREQ(r.name, "Ewa");
      EXPECT_EQ(r.number, 2);
    };
  };
  struct Case {
    const char* what;
    std::string script;  // in 31952, after the source is chosen
    // The parts fill the six bits of 0x3F; 0x40 lies outside them, so a cancelled dialog can be
    // told apart from an OK with nothing chosen, which is 0.
    int copied;          // the parts copied (0x40: none, the dialog cancelled)
    bool tables;         // the row's tables are the source's afterwards
  };
  const std::string title = "expect-text 0 \"Kopiowanie uprawnień operatora\"\n";
  // The letter between tildes in a caption is its shortcut: the discount box is pressed with M
  // instead of a click, and the tables case confirms with Enter, so the keyboard ways are covered
  // as well.
  const std::vector<Case> cases = {
      {"the rights", "expect-text 0x4B32 \"~U~prawnienia\"\nclick 0x4B32\nexpect-value 0x4B32 1\n" + title +
                         "click 0x5001\n", copy_choice::kRights, false},
      {"the prices", "expect-text 0x4B33 \"Poziomy ~c~enowe\"\nclick 0x4B33\n" + title + "click 0x5001\n",
       copy_choice::kPrices, false},
      {"the discount", "expect-text 0x4B34 \"~M~aksymalne rabaty\"\nkey M\n" + title + "click 0x5001\n",
       copy_choice::kDiscount, false},
      {"the buttons", "expect-text 0x4B35 \"~P~rzyciski\"\nclick 0x4B35\n" + title + "click 0x5001\n",
       copy_choice::kButtons, false},
      {"the tables", "expect-text 0x4B36 \"Przypisane ~s~toliki\"\nclick 0x4B36\n" + title + "key Enter\n",
       copy_choice::kTables, true},
      {"the groups", "expect-text 0x4B37 \"~G~rupy towarowe\"\nclick 0x4B37\n" + title + "click 0x5001\n",
       copy_choice::kGroups, false},
      {"all six", "click 0x4B32\nclick 0x4B33\nclick 0x4B34\nclick 0x4B35\nclick 0x4B36\nclick 0x4B37\n" + title +
                      "click 0x5001\n", 0x3F, true},
      {"a box pressed twice is off", "click 0x4B32\nclick 0x4B32\nexpect-value 0x4B32 0\nclick 0x4B33\n" + title +
                                         "click 0x5001\n", copy_choice::kPrices, false},
      {"OK with nothing chosen", "click 0x5001\n", 0, false},
      {"Anuluj", "click 0x4B32\nclick 0x4B36\nclick 0x5002\n", 0x40, false},
      {"Esc", "click 0x4B32\nkey Esc\n", 0x40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The boxes open with the last choice already ticked. Without this reset a click could switch
    // a box off that the case before had left on.
    RememberedCopyChoice() = 0;
    uint8_t own[106] = {};
    int16_t nine = 9;
    std::memcpy(own + 4, &nine, 2);
    // The file is removed before the one record is added, because a previous case may have filled
    // it with the source's two tables. The count below then tells the outcomes apart: 1 is the
    // row's own table 9, 2 are the source's 5 and 6.
    std::filesystem::remove(RegisterName(1861, 2));
    Append(1861, 1272, own, 2);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    // Agrees to the opening question; the script that follows picks the source operator and then
    // works in 31952.
    HostTestQueueAnswer(0x5009);
    ASSERT_EQ(HostTestSetDialogScript(("choose 16385 0\nkey F12\n" + c.script).c_str()), 0);
    FakeList list(1271, 1278, 1);
    std::memcpy(list.Row<WaiterRecord>(0), &target, sizeof target);
    list.At(0);
    list.Press(kF8, 1860);
    EXPECT_STREQ(test::FailuresWithScriptLeftOver(), "");
    ASSERT_GE(HostTestBoxCount(0), 1);
    EXPECT_EQ(Box(0), "Czy skopiować uprawnienia oraz stoliki od innego operatora?");
    WaiterRecord after;
    std::memcpy(&after, list.Row<WaiterRecord>(0), sizeof after);
    // The mask removes the 0x40 mark, so a cancelled case becomes only(0) and the row must equal
    // the target in all the parts compared.
    only(c.copied & 0x3F)(after);
    SAFEFILE data;
    int32_t count = 0;
    OpenRegisterFile(&data, 1861, RegisterName(1861, 2).c_str(), BoundModuleDescriptor(1272), &count);
    EXPECT_EQ(count, c.tables ? 2 : 1);
    data.Detach();
    // The next copy offers the choice made, a cancelled one the one before.
    if (c.copied & 0x40) {
      EXPECT_EQ(RememberedCopyChoice(), 0);
    } else {
      EXPECT_EQ(RememberedCopyChoice(), c.copied);
    }
  }
  // The choice made last is offered; the question answered no copies nothing.
  RememberedCopyChoice() = copy_choice::kRights | copy_choice::kGroups;
  HostTestSetDialogScript(nullptr);
  HostTestQueueAnswer(0x5009);
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 0\nkey F12\nexpect-value 0x4B32 1\nexpect-value 0x4B33 0\n"
                                    "expect-value 0x4B37 1\nclick 0x5002\n"),
            0);
  FakeList list(1271, 1278, 1);
  std::memcpy(list.Row<WaiterRecord>(0), &target, sizeof target);
  list.At(0);
  list.Press(kF8, 1860);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostTestSetDialogScript(nullptr);
  // 0x500A is the answer no. The script would tick and confirm if the dialog opened all the same,
  // and the row compared with only(0) would give that away.
  HostTestQueueAnswer(0x500A);
  ASSERT_EQ(HostTestSetDialogScript("choose 16385 0\nkey F12\nclick 0x4B32\nclick 0x5001\n"), 0);
  list.Press(kF8, 1860);
  WaiterRecord after;
  std::memcpy(&after, list.Row<WaiterRecord>(0), sizeof after);
  only(0)(after);
  // The question was declined, so the script's steps were not used; they are dropped here so that
  // no later dialog takes them.
  HostTestSetDialogScript(nullptr);
}

// Builds a 266-byte hall element that is zero apart from the five fields given. They go in with
// memcpy at their offsets, so their alignment does not matter. Element(0, 0, 0) still has a
// position of 10, 20, yet counts as an empty record in the test below.
std::vector<uint8_t> Element(int16_t number, int16_t layer, int16_t group, int16_t x = 10, int16_t y = 20) {
  std::vector<uint8_t> e(266, 0);
  std::memcpy(e.data() + hall_element::kNumber, &number, 2);
  std::memcpy(e.data() + hall_element::kLayer, &layer, 2);
  std::memcpy(e.data() + hall_element::kGroup, &group, 2);
  std::memcpy(e.data() + hall_element::kX, &x, 2);
  std::memcpy(e.data() + hall_element::kY, &y, 2);
  return e;
}

// Reads a signed 16-bit field at a byte offset. The caller must keep at + 2 within the record, as
// nothing is checked here.
int16_t Field(const std::vector<uint8_t>& r, size_t at) {
  int16_t v;
  std::memcpy(&v, r.data() + at, 2);
  return v;
}

TEST_F(Browse, DuplicatingAGroupPutsItAboveTheHall) {
  // Group 3 on layers 2-4; the hall's highest layer is 9, highest group 5.
  const std::vector<std::vector<uint8_t>> stored = {Element(1, 2, 3), Element(2, 3, 3), Element(3, 4, 3),
                                                    Element(4, 9, 5), Element(0, 0, 0)};
  for (const auto& e : stored) Append(1875, 1284, e.data());
  SAFEFILE data;
  int32_t count = 0;
  RegisterDescriptor* d = BoundModuleDescriptor(1284);
  OpenRegisterFile(&data, 1875, RegisterName(1875).c_str(), d, &count);
  ASSERT_EQ(count, 5);
  HallElementCopy how;
  how.shiftX = 5;
  how.shiftY = -2;
  how.group = 3;
  // Expected result: the copies sit above layer 9, so layers 2, 3, 4 become 10, 11, 12 in the same
  // order. They form group 6, one above the highest, and are numbered 5 to 7, after the highest
  // number 4. The position moves from 10, 20 to 15, 18.
  EXPECT_EQ(DuplicateHallElements(data.Get(), nullptr, d, stored[0].data(), how), 3);
  const int32_t after = HostCountRegisterRecords(data.Get());
  ASSERT_EQ(after, 7);  // the empty record was reused, two appended
  std::vector<int> layers, numbers;
  // Index 4 was the empty record and now holds the first copy; 5 and 6 are the appended ones. The
  // four originals before them are not looked at.
  for (int32_t i = 4; i < after; ++i) {
    std::vector<uint8_t> r(266);
    ASSERT_EQ(od_fseek(data.Get(), i, nullptr, d, r.data()), 1);
    layers.push_back(Field(r, hall_element::kLayer));
    numbers.push_back(Field(r, hall_element::kNumber));
    EXPECT_EQ(Field(r, hall_element::kGroup), 6);
    EXPECT_EQ(Field(r, hall_element::kX), 15);
    EXPECT_EQ(Field(r, hall_element::kY), 18);
  }
  EXPECT_EQ(layers, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(numbers, (std::vector<int>{5, 6, 7}));
}

// The new number is the highest in the list plus one: with 4 and 9 present it is 10, not the 3
// that counting rows would give.
TEST_F(Browse, AnElementWithoutNumberTakesTheNext) {
  FakeList list(1284, 266, 3);
  std::memcpy(list.storage[0].data(), Element(4, 1, 1).data(), 266);
  std::memcpy(list.storage[1].data(), Element(9, 1, 1).data(), 266);
  list.At(2);
  EXPECT_EQ(list.Press(kRecordAccepted, 1875), 0);
  EXPECT_EQ(HallElementNumber(list.storage[2].data()), 10);
  // F4 on an empty row only tells.
  std::memset(list.storage[2].data(), 0, 266);
  EXPECT_EQ(list.Press(kF4, 1875), 0);
  EXPECT_EQ(Box(0), "W tej linii brak elementu");
}

TEST_F(Browse, OverlapSearchStopsAtTheFirstAndRefusesAnUnreadRegister) {
  ReservationRecord r{};
  // Lengths 9 and 6 take in the terminating zero of "26.12.20" and "18:00".
  std::memcpy(r.startDate, "26.12.20", 9);
  std::memcpy(r.startTime, "18:00", 6);
  std::memcpy(r.endDate, "26.12.20", 9);
  std::memcpy(r.endTime, "20:00", 6);
  r.hall = 1;
  r.table = 4;
  r.number = 12;
  Append(1876, 1285, &r);
  SAFEFILE data;
  int32_t count = 0;
  RegisterDescriptor* d = BoundModuleDescriptor(1285);
  OpenRegisterFile(&data, 1876, RegisterName(1876).c_str(), d, &count);
  ReservationForm wanted{};
  std::memcpy(wanted.startDate, "26.12.20", 9);
  std::memcpy(wanted.startTime, "19:00", 6);
  std::memcpy(wanted.endDate, "26.12.20", 9);
  std::memcpy(wanted.endTime, "21:00", 6);
  // The stored 18:00 to 20:00 and the wanted 19:00 to 21:00 share an hour, so the stored
  // reservation's number 12 comes back. Another table, or a start at 20:30, gives 0 for no
  // overlap. An unreadable register gives -1, which a caller must not take for a free table.
  EXPECT_EQ(FindOverlappingReservation(data.Get(), d, wanted, 1, 4), 12);
  EXPECT_EQ(FindOverlappingReservation(data.Get(), d, wanted, 1, 5), 0);
  std::memcpy(wanted.startTime, "20:30", 6);
  EXPECT_EQ(FindOverlappingReservation(data.Get(), d, wanted, 1, 4), 0);
  HostTestInjectFailures(1, 1);
  EXPECT_EQ(FindOverlappingReservation(data.Get(), d, wanted, 1, 4), -1);
  HostTestInjectFailures(1, 0);
}

TEST_F(Browse, BillListsTitleAndDeletes) {
  FakeList list(1269, 746, 1);
  // The test owns this buffer, into which the callback writes the title when the list opens. The
  // descriptor's pointer is set back to null after the free, so that it does not go on pointing at
  // released memory.
  list.descriptor->titleCopy = static_cast<char*>(std::calloc(201, 1));
  // Descriptor 1269 serves both bill lists, so the title has to follow the register number: 1868
  // gives the unsettled bills, 1858 the open ones.
  EXPECT_EQ(list.Press(kListOpens, 1868), 0);
  EXPECT_STREQ(list.descriptor->titleCopy, "Rachunki nierozliczone z dostawcami");
  EXPECT_EQ(list.Press(kListOpens, 1858), 0);
  EXPECT_STREQ(list.descriptor->titleCopy, "Rachunki otwarte");
  std::free(list.descriptor->titleCopy);
  list.descriptor->titleCopy = nullptr;
  // An unsettled bill goes alone: its contents file stays.
  uint8_t line[509] = {};
  Append(1859, 1270, line, 77);
  // IdentDok is the link between a header and its contents: bill 77 has its lines in the file that
  // RegisterName(1859, 77) names.
  list.Row<OrderHeaderRecord>(0)->IdentDok = 77;
  EXPECT_EQ(list.Press(kDel, 1868), 0);
  EXPECT_TRUE(std::filesystem::exists(RegisterName(1859, 77)));
  EXPECT_EQ(HostTestBoxCount(0), 0);
  // An open bill's contents go with it after the question.
  HostTestQueueAnswer(0x5009);
  EXPECT_EQ(list.Press(kDel, 1858), 0);
  EXPECT_FALSE(std::filesystem::exists(RegisterName(1859, 77)));
}

TEST_F(Browse, ClosedBillWithoutOrderTellsAndCashRecordsAsk) {
  FakeList list(1273, 616, 1);
  EXPECT_EQ(list.Press(kF4, 1862), 0);
  EXPECT_EQ(Box(0), "W tej linii brak rachunku");
  // Set on the row so that Del brings up the cash question; the queued 0x5002 declines it, and the
  // answer 1 keeps the record.
  list.Row<ClosedBillRecord>(0)->StatusZam = 0x2000;
  HostTestQueueAnswer(0x5002);
  EXPECT_EQ(list.Press(kDel, 1862), 1);
  EXPECT_EQ(Box(1), "Czy jesteś pewien zapisu we wpłacie/wypłacie?");
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Each form's record is laid out field for field by its template: a
// missing or extra control shifts every later field.
TEST_F(Browse, FormsMatchTheirTemplates) {
  HostSetTemplateBlock(GetDialogTemplateBlock());
  EXPECT_EQ(HostTestTemplateDataSize(kDuplicateElementTemplate), 8);
  EXPECT_EQ(HostTestTemplateDataSize(kReservationTemplate), static_cast<int>(sizeof(ReservationForm)));
  EXPECT_EQ(HostTestTemplateDataSize(kNewReservationTemplate), static_cast<int>(sizeof(NewReservationPlace)));
  // Two bytes for the whole copy form: its six boxes share one 16-bit word, a bit each, which is
  // the form in which the choice is remembered.
  EXPECT_EQ(HostTestTemplateDataSize(kCopyOperatorTemplate), 2);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// Keys for the next list windows, first key first.
void Keys(std::initializer_list<int> keys) {
  // A posted key goes in front of those waiting, so the keys are posted from last to first. For
  // {kF6, 27} the 27 is posted first and kF6 after it, and the window then reads kF6 first.
  std::vector<int> v(keys);
  for (auto it = v.rbegin(); it != v.rend(); ++it) HostListPostKey(*it);
}

// The host's list window runs the callbacks and does its own part only
// where they let it.
TEST_F(Browse, TheListWindowActsWhereTheCallbackLetsIt) {
  WorkTimeRecord w{};
  Append(1873, 1282, &w);  // an empty record
  w.seconds = 60;
  Append(1873, 1282, &w);
  RegisterDescriptor* d = BoundModuleDescriptor(1282);
  // Del on the empty row deletes it; on the row with data the host is stopped.
  Keys({kDel, kDel});
  // After the first Del the row with 60 seconds moves up under the cursor, so the second Del meets
  // it and is stopped. One record with 60 seconds must be left.
  EXPECT_EQ(HostBrowseRegister(1873, RegisterName(1873).c_str(), d), 1);
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1873, RegisterName(1873).c_str(), d, &count);
  ASSERT_EQ(count, 1);
  WorkTimeRecord kept{};
  ASSERT_EQ(od_fseek(data.Get(), 0, nullptr, d, &kept), 1);
  const int32_t seconds = kept.seconds;
  EXPECT_EQ(seconds, 60);
}

TEST_F(Browse, NestedListsOpenFromTheKeysOfTheOuterList) {
  WaiterRecord w{};
  for (int16_t n : {3, 8}) {
    w.number = n;
    Append(1860, 1271, &w);
  }
  uint8_t table[106] = {};
  Append(1861, 1272, table, 8);
  Append(1861, 1272, table, 8);
  // The second operator's tables, one deleted there; then Esc ends them.
  Keys({0x5000, kF6, kDel, 27, 27});
  EXPECT_EQ(HostRunListCommand(1860), 0);
  const std::string log = ListLog();
  EXPECT_NE(log.find("browse-file 1861 "), std::string::npos) << log;
  EXPECT_NE(log.find("MMMS8.GAS 1272\nresume 1271\n"), std::string::npos) << log;
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1861, RegisterName(1861, 8).c_str(), BoundModuleDescriptor(1272), &count);
  // Operator 8 had two table records. One is left, so the Del reached the nested list and its
  // callback let the host delete there.
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// An order another station has open is neither deleted nor re-pointed
// under it.
TEST_F(Browse, OpenBillHeldByAnotherStationIsLeftAlone) {
  OrderHeaderRecord h{};
  h.IdentDok = 41;
  h.NrZamowienia = 5;
  Append(1858, 1269, &h);
  uint8_t line[509] = {};
  Append(1859, 1270, line, 41);
  // Another station opens the order and holds it until told.
  int ready[2], release[2];
  // Two pipes keep the processes in step: ready brings one byte from the other station once it has
  // tried to lock, release carries no data and signals by being closed.
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The other station runs with its own copies of the pipe ends. It has to close its copy of
  // release's write end, since otherwise its read would never see the end of the pipe.
  killharness::Station other("KASA2", [&] {
    ::close(release[1]);
    ::close(ready[0]);
    CRachunki bills;
    char c[64] = {}, u[64] = {};
    // The result is sent in both cases, so a failed open or lock arrives as 'n' and fails the test
    // at once instead of leaving it to wait.
    const char held = bills.OtworzPlikRachunkow(1858) == 0 && bills.LockBillRecord(41, c, u, nullptr) == 0 ? 'y' : 'n';
    if (::write(ready[1], &held, 1) != 1) return;
    char end;
    // Blocks until the test closes its write end; read then returns 0 and the loop ends. Until
    // that moment bills stays alive and keeps the order locked.
    while (::read(release[0], &end, 1) > 0) {
    }
  });
  ::close(ready[1]);
  ::close(release[0]);
  // Waits at most 20 seconds, so a station that never reports fails the test rather than hanging
  // it.
  pollfd wait{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 20000), 1);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  FakeList list(1269, 746, 1);
  std::memcpy(list.storage[0].data(), &h, sizeof h);
  HostTestQueueAnswer(0x5009);
  // The question was answered yes, so the refusal comes from the lock alone: the answer 1 stops
  // the host, and the contents file of order 41 must survive.
  EXPECT_EQ(list.Press(kDel, 1858), 1);
  EXPECT_TRUE(std::filesystem::exists(RegisterName(1859, 41)));
  EXPECT_EQ(Box(0), "Zamówienie zajęte przez innego użytkownika!");
  HostTestSetDialogScript("type \"77\"\n");
  EXPECT_EQ(list.Press(kCtrlF4, 1858), 0);
  HostTestSetDialogScript(nullptr);
  // 77 was ready to be typed as the new identifier, but the header held elsewhere must keep 41, or
  // the other station's order would lose its contents.
  EXPECT_EQ(static_cast<int>(list.Row<OrderHeaderRecord>(0)->IdentDok), 41);
  ::close(release[1]);
  ::close(ready[0]);
  // Has to come after release is closed: the station waits for that, and waiting for it earlier
  // would block both sides.
  other.Wait();
  HostTestClearBoxes(0);
}

// The bill service functions need the service right.
TEST_F(Browse, BillServiceNeedsTheRight) {
  FakeList list(1273, 616, 1);
  list.Row<ClosedBillRecord>(0)->IdentDok = 9;
  HostTestDenyRights("0,12;");
  for (int key : {kCtrlF4, kCtrlF5}) {
    EXPECT_EQ(list.Press(key, 1862), 0);
    EXPECT_EQ(ListLog(), "post -5\n");
  }
  EXPECT_EQ(static_cast<int>(list.Row<ClosedBillRecord>(0)->IdentDok), 9);
  // Ctrl+F5 writes an open header to register 1858, so a missing file shows that the refused key
  // did no part of the move.
  EXPECT_FALSE(std::filesystem::exists(RegisterName(1858)));
}

// A closed bill with its document stays closed.
TEST_F(Browse, FiscalisedBillDoesNotGoBackToOpen) {
  FakeList list(1273, 616, 1);
  list.Row<ClosedBillRecord>(0)->IdentDok = 9;
  // RodzajDok other than 0 marks a bill that has its document. Ctrl+F5 then shows one box and
  // changes nothing; with 0 below, the same key moves the bill.
  list.Row<ClosedBillRecord>(0)->RodzajDok = 1;
  EXPECT_EQ(list.Press(kCtrlF5, 1862), 0);
  EXPECT_EQ(static_cast<int>(list.Row<ClosedBillRecord>(0)->IdentDok), 9);
  EXPECT_FALSE(std::filesystem::exists(RegisterName(1858)));
  ASSERT_EQ(HostTestBoxCount(0), 1);
  // Without a document it moves: an open header appears, the closed one is cleared.
  list.Row<ClosedBillRecord>(0)->RodzajDok = 0;
  list.Row<ClosedBillRecord>(0)->NrZamowienia = 17;
  EXPECT_EQ(list.Press(kCtrlF5, 1862), 0);
  // The identifier moves and is not duplicated: the closed row drops to 0 while the new open
  // header takes 9, along with order number 17.
  EXPECT_EQ(static_cast<int>(list.Row<ClosedBillRecord>(0)->IdentDok), 0);
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, 1858, RegisterName(1858).c_str(), BoundModuleDescriptor(1269), &count);
  ASSERT_EQ(count, 1);
  OrderHeaderRecord h{};
  ASSERT_EQ(od_fseek(data.Get(), 0, nullptr, BoundModuleDescriptor(1269), &h), 1);
  EXPECT_EQ(static_cast<int>(h.IdentDok), 9);
  EXPECT_EQ(static_cast<int>(h.NrZamowienia), 17);
}

// Ctrl+F4 keeps the identifier inside its limits.
TEST_F(Browse, IdentDokLimits) {
  FakeList list(1273, 616, 1);
  list.Row<ClosedBillRecord>(0)->IdentDok = 9;
  struct Case {
    const char* typed;
    int32_t expected;
  };
  int32_t now = 9;
  // The cases build on one another, as the row is not reset between them. 120 is accepted; "abc",
  // "-5" and "100000" are turned down and leave that 120 in place; 0 is a permitted value and
  // clears it.
  for (const Case& c : {Case{"120", 120}, Case{"abc", 120}, Case{"-5", 120}, Case{"100000", 120}, Case{"0", 0}}) {
    SCOPED_TRACE(c.typed);
    HostTestSetDialogScript(("type \"" + std::string(c.typed) + "\"\n").c_str());
    EXPECT_EQ(list.Press(kCtrlF4, 1862), 0);
    now = list.Row<ClosedBillRecord>(0)->IdentDok;
    EXPECT_EQ(now, c.expected);
  }
  HostTestSetDialogScript(nullptr);
  HostTestDialogFailures(1);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// F5: an empty, unused header takes the new order; otherwise a header is
// appended. Either way F4 goes to the list next.
TEST_F(Browse, NewOrderReusesAnEmptyHeader) {
  OrderHeaderRecord empty{};
  Append(1858, 1269, &empty);
  SAFEFILE data;
  FakeList list(1269, 746, 1);
  // The callback adds headers through this open file, so the test can count the records through
  // the same handle.
  list.dataFile = OpenStored(&data, 1858, 1269);
  EXPECT_EQ(list.Press(kF5, 1858), 0);
  EXPECT_EQ(HostCountRegisterRecords(data.Get()), 1);
  // Reusing the header leaves the count at 1 and needs no reload. Once the row carries IdentDok 3
  // it is in use, so the next F5 appends, the count becomes 2 and the list has to be read again.
  EXPECT_EQ(list.reload, 0);
  EXPECT_EQ(ListLog(), "post 15872\n");  // F4
  list.Row<OrderHeaderRecord>(0)->IdentDok = 3;
  EXPECT_EQ(list.Press(kF5, 1858), 0);
  EXPECT_EQ(HostCountRegisterRecords(data.Get()), 2);
  EXPECT_EQ(list.reload, 1);
  // Unsettled bills take no new orders.
  EXPECT_EQ(list.Press(kF5, 1868), 0);
  EXPECT_EQ(HostCountRegisterRecords(data.Get()), 2);
}

// F7 reads a code into the operator's identifier, at most 40 characters.
TEST_F(Browse, ReadCodeGoesIntoTheIdentifier) {
  FakeList list(1271, 1278, 1);
  list.Row<WaiterRecord>(0)->number = 2;
  // Five characters over the limit: the first 40 are kept and the rest is cut off, without an
  // error.
  const std::string longCode(45, '7');
  HostTestQueueInputText(longCode.c_str());
  EXPECT_EQ(list.Press(kF7, 1860), 0);
  EXPECT_EQ(std::string(list.Row<WaiterRecord>(0)->identifier), std::string(40, '7'));
  // A cancelled box leaves it.
  HostTestQueueInputText(nullptr);
  EXPECT_EQ(list.Press(kF7, 1860), 0);
  EXPECT_EQ(std::string(list.Row<WaiterRecord>(0)->identifier), std::string(40, '7'));
  EXPECT_NE(ListLog().find("input 8 Wczytaj kod karty lub pastylki\n"), std::string::npos);
}

// Ctrl+W marks the bill of the identifier asked for; an unknown one is told.
TEST_F(Browse, SearchByIdentMarksTheBill) {
  for (int32_t ident : {11, 12}) {
    OrderHeaderRecord h{};
    h.IdentDok = ident;
    Append(1858, 1269, &h);
  }
  SAFEFILE data;
  FakeList list(1269, 746, 1);
  list.dataFile = OpenStored(&data, 1858, 1269);
  // One line for each press: the first search finds 12, the second asks for 13, which no bill has.
  HostTestSetDialogScript("type \"12\"\ntype \"13\"\n");
  EXPECT_EQ(list.Press(kCtrlW, 1858), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  char computer[64] = {}, user[64] = {};
  // Marked for this station: taking it again here succeeds.
  EXPECT_EQ(HostTryLockRecord(data.Get(), 1, computer, user), 0);
  EXPECT_EQ(list.Press(kCtrlW, 1858), 0);
  EXPECT_EQ(Box(0), "Nie znaleziono towaru o takim identyfikatorze");
  HostRecordLock(data.Get(), 0, -1);
}

}  // namespace
}  // namespace mesora
