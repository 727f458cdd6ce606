#pragma once
// A small database layer over unixODBC: one connection, statements run
// with every value bound as a parameter (never written into the SQL text),
// and every failure thrown with the errors the driver reported.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::odbc {

// One error of a failed call, as the driver reported it.
struct Error {
  long number = 0;          // the call's return code (-1 an error)
  std::string source;       // the ODBC function that failed
  std::string description;  // the driver's message
  std::string sqlState;     // five characters
  long nativeError = 0;     // the server's own error number
};

class Failure : public std::runtime_error {
 public:
  Failure(std::string what, std::vector<Error> errors)
      : std::runtime_error(std::move(what)), errors_(std::move(errors)) {}
  const std::vector<Error>& Errors() const { return errors_; }

 private:
  std::vector<Error> errors_;
};

// A statement parameter: NULL, a whole number, a floating number or a text
// (bytes as they are). An output parameter (Output) of a call carries the
// procedure's value back after the call.
class Value {
 public:
  static Value Null() { return Value(); }
  static Value Int(int64_t v) {
    Value r;
    r.kind_ = Kind::Int;
    r.int_ = v;
    return r;
  }
  static Value Text(std::string v) {
    Value r;
    r.kind_ = Kind::Text;
    r.text_ = std::move(v);
    return r;
  }
  static Value Double(double v) {
    Value r;
    r.kind_ = Kind::Double;
    r.double_ = v;
    return r;
  }
  // An input-output parameter, a floating number: `initial` goes in (a
  // null one as 0: the MariaDB driver gives no value back for a null
  // output), the procedure's value comes back into it (null when it set
  // none).
  static Value Output(Value initial) {
    Value r = Double(initial.asDouble());
    r.output_ = true;
    return r;
  }
  enum class Kind { Null, Int, Double, Text };
  Kind kind() const { return kind_; }
  bool isOutput() const { return output_; }
  bool isNull() const { return kind_ == Kind::Null || null_; }
  int64_t asInt() const { return kind_ == Kind::Double ? static_cast<int64_t>(double_) : int_; }
  double asDouble() const { return kind_ == Kind::Double ? double_ : static_cast<double>(int_); }
  const std::string& asText() const { return text_; }

 private:
  friend class Statement;
  Value() = default;
  Kind kind_ = Kind::Null;
  bool output_ = false;
  bool null_ = false;  // an output the procedure left null
  int64_t int_ = 0;
  double double_ = 0;
  std::string text_;
};

// A connection string's value in braces, a '}' doubled: ';', '=' and
// braces inside it stay part of the value.
std::string QuoteAttribute(std::string_view value);
// "NAME={value};" for every pair, values quoted.
std::string ConnectionString(const std::vector<std::pair<std::string, std::string>>& attributes);
// The connection string with the value of every PWD/PASSWORD attribute
// replaced by "***" (for logs).
std::string MaskedConnectionString(std::string_view connection);

using Row = std::vector<std::optional<std::string>>;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the connection (a driver connection string); waits at most
  // `loginSeconds` for the server (0: the driver's default). Throws Failure.
  void Open(const std::string& connection, int loginSeconds);
  bool IsOpen() const { return dbc_ != nullptr; }
  // Closes it (nothing when not open).
  void Close();
  // Runs one statement with its parameters (`?` in the text, in order);
  // any result set is dropped. Rows affected (-1 when the driver does not
  // tell). Waits at most `querySeconds` for the answer (0: no limit).
  // Throws Failure.
  long Execute(const std::string& sql, const std::vector<Value>& params = {}, int querySeconds = 0);
  // Runs a query and returns its rows, every column as text (null as
  // nullopt). Throws Failure.
  std::vector<Row> Query(const std::string& sql, const std::vector<Value>& params = {}, int querySeconds = 0);
  // Runs a procedure call (the ODBC call escape "{call name(?, ...)}" or a
  // batch) and gives back the values of its output parameters in `params`;
  // the rows of its first result set with columns, when it has one (every
  // result is read, so the outputs are there). Throws Failure.
  std::vector<Row> Call(const std::string& sql, std::vector<Value>& params, int querySeconds = 0);

  // Transactions: with automatic commit off every statement joins the open
  // transaction until Commit or Rollback ends it. Throw Failure.
  void SetAutoCommit(bool on);
  void Commit();
  void Rollback();

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
};

}  // namespace platform::odbc
