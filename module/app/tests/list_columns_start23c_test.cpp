// The list window's view of the module's records: each field table matches
// its descriptor's columns and its record, and a record's columns read as
// their display types and format words say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/list_fields.h"
#include "module/app/list_columns.h"
#include "module/core/kelner.h"
#include "module/core/list_columns.h"
#include "module/core/register_catalogue.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/discount_definition.h"
#include "module/inc/text_field.h"
#include "module/orders/id_dok_zamowienia.h"

namespace mesora {
namespace {

class ListColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOrdersListGlobals();
    InstallListColumns();
  }
  static std::string Cell(int registerId, const void* record, int column) {
    char out[200];
    if (HostTestListCellText(ModuleDescriptor(registerId), record, column, out, sizeof out) < 0) return "<none>";
    return out;
  }
};

TEST_F(ListColumns, EveryFieldTableFitsItsColumnsAndRecord) {
  int tables = 0;
  for (int id = 1268; id <= 1286; ++id) {
    int count = 0;
    const ListColumnField* fields = ListColumnFieldsOf(id, &count);
    // A register without a field table is skipped; the count after the loop keeps the test from
    // passing with too few tables.
    if (!fields) continue;
    ++tables;
    SCOPED_TRACE(id);
    const RegisterDescriptor* d = ModuleDescriptor(id);
    // Must stop the test on a mismatch, because the loop below uses the table's count to index the
    // descriptor's types.
    ASSERT_EQ(count, d->columnCount);
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const ListColumnField& f = fields[k];
      const uint16_t type = d->types[k];
      if ((type & 0xFF) == 0x41) {
        // The unary plus hands the macro a plain integer value instead of a reference to the
        // record's field.
        EXPECT_EQ(+f.offset, kListNoField);  // the row number is the list's
        continue;
      }
      if (f.offset == kListNoField) continue;
      // Offset plus size is the first byte after the field, so a field may end exactly where the
      // record does.
      EXPECT_LE(f.offset + f.size, d->recordSize);
      // The field's width suits what the column shows.
      switch (FixedColumnFormat(type)) {
        case kListFormatDate:
        case kListFormatTime:
          // Eight characters and the terminator, as in "26.03.02" or "13:07:00".
          EXPECT_EQ(+f.size, 9);
          break;
        case kListFormatThousandths:
        case kListFormatPercent:
          EXPECT_TRUE(f.size == 2 || f.size == 4);
          break;
        default:
          // A low digit of 8 marks a text, which needs room for a character and its terminator.
          // Short times (0x608) come here too. Anything else is a number of at most eight bytes.
          if ((type & 0x0F) == 8) EXPECT_GE(f.size, 2);
          else EXPECT_LE(f.size, 8);
          break;
      }
    }
  }
  EXPECT_GE(tables, 9);
}

// The low byte alone does not settle the format: 8 is plain, yet 0x208 is a date, 0x408 a time and
// 0x608 a short time. Likewise 0x103 shows thousandths while 0x101 stays plain.
TEST_F(ListColumns, FormatWordsOfTheDisplayTypes) {
  struct Case {
    uint16_t type;
    uint16_t format;
  } cases[] = {
      {0x41, kListFormatPlain},       {1, kListFormatPlain},       {8, kListFormatPlain},
      {9, kListFormatPlain},          {0x2104, kListFormatMoney},  {0x2004, kListFormatMoney},
      {0x103, kListFormatThousandths}, {0x208, kListFormatDate},   {0x408, kListFormatTime},
      {0x608, kListFormatShortTime},  {7, kListFormatPercent},     {0x101, kListFormatPlain},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedColumnFormat(c.type), c.format) << c.type;
  // The columns of values shown as texts carry compound formats.
  const RegisterDescriptor* closed = ModuleDescriptor(1273);
  EXPECT_GE(closed->formats[5], kListFirstCompoundFormat);
  EXPECT_EQ(closed->formats[3], kListFormatMoney);
  EXPECT_EQ(closed->formats[1], kListFormatDate);
}

TEST_F(ListColumns, AClosedBillReadsAsTheListShowsIt) {
  ClosedBillRecord b{};
  PutText(b.DataZamkniecia, "26.03.02");
  PutText(b.GodzZamkniecia, "13:07:00");
  // Money is kept in ten-thousandths: 123456 is 12.3456, which the list rounds to 12.35.
  b.Wartosc = 123456;
  b.RodzajDok = 1;
  PutText(b.NrDok, "PAR 9/26");
  b.NrZamowienia = 42;
  // The two status bits together read as the text "KD" in column 16.
  b.StatusZam = 0x01 | 0x04;
  b.IloscOsob = 3;
  struct Case {
    int column;
    const char* text;
  } cases[] = {{0, "1"},  // the row number (of the first row)
               {1, "26.03.02"}, {2, "13:07:00"}, {3, "12.35"}, {5, "Paragon"}, {6, "PAR 9/26"},
               {9, "42"},       {16, "KD"},      {26, "3"},    {99, "<none>"}};
  for (const Case& c : cases) EXPECT_EQ(Cell(1273, &b, c.column), c.text) << c.column;
}

TEST_F(ListColumns, OperatorTypesAndDiscountKindsCountFromOne) {
  WaiterRecord w{};
  w.number = 7;
  w.type = kOperatorManager;
  PutText(w.name, "Anna");
  EXPECT_EQ(Cell(1271, &w, 1), "7");
  EXPECT_EQ(Cell(1271, &w, 2), "Menedżer");
  EXPECT_EQ(Cell(1271, &w, 3), "Anna");
  w.type = kOperatorWaiter;
  EXPECT_EQ(Cell(1271, &w, 2), "Operator");
  DiscountDefinitionRecord r{};
  r.type = 2;
  // Percentages are in thousandths, so 12500 reads "12.500", while the amount below is in
  // ten-thousandths and 50000 reads "5.00".
  r.percent = 12500;
  r.amount = 50000;
  EXPECT_EQ(Cell(1286, &r, 1), "Kwotowy");
  EXPECT_EQ(Cell(1286, &r, 3), "12.500");
  EXPECT_EQ(Cell(1286, &r, 4), "5.00");
}

}  // namespace
}  // namespace mesora
