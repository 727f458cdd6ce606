#pragma once
// The handheld exchange's settings (section "Mobilizator" of the host's
// settings): the exchange directory through which the module and the pads
// pass files, and the restart period of the exchange loop; their dialogs
// 31888 and 31898, the writability check of the directory, and the paths
// inside the directory.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"

namespace mesora {

#pragma pack(push, 1)
// The record the advanced dialog 31898 edits in place.
struct ExchangeSettings {
  char directory[101];  // module code page
  int32_t timeout;      // minutes; 0 = no periodic restart
};
#pragma pack(pop)
static_assert(sizeof(ExchangeSettings) == 105);

inline constexpr int kHandheldSettingsTemplate = 31888;
inline constexpr int kHandheldAdvancedTemplate = 31898;
inline constexpr char kDefaultExchangeDirectory[] = "C:\\inetpub\\ftproot";
inline constexpr int kDefaultExchangeTimeout = 10;
inline constexpr char kHandheldTestFile[] = "pondrel.cfg";
inline constexpr char kForcedExportFile[] = "01_komendy.pal";
// The five commands of the forced export, each ended by a line feed, and
// the end mark.
inline constexpr char kForcedExportText[] = "PRODUKTY\nOPERATORZY\nSTOLIKI\nGRUPY\nZAMOWIENIA\n\x1a";

// Controls of 31888.
inline constexpr int kDownloadLink = 0x419b;
inline constexpr int kFirewallButton = 0x4400;
inline constexpr int kAdvancedButton = 0x3d00;
inline constexpr int kFolderToolKey = 0x3e00;
inline constexpr int kForcedExportKey = 0x3c00;
inline constexpr int kForcedExportCtrlKey = 0x5f00;

class CMobile : public WDialogBase {
 public:
  CMobile();
  // Reads both keys; a key that cannot be read keeps its default.
  void LoadSettings();
  void SaveSettings() const;
  int HandleEvent(short controlId, short eventCode) override;

  ExchangeSettings settings{};
};

// Runs 31888 on the settings; 0x5001 when the user confirmed with OK.
int RunHandheldSettingsDialog(CMobile* mobile);
// 1 when the exchange directory can be written (the test file is created),
// also when the user chose to ignore that it cannot; 0 when the user gave up.
int WriteHandheldConfigFile(const char* directory);
// The configuration menu's entry "Konfiguracja współpracy z bonownika~m~i":
// 0, or 1 when the new directory cannot be written.
int MenuHandheldSettings(int = 0);

// Paths in the exchange directory (module code page): the directory with a
// separator at its end, and a name inside it.
std::string ExchangeFolderText(const char* directory);
std::string ExchangePath(const char* directory, const char* name);
// Module text (code page 1) and UTF-16 both ways.
std::u16string WideText(const std::string& text);
std::string NarrowText(const char16_t* text);
// Makes sure a folder (module text) exists; whether it is there afterwards.
bool EnsureExchangeFolder(const std::string& folder);

}  // namespace mesora
