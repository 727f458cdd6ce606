// The register catalogue: types, file names, descriptors, the hooks and
// the register context in the host's chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/migration.h"
#include "module/core/tests/log_fixture.h"
#include "module/inc/host_edge.h"

namespace mesora {
namespace {

// What the module's start and stop do with the catalogue.
void StartCatalogue() {
  // The new context goes on top of whatever heads the host's chain at this moment, and the type
  // hook goes over the one already in the cell. Whatever should receive the passed-on calls must
  // therefore be in place before this runs.
  CreateRegisterContext();
  RegisterDescriptorsWithHost();
  InstallRegisterTypeHook();
  InstallRecordMigration();
  InstallRecordSizeHooks();
}
void StopCatalogue() {
  // This takes out the record size hook as well as the type hook, so the stop needs no separate
  // call for it.
  RemoveCatalogueHooks();
  RemoveRecordMigration();
  DeleteRegisterContext();
}

int g_previousCalls = 0;
// The negated type marks an answer as coming from here: 1856 gives -1856, while the module's hook
// returns its own types unchanged.
int PreviousTypeHook(int type, RegisterDescriptor**, char*, int) {
  ++g_previousCalls;
  return -type;
}

// Another module's context below ours in the host's chain.
struct ForeignContext : OvRpcCtx {
  // Keeps the flags of the last request, so a test can see that they came down the chain
  // unaltered; the 7 tells this answer from the module's 1.
  int seen = 0;
  int RequestCopiesA(RegisterDescriptor*, int flags) override {
    seen = flags;
    return 7;
  }
};

// Surrounds the catalogue with a previous type hook and a foreign context, so that each test can
// see both what the module answers itself and what it hands on.
class CatalogueTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    HostRegisterTypeHookCell() = &PreviousTypeHook;
    foreign_.next = HostContextChainHead();
    HostContextChainHead() = &foreign_;
    StartCatalogue();
  }
  void TearDown() override {
    // The module leaves first, which makes foreign_ the head again; only then is foreign_
    // unlinked. It is a member of the fixture, so the chain must not point to it once the test
    // object is gone.
    StopCatalogue();
    HostContextChainHead() = foreign_.next;
    HostRegisterTypeHookCell() = nullptr;
    test::DataFolderTest::TearDown();
  }
  ForeignContext foreign_;
};

TEST_F(CatalogueTest, TypesOutsideTheModuleGoToThePreviousHook) {
  HostRegisterTypeHookFn hook = HostRegisterTypeHookCell();
  ASSERT_EQ(hook, HostEdge<&RegisterTypeHook>);
  g_previousCalls = 0;
  EXPECT_EQ(hook(1856, nullptr, nullptr, 0), -1856);
  EXPECT_EQ(hook(1878, nullptr, nullptr, 0), -1878);
  EXPECT_EQ(g_previousCalls, 2);
}

// Several types share one descriptor: 1858 and 1868 both lead to 1269. The file name carries the
// number passed in, or the type when that number is 0, so 1859 with 4711 must contain "4711" and
// 1858 with 0 must contain "1858".
TEST_F(CatalogueTest, SharedDescriptorsAndFileNames) {
  struct Case {
    int type, number, descriptor;
    const char* extension;
  } cases[] = {{1858, 0, 1269, ".UNR"}, {1868, 0, 1269, ".UNR"}, {1863, 0, 1274, ".UNR"}, {1870, 0, 1274, ".UNR"},
               {1859, 4711, 1270, ".GAS"}, {1861, 12, 1272, ".GAS"}, {1864, 3, 1275, ".GRP"}, {1869, 0, 1279, ".UNR"}};
  for (const Case& c : cases) {
    RegisterDescriptor* d = nullptr;
    char name[260] = {};
    EXPECT_EQ(RegisterTypeHook(c.type, &d, name, c.number), c.type);
    ASSERT_NE(d, nullptr) << c.type;
    // The descriptor's number is in the low 16 bits; higher bits can hold flags, as in 1275 |
    // 0x80000.
    EXPECT_EQ(d->registerId & 0xFFFF, c.descriptor) << c.type;
    const std::string file = name;
    EXPECT_NE(file.find(c.extension), std::string::npos) << file;
    const std::string number = std::to_string(c.number ? c.number : c.type);
    EXPECT_NE(file.find(number), std::string::npos) << file;
  }
}

TEST_F(CatalogueTest, DescriptorsAsTheHostSeesThem) {
  RegisterDescriptor* operators = HostGetRegisterDescriptor(1271);
  ASSERT_EQ(operators, ModuleDescriptor(1271));
  EXPECT_EQ(operators->recordSize, 1278);
  EXPECT_EQ(operators->columnCount, 17);
  EXPECT_EQ(operators->types[0], 0x41);
  EXPECT_EQ(operators->widths[0], 4);
  uint16_t caption = 0;
  // Column entries are 6 bytes long with the caption number in bytes 4 and 5, so the second entry
  // starts at byte 6. The copy avoids reading a 16-bit value through a byte pointer.
  std::memcpy(&caption, operators->columns + 4, 2);
  EXPECT_NE(caption, 0);
  EXPECT_EQ(operators->columns[6], 2);  // the second entry: field and position 2
  EXPECT_EQ(operators->columns[9], 5);  // column group
  RegisterDescriptor* report = HostGetRegisterDescriptor(1275);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->registerId, 1275 | 0x80000);
  EXPECT_EQ(report->columnCount, 3);
  EXPECT_EQ(report->tableLength, 4);
  EXPECT_EQ(report->types[0], 8);
  EXPECT_EQ(report->widths[0], 60);
  EXPECT_EQ(HostGetRegisterDescriptor(1279), nullptr);  // reached through the type hook only
}

// The order contents (1270) and the closed bills' lines (1280) show an
// order line with the same columns, after one and five columns of their own.
TEST_F(CatalogueTest, OrderLineColumnsAlikeInBothLineLists) {
  const RegisterDescriptor* items = ModuleDescriptor(1270);
  const RegisterDescriptor* closed = ModuleDescriptor(1280);
  ASSERT_NE(items, nullptr);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(items->columnCount, 57);
  EXPECT_EQ(closed->columnCount, 32);
  EXPECT_EQ(items->widths[0], 3);
  EXPECT_EQ(closed->widths[0], 4);
  EXPECT_EQ(items->types[items->columnCount - 1], 9);   // "Wydrukowano na drukarkach"
  EXPECT_EQ(items->widths[items->columnCount - 1], 12);
  EXPECT_EQ(closed->widths[closed->columnCount - 1], 40);  // "Nazwa kelnera"
  // The 24 shared columns are 1 to 24 in the first list and 5 to 28 in the second; the last pass,
  // k = 23, compares column 24 with column 28.
  for (int k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(items->types[1 + k], closed->types[5 + k]);
    EXPECT_EQ(items->widths[1 + k], closed->widths[5 + k]);
    // Only the two caption bytes are compared, because the earlier part of an entry includes the
    // column's position, which differs between the lists.
    EXPECT_EQ(std::memcmp(items->columns + 6 * (1 + k) + 4, closed->columns + 6 * (5 + k) + 4, 2), 0);
  }
  EXPECT_EQ(items->widths[1], 40);   // "Nazwa produktu"
  EXPECT_EQ(items->types[24], 7);    // "Mnożnik"
  EXPECT_EQ(closed->types[29], 9);   // a host text after the order line
}

TEST_F(CatalogueTest, RecordSizeHookAnswersForTheBillRegisters) {
  HostRecordLayoutHookFn hook = HostLayoutHookCellB();
  ASSERT_EQ(hook, HostEdge<&RecordSizeHook>);
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(hook(1858, 0, &a, &b, &c), 1);
  // Joins the three sizes into one number, 4362664, so a single comparison checks them all; the
  // last two stay below 100 and cannot overlap.
  EXPECT_EQ(a * 10000 + b * 100 + c, 436 * 10000 + 26 * 100 + 64);
  // The third size is optional: a null pointer for it is accepted and the other two are still
  // filled in.
  EXPECT_EQ(hook(1862, 0, &a, &b, nullptr), 1);
  EXPECT_EQ(a, 494);
  EXPECT_EQ(b, 84);
  EXPECT_EQ(hook(1860, 0, &a, &b, &c), 0);  // the host's own answer
}

TEST_F(CatalogueTest, CopiesForOwnDescriptorsForeignOnesPassDown) {
  OvRpcCtx* head = HostContextChainHead();
  ASSERT_EQ(head, RegisterContext());
  RegisterDescriptor* zones = ModuleDescriptor(1281);
  // A request for the module's own descriptor is answered with 1, and the bits asked for are no
  // longer pending once the copies exist. The column order starts as the plain 1-based sequence,
  // so index 4 holds 5.
  EXPECT_EQ(head->RequestCopiesA(zones, 0x9F), 1);
  EXPECT_EQ(zones->pendingCopies & 0x9F, 0);
  ASSERT_NE(zones->columnOrder, nullptr);
  EXPECT_EQ(zones->columnOrder[4], 5);
  ASSERT_NE(zones->titleCopy, nullptr);
  EXPECT_STREQ(zones->titleCopy, zones->title);
  EXPECT_EQ(std::memcmp(zones->columnsCopy, zones->columns, 6 * 5), 0);
  // An empty descriptor is not one of the module's, so the request goes to the next context and
  // its answer, 7, comes back.
  RegisterDescriptor other{};
  EXPECT_EQ(head->RequestCopiesA(&other, 0x12), 7);
  EXPECT_EQ(foreign_.seen, 0x12);
}

TEST_F(CatalogueTest, StopTakesTheHooksAndTheContextOut) {
  StopCatalogue();
  EXPECT_EQ(HostRegisterTypeHookCell(), &PreviousTypeHook);
  EXPECT_NE(HostLayoutHookCellB(), HostEdge<&RecordSizeHook>);
  EXPECT_EQ(HostContextChainHead(), &foreign_);
  EXPECT_EQ(RegisterContext(), nullptr);
  // Started again so that the teardown has a running catalogue to stop. The single call counted
  // below shows that the restarted hook passes a type on to the previous hook exactly once.
  StartCatalogue();
  g_previousCalls = 0;
  EXPECT_EQ(HostRegisterTypeHookCell()(1900, nullptr, nullptr, 0), -1900);
  EXPECT_EQ(g_previousCalls, 1);
}

}  // namespace
}  // namespace mesora
