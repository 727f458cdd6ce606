#pragma once
// Chart on the test MariaDB server: its schema loaded, one person's
// account in a room, and the settings that reach it.
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/hotels/hotel_config.h"
#include "module/inc/text_field.h"
#include "tests/support/mariadb_server.h"

namespace mesora::test {

// SQL of the admin on the server, in utf8mb4; 0 when it ran.
inline int ChartSql(const testsupport::MariaDbServer& server, const std::string& text, std::string* out = nullptr) {
  return testsupport::AdminSql(server, "SET NAMES utf8mb4; " + text, out);
}

// The schema, "Jan Kowalski" alone on the account in the room with no
// charges, the driver's settings; the connection's settings into chart.
// 0 when ready.
inline int PrepareChartRoom(const testsupport::MariaDbServer& server, int account, int room,
                            HotelChartSettings* chart) {
  const std::string schema = std::string(MESORA_SOURCE_DIR) + "/module/hotels/tests/data/chart_schema.sql";
  if (testsupport::AdminSql(server, "source " + schema) != 0) return 1;
  if (ChartSql(server, "DELETE FROM dbo.konta WHERE pokoj = '" + std::to_string(room) + "' OR id_konta = " +
                           std::to_string(account) + "; DELETE FROM dbo.obciaz WHERE konto = " +
                           std::to_string(account) + "; INSERT INTO dbo.konta (id_konta, nazwa, pokoj) VALUES (" +
                           std::to_string(account) + ", 'Jan Kowalski', '" + std::to_string(room) + "')") != 0)
    return 1;
  IniFileCall(2, "HotelChart", "Dialekt", "%d", 1);
  IniFileCall(2, "HotelChart", "Sterownik", "%s", "MySQL ODBC 5.1 Driver");
  IniFileCall(2, "HotelChart", "Port", "%d", server.port);
  *chart = HotelChartSettings{};
  PutText(chart->server, "127.0.0.1");
  PutText(chart->database, "dbo");
  PutText(chart->user, server.user.c_str());
  PutText(chart->password, server.password.c_str());
  return 0;
}

}  // namespace mesora::test
