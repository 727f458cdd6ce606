#pragma once
// What a failed database call (through ODBC) tells the user, and the
// database's UTF-8 texts in the module's code page.
#include <string>
#include <vector>

#include "platform/odbc.h"

namespace mesora {

// Shows the errors of a failed database call, one box each; none: the
// box that the failure was not the database's.
void ReportAdoErrors(const std::vector<platform::odbc::Error>& errors);
// A UTF-8 text in the module's code page.
std::string FromUtf8(const std::string& text);

}  // namespace mesora
