#pragma once
// The bill registers as the delivery operations walk them, and the report
// file they print.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mesora {

struct OrderHeaderRecord;

// Hands every record of the bill register (1858 or 1868) to `visit` in
// file order; a record it changed and answers true for is written back
// where its document identifier is at that moment, under its record lock:
// a record another station holds is left as it was (told once per order).
// 0 done, 1 done but for records held elsewhere, -1 the register could not
// be opened, a record not read or not written (logged under `routine`
// when one is given; the records before it stay written).
int VisitBillRegister(int registerType, const std::function<bool(OrderHeaderRecord&)>& visit,
                      const char* routine = nullptr);
// Writes the header over the register's record of its document
// identifier: 0 written, 1 no record has it, -1 failure.
int WriteBillByIdentifier(int registerType, const OrderHeaderRecord& header);
// Marks the listed orders of the register "w drodze" (with stampTime, a
// departure time is written where none is), and their rows likewise.
void MarkOnTheWay(int registerType, const std::vector<int32_t>& identifiers, OrderHeaderRecord* rows, int count,
                  bool stampTime);
// The record locks of the delivery board's marked orders, held for this
// station from the mark until the mark goes. Lock: 0 held here (also when
// the order is not stored: nothing to hold), > 0 another station holds it
// (its computer in holderComputer, 64 bytes), -1 failure.
int LockMarkedOrder(int32_t identDok, char* holderComputer);
void ReleaseMarkedOrder(int32_t identDok);
void ReleaseMarkedOrders();
bool MarkedOrderHeld(int32_t identDok);

// Writes the whole text as the file (aside, then renamed): false when it
// could not be written (the old file stays).
bool WriteReportFile(const std::string& path, const std::string& text);

}  // namespace mesora
