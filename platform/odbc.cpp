/*
 * Runs SQL through ODBC handles and turns failed calls into exceptions that carry the driver's
 * diagnostic records. A Connection owns the environment and connection handles; each Execute,
 * Query or Call builds a Statement on them for that one call. The Statement binds its parameters
 * when built, then Run must come before Fetch or FetchAll, and TakeOutputs last, because the
 * driver reads and writes the bound buffers during those steps. Two helpers build a connection
 * string and mask its passwords.
 */
#include "platform/odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstring>

namespace platform::odbc {

namespace {

// Record numbers start at 1, and the loop ends at the first one the driver does not deliver. A
// null handle yields an empty list. Each entry repeats the return code and function name of the
// failed call, not those of SQLGetDiagRec.
std::vector<Error> Diagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc, const char* function) {
  std::vector<Error> errors;
  for (SQLSMALLINT i = 1; handle; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN d = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
    if (d != SQL_SUCCESS && d != SQL_SUCCESS_WITH_INFO) break;
    Error e;
    e.number = rc;
    e.source = function;
    e.description = reinterpret_cast<const char*>(message);
    e.sqlState = reinterpret_cast<const char*>(state);
    e.nativeError = native;
    errors.push_back(std::move(e));
  }
  return errors;
}

// The records live on the handle, so they are read here while it still exists. The message quotes
// the first; the exception carries the whole list.
[[noreturn]] void Throw(SQLSMALLINT type, SQLHANDLE handle, SQLRETURN rc, const char* function) {
  std::vector<Error> errors = Diagnostics(type, handle, rc, function);
  std::string what = std::string(function) + " failed";
  if (!errors.empty()) what += ": [" + errors.front().sqlState + "] " + errors.front().description;
  throw Failure(what, std::move(errors));
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

}  // namespace

// A statement handle freed on every way out.
class Statement {
 public:
  // ODBC keeps the addresses given to SQLBindParameter and reads them at SQLExecute, so each bound
  // value must sit in a member that neither moves nor dies before then. Texts and nulls are bound
  // in the first loop, whole numbers in the second, floating numbers and outputs in the third.
  Statement(SQLHDBC dbc, const std::string& sql, const std::vector<Value>& params, int querySeconds)
      : params_(params) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_);
    if (!Ok(rc)) {
      stmt_ = nullptr;
      Throw(SQL_HANDLE_DBC, dbc, rc, "SQLAllocHandle");
    }
    if (querySeconds > 0)
      SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(querySeconds)), 0);
    Check(SQLPrepare(stmt_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS), "SQLPrepare");
    // Sized once, before any address of an element is handed to the driver; growing it later would
    // leave the bindings pointing at freed memory.
    lengths_.resize(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) {
      Value& v = params_[i];
      const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
      SQLLEN& len = lengths_[i];
      if (v.isOutput()) continue;  // bound below, with the numbers
      switch (v.kind()) {
        case Value::Kind::Double:
          break;  // bound below, once the vector no longer moves
        case Value::Kind::Null:
          len = SQL_NULL_DATA;
          Check(SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &len),
                "SQLBindParameter");
          break;
        case Value::Kind::Int:
          // Only collected here: a later push_back may move the vector, so no address is taken
          // yet.
          ints_.push_back(v.asInt());
          len = 0;
          break;
        case Value::Kind::Text:
          len = static_cast<SQLLEN>(v.asText().size());
          // An empty text is declared with column size 1, as a size of 0 is refused by some
          // drivers; len stays 0, so no bytes are sent.
          Check(SQLBindParameter(stmt_, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                 v.asText().empty() ? 1 : v.asText().size(), 0,
                                 const_cast<char*>(v.asText().data()), len, &len),
                "SQLBindParameter");
          break;
      }
    }
    // The numbers and the outputs are bound once their vectors no longer
    // move.
    size_t k = 0;
    // Must skip the same parameters as the loop above so that k stays in step. For a text, 5, 1.5
    // and 9, ints_ is {5, 9}: parameter 2 takes ints_[0] and parameter 4 takes ints_[1].
    for (size_t i = 0; i < params_.size(); ++i) {
      if (params_[i].kind() != Value::Kind::Int || params_[i].isOutput()) continue;
      Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                             &ints_[k++], 0, &lengths_[i]),
            "SQLBindParameter");
    }
    // With room for every parameter reserved, push_back never reallocates, and the address of
    // back() bound in each pass stays valid.
    doubles_.reserve(params_.size());
    for (size_t i = 0; i < params_.size(); ++i) {
      Value& v = params_[i];
      if (v.kind() != Value::Kind::Double && !v.isOutput()) continue;
      doubles_.push_back(v.asDouble());
      lengths_[i] = v.kind() == Value::Kind::Null ? SQL_NULL_DATA : 0;
      Check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1),
                             v.isOutput() ? SQL_PARAM_INPUT_OUTPUT : SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                             &doubles_.back(), sizeof(double), &lengths_[i]),
            "SQLBindParameter");
    }
  }

  // The outputs' values into `out` (the caller's parameters, in order).
  void TakeOutputs(std::vector<Value>& out) const {
    // d counts plain floating inputs as well, since they share doubles_ with the outputs. For
    // inputs (1.5, Output 0), doubles_[0] is passed over and doubles_[1] is the output's value.
    size_t d = 0;
    for (size_t i = 0; i < params_.size() && i < out.size(); ++i) {
      const Value& v = params_[i];
      if (v.kind() != Value::Kind::Double && !v.isOutput()) continue;
      const double got = doubles_[d++];
      if (!v.isOutput()) continue;
      Value r = Value::Output(Value::Double(got));
      // The driver reports a null output through the bound length, not through the number.
      r.null_ = lengths_[i] == SQL_NULL_DATA;
      out[i] = r;
    }
  }

  // Every result of the statement read; the rows of the first with columns.
  std::vector<Row> FetchAll() {
    // Later result sets are read too but their rows are dropped. Output parameters are only sure
    // to be filled once SQLMoreResults has returned SQL_NO_DATA, so stopping after the first set
    // could lose them.
    std::vector<Row> rows;
    bool have = false;
    for (;;) {
      SQLSMALLINT columns = 0;
      Check(SQLNumResultCols(stmt_, &columns), "SQLNumResultCols");
      if (columns > 0) {
        std::vector<Row> r = Fetch();
        if (!have) rows = std::move(r);
        have = true;
      }
      const SQLRETURN m = SQLMoreResults(stmt_);
      if (m == SQL_NO_DATA) break;
      Check(m, "SQLMoreResults");
    }
    return rows;
  }
  ~Statement() {
    if (stmt_) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  long Run() {
    const SQLRETURN rc = SQLExecute(stmt_);
    if (rc == SQL_NO_DATA) return 0;  // a searched update or delete that met no row
    Check(rc, "SQLExecute");
    // Stays -1 if SQLRowCount sets nothing; its return code is not checked, as a missing count is
    // no failure of the statement.
    SQLLEN rows = -1;
    SQLRowCount(stmt_, &rows);
    return static_cast<long>(rows);
  }

  // Reads the current result set to its end. Without columns SQLFetch would fail, so FetchAll asks
  // for the column count first.
  std::vector<Row> Fetch() {
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(stmt_, &columns), "SQLNumResultCols");
    std::vector<Row> rows;
    for (;;) {
      const SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA) break;
      Check(rc, "SQLFetch");
      Row row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        std::string text;
        bool null = false;
        // A long value arrives in pieces, each ended by a zero byte, so a full chunk holds 511
        // bytes of text. For 1000 bytes the first call reports 1000 and 511 are taken; the second
        // reports the remaining 489 with SQL_SUCCESS, which ends the loop.
        for (;;) {
          char chunk[512];
          SQLLEN got = 0;
          const SQLRETURN g = SQLGetData(stmt_, c, SQL_C_CHAR, chunk, sizeof chunk, &got);
          if (g == SQL_NO_DATA) break;
          Check(g, "SQLGetData");
          if (got == SQL_NULL_DATA) {
            null = true;
            break;
          }
          // got is the length still to come before this call, not the bytes delivered, and
          // SQL_NO_TOTAL when the driver does not know it.
          const size_t have = (got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof chunk))
                                  ? sizeof chunk - 1
                                  : static_cast<size_t>(got);
          text.append(chunk, have);
          if (g == SQL_SUCCESS) break;
        }
        row.push_back(null ? std::nullopt : std::optional<std::string>(std::move(text)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

 private:
  void Check(SQLRETURN rc, const char* function) {
    if (!Ok(rc)) Throw(SQL_HANDLE_STMT, stmt_, rc, function);
  }

  SQLHSTMT stmt_ = nullptr;
  // A copy, so the text buffers bound from it do not depend on the caller's vector.
  std::vector<Value> params_;
  std::vector<SQLLEN> lengths_;
  std::vector<int64_t> ints_;
  std::vector<double> doubles_;
};

namespace {
Failure NotConnected() {
  return Failure("not connected", {Error{-1, "SQLExecute", "the connection is not open", "08003", 0}});
}
}  // namespace

// The value a}b becomes {a}}b}.
std::string QuoteAttribute(std::string_view value) {
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string ConnectionString(const std::vector<std::pair<std::string, std::string>>& attributes) {
  std::string out;
  for (const auto& [name, value] : attributes) out += name + "=" + QuoteAttribute(value) + ";";
  return out;
}

// Walks the string one name=value at a time, copying all but the password values as written.
// UID=a;PWD={x;}}y};DB=z gives UID=a;PWD=***;DB=z: the semicolon and the doubled brace inside the
// braces do not end the value.
std::string MaskedConnectionString(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t eq = s.find('=', i);
    if (eq == std::string_view::npos) {
      out.append(s.substr(i));
      break;
    }
    std::string name(s.substr(i, eq - i));
    size_t end = eq + 1;
    if (end < s.size() && s[end] == '{') {
      // To the closing brace; a doubled one belongs to the value.
      ++end;
      while (end < s.size()) {
        if (s[end] == '}') {
          if (end + 1 < s.size() && s[end + 1] == '}') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
    }
    // With no closing brace the scan has reached the end, so the whole rest counts as the value.
    end = s.find(';', end);
    if (end == std::string_view::npos) end = s.size();
    // Only for the comparison; the name goes out in its own spelling.
    std::string upper;
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    while (!upper.empty() && upper.front() == ' ') upper.erase(0, 1);
    out += name + "=";
    if (upper == "PWD" || upper == "PASSWORD")
      out += "***";
    else
      out.append(s.substr(eq + 1, end - eq - 1));
    if (end < s.size()) out += ';';
    i = end + 1;
  }
  return out;
}

Connection::Connection() = default;

Connection::~Connection() { Close(); }

// An open connection is closed first. The new handles stay in locals until the driver has
// connected, so after a failure the object is simply not open.
void Connection::Open(const std::string& connection, int loginSeconds) {
  Close();
  SQLHENV env = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    throw Failure("SQLAllocHandle(ENV) failed", {Error{-1, "SQLAllocHandle", "no ODBC environment", "HY001", 0}});
  // The version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  if (!Ok(rc)) {
    // The new handle does not exist, so the records are on its parent, the environment; they must
    // be read before it is freed.
    std::vector<Error> errors = Diagnostics(SQL_HANDLE_ENV, env, rc, "SQLAllocHandle");
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    throw Failure("SQLAllocHandle(DBC) failed", std::move(errors));
  }
  // The login timeout only takes effect when set before connecting. The same number also limits
  // other waits on the connection.
  if (loginSeconds > 0) {
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginSeconds)), 0);
    SQLSetConnectAttr(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(loginSeconds)), 0);
  }
  SQLCHAR out[1024];
  SQLSMALLINT outLength = 0;
  rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())), SQL_NTS, out,
                        sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  if (!Ok(rc)) {
    std::vector<Error> errors = Diagnostics(SQL_HANDLE_DBC, dbc, rc, "SQLDriverConnect");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::string what = "SQLDriverConnect failed";
    if (!errors.empty()) what += ": [" + errors.front().sqlState + "] " + errors.front().description;
    throw Failure(what, std::move(errors));
  }
  env_ = env;
  dbc_ = dbc;
}

// ODBC requires this order: disconnect, free the connection, then its environment. Nulling the
// members makes a second call harmless.
void Connection::Close() {
  if (dbc_) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  if (env_) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
  }
}

long Connection::Execute(const std::string& sql, const std::vector<Value>& params, int querySeconds) {
  if (!dbc_) throw Failure("not connected", {Error{-1, "SQLExecute", "the connection is not open", "08003", 0}});
  Statement statement(dbc_, sql, params, querySeconds);
  return statement.Run();
}

std::vector<Row> Connection::Query(const std::string& sql, const std::vector<Value>& params, int querySeconds) {
  if (!dbc_) throw Failure("not connected", {Error{-1, "SQLExecute", "the connection is not open", "08003", 0}});
  Statement statement(dbc_, sql, params, querySeconds);
  statement.Run();
  return statement.Fetch();
}

}  // namespace platform::odbc

namespace platform::odbc {

// params is changed only after every result has been read; if an earlier step throws, the caller's
// values are untouched.
std::vector<Row> Connection::Call(const std::string& sql, std::vector<Value>& params, int querySeconds) {
  if (!dbc_) throw NotConnected();
  Statement statement(dbc_, sql, params, querySeconds);
  statement.Run();
  std::vector<Row> rows = statement.FetchAll();
  statement.TakeOutputs(params);
  return rows;
}

// Turning it back on commits a transaction that is still open, as ODBC defines.
void Connection::SetAutoCommit(bool on) {
  if (!dbc_) throw NotConnected();
  const SQLRETURN rc = SQLSetConnectAttr(
      dbc_, SQL_ATTR_AUTOCOMMIT,
      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
  if (!Ok(rc)) Throw(SQL_HANDLE_DBC, dbc_, rc, "SQLSetConnectAttr");
}

void Connection::Commit() {
  if (!dbc_) throw NotConnected();
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
  if (!Ok(rc)) Throw(SQL_HANDLE_DBC, dbc_, rc, "SQLEndTran");
}

void Connection::Rollback() {
  if (!dbc_) throw NotConnected();
  const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  if (!Ok(rc)) Throw(SQL_HANDLE_DBC, dbc_, rc, "SQLEndTran");
}

}  // namespace platform::odbc
