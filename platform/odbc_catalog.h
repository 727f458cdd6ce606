#pragma once
// The catalogue of an ODBC data source: its tables as the driver lists them
// (SQLTables), on a connection of its own.
#include <string>
#include <vector>

#include "platform/odbc.h"

namespace platform::odbc {

struct TableInfo {
  std::string name;
  std::string type;  // "TABLE", "VIEW", "SYSTEM TABLE", ...
};

// Every table of the data source in the driver's order. Throws Failure.
std::vector<TableInfo> ListTables(const std::string& connection, int loginSeconds);

// A name as a quoted SQL identifier: in double quotes, a '"' doubled.
std::string QuoteIdentifier(const std::string& name);

}  // namespace platform::odbc
