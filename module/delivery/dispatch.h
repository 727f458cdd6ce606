#pragma once
// The marked delivery orders of the orders list: the address list for the
// driver, "w drodze", a driver for all of them, and (settlement.h) the
// settlement with the driver. Rows are the list's copies of the order
// headers, marks one int32 per row (non-zero marked); rows and register
// records are matched by their document identifier.
#include <cstdint>
#include <vector>

namespace mesora {

struct OrderHeaderRecord;

// Status flags of a delivery order.
inline constexpr uint32_t kTakeawayUnsettledFlag = 0x0200;
inline constexpr uint32_t kOnTheWayFlag = 0x0800;
inline constexpr uint32_t kFinishedFlag = 0x1000;

// How a finished text file reaches the printer (0 printed); by default the
// report printers (PrintReport), tests put their own.
using DeliveryReportPrinter = int (*)(const char* reportFile, int operatorNumber);
DeliveryReportPrinter& DeliveryReportPrinterHook();
// How one order is printed as a takeaway slip (0 printed); by default its
// order file read and PrintTakeawaySlip.
using DeliverySlipPrinter = int (*)(const OrderHeaderRecord& bill, int operatorNumber);
DeliverySlipPrinter& DeliverySlipPrinterHook();
// How an unfinished order is finished with its set payment (0 done); by
// default FinishOrderForRemote as a fiscal receipt.
using DeliveryFinisher = int (*)(OrderHeaderRecord* row);
DeliveryFinisher& DeliveryFinisherHook();

// The identifiers of the marked rows (and how many of them are unfinished
// or have no driver).
struct MarkedOrders {
  std::vector<int32_t> identifiers;
  int unfinished = 0;
  int withoutDriver = 0;
};
MarkedOrders CollectMarkedOrders(const OrderHeaderRecord* rows, const int32_t* marks, int count);
// The row of an identifier, or null.
OrderHeaderRecord* RowOfIdentifier(OrderHeaderRecord* rows, int count, int32_t identifier);
// The name of a payment code as the delivery print-outs show it.
const char* DeliveryPaymentName(int code);

// 0 when printed, 1 otherwise (refused, cancelled or failed). Orders are
// marked "w drodze" only after their print-out was printed.
int PrintDeliveryAddresses(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber,
                           int deliveryRights);
void MarkOrdersOnTheWay(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber);
// 1 when a marked order of register 1868 is "w drodze" already.
int AnyOrderOnTheWay(const OrderHeaderRecord* rows, const int32_t* marks, int count);
int UstalKierowceNaWynos(int driver, OrderHeaderRecord* rows, const int32_t* marks, int count);
int UstalKierowceNaWynosWTabeli(int driver, OrderHeaderRecord* rows, const int32_t* marks, int count,
                                int registerType, int32_t* identifiers, int* identifierCount);
// Finishes the listed unfinished orders with the payment set on them: 0,
// or 1 when one could not be finished (told; the rest not tried).
int CloseOrdersWithSetPayment(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber,
                              const int32_t* identifiers, int identifierCount);
// The takeaway slips of the listed orders of one register; each order
// printed is marked "w drodze" and taken off the list: 0.
int PrintDeliverySlips(OrderHeaderRecord* rows, const int32_t* marks, int count, int operatorNumber,
                       int32_t* identifiers, int* identifierCount, int registerType);

}  // namespace mesora
