/*
 * Books a restaurant bill on a hotel guest's account over ODBC, and tests that connection. Free
 * functions turn the dialect into statements, parameters and connection text; Mesora2Chart runs
 * them. SendBill asks for the room, opens the connection, lets ChooseAndCharge do the work and
 * closes it again. OpenConnection must come first, because it fills settings_, from which the
 * later steps take dialect, code page and time limit. The chooser dialog calls back into the same
 * object, sharing persons and chosen_ with the charging code. Texts are recoded from the module's
 * code page on the way out and back to it on the way in.
 */
#include "module/hotels/hotel_chart.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel_previo_common.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/core/database_errors.h"

namespace mesora {

using platform::odbc::Failure;
using platform::odbc::Value;

namespace {

constexpr const char* kSection = "HotelChart";
constexpr const char* kLog = "hotel_chart";
// Sets both the number of markers in the charge call and the size of its parameter vector, so the
// two cannot drift apart.
constexpr int kChargeArguments = 36;
// Counted from 1 as in the procedure's argument list; the vector index is one less, 29.
constexpr int kChargeNumberArgument = 30;
constexpr int kPointCall = 6;  // a step point of a call changing the database (kill tests)

// Logs only the first ODBC error of the failure. Without one, state and native code are logged as
// "" and 0, and the exception's own text stands in for the description. The text is cut at 200
// characters.
void LogFailure(const char* what, const Failure& f) {
  const platform::odbc::Error* e = f.Errors().empty() ? nullptr : &f.Errors().front();
  ModuleLogStepF(kLog, 'X', "%s: [%s] %ld %.200s", what, e ? e->sqlState.c_str() : "", e ? e->nativeError : 0L,
                 e ? e->description.c_str() : f.what());
}

void Warn(const char* text) { ShowMessageBox("Uwaga", text, 0x2001); }

// The number a result column holds (0 when null or not a number).
double NumberOf(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  double v = 0;
  // A leading number is enough for sscanf: "12 x" gives 12, while "x 12" gives 0.
  return std::sscanf(cell->c_str(), "%lf", &v) == 1 ? v : 0;
}

}  // namespace

// Passes the initial value of each ChartSettings field along with its key, so the defaults are
// kept in the struct alone.
ChartSettings ReadChartSettings() {
  MESORA_TRACE(-652910);
  ChartSettings s;
  s.dialect = HotelSettingNumber(kSection, "Dialekt", s.dialect, 0, 1);
  s.driver = HotelSettingText(kSection, "Sterownik", s.driver);
  s.port = HotelSettingNumber(kSection, "Port", s.port, 0, 65535);
  s.connectSeconds = HotelSettingNumber(kSection, "LimitPolaczenia", s.connectSeconds, 1, 300);
  s.answerSeconds = HotelSettingNumber(kSection, "LimitOdpowiedzi", s.answerSeconds, 1, 3600);
  return s;
}

// Any dialect other than kMariaDb gets the SQL Server page, the same split the statement and
// parameter builders make.
int ChartTextCodePage(int dialect) { return dialect == ChartSettings::kMariaDb ? 6 : 3; }

// Builds the full set for one dialect. Room and account are used only in the SQL Server texts,
// where they are formatted as integers and so need no quoting; with MariaDB they travel as
// parameters. A caller that needs just one statement may pass 0 for the value it does not use.
ChartStatements ChartStatementsFor(int dialect, long room, int account) {
  MESORA_TRACE(-652911);
  ChartStatements s;
  char text[256];
  s.charge = "{call dbo.edytujObciazenie2(";
  // The first marker has no comma before it: three arguments would give "?,?,?".
  for (int i = 0; i < kChargeArguments; ++i) s.charge += i ? ",?" : "?";
  s.charge += ")}";
  if (dialect == ChartSettings::kMariaDb) {
    // No table-valued functions, implicit transactions, @@TRANCOUNT, exec
    // or identities here: procedures through the call escape, the
    // transaction through the connection, the identity from the table.
    s.persons = "{call dbo.KontaWpokoju(?)}";
    // max(id) is null on an empty table; coalesce makes it 0, so the first number is 1.
    s.nextChargeNumber = "select coalesce(max(id), 0) + 1 from dbo.obciaz";
    s.merge = "{call dbo.ScalObciazeniaPodobne(0,?,1,0,0,?)}";
    s.test = "{call dbo.KontaWpokoju('3')}";
    // The three transaction texts stay empty here; ChooseAndCharge must not execute them for this
    // dialect and uses the connection's autocommit and Commit instead.
    return s;
  }
  std::snprintf(text, sizeof text, "select * from dbo.KontaWpokoju('%ld')", room);
  s.persons = text;
  s.nextChargeNumber = "select IDENT_CURRENT('dbo.obciaz') + 1";
  s.transactionOn = "set implicit_transactions on";
  s.commit = "IF @@TRANCOUNT > 0 COMMIT TRAN";
  s.transactionOff = "set implicit_transactions off";
  // The procedure's output goes into a local variable that the batch then selects, so this form
  // needs no bound parameter and ChartMergeParams returns none for it.
  std::snprintf(text, sizeof text,
                "declare @w int exec ScalObciazeniaPodobne 0,%d,1,0,0,@W output select @w as wynikAB", account);
  s.merge = text;
  s.test = "select * from dbo.KontaWpokoju('3')";
  return s;
}

// Must match the markers of the persons statement: one for MariaDB, none for SQL Server. The room
// goes as text, just as the other dialect quotes it.
std::vector<Value> ChartPersonsParams(int dialect, long room) {
  if (dialect != ChartSettings::kMariaDb) return {};
  return {Value::Text(std::to_string(room))};
}

// Two values for the two markers of the MariaDB merge call: the account, then a place for the
// output, starting at 0.
std::vector<Value> ChartMergeParams(int dialect, int account) {
  if (dialect != ChartSettings::kMariaDb) return {};
  return {Value::Int(account), Value::Output(Value::Double(0))};
}

// Indexes count from 0, so p[n] fills marker n + 1 of the charge call. The order is the
// procedure's contract: moving an entry would put a value into another argument without any error
// here.
std::vector<Value> ChartChargeParams(int account, const OrderItemRecord& item, double vatRate, double chargeNumber,
                                     const OrderHeaderRecord& bill, int textCodePage) {
  MESORA_TRACE(-652912);
  // strnlen stops at the array's end, so a field filled to its last byte, with no closing NUL, is
  // still read within bounds.
  const auto text = [textCodePage](const char* field, size_t size) {
    return Value::Text(Recode(1, textCodePage, std::string(field, strnlen(field, size))));
  };
  const Value zero = Value::Int(0);
  // Every argument not set below goes out as integer 0.
  std::vector<Value> p(kChargeArguments, zero);
  char vat[32];
  // The rate is sent as text without decimals: 23.0 becomes "23".
  std::snprintf(vat, sizeof vat, "%.0f", vatRate);
  const int32_t quantity = item.Ilosc;
  const double price = item.CenaBrutto;
  const int16_t till = bill.NrStanowiska;
  const int32_t ident = bill.IdentDok;
  p[1] = Value::Int(account);
  p[2] = Value::Int(7);
  p[4] = text(item.Nazwa, sizeof item.Nazwa);
  p[5] = text(item.PKWIU, sizeof item.PKWIU);
  p[6] = text(item.Nazwa, sizeof item.Nazwa);
  p[7] = text(item.Jm, sizeof item.Jm);
  // The quantity is held in thousandths: 1500 is sent as 1.5.
  p[9] = Value::Double(std::round(quantity) / 1000.0);
  p[10] = Value::Text(vat);
  // The price is held in ten-thousandths and rounded to whole hundredths before the last division:
  // 123456 gives 1234.56, then 1235, and is sent as 12.35.
  p[11] = Value::Double(std::round(price / 100.0) / 100.0);
  p[23] = Value::Text("1");
  // An output argument that also carries the number the caller has just read.
  p[kChargeNumberArgument - 1] = Value::Output(Value::Double(chargeNumber));
  p[31] = Value::Double(till);
  p[32] = Value::Double(ident);
  p[35] = Value::Text("");
  return p;
}

// Expects texts already recoded for the database. The time limits become connection keywords only
// for MariaDB.
std::string ChartConnectionText(const ChartSettings& s, const std::string& server, const std::string& database,
                                const std::string& user, const std::string& password) {
  std::vector<std::pair<std::string, std::string>> a = {{"DRIVER", s.driver}, {"SERVER", server}};
  a.emplace_back("DATABASE", database);
  a.emplace_back("UID", user);
  a.emplace_back("PWD", password);
  if (s.dialect == ChartSettings::kMariaDb) {
    a.emplace_back("CHARSET", "utf8mb4");
    a.emplace_back("CONN_TIMEOUT", std::to_string(s.connectSeconds));
    a.emplace_back("READ_TIMEOUT", std::to_string(s.answerSeconds));
    a.emplace_back("WRITE_TIMEOUT", std::to_string(s.answerSeconds));
  } else {
    a.emplace_back("ClientCharset", "CP1250");
  }
  // The port is a plain number: FreeTDS reads a braced one as no port.
  std::string text = platform::odbc::ConnectionString(a);
  // Appended after the other pairs are quoted, as in "PORT=1433;". Port 0 adds nothing, leaving
  // room for a port written in the server's name.
  if (s.port > 0) text += "PORT=" + std::to_string(s.port) + ";";
  return text;
}

Mesora2Chart::Mesora2Chart() = default;

Mesora2Chart::~Mesora2Chart() {
  // An exception leaving a destructor would end the program, so the close runs inside the guard.
  GuardedCallback([this] { CloseConnection(); });
}

// Drops any earlier connection and reads the settings afresh, so a changed setting takes effect at
// the next opening. On failure connection_ is null again before the messages are shown.
int Mesora2Chart::OpenConnection(const char* server, const char* database, const char* user, const char* password) {
  MESORA_TRACE(-652913);
  CloseConnection();
  settings_ = ReadChartSettings();
  const int cp = ChartTextCodePage(settings_.dialect);
  // A null argument becomes an empty text; std::string must not be built from a null pointer.
  const auto text = [cp](const char* t) { return Recode(1, cp, t ? t : ""); };
  const std::string connection = ChartConnectionText(settings_, text(server), text(database), text(user), text(password));
  connection_ = std::make_unique<platform::odbc::Connection>();
  try {
    connection_->Open(connection, settings_.connectSeconds);
  } catch (const Failure& f) {
    LogFailure("OpenConnection", f);
    // The connection text holds the password, so only its masked form goes to the log.
    ModuleLogStepF(kLog, 'X', "polaczenie: %s", platform::odbc::MaskedConnectionString(connection).c_str());
    connection_.reset();
    ReportAdoErrors(f.Errors());
    ShowMessageBox("Uwaga", "Błąd pConn->Open w OpenConnection!\nOperacja niekompletna!"_mz, 0x2001);
    return 0;
  }
  return 1;
}

// Does nothing when no connection is held, so it can be called after a failed opening and again
// from the destructor.
void Mesora2Chart::CloseConnection() {
  MESORA_TRACE(-652914);
  if (connection_) connection_->Close();
  connection_.reset();
}

int Mesora2Chart::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-652920);
  // The selection is taken while the dialog is closing with OK, when the list can still be asked;
  // any other ending leaves chosen_ as it was.
  if (eventCode == dialogs::kClosing && controlId == dialogs::kOk) chosen_ = HostGetControlSelection(kChartPersonsList);
  return dialogs::kDefault;
}

const char* Mesora2Chart::HandleEvent12(int row) {
  MESORA_TRACE(-652915);
  if (row < 0 || row >= static_cast<int>(persons.size())) return nullptr;
  // Kept in a member because the caller gets a bare pointer: it stays valid until the next row is
  // asked for.
  rowText_ = FieldText(persons[static_cast<size_t>(row)].name);
  return rowText_.c_str();
}

// Answers one extra slot past the event slot and hands the others to the base. Row -1 asks for the
// number of rows; other values ask for a row's text, returned as a pointer in the integer, null
// when out of range.
intptr_t Mesora2Chart::HandleSlot(int slot, short a, short b) {
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (a == -1) return static_cast<intptr_t>(persons.size());
    return reinterpret_cast<intptr_t>(HandleEvent12(a));
  });
}

int Mesora2Chart::ReadPersons(long room) {
  MESORA_TRACE(-652916);
  // Account 0 is a filler: only the persons text is used, and it depends on the room alone.
  const ChartStatements sql = ChartStatementsFor(settings_.dialect, room, 0);
  std::vector<Value> params = ChartPersonsParams(settings_.dialect, room);
  const std::vector<platform::odbc::Row> rows =
      connection_->Call(Recode(1, ChartTextCodePage(settings_.dialect), sql.persons), params, settings_.answerSeconds);
  // Cleared only after the call has succeeded, so a failing query leaves the previous list in
  // place.
  persons.clear();
  const int cp = ChartTextCodePage(settings_.dialect);
  for (const platform::odbc::Row& r : rows) {
    // A row without an account cannot be charged.
    if (r.empty() || !r[0]) continue;
    ChartPersonRow p{};
    p.account = static_cast<int32_t>(NumberOf(r[0]));
    // The name comes back in the database's code page: into the module's.
    const std::string name = r.size() > 1 && r[1] ? Recode(cp, 1, *r[1]) : std::string();
    PutText(p.name, name.c_str());
    persons.push_back(p);
  }
  return static_cast<int>(persons.size());
}

int Mesora2Chart::SendBill(const char* server, const char* database, const char* user, const char* password,
                           OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-652917);
  // The pad starts with the bill's room, or 0 without a bill. A negative result ends here, before
  // any connection is made.
  const int room = HostNumberPad("Podaj numer pokoju", 9999, 0, bill ? bill->NrPokoju : 0);
  if (room < 0) return 1;
  int answer = 1;
  {
    // The notice lives until the block ends, so it spans connecting, choosing and charging and is
    // gone before the connection is closed.
    HotelWaitNotice notice("Komunikacja z Chart..."_mz);
    if (OpenConnection(server, database, user, password)) answer = ChooseAndCharge(room, bill, lists, counts);
  }
  CloseConnection();
  persons.clear();
  return answer;
}

// Runs in four stages: read persons, choose one, book all items in one transaction, merge.
// Failures up to the commit return 1; once the commit stage is passed the answer is 0. Needs an
// open connection.
int Mesora2Chart::ChooseAndCharge(long room, OrderHeaderRecord* bill, OrderItemRecord* const* lists,
                                  const int* counts) {
  MESORA_TRACE(-652918);
  const int cp = ChartTextCodePage(settings_.dialect);
  const bool maria = settings_.dialect == ChartSettings::kMariaDb;
  try {
    if (ReadPersons(room) == 0) {
      Warn("Brak osób w pokoju."_mz);
      return 1;
    }
  } catch (const Failure& f) {
    LogFailure("KontaWpokoju", f);
    ReportAdoErrors(f.Errors());
    return 1;
  }
  // Reset so that a selection from an earlier bill cannot be taken for this one.
  chosen_ = -1;
  const int end = RunDialogWithSlots(this, kChartPersonsTemplate, nullptr, 2);
  if (end != dialogs::kOk) {
    ModuleLogStepF(kLog, false, "pokoj %ld: osoba nie wybrana (%d)", room, end);
    return 1;
  }
  // Copied out of the list. A selection outside it falls back to the first row, which exists
  // because an empty list has already returned.
  const ChartPersonRow person =
      persons[static_cast<size_t>(chosen_ >= 0 && chosen_ < static_cast<int>(persons.size()) ? chosen_ : 0)];
  // Built anew because the merge text of SQL Server contains the account, known only now.
  const ChartStatements sql = ChartStatementsFor(settings_.dialect, room, person.account);
  const int seconds = settings_.answerSeconds;
  int booked = 0;
  try {
    if (maria)
      connection_->SetAutoCommit(false);
    else
      connection_->Execute(Recode(1, cp, sql.transactionOn), {}, seconds);
    for (int list = 0; list < 3; ++list) {
      // A null list is skipped, as are all three when either array is missing; otherwise both
      // arrays must have three entries.
      for (int i = 0; lists && counts && lists[list] && i < counts[list]; ++i) {
        const OrderItemRecord& item = lists[list][i];
        // Asked again for each item, since the charge before it may have moved the number on.
        const std::vector<platform::odbc::Row> next =
            connection_->Query(Recode(1, cp, sql.nextChargeNumber), {}, seconds);
        // No row or no column counts as 1; a null cell becomes 0 through NumberOf.
        const double number = next.empty() || next[0].empty() ? 1 : NumberOf(next[0][0]);
        // Without a bill an all-zero header is used, so the till and document arguments are 0.
        std::vector<Value> params = ChartChargeParams(person.account, item, HostVatRate(item.Vat), number,
                                                      bill ? *bill : OrderHeaderRecord{}, cp);
        HostStepPoint(kPointCall, "chart: obciążenie");
        connection_->Call(Recode(1, cp, sql.charge), params, seconds);
        ++booked;
      }
    }
    HostStepPoint(kPointCall, "chart: zatwierdzenie");
    if (maria) {
      connection_->Commit();
      connection_->SetAutoCommit(true);
    } else {
      // The @@TRANCOUNT test matters for a bill without items: no transaction may be open then,
      // and a bare COMMIT would be an error. The commit comes before implicit mode is switched
      // off, so the charges are settled first.
      connection_->Execute(Recode(1, cp, sql.commit), {}, seconds);
      connection_->Execute(Recode(1, cp, sql.transactionOff), {}, seconds);
    }
  } catch (const Failure& f) {
    // Nothing of the bill stays booked: the open transaction is rolled
    // back (and closing the connection would discard it anyway).
    LogFailure("edytujObciazenie2", f);
    // Has its own handler so that a failing rollback is only logged and the first error is still
    // the one reported.
    try {
      connection_->Rollback();
    } catch (const Failure& g) {
      LogFailure("Rollback", g);
    }
    ReportAdoErrors(f.Errors());
    return 1;
  }
  ModuleLogStepF(kLog, 'O', "pokoj %ld konto %d: %d pozycji", room, static_cast<int>(person.account), booked);
  // The charges are booked: the bill says so whatever the merge does, so a
  // retry never books them again.
  if (bill) {
    bill->IdRezerwacjiHotel = person.account;
    bill->NrPokoju = static_cast<int16_t>(room);
  }
  // Runs after the commit and outside its transaction, so a failure here cannot undo the charges
  // or change the answer.
  try {
    std::vector<Value> params = ChartMergeParams(settings_.dialect, person.account);
    HostStepPoint(kPointCall, "chart: scalenie");
    connection_->Call(Recode(1, cp, sql.merge), params, seconds);
  } catch (const Failure& f) {
    // Only the tidying failed: the charges stand unmerged.
    LogFailure("ScalObciazeniaPodobne", f);
  }
  return 0;
}

// Succeeds when the test statement runs without a failure; the rows it returns are ignored, so an
// empty room passes too.
int Mesora2Chart::TestConnection(const char* server, const char* database, const char* user, const char* password) {
  MESORA_TRACE(-652919);
  int answer = 1;
  {
    HotelWaitNotice notice("Testowanie komunikacji..."_mz);
    if (OpenConnection(server, database, user, password)) {
      const ChartStatements sql = ChartStatementsFor(settings_.dialect, 3, 0);
      try {
        std::vector<Value> none;
        connection_->Call(Recode(1, ChartTextCodePage(settings_.dialect), sql.test), none, settings_.answerSeconds);
        answer = 0;
      } catch (const Failure& f) {
        LogFailure("test", f);
        ReportAdoErrors(f.Errors());
      }
    }
  }
  CloseConnection();
  return answer;
}

}  // namespace mesora
