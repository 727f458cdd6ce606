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
// file order; a record it changed and answers true for is written back in
// its place. 0 done, -1 the register could not be opened, a record not
// read or not written (logged under `routine` when one is given; the
// records before it stay written).
int VisitBillRegister(int registerType, const std::function<bool(OrderHeaderRecord&)>& visit,
                      const char* routine = nullptr);
// Writes the header over the register's record of its document
// identifier: 0 written, 1 no record has it, -1 failure.
int WriteBillByIdentifier(int registerType, const OrderHeaderRecord& header);
// Marks the listed orders of the register "w drodze" (with stampTime, a
// departure time is written where none is), and their rows likewise.
void MarkOnTheWay(int registerType, const std::vector<int32_t>& identifiers, OrderHeaderRecord* rows, int count,
                  bool stampTime);
// Writes the whole text as the file (aside, then renamed): false when it
// could not be written (the old file stays).
bool WriteReportFile(const std::string& path, const std::string& text);

}  // namespace mesora
