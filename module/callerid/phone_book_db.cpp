// The directory database a caller is looked up in after the text books: a
// database file opened through ODBC (the driver a setting, SQLite's by
// default), every table of type "TABLE" not named "NUMERY..." searched for
// the number with the key bound as a parameter.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/callerid/phone_book_db.h"
#include "module/callerid/phone_books.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "platform/odbc.h"
#include "platform/odbc_catalog.h"

namespace mesora {
namespace {

constexpr int kLoginSeconds = 10;
constexpr int kQuerySeconds = 30;
constexpr int kUtf8Page = 6, kModulePage = 1;

// A database text in the module's code page, "%25.25s" trimmed when cut.
void TakeText(const std::optional<std::string>& value, size_t width, char* out, size_t size) {
  // A database NULL becomes an empty text.
  std::string t = value.value_or("");
  PutText(out, size, t.c_str());
  HostRecodeText(out, kUtf8Page, kModulePage);
  // Cut after the recoding, so the width counts bytes of the module's page and not of UTF-8; a
  // width of 0 means no cut here.
  if (width && std::strlen(out) > width) out[width] = 0;
  size_t n = std::strlen(out);
  while (n > 0 && out[n - 1] == ' ') out[--n] = 0;
  while (out[0] == ' ') std::memmove(out, out + 1, std::strlen(out));
}

void LogFailure(const char* what, const platform::odbc::Failure& f) {
  ModuleLogF("%s", what);
  ModuleLogF("%s", FormatComError(f).c_str());
}

}  // namespace

std::string PhoneBookDriver() {
  char driver[100] = "SQLite3";
  IniFileCall(1, "Gastro", "SterownikBazyTP", "%*s", static_cast<int>(sizeof driver), driver);
  // A setting that is there but empty falls back too, so the connection text does not get an empty
  // driver name.
  return driver[0] ? driver : "SQLite3";
}

std::string FormatComError(const platform::odbc::Failure& f) {
  std::string text = "Error:\n";
  const std::string indent = "  ";
  for (const platform::odbc::Error& e : f.Errors()) {
    // A longer diagnostic line is cut at 1,399 characters by snprintf.
    char line[1400];
    std::snprintf(line, sizeof line, "%sCode = %08lx\n", indent.c_str(), static_cast<unsigned long>(e.nativeError));
    text += line;
    std::snprintf(line, sizeof line, "%sCode meaning = %s\n", indent.c_str(), e.sqlState.c_str());
    text += line;
    std::snprintf(line, sizeof line, "%sSource = %s\n", indent.c_str(), e.source.c_str());
    text += line;
    std::snprintf(line, sizeof line, "%sDescription = %s", indent.c_str(), e.description.c_str());
    text += line;
  }
  // A failure without diagnostics still gives a reason, taken from the exception's own text.
  if (f.Errors().empty()) text += indent + "Description = " + f.what();
  return text;
}

// Answers 1 and hands out the name only for a table worth searching; an index outside the list
// gives 0, and name may be null.
int CheckPhoneBookTables(const std::vector<PhoneBookTable>& tables, std::string* name, int index) {
  if (index < 0 || index >= static_cast<int>(tables.size())) return 0;
  const PhoneBookTable& t = tables[static_cast<size_t>(index)];
  if (t.type != "TABLE" || t.name.rfind("NUMERY", 0) == 0) return 0;
  if (name) *name = t.name;
  return 1;
}

int LookUpInPhoneBookDatabase(const char* number, char* name, char* town, char* street, const char* path,
                              char* message) {
  MESORA_TRACE(-811001);
  // HostFileExists answers 0 here for a file that is there. The 3 is returned before the output
  // texts are touched.
  if (!path || !*path || HostFileExists(path) != 0) return 3;
  name[0] = town[0] = street[0] = 0;
  if (message) message[0] = 0;
  // Numbers of six characters or fewer, or with anything but digits, are answered with 0 before
  // the database is opened.
  if (IsUnsearchablePhoneNumber(number)) return 0;
  char key[32] = {};
  // Drops one leading zero and puts the next two digits in brackets: "0221234567" becomes "(22)
  // 1234567".
  PhoneBookKey(number, key, sizeof key);
  // SQLite's driver takes the file name as it stands (braces would stay
  // part of it): a name that would end or change the attribute is refused.
  const std::string file = SystemPath(path);
  if (file.find_first_of(";{}") != std::string::npos) {
    ModuleLogF("%s", "Nie otwarto bazy TP: niedozwolony znak w nazwie pliku"_mz);
    return 0;
  }
  const std::string connection =
      "DRIVER=" + platform::odbc::QuoteAttribute(PhoneBookDriver()) + ";DATABASE=" + file + ";NoCreat=1;";
  std::vector<PhoneBookTable> tables;
  platform::odbc::Connection db;
  // The tables are listed from the connection text before db itself is opened; a failure of either
  // step is logged and answered as not found.
  try {
    for (const platform::odbc::TableInfo& t : platform::odbc::ListTables(connection, kLoginSeconds))
      tables.push_back({t.name, t.type});
    db.Open(connection, kLoginSeconds);
  } catch (const platform::odbc::Failure& f) {
    LogFailure("Nie otwarto bazy TP", f);
    return 0;
  }
  bool found = false;
  // Tables are tried in the order listed, and the first one with a match ends the search.
  for (int i = 0; i < static_cast<int>(tables.size()) && !found; ++i) {
    std::string table;
    if (!CheckPhoneBookTables(tables, &table, i)) continue;
    const bool companies = table.find("Firmy") != std::string::npos;
    // Column and table names cannot be bound as parameters, so the varying ones are quoted as
    // identifiers; only the numbers are bound.
    const std::string sql = "SELECT " + platform::odbc::QuoteIdentifier(companies ? "Nazwa firmy" : "Nazwisko i imię") +
                            ", \"Ulica\", \"Miasto\" FROM " + platform::odbc::QuoteIdentifier(table) +
                            " WHERE \"Numer telefonu\" = ? OR \"Numer telefonu\" = ?";
    // HostRecodeText changes its buffer in place and needs a terminator, so a copy is recoded for
    // the log and the query keeps its own text.
    std::vector<char> logged(sql.begin(), sql.end());
    logged.push_back(0);
    HostRecodeText(logged.data(), kUtf8Page, kModulePage);
    ModuleLogF("%s", logged.data());
    std::vector<platform::odbc::Row> rows;
    try {
      // The column holds a prefix before the number, so both forms are asked for: "TEL (22)
      // 1234567" and "TFX (22) 1234567".
      rows = db.Query(sql, {platform::odbc::Value::Text(std::string("TEL ") + key),
                            platform::odbc::Value::Text(std::string("TFX ") + key)},
                      kQuerySeconds);
    } catch (const platform::odbc::Failure& f) {
      LogFailure("Blad db.Execute", f);
      // A failed query gives up the remaining tables as well; the connection is still closed below
      // and the answer is 0.
      break;
    }
    if (rows.empty() || rows[0].size() < 3) continue;
    // Only the first row is used. Its columns follow the SELECT: name, street, town, while the
    // function's parameters put the town before the street.
    TakeText(rows[0][0], 0, name, kBookNameSize);
    TakeText(rows[0][1], 25, street, kBookPlaceSize);
    TakeText(rows[0][2], 25, town, kBookPlaceSize);
    ModuleLogF("%s", "Znaleziono telefon w TP");
    found = true;
  }
  db.Close();
  return found ? 1 : 0;
}

}  // namespace mesora
