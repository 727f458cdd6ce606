/*
 * Turns kitchen records into parameterised MySQL statements and opens the web pages that belong to
 * them. An insert first makes sure a configuration is loaded, then purges its table once a day,
 * then goes through RunShown, which shows the notice and turns exceptions into 0, and Run, which
 * opens or reuses the one connection. The configuration, connection, purge days and warning flag
 * live in the CKuchniaWWW object, so senders share the global one while the page openers make
 * short-lived ones. Texts are held in the host's code page and converted to UTF-8 just before they
 * leave.
 */
#include "module/kitchen/kitchen_web.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/database_errors.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/texts/password_scramble.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen/kuchnia_web.h"

namespace mesora {

using platform::odbc::Failure;
using platform::odbc::Value;

namespace {

constexpr const char* kLogName = "CKuchniaWWW";
constexpr const char* kLicence = "BRAK";
constexpr const char* kDriver = "MySQL ODBC 5.1 Driver";

// Only the low 16 bits of the status tell of failure: 0x10000 counts as read, 0x10002 does not.
bool ReadOk(int status) { return (status & 0xFFFF) == 0; }

// A module text (Mazovia) as UTF-8, the database's encoding.
std::string Utf8(const char* text, size_t max) {
  // The length is bounded by the field, so a field filled to its last byte without a terminator is
  // not read past its end.
  const size_t n = strnlen(text, max);
  if (n == 0) return {};
  // One byte of a single-byte code page may need three bytes in UTF-8, so 30 characters get a
  // buffer of 94. The resize then cuts it to what was converted, and a failed conversion gives an
  // empty text.
  std::string out(n * 3 + 4, '\0');
  const int got = HostConvertCodePage(1, 6, text, static_cast<int>(n), out.data(), static_cast<int>(out.size()));
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

template <size_t N>
std::string Utf8(const char (&field)[N]) {
  return Utf8(field, N);
}

// The size is passed ahead of the buffer because the star in the format takes it as an argument.
// At most 255 characters come back; a failed read gives the fallback.
std::string SettingText(const char* key, const std::string& fallback) {
  char value[256] = {};
  if (!ReadOk(IniFileCall(1, "KuchniaWWW", key, "%*s", static_cast<int>(sizeof value), value))) return fallback;
  value[sizeof value - 1] = 0;
  return value;
}

int SettingNumber(const char* key, int fallback, int low, int high) {
  // INT_MIN lies below the lower limits passed in, so a read that reports success but stores no
  // number still ends in the fallback. A value out of range is replaced, not clamped: with limits
  // 1 to 300 and a fallback of 5, a stored 301 gives 5.
  int v = INT_MIN;
  if (!ReadOk(IniFileCall(1, "KuchniaWWW", key, "%d", &v)) || v < low || v > high) return fallback;
  return v;
}

Value Text(const std::string& s) { return Value::Text(s); }
Value Int(int64_t v) { return Value::Int(v); }
// An empty or unreadable date becomes NULL, as for the done date of an item not yet done, so the
// row is still written.
Value Date(const char* hostDate) {
  const std::optional<std::string> d = SqlDate(hostDate);
  return d ? Value::Text(*d) : Value::Null();
}

// The button-less notice shown while the server is asked.
class Notice {
 public:
  explicit Notice(const char* text) { HostShowWaitWindow("Uwaga", text); }
  // The window closes when the scope is left, by an exception too. The guard is there because an
  // exception leaving a destructor would end the program.
  ~Notice() {
    GuardedCallback([] { HostCloseWaitWindow(0); });
  }
  // A copy would close the window a second time, so copying is ruled out.
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;
};

// The name of the operator of that number ("" when none).
std::string OperatorName(int number) {
  // Zero and negative numbers mean no operator, so the operators' register is not searched for
  // them.
  if (number <= 0) return {};
  CKelner operators;
  WaiterRecord w{};
  if (operators.FindOperatorByNumber(&w, number) <= 0) return {};
  return Utf8(w.name);
}

void LogFailure(const char* what, const Failure& f) {
  // Only the first database error is logged. A failure that carries none is logged by its
  // exception text, with an empty state and code 0.
  const platform::odbc::Error* e = f.Errors().empty() ? nullptr : &f.Errors().front();
  ModuleLogStepF(kLogName, 'X', "%s: [%s] %ld %.200s", what, e ? e->sqlState.c_str() : "", e ? e->nativeError : 0L,
                 e ? e->description.c_str() : f.what());
}

}  // namespace

KitchenWebSettings ReadKitchenWebSettings() {
  MESORA_TRACE(-64410);
  // The defaults in the structure serve as fallbacks for their own settings. Nothing is cached
  // here, so each caller sees the settings as they are at that moment.
  KitchenWebSettings s;
  s.demoServer = SettingText("DemoSerwer", s.demoServer);
  s.demoDatabase = SettingText("DemoBaza", s.demoDatabase);
  s.demoPassword = SettingText("DemoHaslo", s.demoPassword);
  s.demoUrl = SettingText("DemoURL", s.demoUrl);
  s.connectSeconds = SettingNumber("LimitPolaczenia", s.connectSeconds, 1, 300);
  s.answerSeconds = SettingNumber("LimitOdpowiedzi", s.answerSeconds, 1, 3600);
  return s;
}

// The host first judges whether the text is a date, then the parts are taken out by position:
// "24.03.01" gives "2024-03-01".
std::optional<std::string> SqlDate(const char* hostDate) {
  MESORA_TRACE(-64411);
  if (!hostDate || !*hostDate) return std::nullopt;
  char text[12] = {};
  PutText(text, hostDate);
  int64_t moment = 0;
  if (HostParseDate(text, nullptr, &moment) != 1) return std::nullopt;
  int y = 0, m = 0, d = 0;
  char a = 0, b = 0;
  // The separators are read as single characters and not checked, since the host has already
  // accepted the date. %d reads in base ten, so "08" is 8 despite the leading zero.
  if (std::sscanf(text, " %d%c%d%c%d", &y, &a, &m, &b, &d) != 5) return std::nullopt;
  // Two-digit years belong to this century: "00.01.01" becomes "2000-01-01".
  if (y < 100) y += 2000;
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
  return std::string(out);
}

// The configuration starts as zeros and is not read here; loaded_ stays false until HaveServer,
// PrinterMask or a page needs it.
CKuchniaWWW::CKuchniaWWW() { std::memset(&config, 0, sizeof config); }

CKuchniaWWW::~CKuchniaWWW() {
  GuardedCallback([this] { CloseConnection(); });
}

void CKuchniaWWW::Reset() {
  MESORA_TRACE(-64429);
  CloseConnection();
  std::memset(&config, 0, sizeof config);
  // Clearing loaded_ makes the next row read the configuration again, and the empty purge days
  // make it purge again, which matters when the server or company has changed.
  loaded_ = false;
  toldNoServer_ = false;
  productRowsPurgedOn_.clear();
  orderRowsPurgedOn_.clear();
}

// The demonstration server (without one set, an empty server counts as it:
// nothing can be made there either).
bool CKuchniaWWW::IsDemoServer() const {
  const KitchenWebSettings s = ReadKitchenWebSettings();
  return FieldText(config.server) == s.demoServer;
}

// Fills only what leads to the server and the pages. The company id, printer mask and schema
// version are left alone, so callers set or keep those themselves. The database name doubles as
// the user name.
void CKuchniaWWW::LoadDemo() {
  const KitchenWebSettings s = ReadKitchenWebSettings();
  PutText(config.server, s.demoServer.c_str());
  PutText(config.database, s.demoDatabase.c_str());
  PutText(config.user, s.demoDatabase.c_str());
  PutText(config.password, s.demoPassword.c_str());
  PutText(config.baseUrl, s.demoUrl.c_str());
  config.port = 3306;
}

// Reads the stored record, repairs or replaces it, fills the gaps and may finally upgrade the
// database. The order matters: the connection needs a complete configuration before UpgradeSchema
// can use it.
void CKuchniaWWW::ReadConfig() {
  MESORA_TRACE(-64413);
  // Set before the read, so that a failed read also counts as done and later rows work with the
  // defaults instead of reading and warning each time.
  loaded_ = true;
  std::memset(&config, 0, sizeof config);
  const int read = HostReadWriteConfigRecord(-1, kKitchenWebConfigRecordNo, &config, sizeof config);
  // An unreadable record counts as a damaged one.
  const bool unreadable = read < 0;
  if (unreadable) {
    ModuleLogStepF(kLogName, 'X', "rekord konfiguracji %d nieczytelny", kKitchenWebConfigRecordNo);
    std::memset(&config, 0, sizeof config);
  }
  // Texts read are ended within their fields whatever the file held.
  config.companyId[30] = config.server[30] = config.database[30] = config.user[30] = config.baseUrl[30] = 0;
  // WriteConfig puts its copy through the same function before storing, so in memory the password
  // is in the form the connection needs.
  ScramblePassword(config.password);
  int printers = INT_MIN;
  // The mask comes from the settings store and replaces the one in the record. The default 255 has
  // bits 0 to 7 set, which is kitchen printers 1 to 8.
  config.printerMask = 255;
  if (ReadOk(IniFileCall(1, "Gastro", "KuchniaDrukarki", "%d", &printers)) && printers >= 0 && printers <= 0xFFFF)
    config.printerMask = static_cast<uint16_t>(printers);
  const bool damaged = unreadable || config.mark != kKitchenWebConfigMark || config.schemaVersion < 1 ||
                       config.schemaVersion > 2;
  if (damaged) {
    // A record without the mark and without a server name is taken as never configured and gets
    // the defaults silently. The user is told only when the record was unreadable or a server name
    // is about to be lost.
    if (unreadable || config.server[0] != 0) {
      ModuleLogStepF(kLogName, '!', "konfiguracja SQL uszkodzona (znacznik %u, wersja %u): zresetowana",
                     static_cast<unsigned>(config.mark), static_cast<unsigned>(config.schemaVersion));
      ShowMessageBox("Uwaga", "Błąd podczas odczytu konfiguracji SQL!\nKonfiguracja SQL zostanie zresetowana!"_mz,
                     0x3C008);
    }
    // The mask was read from the settings store, not from the damaged record, so it is carried
    // over the clearing.
    const uint16_t mask = config.printerMask;
    std::memset(&config, 0, sizeof config);
    config.schemaVersion = 1;
    config.printerMask = mask;
    LoadDemo();
  }
  if (config.port == 0) config.port = 3306;
  if (config.companyId[0] == 0) {
    if (RegisterDescriptor* d = HostGetRegisterDescriptor(59)) {
      const auto* record = static_cast<const char*>(HostInitRegisterBuffer(d, 255));
      // The company id is taken from 31 bytes at offset 2212, so the record must be at least 2243
      // bytes long before they may be touched. Up to 30 characters are used, which leaves room for
      // the terminator.
      if (record && d->recordSize >= 2212 + 31 && HostLoadRegisterRecord(-1, d) == 1)
        PutText(config.companyId, sizeof config.companyId, std::string(record + 2212, strnlen(record + 2212, 30)).c_str());
    }
    if (config.companyId[0] == 0) PutText(config.companyId, "demo");
  }
  // Only a named server other than the demonstration one is upgraded. For such a server at version
  // 1, reading the configuration therefore opens a connection and alters a table.
  if (config.server[0] != 0 && !IsDemoServer() && config.schemaVersion < 2) UpgradeSchema();
}

int CKuchniaWWW::WriteConfig() {
  MESORA_TRACE(-64414);
  // The password is obscured in a copy, so that the configuration in memory can still be used to
  // connect after saving.
  KitchenWebConfigRecord stored = config;
  ScramblePassword(stored.password);
  stored.mark = kKitchenWebConfigMark;
  config.mark = kKitchenWebConfigMark;
  // ReadConfig takes the mask from this setting, so a mask stored only in the record would be lost
  // at the next read.
  IniFileCall(2, "Gastro", "KuchniaDrukarki", "%d", static_cast<int>(config.printerMask));
  if (HostReadWriteConfigRecord(1, kKitchenWebConfigRecordNo, &stored, sizeof stored) < 0) {
    ModuleLogStepF(kLogName, 'X', "zapis rekordu konfiguracji %d nieudany", kKitchenWebConfigRecordNo);
    ShowMessageBox("Uwaga", "Nie udało się zapisać konfiguracji kuchni WWW."_mz, 0x3C008);
    return -1;
  }
  return 0;
}

uint16_t CKuchniaWWW::PrinterMask() {
  MESORA_TRACE(-64415);
  if (!ConfigRead()) ReadConfig();
  return config.printerMask;
}

std::string CKuchniaWWW::ConnectionText() const {
  const KitchenWebSettings s = ReadKitchenWebSettings();
  // The character set matches the UTF-8 texts that the statements carry. The string holds the
  // password in plain form, so it must go through MaskedConnectionString before any logging.
  return platform::odbc::ConnectionString({{"DRIVER", kDriver},
                                           {"SERVER", Utf8(config.server)},
                                           {"PORT", std::to_string(config.port)},
                                           {"DATABASE", Utf8(config.database)},
                                           {"USER", Utf8(config.user)},
                                           {"PASSWORD", Utf8(config.password)},
                                           {"OPTION", "3"},
                                           {"CHARSET", "utf8mb4"},
                                           {"CONN_TIMEOUT", std::to_string(s.connectSeconds)},
                                           {"READ_TIMEOUT", std::to_string(s.answerSeconds)},
                                           {"WRITE_TIMEOUT", std::to_string(s.answerSeconds)}});
}

// Returns true or throws Failure; it never returns false. An open connection is kept as it is, so
// changed settings take effect only after CloseConnection.
bool CKuchniaWWW::OpenConnection() {
  MESORA_TRACE(-64416);
  if (connection_ && connection_->IsOpen()) return true;
  connection_ = std::make_unique<platform::odbc::Connection>();
  const KitchenWebSettings s = ReadKitchenWebSettings();
  const std::string text = ConnectionText();
  try {
    connection_->Open(text, s.connectSeconds);
  } catch (const Failure&) {
    // The log gets the connection string with its password masked.
    ModuleLogStepF(kLogName, 'X', "polaczenie nieudane: %.400s", platform::odbc::MaskedConnectionString(text).c_str());
    // The unopened object is dropped so that the next call starts with a new one.
    connection_.reset();
    ShowMessageBox("Uwaga", "Błąd pConn->Open w OpenConnection!\nOperacja niekompletna!"_mz, 0x3C008);
    throw;
  }
  // A new connection has not served a statement yet. Run sets the flag after the first success,
  // and only then may a loss be answered with a retry.
  connectionReused_ = false;
  return true;
}

void CKuchniaWWW::CloseConnection() {
  MESORA_TRACE(-64417);
  if (connection_) connection_->Close();
  connection_.reset();
}

long CKuchniaWWW::Run(const std::string& sql, const std::vector<Value>& params) {
  MESORA_TRACE(-64418);
  const KitchenWebSettings s = ReadKitchenWebSettings();
  // Must be worked out before OpenConnection, which clears the flag whenever it has to connect.
  const bool reused = connection_ && connection_->IsOpen() && connectionReused_;
  OpenConnection();
  try {
    const long rows = connection_->Execute(sql, params, s.answerSeconds);
    connectionReused_ = true;
    return rows;
  } catch (const Failure& f) {
    // A kept connection the server dropped meanwhile (gone away, lost):
    // once more on a fresh one.
    const bool lost = !f.Errors().empty() && (f.Errors()[0].nativeError == 2006 || f.Errors()[0].nativeError == 2013 ||
                                              f.Errors()[0].sqlState == "08S01");
    // Any failure drops the connection, an error in the statement too, so the next statement
    // starts on a fresh one. A retry follows only if the connection had already served a statement
    // and the error means it was lost.
    CloseConnection();
    if (!reused || !lost) throw;
    OpenConnection();
    // A second failure is not caught here and goes to the caller, so there is at most one retry.
    const long rows = connection_->Execute(sql, params, s.answerSeconds);
    connectionReused_ = true;
    return rows;
  }
}

int CKuchniaWWW::RunShown(const char* what, const std::string& sql, const std::vector<Value>& params) {
  MESORA_TRACE(-64432);
  try {
    // The notice lives inside the try block, so it is already closed when the handler shows the
    // errors.
    Notice notice("Łączenie z serwerem SQL..."_mz);
    Run(sql, params);
  } catch (const Failure& f) {
    LogFailure(what, f);
    ReportAdoErrors(f.Errors());
    return 0;
  }
  return 1;
}

bool CKuchniaWWW::HaveServer() {
  // The configuration is read at the first row, not when the object is made.
  if (!ConfigRead()) ReadConfig();
  if (config.server[0] != 0) return true;
  ModuleLogStepF(kLogName, '!', "prezentacja WWW: brak serwera kuchni WWW, pozycja nie wyslana");
  // The log gets a line for each refused row, but the message box appears once until Reset, so a
  // busy till is not stopped at every item.
  if (!toldNoServer_) {
    toldNoServer_ = true;
    ShowMessageBox("Uwaga",
                   "Nie skonfigurowano serwera kuchni WWW: pozycje nie są wysyłane do kuchni.\n"
                   "Konfiguracja terminala kuchennego i powiadamiacza->F3 Właściwości"_mz,
                   0x3C008);
  }
  return false;
}

int CKuchniaWWW::Purge(const char* table, const char* today, std::string* purgedOn) {
  MESORA_TRACE(-64419);
  if (!HaveServer()) return 0;
  // Rows of yesterday stay: an order begun before midnight is still served.
  char yesterday[12] = {};
  // On 24.03.02 the cut is 2024-03-01: rows of 29 February and older go, those of 1 and 2 March
  // stay.
  HostAddDays(yesterday, today, -1);
  const std::optional<std::string> cut = SqlDate(yesterday);
  if (!cut) return 0;
  // A table name cannot be a statement parameter, so it is joined into the text; the two callers
  // pass fixed names. The company and licence conditions keep other companies' rows in a shared
  // database.
  if (!RunShown(table, std::string("DELETE FROM ") + table + " WHERE id_firmy = ? AND lic = ? AND data_zam < ?",
                {Text(Utf8(config.companyId)), Text(kLicence), Text(*cut)}))
    return 0;
  *purgedOn = today;
  return 1;
}

int CKuchniaWWW::PurgeProductRows(const char* today) { return Purge("Produkty", today, &productRowsPurgedOn_); }

int CKuchniaWWW::PurgeOrderRows(const char* today) { return Purge("Zamowienia", today, &orderRowsPurgedOn_); }

int CKuchniaWWW::InsertOrderRow(const KitchenItemRecord* record) {
  MESORA_TRACE(-64420);
  if (!record || !HaveServer()) return 0;
  char today[12] = {};
  HostTodayDate(today);
  // A failed purge also holds back the row: the caller gets 0 and the next row starts with the
  // purge again.
  if (orderRowsPurgedOn_ != today && !PurgeOrderRows(today)) return 0;
  KitchenItemRecord r;
  std::memcpy(&r, record, sizeof r);
  std::vector<Value> values = {Text(Utf8(config.companyId)), Text(kLicence), Date(r.entryDate), Int(r.orderNumber)};
  std::string sql = "INSERT INTO Zamowienia (id_firmy, lic, data_zam, nrzamowienia, status_zam";
  // The column, its placeholder and its value must be added under the same condition and in the
  // same place. Version 2 has six placeholders and six values, version 1 five of each; the status
  // is a literal 0 in both.
  if (config.schemaVersion >= 2) {
    sql += ", Ident_dok";
    values.push_back(Int(r.identDok));
  }
  sql += ", nazwa_operatora) VALUES (?, ?, ?, ?, 0";
  if (config.schemaVersion >= 2) sql += ", ?";
  // When the order's row exists already, only its status goes back to 0; the operator and the
  // other columns keep their first values.
  sql += ", ?) ON DUPLICATE KEY UPDATE status_zam = 0";
  values.push_back(Text(OperatorName(r.operatorNumber)));
  return RunShown("Zamowienia", sql, values);
}

int CKuchniaWWW::InsertProductRow(const KitchenItemRecord* record) {
  MESORA_TRACE(-64421);
  if (!record || !HaveServer()) return 0;
  char today[12] = {};
  HostTodayDate(today);
  if (productRowsPurgedOn_ != today && !PurgeProductRows(today)) return 0;
  KitchenItemRecord r;
  std::memcpy(&r, record, sizeof r);
  // The values are bound by position: 29 of them, in the order of the column list below. A new
  // column has to be added at the same place in the list, the placeholders and here. Ident_dok is
  // sent whatever the schema version, since the upgrade concerns only Zamowienia.
  const std::vector<Value> values = {
      Text(Utf8(config.companyId)), Text(kLicence),       Date(r.entryDate),      Text(Utf8(r.entryTime)),
      Text(Utf8(r.name)),           Text(Utf8(r.symbol)), Int(r.quantity),        Text(Utf8(r.unit)),
      Int(r.state),                 Int(r.course),        Date(r.doneDate),       Text(Utf8(r.doneTime)),
      Int(r.hall),                  Int(r.table),         Int(r.operatorNumber),  Int(r.orderNumber),
      Text(Utf8(r.notes)),          Int(r.preparationMinutes), Int(r.cookWeight), Int(r.warehouse),
      Int(r.product),               Int(r.productFlags),  Int(r.printerMask),     Int(r.identDok),
      Int(r.itemNumber),            Int(r.addOn),         Int(r.timerMinutes),    Int(r.itemFlags),
      Int(r.orderFlags)};
  static const char* const kSql =
      "INSERT INTO Produkty (id_firmy, lic, data_zam, godz, nazwa_towaru, symbol_towaru, ilosc_zlecona_kuchni, "
      "jedn_miary, stan, nrdania, data_realizacji, godz_realizacji, nrsali, nrstolika, nroperatora, nrzamowienia, "
      "uwagi, czas_przygotowania, masa_wprowadzona_przez_kucharza, nrmag, Identyfikar, flagi_towaru, "
      "drukarki_kuchenne, Ident_dok, nrtowaru, dodatek, minutnik, status_w_zamowieniu, status_zamowienia) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  return RunShown("Produkty", kSql, values);
}

int CKuchniaWWW::UpgradeSchema() {
  MESORA_TRACE(-64422);
  int result = 0;
  try {
    Notice notice("Przeformatowanie bazy danych..."_mz);
    if (config.schemaVersion == 1) {
      Run("ALTER TABLE Zamowienia ADD COLUMN Ident_dok BIGINT DEFAULT '0'", {});
      // Raised only once the statement has succeeded. After a failure the version stays 1, so
      // order rows go on without the column and the next ReadConfig tries again.
      config.schemaVersion = 2;
      result = 1;
    }
  } catch (const Failure& f) {
    LogFailure("ALTER TABLE Zamowienia", f);
    CloseConnection();
    constexpr int kStyle = 0x3C008;
    const int choice = ShowButtonsMessage(
        "Uwaga",
        "Wystąpił błąd podczas przeformatowania bazy danych!\n\nProszę uruchomić kreator bazy danych, menu: "
        "Mesora->Konfiguracja->Konfiguracja terminala kuchennego i powiadamiacza->F3 Właściwości->F10 Stwórz bazę "
        "danych"_mz,
        kStyle, "\x02" "F12\x01 OK", "Szczegóły"_mz, nullptr);
    if (choice == dialogs::OwnButtonAnswer(kStyle, 1)) ReportAdoErrors(f.Errors());
    return 0;
  }
  // Stores the new version; otherwise the next read would add the column again, which MySQL
  // refuses for a name already present.
  WriteConfig();
  return result;
}

// Writes and removes one row in each table along the normal insert path, so the server check and
// the daily purges are tested too. Each step runs only if the one before succeeded.
int CKuchniaWWW::TestDatabase() {
  MESORA_TRACE(-64423);
  KitchenItemRecord test;
  std::memset(&test, 0, sizeof test);
  PutText(test.name, "towar testowy 001x9abc ss");
  // Stored as 2000-01-01. If removing a test row fails, a later daily purge for this company still
  // takes it, as the date lies before the cut.
  PutText(test.entryDate, "00.01.01");
  test.identDok = 3128;
  bool ok = InsertProductRow(&test) == 1;
  if (ok) {
    ok = RunShown("test Produkty", "DELETE FROM Produkty WHERE nazwa_towaru = ? AND Ident_dok = ?",
                  {Text(Utf8(test.name)), Int(3128)}) == 1;
  }
  ok = ok && InsertOrderRow(&test) == 1;
  if (ok) {
    // A table of version 1 has no Ident_dok: the company's test date then.
    ok = config.schemaVersion >= 2
             ? RunShown("test Zamowienia", "DELETE FROM Zamowienia WHERE data_zam = ? AND Ident_dok = ?",
                        {Date("00.01.01"), Int(3128)}) == 1
             : RunShown("test Zamowienia", "DELETE FROM Zamowienia WHERE data_zam = ? AND id_firmy = ?",
                        {Date("00.01.01"), Text(Utf8(config.companyId))}) == 1;
  }
  if (ok)
    ShowMessageBox("Uwaga", "Konfiguracja bazy danych poprawna!"_mz, 0x3C008);
  else
    ShowMessageBox("Uwaga", "Wystąpiły problemy podczas testowania połączenia z bazą danych!"_mz, 0x3C008);
  return ok ? 1 : 0;
}

int CKuchniaWWW::OpenPage(const char* page) {
  MESORA_TRACE(-64424);
  if (HostTerminalModeFlag()) {
    ShowMessageBox("uwaga", "W trybie terminala wykonanie tej opcji nie jest możliwe"_mz, 0x3C008);
    return 0;
  }
  // Read again at each opening, so the page gets the company id and address as last saved.
  ReadConfig();
  if (config.baseUrl[0] == 0) {
    ShowMessageBox("uwaga", "Nie podano adresu URL skryptu kuchni WWW."_mz, 0x3C008);
    return 0;
  }
  // The company id goes into the address percent-encoded (UTF-8).
  std::string id;
  // The unsigned type matters: isalnum is undefined for negative values, which bytes above 127
  // could be as plain char. "Bar 1" becomes "Bar%201", and a letter of two UTF-8 bytes becomes two
  // escapes.
  for (unsigned char c : Utf8(config.companyId)) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      id += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      id += hex;
    }
  }
  // Closing slashes are dropped because one is added before the page: "kuchnia//" and "kuchnia"
  // both give "kuchnia/index.php".
  std::string base = FieldText(config.baseUrl);
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string address = base + "/" + page + "?id=" + id;
  return HostShellOpen("open", FromUtf8(address).c_str()) == 0 ? 1 : 0;
}

void CKuchniaWWW::OpenKitchenPage() { OpenPage("index.php"); }

void CKuchniaWWW::OpenPagerPanel() { OpenPage("panel.php"); }

CKuchniaWWW& KitchenWebGlobal() {
  static CKuchniaWWW global;
  return global;
}

// Without its order row the product row is not tried, unlike in InsertItem of the feed below.
int SendKitchenItemToWeb(const KitchenItemRecord* record) {
  MESORA_TRACE(-64425);
  CKuchniaWWW& web = KitchenWebGlobal();
  if (web.InsertOrderRow(record) != 1) return 0;
  return web.InsertProductRow(record);
}

int ConfigureKitchenWeb() {
  MESORA_TRACE(-64426);
  // Works on the global object, so that what is saved in the dialog applies to the very next row
  // sent.
  return KitchenWebGlobal().RunConfiguration();
}

int ShowKitchenWebPage() {
  MESORA_TRACE(-64427);
  // An object of its own reads the configuration without disturbing the connection and purge days
  // of the global one.
  CKuchniaWWW web;
  web.OpenKitchenPage();
  return 0;
}

int ShowCustomerPagerPanel() {
  MESORA_TRACE(-64428);
  GastroOptionsRecord record{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &record, sizeof record);
  // The warning does not end the method; the panel still opens if the presentation is set to web.
  WarnWhenKitchenTerminalOff(record.kitchenSettings);
  if (record.kitchenSettings2 == kKitchenPresentationWeb) {
    CKuchniaWWW web;
    web.OpenPagerPanel();
  } else {
    ShowMessageBox("uwaga",
                   "Przywoływacz klientów działa tylko w trybie prezentacji www. Zmień tryb w Konfiguracji terminala "
                   "kuchennego."_mz,
                   0x3C008);
  }
  return 0;
}

namespace {

// The kitchen writers' web feed on the global object.
class GlobalWebFeed final : public KitchenWebFeed {
 public:
  // The caller's mask is ignored: in web presentation the configured printers decide which items
  // are sent.
  int PrinterMask(int) override { return KitchenWebGlobal().PrinterMask(); }
  bool InsertItem(const KitchenItemRecord& record) override {
    CKuchniaWWW& web = KitchenWebGlobal();
    // Both rows are tried; the line counts as sent only when both went.
    const int order = web.InsertOrderRow(&record);
    return web.InsertProductRow(&record) == 1 && order == 1;
  }
  bool InsertMessage(const KitchenItemRecord& record) override { return SendKitchenItemToWeb(&record) == 1; }
};

}  // namespace

KitchenWebFeed& DefaultKitchenWebFeed() {
  static GlobalWebFeed feed;
  return feed;
}

}  // namespace mesora
