// The tables of an ODBC data source through SQLTables.
#include "platform/odbc_catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <utility>

namespace platform::odbc {
namespace {

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Reads the records while the handle is alive; the caller's Handles object frees it only as the
// exception unwinds. A null handle gives an exception with an empty error list.
[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc, const char* function) {
  std::vector<Error> errors;
  for (SQLSMALLINT i = 1; handle; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    if (!Ok(SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length))) break;
    errors.push_back({rc, function, reinterpret_cast<const char*>(message), reinterpret_cast<const char*>(state),
                      static_cast<long>(native)});
  }
  std::string what = std::string(function) + " failed";
  if (!errors.empty()) what += ": [" + errors.front().sqlState + "] " + errors.front().description;
  throw Failure(what, std::move(errors));
}

// The three handles, freed on every way out.
struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // Kept apart from dbc because the handle exists before the connection does, and only a connected
  // one may be disconnected.
  bool connected = false;
  ~Handles() {
    // Children go before parents: statement, connection, environment.
    if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected) SQLDisconnect(dbc);
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// One read of up to 511 bytes and a zero byte. A null column and a failed read both give an empty
// string.
std::string Column(SQLHSTMT stmt, SQLUSMALLINT n) {
  char buffer[512] = {};
  SQLLEN length = 0;
  const SQLRETURN rc = SQLGetData(stmt, n, SQL_C_CHAR, buffer, sizeof buffer, &length);
  if (!Ok(rc) || length == SQL_NULL_DATA) return {};
  return buffer;
}

}  // namespace

// Opens a connection of its own for each call and drops it on return.
std::vector<TableInfo> ListTables(const std::string& connection, int loginSeconds) {
  Handles h;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env);
  // There is no handle to ask for records yet, hence the null.
  if (!Ok(rc)) Fail(SQL_HANDLE_ENV, nullptr, rc, "SQLAllocHandle");
  rc = SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Ok(rc)) Fail(SQL_HANDLE_ENV, h.env, rc, "SQLSetEnvAttr");
  rc = SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc);
  if (!Ok(rc)) Fail(SQL_HANDLE_ENV, h.env, rc, "SQLAllocHandle");
  if (loginSeconds > 0)
    SQLSetConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginSeconds)), 0);
  SQLCHAR out[1024] = {};
  SQLSMALLINT outLength = 0;
  rc = SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())), SQL_NTS, out,
                        sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  if (!Ok(rc)) Fail(SQL_HANDLE_DBC, h.dbc, rc, "SQLDriverConnect");
  h.connected = true;
  rc = SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt);
  if (!Ok(rc)) Fail(SQL_HANDLE_DBC, h.dbc, rc, "SQLAllocHandle");
  // Null catalog, schema, name and type patterns mean no filter.
  rc = SQLTables(h.stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
  if (!Ok(rc)) Fail(SQL_HANDLE_STMT, h.stmt, rc, "SQLTables");
  // Columns 3 and 4 of the SQLTables result are the table's name and type. The braces evaluate
  // left to right, so the columns are read in ascending order, which some drivers require of
  // SQLGetData.
  std::vector<TableInfo> tables;
  while (Ok(rc = SQLFetch(h.stmt))) tables.push_back({Column(h.stmt, 3), Column(h.stmt, 4)});
  // The loop ends on any code but success; only SQL_NO_DATA is a normal end, so a broken fetch
  // does not pass as a short list.
  if (rc != SQL_NO_DATA) Fail(SQL_HANDLE_STMT, h.stmt, rc, "SQLFetch");
  return tables;
}

// Doubles inner quotes so they do not end the identifier: a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace platform::odbc
