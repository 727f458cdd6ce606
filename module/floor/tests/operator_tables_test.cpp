// The floor's side of deleting an operator: the operator's table list,
// over every hall, becomes empty; other operators' lists stay.
#include <gtest/gtest.h>

#include "floor_fixture.h"
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/floor/operator_tables.h"
#include "module/floor/stoliki.h"
#include "module/inc/table_records.h"

namespace {
using namespace mesora;

class FloorOperatorTablesTest : public test::FloorTest {};

// Operators 2 and 9 get the same two tables in halls 1 and 4, so a clearing that ignored the
// operator or stopped at one hall would show.
TEST_F(FloorOperatorTablesTest, ClearingEmptiesTheOperatorsListOverEveryHall) {
  RegisterDescriptor* d = ModuleDescriptor(1272);
  for (int op : {2, 9}) {
    char list[260];
    HostBuildRegisterFileName(op, list, "MMM", ".GAS", 'S');
    WaiterTableRecord t[2] = {};
    t[0].hall = 1;
    t[0].table = 3;
    t[1].hall = 4;
    t[1].table = 8;
    ASSERT_EQ(HostWriteRegisterFile(list, d, t, 2), 1);
  }
  // Proves that the written list is really found; otherwise the zeros after the clearing would
  // mean nothing.
  ASSERT_EQ(CStoliki::IsOperatorTable(2, 4, 8), 1);
  // Operator 0 is turned down with 0, and a list that was cleared answers 1.
  EXPECT_EQ(TheFloorOperatorTables().ClearOperatorTables(0), 0);
  EXPECT_EQ(TheFloorOperatorTables().ClearOperatorTables(2), 1);
  EXPECT_EQ(CStoliki::IsOperatorTable(2, 1, 3), 0);
  EXPECT_EQ(CStoliki::IsOperatorTable(2, 4, 8), 0);
  EXPECT_EQ(CStoliki::IsOperatorTable(9, 1, 3), 1);
  EXPECT_EQ(CStoliki::IsOperatorTable(9, 4, 8), 1);
}

}  // namespace
