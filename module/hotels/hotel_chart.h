#pragma once
// The Chart hotel database: the room's persons read from the database, one
// chosen on 31960, every item of the bill booked on that person's account
// through the database's procedures in one transaction, then the account's
// similar charges merged. SQL Server through ODBC; a dialect setting lets
// the same flow run on MariaDB (the project's own schema), swapping only
// what MariaDB has no form for.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/inc/order_records.h"
#include "platform/odbc.h"

namespace mesora {

#pragma pack(push, 1)
struct ChartPersonRow {
  char name[64];
  int32_t account;
};
#pragma pack(pop)
static_assert(sizeof(ChartPersonRow) == 68);

inline constexpr int kChartPersonsTemplate = 31960;
inline constexpr int kChartPersonsList = 16385;

// The installation's settings of the connection, section "HotelChart":
// "Dialekt" (0 SQL Server, 1 MariaDB), "Sterownik" (the ODBC driver's
// name), "Port" (0: none given; with SQL Server the port may also follow
// the server as "address,port"), "LimitPolaczenia" and "LimitOdpowiedzi"
// (seconds).
struct ChartSettings {
  enum Dialect { kSqlServer = 0, kMariaDb = 1 };
  int dialect = kSqlServer;
  std::string driver = "SQL Server";
  int port = 0;
  int connectSeconds = 10;
  int answerSeconds = 30;
};
ChartSettings ReadChartSettings();

// The statements, texts in the module's code page; every value that comes
// from outside (names, codes) is a parameter, never part of a text.
struct ChartStatements {
  std::string persons;           // the room's persons: account id, name
  std::string nextChargeNumber;  // 1 plus the charges' current identity
  std::string charge;            // one item (36 parameters, the 30th an output)
  std::string transactionOn;     // empty: through the connection
  std::string commit;            // empty: through the connection
  std::string transactionOff;    // empty: through the connection
  std::string merge;             // similar charges of the account merged
  std::string test;              // the connection test
};
ChartStatements ChartStatementsFor(int dialect, long room, int account);
// The persons query's parameters (none with SQL Server: the room is part
// of its text) and the merge's (account and result with MariaDB).
std::vector<platform::odbc::Value> ChartPersonsParams(int dialect, long room);
std::vector<platform::odbc::Value> ChartMergeParams(int dialect, int account);
// One item's call parameters in their order.
std::vector<platform::odbc::Value> ChartChargeParams(int account, const OrderItemRecord& item, double vatRate,
                                                     double chargeNumber, const OrderHeaderRecord& bill, int textCodePage);
// The ODBC connection text (values brace-quoted: ';' or '}' in a server or
// database name stays inside its value).
std::string ChartConnectionText(const ChartSettings& s, const std::string& server, const std::string& database,
                                const std::string& user, const std::string& password);
// The code page of the texts exchanged with the database (3 with SQL
// Server, 6 with MariaDB).
int ChartTextCodePage(int dialect);

class Mesora2Chart : public WDialogBase {
 public:
  Mesora2Chart();
  ~Mesora2Chart() override;

  // 1 open, else 0 after a message.
  int OpenConnection(const char* server, const char* database, const char* user, const char* password);
  void CloseConnection();
  // 0 charged, 1 otherwise (also when the user cancels).
  int SendBill(const char* server, const char* database, const char* user, const char* password,
               OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);
  // 0 when the test query ran, 1 otherwise.
  int TestConnection(const char* server, const char* database, const char* user, const char* password);

  // The room's persons into `persons` (on the open connection): their
  // count. Throws platform::odbc::Failure.
  int ReadPersons(long room);
  // The persons chooser: the row chosen is kept as it ends.
  int HandleEvent(short controlId, short eventCode) override;
  // Row texts of the persons chooser.
  const char* HandleEvent12(int row);
  intptr_t HandleSlot(int slot, short a, short b) override;

  std::vector<ChartPersonRow> persons;

 private:
  int ChooseAndCharge(long room, OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);

  std::unique_ptr<platform::odbc::Connection> connection_;
  ChartSettings settings_;
  std::string rowText_;
  int chosen_ = -1;
};

}  // namespace mesora
