// The list window's view of the module's records: each field table matches
// its descriptor's columns and its record, and a record's columns read as
// their display types and format words say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/list_fields.h"
#include "module/app/list_columns.h"
#include "module/operators/kelner.h"
#include "module/core/list_columns.h"
#include "module/core/register_catalogue.h"
#include "module/reports/closed_extract.h"
#include "module/inc/closed_bill_record.h"
#include "module/floor/hall_elements.h"
#include "module/inc/discount_definition.h"
#include "module/inc/ftp_server_record.h"
#include "module/inc/order_records.h"
#include "module/inc/table_records.h"
#include "module/kitchen/kuchnia.h"
#include "module/products/product_records.h"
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
    if (!fields) continue;
    ++tables;
    SCOPED_TRACE(id);
    const RegisterDescriptor* d = ModuleDescriptor(id);
    // Fatal on purpose: the types are indexed up to the table's count, so a longer table would
    // read past the descriptor's columns.
    ASSERT_EQ(count, d->columnCount);
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const ListColumnField& f = fields[k];
      const uint16_t type = d->types[k];
      if ((type & 0xFF) == 0x41) {
        // A row number has no bytes in the record, so its entry must say that there is no field.
        // The unary plus passes the offset by value.
        EXPECT_EQ(+f.offset, kListNoField);  // the row number is the list's
        continue;
      }
      if (f.offset == kListNoField) continue;
      // The size also carries the mask flag. It has to come off before any comparison, or a masked
      // field would seem to run past its record.
      const int size = f.size & ~kListMaskedField;
      // Equality is allowed: a field may be the last one in its record.
      EXPECT_LE(f.offset + size, d->recordSize);
      // The field's width suits what the column shows.
      switch (FixedColumnFormat(type)) {
        case kListFormatDate:
        case kListFormatTime:
          // A date or time is stored as text, eight characters and a terminator.
          EXPECT_EQ(size, 9);
          break;
        case kListFormatThousandths:
        case kListFormatPercent:
          // Thousandths and percentages are stored in two or four bytes.
          EXPECT_TRUE(size == 2 || size == 4);
          break;
        default:
          // The low digit 8 stands for text, also in 0x608, which has no case of its own above.
          // Other columns are numbers and fit in eight bytes.
          if ((type & 0x0F) == 8) EXPECT_GE(size, 2);
          else EXPECT_LE(size, 8);
          if (f.size & kListMaskedField) EXPECT_EQ(type & 0x0F, 8);  // only texts are secrets
          break;
      }
    }
  }
  // The loop covers 1268 to 1286, which is 1286 - 1268 + 1 = 19 ids, so a register that loses its
  // table fails here instead of being skipped unseen.
  EXPECT_EQ(tables, 19);  // every register of the module
}

TEST_F(ListColumns, FormatWordsOfTheDisplayTypes) {
  // Pairs that differ only in the high byte matter most: 8, 0x208, 0x408 and 0x608 are a plain
  // text, a date, a time and a short time. A high byte does not always change the format, as 0x101
  // is still plain.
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
  // Column 5 is the document kind, a number in the record that the list shows as a word such as
  // "Paragon".
  EXPECT_GE(closed->formats[5], kListFirstCompoundFormat);
  EXPECT_EQ(closed->formats[3], kListFormatMoney);
  EXPECT_EQ(closed->formats[1], kListFormatDate);
}

// A table's state reads as its letters ("Z" taken, "R" reserved) and its
// look as the list's entry.
TEST_F(ListColumns, ATablesStateAndLookReadAsTheirLettersAndNames) {
  TableRecord t{};
  t.hall = 1;
  t.table = 5;
  struct Case {
    int16_t state, appearance;
    const char *letters, *look;
  } cases[] = {{0, 0, "", ""},
               {1, 1, "Z", " OKRĄG"},
               {2, 2, "R", " PROSTOKĄT"},
               {3, 3, "ZR", ""}};
  for (const Case& c : cases) {
    t.state = c.state;
    t.appearance = c.appearance;
    EXPECT_EQ(Cell(1268, &t, 4), c.letters) << c.state;
    EXPECT_EQ(Cell(1268, &t, 6), c.look) << c.appearance;
  }
}

TEST_F(ListColumns, AClosedBillReadsAsTheListShowsIt) {
  ClosedBillRecord b{};
  PutText(b.DataZamkniecia, "26.03.02");
  PutText(b.GodzZamkniecia, "13:07:00");
  // In ten-thousandths: 12.3456 is shown rounded up to two places as 12.35.
  b.Wartosc = 123456;
  b.RodzajDok = 1;
  PutText(b.NrDok, "PAR 9/26");
  b.NrZamowienia = 42;
  // Both bits show in one cell: column 16 reads "KD".
  b.StatusZam = 0x01 | 0x04;
  b.IloscOsob = 3;
  struct Case {
    int column;
    const char* text;
  } cases[] = {{0, "1"},  // the row number (of the first row)
               {1, "26.03.02"}, {2, "13:07:00"}, {3, "12.35"}, {5, "Paragon"}, {6, "PAR 9/26"},
               {9, "42"},       {16, "KD"},      {26, "3"},    {99, "<none>"}};
  // Column 99 lies beyond the register's columns, so it checks the refusal and not a value.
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
  PutText(w.identifier, "1234");
  // Four characters entered, four stars shown: the cell gives the masked text, never the stored
  // one.
  EXPECT_EQ(Cell(1271, &w, 4), "****");  // the PIN never shows
  w.type = kOperatorWaiter;
  EXPECT_EQ(Cell(1271, &w, 2), "Operator");
  DiscountDefinitionRecord r{};
  r.type = 2;
  // The same scale as quantities, three decimals: 12500 reads "12.500". The amount on the next
  // line has four, shown as two: 50000 reads "5.00".
  r.percent = 12500;
  r.amount = 50000;
  EXPECT_EQ(Cell(1286, &r, 1), "Kwotowy");
  EXPECT_EQ(Cell(1286, &r, 3), "12.500");
  EXPECT_EQ(Cell(1286, &r, 4), "5.00");
}

// A column of each register whose table came from its record layout, read
// from a record as the list shows it (the record's neighbours left zero,
// so a field read at the wrong place shows another value).
TEST_F(ListColumns, TheOtherRegistersReadTheirFieldsWhereTheRecordKeepsThem) {
  // The values within a record are chosen to differ, so reading a neighbouring field by mistake
  // gives either zero or a text that does not match.
  TableRecord table{};
  table.hall = 2, table.table = 14, table.seats = 6, table.x = 9;
  PutText(table.description, "Okno");
  OrderItemRecord line{};
  PutText(line.Nazwa, "Zupa");
  // The quantity is in thousandths, 2500 for "2.500", and the price in ten-thousandths, 125000 for
  // "12.50".
  line.Ilosc = 2500, line.CenaBrutto = 125000, line.NrMag = 3, line.Identyfikator = 17;
  PutText(line.GodzZmiany, "12:30:00");
  line.IloscWydana = 77;
  WaiterTableRecord mine{};
  mine.hall = 3, mine.table = 21;
  KitchenItemRecord kitchen{};
  PutText(kitchen.name, "Pierogi");
  kitchen.quantity = 1500, kitchen.orderNumber = 44;
  PutText(kitchen.orderNotes, "bez cebuli");
  ProductOptionRecord option{};
  option.productId = 55, option.colour = 7;
  ProductSetRecord set{};
  set.productId = 9;
  // Two different slots are filled, one with a product and one with a multiplier, so a wrong step
  // from slot to slot shows up. The multiplier is in thousandths: 2000 reads "2.000".
  set.slots[2].productId = 31, set.slots[4].multiplier = 2000;
  FtpServerRecord ftp{};
  PutText(ftp.host, "ftp.example");
  // A password is set, yet column 5 is expected to be empty, so the stored text must not turn up
  // there.
  PutText(ftp.password, "tajne");
  ftp.options = 5;
  ClosedBillExtractRecord extract{};
  PutText(extract.name, "Kawa");
  // Columns follow the array's index: element 2 is read in column 21 and element 4 in column 23.
  extract.words208[2] = 8, extract.words208[4] = 2;
  PutText(extract.operatorName, "Ewa");
  HallElementRecord element{};
  // The rotation is in thousandths too, so 45000 reads "45.000".
  element.hall = 1, element.rotation = 45000, element.group = 3;
  PutText(element.picture, "palma.png");
  struct Case {
    int registerId;
    // The record travels as an untyped pointer, so each row must pair it with the register it
    // belongs to; the compiler cannot catch a mix-up.
    const void* record;
    int column;
    const char* text;
  } cases[] = {
      {1268, &table, 2, "14"},      {1268, &table, 3, "6"},       {1268, &table, 5, "Okno"},
      {1268, &table, 7, "9"},       {1270, &line, 1, "Zupa"},     {1270, &line, 3, "2.500"},
      {1270, &line, 6, "12.50"},    {1270, &line, 35, "3"},       {1270, &line, 36, "17"},
      {1270, &line, 53, "77"},      {1270, &line, 54, "12:30:00"}, {1272, &mine, 1, "3"},
      {1272, &mine, 2, "21"},       {1274, &kitchen, 3, "Pierogi"}, {1274, &kitchen, 5, "1.500"},
      {1274, &kitchen, 14, "44"},   {1274, &kitchen, 19, "bez cebuli"}, {1277, &option, 2, "55"},
      {1277, &option, 11, "7"},     {1278, &set, 2, "9"},         {1278, &set, 12, "31"},
      {1278, &set, 22, "2.000"},    {1279, &ftp, 2, "ftp.example"}, {1279, &ftp, 5, ""},
      {1279, &ftp, 10, "5"},        {1280, &extract, 5, "Kawa"},  {1280, &extract, 21, "8"},
      {1280, &extract, 23, "2"},    {1280, &extract, 31, "Ewa"},  {1284, &element, 6, "45.000"},
      {1284, &element, 8, "palma.png"}, {1284, &element, 9, "3"},
  };
  // The message names register and column, as one loop covers all the registers in the list.
  for (const Case& c : cases) EXPECT_EQ(Cell(c.registerId, c.record, c.column), c.text) << c.registerId << " " << c.column;
}

}  // namespace
}  // namespace mesora
