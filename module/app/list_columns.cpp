// Where each list column's value lies in the module's records, from the
// record layouts themselves, and the columns whose values the host shows
// through the module's compound formats.
#include "module/app/list_columns.h"

#include <cstddef>
#include <iterator>

#include "hostapi/host_slots.h"
#include "module/core/kelner.h"
#include "module/core/list_columns.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/na_wynos.h"
#include "module/delivery/streets.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/discount_definition.h"
#include "module/inc/order_records.h"
#include "module/inc/reservation_record.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/reports/report_lines.h"

namespace mesora {
namespace {

#define FIELD(T, m) \
  ListColumnField { static_cast<uint16_t>(offsetof(T, m)), static_cast<uint16_t>(sizeof(T::m)) }
constexpr ListColumnField kRowNumber{kListNoField, 0};
// A column of a value the record does not keep.
constexpr ListColumnField kNone{kListNoField, 0};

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

const ListColumnField kFields1271[] = {
    kRowNumber,
    FIELD(WaiterRecord, number),
    FIELD(WaiterRecord, type),
    FIELD(WaiterRecord, name),
    FIELD(WaiterRecord, identifier),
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

const ListColumnField kFields1275[] = {
    FIELD(ReportLineRecord, text),
    FIELD(ReportLineRecord, quantity),
    FIELD(ReportLineRecord, value),
};

const ListColumnField kFields1281[] = {
    kRowNumber,
    FIELD(DeliveryZoneRecord, number),
    FIELD(DeliveryZoneRecord, name),
    FIELD(DeliveryZoneRecord, commission),
    FIELD(DeliveryZoneRecord, deliveryCost),
};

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

const ListColumnField kFields1286[] = {
    kRowNumber,
    FIELD(DiscountDefinitionRecord, type),
    FIELD(DiscountDefinitionRecord, description),
    FIELD(DiscountDefinitionRecord, percent),
    FIELD(DiscountDefinitionRecord, amount),
};
#undef FIELD

struct FieldTable {
  int registerId;
  const ListColumnField* fields;
  int count;
};
#define TABLE(id) \
  FieldTable { id, kFields##id, static_cast<int>(std::size(kFields##id)) }
const FieldTable kTables[] = {TABLE(1269), TABLE(1271), TABLE(1273), TABLE(1275), TABLE(1281),
                              TABLE(1282), TABLE(1283), TABLE(1285), TABLE(1286)};
#undef TABLE

}  // namespace

const ListColumnField* ListColumnFieldsOf(int registerId, int* count) {
  for (const FieldTable& t : kTables)
    if (t.registerId == registerId) {
      if (count) *count = t.count;
      return t.fields;
    }
  if (count) *count = 0;
  return nullptr;
}

void InstallListColumns() {
  MESORA_TRACE(-23090);
  // The columns that show a value as a text or as flag letters.
  const OrdersListFormats& f = OrdersListFormatIds();
  const struct {
    int registerId;
    int column;
    uint16_t format;
  } compound[] = {
      {1269, 9, f.orderStatus},    {1273, 16, f.orderStatus},   {1273, 5, f.documentKinds},
      {1273, 7, f.documentKinds},  {1271, 2, f.operatorTypes},  {1270, 10, f.lineFlags},
      {1280, 14, f.lineFlags},     {1274, 7, f.kitchenStates},  {1286, 1, f.discountKinds},
  };
  for (const auto& c : compound) SetColumnFormat(c.registerId, c.column, c.format);
  for (const FieldTable& t : kTables)
    if (RegisterDescriptor* d = ModuleDescriptor(t.registerId)) HostRegisterColumnFields(d, t.fields, t.count);
}

}  // namespace mesora
