#pragma once
// The configured hotel program: its kind, the exchange folder and the
// connection settings of Chart and PMS Previo, kept in section "Gastro" of
// the host's settings ("Hotel", "Hotel_Chart", "Hotel_PMS_Previo").
#include <cstdint>
#include <string>

namespace mesora {

#pragma pack(push, 1)
struct HotelChartSettings {
  char server[41], database[41], user[41], password[41];
};
struct HotelPrevioSettings {
  char url[41], user[41], password[41], hotel[41];
};
// Also the data record of the configuration dialog (kind and folder) and,
// by its parts, of the Chart and PMS Previo dialogs.
struct HotelConfig {
  int16_t type;
  char folder[101];
  HotelChartSettings chart;
  HotelPrevioSettings previo;
};
#pragma pack(pop)
static_assert(sizeof(HotelChartSettings) == 164 && sizeof(HotelPrevioSettings) == 164);
static_assert(sizeof(HotelConfig) == 431);

// Kinds of hotel program.
inline constexpr int16_t kHotelHostModule = 0, kHotelAnyProgram = 1, kHotelKWHotel = 2, kHotelDMPlaza = 3,
                         kHotelChart = 4, kHotelBiznes = 5, kHotelRoomadmin = 6, kHotelPrevio = 7,
                         kHotelLastKind = 7;

// The default exchange folder (kinds 1 and 2 when none is set).
inline constexpr const char* kHotelDefaultFolder = "c:\\Integracja";

// Reads the configuration: "Hotel" always, the Chart and PMS Previo keys
// only for their kinds (their defaults when a key cannot be read).
// Passwords come back in clear.
void ReadHotelConfig(HotelConfig& config);
// Writes "Hotel" and the key of the configured kind only; 0 when written.
int WriteHotelConfig(const HotelConfig& config);

// The defaults of the Chart and PMS Previo settings ("HotelChartDomyslne",
// "HotelPrevioDemo" of section "Gastro" may replace them).
void FillChartDefaults(HotelChartSettings& chart);
void FillPrevioDemo(HotelPrevioSettings& previo);

// The exchange folder as Linux names it ("" when it cannot be used).
std::string HotelFolderPath(const HotelConfig& config);
// The exchange folder made to exist, as Linux names it; "" (logged for
// routine) when it cannot be used.
std::string ReadyHotelFolder(const HotelConfig& config, const char* routine);

}  // namespace mesora
