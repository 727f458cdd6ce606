#pragma once
// Changes of stored closed-bill records made from the closed-bills browser.
#include <functional>

#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace mesora {

// Changes every stored record of the same bill as `like` in place: found
// by its order identifier, or (a record without one) by its document
// identifier and kind. A record the change leaves as it was is not
// written. The records found, or -1 when none was found, the register
// could not be opened or a write failed.
int ChangeClosedRecords(const ClosedBillRecord& like, const std::function<void(ClosedBillRecord&)>& change);

}  // namespace mesora

namespace mesora {

// A return record (kind 6) keeps the order it gave goods back from in the
// first four bytes of its reserved range (461), so later returns of the
// same bill know what was returned already.
inline constexpr size_t kReturnedOrderAt = 461;
int32_t ReturnedOrderOf(const ClosedBillRecord& r);
void SetReturnedOrder(ClosedBillRecord& r, int32_t identDok);

// Where a closed record keeps its stored document: sales documents and RWs
// carry their number at 498 (57 for the general one) and their identifier
// at 502 (510); returns the other way round, as the return writes them.
struct StoredDocumentRef {
  int kind = 0;
  int32_t identifier = 0, number = 0;
};
StoredDocumentRef StoredDocumentOf(const ClosedBillRecord& r, bool general);

// A cleared bill header with the record's delivery texts (address, name,
// symbol, notes) and its value and payment forms, for the print-outs.
OrderHeaderRecord DeliveryHeaderOf(const ClosedBillRecord& r);

class CZamowienie;
// The lines of an order into the order object: false when the record has
// no order (0), its file is gone or cannot be read (said unless quiet).
// The order model's own messages name the order by orderNumber when one
// is given (the closed bill's), else by the current bill's.
bool LoadOrderOf(CZamowienie& order, int32_t identDok, bool quiet = false, int orderNumber = -1);

// The closed records in register order that `take` is given; true when the
// register could be read (a record that cannot be read is passed over).
bool ForEachClosedRecord(const std::function<void(const ClosedBillRecord&)>& take);

}  // namespace mesora
