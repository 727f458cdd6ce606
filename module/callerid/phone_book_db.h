#pragma once
// The phone-book database's driver and its errors as the module logs them.
#include <string>

#include "platform/odbc.h"

namespace mesora {

// The ODBC driver the database is opened with: the setting
// "Gastro"/"SterownikBazyTP", "SQLite3" by default.
std::string PhoneBookDriver();
// A database failure as "Error:\n" and, per diagnostic, "  Code = %08lx\n",
// "  Code meaning = <SQL state>\n", "  Source = <function>\n" and
// "  Description = <text>".
std::string FormatComError(const platform::odbc::Failure& failure);

}  // namespace mesora
