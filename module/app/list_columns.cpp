// Where each list column's value lies in the module's records, from the
// record layouts themselves, and the columns whose values the host shows
// through the module's compound formats.
#include "module/app/list_columns.h"

#include <cstddef>
#include <iterator>

#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/operators/kelner.h"
#include "module/core/list_columns.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/na_wynos.h"
#include "module/delivery/streets.h"
#include "module/reports/report_lines.h"
#include "module/floor/hall_elements.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/discount_definition.h"
#include "module/inc/ftp_server_record.h"
#include "module/inc/order_records.h"
#include "module/inc/reservation_record.h"
#include "module/inc/table_records.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/products/product_records.h"
#include "module/reports/report_lines.h"

namespace mesora {
namespace {

// Takes offset and size from the record type itself, so a column follows its member when the
// layout changes and the table needs no edit. Both values are cut to 16 bits, so a record used
// here has to keep its columns within the first 65535 bytes.
#define FIELD(T, m) \
  ListColumnField { static_cast<uint16_t>(offsetof(T, m)), static_cast<uint16_t>(sizeof(T::m)) }
// Holds the same values as kNone below. The two names only tell the reader why a column has no
// field: this one is the row's running number, the other a value that is kept elsewhere or held
// back.
constexpr ListColumnField kRowNumber{kListNoField, 0};
// A secret's field: shown masked.
#define MASKED(T, m)                                   \
  ListColumnField {                                    \
    static_cast<uint16_t>(offsetof(T, m)),             \
        static_cast<uint16_t>(sizeof(T::m) | kListMaskedField) \
  }
// A part of an array member: `size` bytes from byte `at` of it.
#define AT(T, m, at, size) \
  ListColumnField { static_cast<uint16_t>(offsetof(T, m) + (at)), static_cast<uint16_t>(size) }
// A column of a value the record does not keep.
constexpr ListColumnField kNone{kListNoField, 0};

// The position in the array is the column number, counted from 0. State is entry 4 and appearance
// entry 6, and InstallListColumns names those two numbers for the tableStates and tableLooks
// formats, so an entry put in before them means changing the numbers there too.
const ListColumnField kFields1268[] = {
    kRowNumber,
    FIELD(TableRecord, hall),
    FIELD(TableRecord, table),
    FIELD(TableRecord, seats),
    FIELD(TableRecord, state),
    FIELD(TableRecord, description),
    FIELD(TableRecord, appearance),
    FIELD(TableRecord, x),
    FIELD(TableRecord, y),
};

// Status is entry 10, the column that gets the lineFlags format. The array member listFields359
// supplies three columns of four bytes each, at its bytes 0, 4 and 8, so it has to stay at least
// 12 bytes long.
const ListColumnField kFields1270[] = {
    kRowNumber,
    FIELD(OrderItemRecord, Nazwa),
    FIELD(OrderItemRecord, Symbol),
    FIELD(OrderItemRecord, Ilosc),
    FIELD(OrderItemRecord, IloscStorno),
    FIELD(OrderItemRecord, Jm),
    FIELD(OrderItemRecord, CenaBrutto),
    FIELD(OrderItemRecord, Rabat),
    FIELD(OrderItemRecord, WartoscBrutto),
    FIELD(OrderItemRecord, WartoscStorno),
    FIELD(OrderItemRecord, Status),
    FIELD(OrderItemRecord, IloscKuchnia),
    FIELD(OrderItemRecord, NrDania),
    FIELD(OrderItemRecord, Data),
    FIELD(OrderItemRecord, Godz),
    FIELD(OrderItemRecord, NrSali),
    FIELD(OrderItemRecord, NrStolika),
    FIELD(OrderItemRecord, NrOperatora),
    FIELD(OrderItemRecord, NrZamowienia),
    FIELD(OrderItemRecord, NrCeny),
    FIELD(OrderItemRecord, Uwagi),
    FIELD(OrderItemRecord, NrOperatoraStorno),
    FIELD(OrderItemRecord, DataStorno),
    FIELD(OrderItemRecord, GodzStorno),
    FIELD(OrderItemRecord, Mnoznik),
    FIELD(OrderItemRecord, KlasaGtu),
    FIELD(OrderItemRecord, Plu),
    FIELD(OrderItemRecord, listFields304),
    FIELD(OrderItemRecord, ZnacznikiCennika),
    AT(OrderItemRecord, listFields359, 0, 4),
    AT(OrderItemRecord, listFields359, 4, 4),
    AT(OrderItemRecord, listFields359, 8, 4),
    FIELD(OrderItemRecord, CenaOryginalna),
    FIELD(OrderItemRecord, CenaBezRabatu),
    FIELD(OrderItemRecord, WartoscBezRabatu),
    FIELD(OrderItemRecord, NrMag),
    FIELD(OrderItemRecord, Identyfikator),
    FIELD(OrderItemRecord, Vat),
    FIELD(OrderItemRecord, Grupa),
    FIELD(OrderItemRecord, FlagiTow),
    FIELD(OrderItemRecord, Drukarki),
    FIELD(OrderItemRecord, NrTowaru),
    FIELD(OrderItemRecord, NrZestawu),
    FIELD(OrderItemRecord, OpcjeSkladnika),
    FIELD(OrderItemRecord, MaxSkladnikow),
    FIELD(OrderItemRecord, TypTow),
    FIELD(OrderItemRecord, PKWIU),
    FIELD(OrderItemRecord, MinutaWpisu),
    FIELD(OrderItemRecord, WartoscOdjeta),
    FIELD(OrderItemRecord, Status2),
    FIELD(OrderItemRecord, Status3),
    FIELD(OrderItemRecord, Kategoria),
    FIELD(OrderItemRecord, DarmoweSkladniki),
    FIELD(OrderItemRecord, IloscWydana),
    FIELD(OrderItemRecord, GodzZmiany),
    FIELD(OrderItemRecord, WartoscHosta1),
    FIELD(OrderItemRecord, WartoscHosta2),
};

// StatusZam is entry 9 and takes the orderStatus format. The kNone at column 30 holds a place:
// without it Gotowka, Karta, Bon and Czek would slide from columns 31 to 34 down to 30 to 33 and
// appear under the wrong headings.
const ListColumnField kFields1269[] = {
    kRowNumber,
    FIELD(OrderHeaderRecord, NrZamowienia),
    FIELD(OrderHeaderRecord, NrSali),
    FIELD(OrderHeaderRecord, NrStolika),
    FIELD(OrderHeaderRecord, NrOperatora),
    FIELD(OrderHeaderRecord, Wartosc),
    FIELD(OrderHeaderRecord, KwotaRabatu),
    FIELD(OrderHeaderRecord, DataOtwarcia),
    FIELD(OrderHeaderRecord, GodzOtwarcia),
    FIELD(OrderHeaderRecord, StatusZam),
    FIELD(OrderHeaderRecord, IloscStorn),
    FIELD(OrderHeaderRecord, WartoscStorn),
    FIELD(OrderHeaderRecord, NrKierowcy),
    FIELD(OrderHeaderRecord, IloscOsob),
    FIELD(OrderHeaderRecord, NrPalmtopa),
    FIELD(OrderHeaderRecord, Opis),
    FIELD(OrderHeaderRecord, NrZmiany),
    FIELD(OrderHeaderRecord, OdjeteDodatki),
    FIELD(OrderHeaderRecord, KartaRabatowa),
    FIELD(OrderHeaderRecord, NrStrefy),
    FIELD(OrderHeaderRecord, NrStanowiska),
    FIELD(OrderHeaderRecord, SposobPlatnosci),
    FIELD(OrderHeaderRecord, WynosSymbol),
    FIELD(OrderHeaderRecord, WynosNazwa),
    FIELD(OrderHeaderRecord, WynosAdres),
    FIELD(OrderHeaderRecord, WynosInfo),
    FIELD(OrderHeaderRecord, WynosNip),
    FIELD(OrderHeaderRecord, WynosGodz),
    FIELD(OrderHeaderRecord, WynosSposobDostawy),
    FIELD(OrderHeaderRecord, WynosDzien),
    kNone,
    FIELD(OrderHeaderRecord, Gotowka),
    FIELD(OrderHeaderRecord, Karta),
    FIELD(OrderHeaderRecord, Bon),
    FIELD(OrderHeaderRecord, Czek),
};

// The type is entry 2 and takes the operatorTypes format. For the masked identifier the size word
// carries the kListMaskedField bit together with the byte count, so whoever reads the size must
// take that bit out first, and the member's own size must not reach it.
const ListColumnField kFields1271[] = {
    kRowNumber,
    FIELD(WaiterRecord, number),
    FIELD(WaiterRecord, type),
    FIELD(WaiterRecord, name),
    MASKED(WaiterRecord, identifier),  // the card's code or PIN
    FIELD(WaiterRecord, allowedPrices),
    FIELD(WaiterRecord, driverNumber),
    FIELD(WaiterRecord, maxDiscount),
    FIELD(WaiterRecord, handheldPin),
    FIELD(WaiterRecord, workStartDate),
    FIELD(WaiterRecord, workStartTime),
    FIELD(WaiterRecord, workEndDate),
    FIELD(WaiterRecord, workEndTime),
    FIELD(WaiterRecord, lastLoginDate),
    FIELD(WaiterRecord, lastLoginTime),
    kNone,  // the hall: the operator's tables say it
    kNone,  // the default product group: the group access words say it
};

const ListColumnField kFields1272[] = {
    kRowNumber,
    FIELD(WaiterTableRecord, hall),
    FIELD(WaiterTableRecord, table),
};

// Three entries are named by number in InstallListColumns: RodzajDok at 5 and RodzajDok2 at 7
// share the documentKinds format, and StatusZam at 16 uses the same orderStatus format as column 9
// of 1269. Additions at the end leave these numbers alone.
const ListColumnField kFields1273[] = {
    kRowNumber,
    FIELD(ClosedBillRecord, DataZamkniecia),
    FIELD(ClosedBillRecord, GodzZamkniecia),
    FIELD(ClosedBillRecord, Wartosc),
    FIELD(ClosedBillRecord, KwotaRabatu),
    FIELD(ClosedBillRecord, RodzajDok),
    FIELD(ClosedBillRecord, NrDok),
    FIELD(ClosedBillRecord, RodzajDok2),
    FIELD(ClosedBillRecord, NrDok2),
    FIELD(ClosedBillRecord, NrZamowienia),
    FIELD(ClosedBillRecord, NrRaportuZmiany),
    FIELD(ClosedBillRecord, NrSali),
    FIELD(ClosedBillRecord, NrStolika),
    FIELD(ClosedBillRecord, NrOperatora),
    FIELD(ClosedBillRecord, DataZamowienia),
    FIELD(ClosedBillRecord, GodzZamowienia),
    FIELD(ClosedBillRecord, StatusZam),
    FIELD(ClosedBillRecord, Gotowka),
    FIELD(ClosedBillRecord, Karta),
    FIELD(ClosedBillRecord, Bon),
    FIELD(ClosedBillRecord, Czek),
    FIELD(ClosedBillRecord, Euro),
    FIELD(ClosedBillRecord, Reszta),
    FIELD(ClosedBillRecord, Przelew),
    FIELD(ClosedBillRecord, IloscStorn),
    FIELD(ClosedBillRecord, WartoscStorn),
    FIELD(ClosedBillRecord, IloscOsob),
    FIELD(ClosedBillRecord, NrPalmtopa),
    FIELD(ClosedBillRecord, NrZmiany),
    FIELD(ClosedBillRecord, OdjeteDodatki),
    FIELD(ClosedBillRecord, NrOperatoraRozliczenia),
    FIELD(ClosedBillRecord, NrKierowcy),
    FIELD(ClosedBillRecord, Opis),
    FIELD(ClosedBillRecord, ProwizjaKierowcy),
    FIELD(ClosedBillRecord, NrStanowiska),
    FIELD(ClosedBillRecord, WynosSymbol),
    FIELD(ClosedBillRecord, WynosNazwa),
    FIELD(ClosedBillRecord, WynosAdres),
    FIELD(ClosedBillRecord, WynosInfo),
    FIELD(ClosedBillRecord, Napiwek),
    FIELD(ClosedBillRecord, WynosSposobDostawy),
};

// The state is entry 7 and is shown through the kitchenStates format. The order of entries follows
// the list's columns, not the order of members in the record, which offsetof makes irrelevant.
const ListColumnField kFields1274[] = {
    kRowNumber,
    FIELD(KitchenItemRecord, entryDate),
    FIELD(KitchenItemRecord, entryTime),
    FIELD(KitchenItemRecord, name),
    FIELD(KitchenItemRecord, symbol),
    FIELD(KitchenItemRecord, quantity),
    FIELD(KitchenItemRecord, unit),
    FIELD(KitchenItemRecord, state),
    FIELD(KitchenItemRecord, course),
    FIELD(KitchenItemRecord, doneDate),
    FIELD(KitchenItemRecord, doneTime),
    FIELD(KitchenItemRecord, hall),
    FIELD(KitchenItemRecord, table),
    FIELD(KitchenItemRecord, operatorNumber),
    FIELD(KitchenItemRecord, orderNumber),
    FIELD(KitchenItemRecord, notes),
    FIELD(KitchenItemRecord, preparationMinutes),
    FIELD(KitchenItemRecord, cookWeight),
    FIELD(KitchenItemRecord, group),
    FIELD(KitchenItemRecord, orderNotes),
};

// The one table without a row number: column 0 is already the text, so the usual shift by one
// between column number and field does not apply here.
const ListColumnField kFields1275[] = {
    FIELD(ReportLineRecord, text),
    FIELD(ReportLineRecord, quantity),
    FIELD(ReportLineRecord, value),
};

// The kind is entry 3. Its format does not come from OrdersListFormatIds like the others but from
// ReportKindsColumnFormat, called when the columns are installed.
const ListColumnField kFields1276[] = {
    kRowNumber,
    FIELD(ReportArchiveRecord, date),
    FIELD(ReportArchiveRecord, time),
    FIELD(ReportArchiveRecord, kind),
    FIELD(ReportArchiveRecord, operatorNo),
    FIELD(ReportArchiveRecord, shift),
    FIELD(ReportArchiveRecord, cashier),
};

// No column of this table is named in the compound list of InstallListColumns, so flags and type
// are handed over with offset and size alone.
const ListColumnField kFields1277[] = {
    kRowNumber,
    FIELD(ProductOptionRecord, warehouse),
    FIELD(ProductOptionRecord, productId),
    FIELD(ProductOptionRecord, flags),
    FIELD(ProductOptionRecord, printers),
    FIELD(ProductOptionRecord, type),
    FIELD(ProductOptionRecord, availability),
    FIELD(ProductOptionRecord, maxComponents),
    FIELD(ProductOptionRecord, freeComponents),
    FIELD(ProductOptionRecord, nextGroup),
    FIELD(ProductOptionRecord, afterChoice),
    FIELD(ProductOptionRecord, colour),
};

// The first five component slots of a set: warehouse, product, options
// and multiplier each.
#define SLOT(i, m)                                                                                          \
  ListColumnField {                                                                                         \
    static_cast<uint16_t>(offsetof(ProductSetRecord, slots) + (i) * sizeof(ComponentSlot) + offsetof(ComponentSlot, m)), \
        static_cast<uint16_t>(sizeof(ComponentSlot::m))                                                     \
  }
// One slot always yields these four columns in this order. SLOT adds the slot's distance from the
// start of the array to the member's offset within the slot, so a change of ComponentSlot's size
// is followed without an edit.
#define SLOT_COLUMNS(i) SLOT(i, warehouse), SLOT(i, productId), SLOT(i, flags), SLOT(i, multiplier)
// Three leading columns and five slots of four make 23. Slot i starts at column 3 + 4 * i: the
// product of slot 2 is column 3 + 8 + 1 = 12, read at the start of slots plus two whole slots plus
// the offset of productId.
const ListColumnField kFields1278[] = {
    kRowNumber,     FIELD(ProductSetRecord, warehouse), FIELD(ProductSetRecord, productId),
    SLOT_COLUMNS(0), SLOT_COLUMNS(1), SLOT_COLUMNS(2), SLOT_COLUMNS(3), SLOT_COLUMNS(4),
};
#undef SLOT_COLUMNS
#undef SLOT

// Column 5 stays in place with no offset at all, which differs from a masked column: that one
// still gives the host the position and size of the value. Dropping the entry would move
// remoteFolder and everything after it one column to the left.
const ListColumnField kFields1279[] = {
    kRowNumber,
    FIELD(FtpServerRecord, number),
    FIELD(FtpServerRecord, host),
    FIELD(FtpServerRecord, port),
    FIELD(FtpServerRecord, user),
    kNone,  // the password is never shown
    FIELD(FtpServerRecord, remoteFolder),
    FIELD(FtpServerRecord, passive),
    FIELD(FtpServerRecord, restaurantName),
    FIELD(FtpServerRecord, localFile),
    FIELD(FtpServerRecord, options),
};

// The member value182 is entry 14 and shares the lineFlags format with the Status column of 1270.
// The array words208 fills columns 19 to 23 with five two-byte words, at its bytes 0, 2, 4, 6 and
// 8.
const ListColumnField kFields1280[] = {
    kRowNumber,
    FIELD(ClosedBillExtractRecord, date),
    FIELD(ClosedBillExtractRecord, time),
    FIELD(ClosedBillExtractRecord, number),
    FIELD(ClosedBillExtractRecord, number2),
    FIELD(ClosedBillExtractRecord, name),
    FIELD(ClosedBillExtractRecord, text123),
    FIELD(ClosedBillExtractRecord, quantity),
    FIELD(ClosedBillExtractRecord, value144),
    FIELD(ClosedBillExtractRecord, text148),
    FIELD(ClosedBillExtractRecord, value154),
    FIELD(ClosedBillExtractRecord, value162),
    FIELD(ClosedBillExtractRecord, value),
    FIELD(ClosedBillExtractRecord, value174),
    FIELD(ClosedBillExtractRecord, value182),
    FIELD(ClosedBillExtractRecord, value184),
    FIELD(ClosedBillExtractRecord, value188),
    FIELD(ClosedBillExtractRecord, text190),
    FIELD(ClosedBillExtractRecord, text199),
    AT(ClosedBillExtractRecord, words208, 0, 2),
    AT(ClosedBillExtractRecord, words208, 2, 2),
    AT(ClosedBillExtractRecord, words208, 4, 2),
    AT(ClosedBillExtractRecord, words208, 6, 2),
    AT(ClosedBillExtractRecord, words208, 8, 2),
    FIELD(ClosedBillExtractRecord, text218),
    FIELD(ClosedBillExtractRecord, voidedBy),
    FIELD(ClosedBillExtractRecord, text261),
    FIELD(ClosedBillExtractRecord, text270),
    FIELD(ClosedBillExtractRecord, value279),
    FIELD(ClosedBillExtractRecord, group),
    FIELD(ClosedBillExtractRecord, category),
    FIELD(ClosedBillExtractRecord, operatorName),
};

const ListColumnField kFields1281[] = {
    kRowNumber,
    FIELD(DeliveryZoneRecord, number),
    FIELD(DeliveryZoneRecord, name),
    FIELD(DeliveryZoneRecord, commission),
    FIELD(DeliveryZoneRecord, deliveryCost),
};

// Stands before 1282 in the source, which has no effect: kTables refers to each array by its
// number, not by its place.
const ListColumnField kFields1283[] = {
    kRowNumber,
    FIELD(StreetZoneRecord, zone),
    FIELD(StreetZoneRecord, name),
    FIELD(StreetZoneRecord, firstNumber),
    FIELD(StreetZoneRecord, lastNumber),
    FIELD(StreetZoneRecord, town),
};

const ListColumnField kFields1282[] = {
    kRowNumber,
    FIELD(WorkTimeRecord, operatorNumber),
    FIELD(WorkTimeRecord, operatorName),
    FIELD(WorkTimeRecord, shiftNumber),
    FIELD(WorkTimeRecord, startDate),
    FIELD(WorkTimeRecord, startTime),
    FIELD(WorkTimeRecord, endDate),
    FIELD(WorkTimeRecord, endTime),
    FIELD(WorkTimeRecord, seconds),
};

const ListColumnField kFields1284[] = {
    kRowNumber,
    FIELD(HallElementRecord, hall),
    FIELD(HallElementRecord, x),
    FIELD(HallElementRecord, y),
    FIELD(HallElementRecord, scaleX),
    FIELD(HallElementRecord, scaleY),
    FIELD(HallElementRecord, rotation),
    FIELD(HallElementRecord, layer),
    FIELD(HallElementRecord, picture),
    FIELD(HallElementRecord, group),
};

// The status is entry 12 and, like the rest of this table, gets no compound format from
// InstallListColumns.
const ListColumnField kFields1285[] = {
    kRowNumber,
    FIELD(ReservationRecord, startDate),
    FIELD(ReservationRecord, startTime),
    FIELD(ReservationRecord, endDate),
    FIELD(ReservationRecord, endTime),
    FIELD(ReservationRecord, number),
    FIELD(ReservationRecord, shift),
    FIELD(ReservationRecord, hall),
    FIELD(ReservationRecord, table),
    FIELD(ReservationRecord, operatorNo),
    FIELD(ReservationRecord, extraDate),
    FIELD(ReservationRecord, extraTime),
    FIELD(ReservationRecord, status),
    FIELD(ReservationRecord, name),
};

// The type is entry 1 and is shown through the discountKinds format.
const ListColumnField kFields1286[] = {
    kRowNumber,
    FIELD(DiscountDefinitionRecord, type),
    FIELD(DiscountDefinitionRecord, description),
    FIELD(DiscountDefinitionRecord, percent),
    FIELD(DiscountDefinitionRecord, amount),
};
#undef AT
#undef MASKED
#undef FIELD

// Ties a descriptor number to its array. The arrays have static lifetime, so the pointer can be
// handed on and kept for as long as the program runs.
struct FieldTable {
  int registerId;
  const ListColumnField* fields;
  // Entries in the array, the row number and the empty columns included.
  int count;
};
// Builds the array's name from the number, so an id without a matching kFields array does not
// compile. The length comes from std::size and cannot drift from the array.
#define TABLE(id) \
  FieldTable { id, kFields##id, static_cast<int>(std::size(kFields##id)) }
// A new array takes effect only once it is listed here, because both the lookup and the
// installation walk this table. It covers 1268 to 1286 without a gap, 19 in all; the search
// compares ids, so the order is free.
const FieldTable kTables[] = {TABLE(1268), TABLE(1269), TABLE(1270), TABLE(1271), TABLE(1272),
                              TABLE(1273), TABLE(1274), TABLE(1275), TABLE(1276), TABLE(1277),
                              TABLE(1278), TABLE(1279), TABLE(1280), TABLE(1281), TABLE(1282),
                              TABLE(1283), TABLE(1284), TABLE(1285), TABLE(1286)};
#undef TABLE

}  // namespace

// A linear search by id. The result points into the static table itself, so the caller must not
// free it. For 1275 it returns that array and a count of 3.
const ListColumnField* ListColumnFieldsOf(int registerId, int* count) {
  for (const FieldTable& t : kTables)
    if (t.registerId == registerId) {
      // The count is optional: a caller that only wants to know whether a table exists may pass
      // null.
      if (count) *count = t.count;
      return t.fields;
    }
  // An unknown id gives zero as well as null, so a loop over the count does nothing even if the
  // caller does not test the pointer.
  if (count) *count = 0;
  return nullptr;
}

// Works in two passes: first the formats of single columns, then the whole field tables. The
// format ids are read at the moment of the call, which is why the open-orders formats have to be
// registered beforehand.
void InstallListColumns() {
  MESORA_TRACE(-23090);
  // The columns that show a value as a text or as flag letters.
  const OrdersListFormats& f = OrdersListFormatIds();
  // The column numbers are positions in the arrays above, with 0 for the row number: {1273, 16}
  // means StatusZam. Nothing ties them together at compile time, so moving a column in an array
  // needs the same change here.
  const struct {
    int registerId;
    int column;
    uint16_t format;
  } compound[] = {
      {1269, 9, f.orderStatus},    {1273, 16, f.orderStatus},   {1273, 5, f.documentKinds},
      {1273, 7, f.documentKinds},  {1271, 2, f.operatorTypes},  {1270, 10, f.lineFlags},
      {1280, 14, f.lineFlags},     {1274, 7, f.kitchenStates},  {1286, 1, f.discountKinds},
      {1276, 3, ReportKindsColumnFormat()}, {1268, 4, f.tableStates},    {1268, 6, f.tableLooks},
  };
  for (const auto& c : compound) SetColumnFormat(c.registerId, c.column, c.format);
  // A descriptor that ModuleDescriptor does not find is passed over, and the remaining tables are
  // still handed to the host.
  for (const FieldTable& t : kTables)
    if (RegisterDescriptor* d = ModuleDescriptor(t.registerId)) HostRegisterColumnFields(d, t.fields, t.count);
}

}  // namespace mesora
