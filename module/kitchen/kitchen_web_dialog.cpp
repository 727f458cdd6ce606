// The web kitchen's configuration dialog (31953): the server, the company,
// the printers served, the test (F2), the database's creation from
// kuchnia.sql (F10) and the demonstration configuration (F11).
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/kitchen/kitchen_web.h"

namespace mesora {

namespace {

constexpr int kServerField = 16681;
constexpr int kDriverDownload = 16391;
constexpr int kCreateDatabase = 16392;
constexpr int kTestButton = 16394;
constexpr int kDemoButton = 16389;
constexpr int kYes = 0x5009;

// The driver's download page: a setting ("AdresKonektora" of "KuchniaWWW").
std::string DriverDownloadAddress() {
  char value[256] = {};
  // The setting must be readable and not empty to replace the built-in address.
  if ((IniFileCall(1, "KuchniaWWW", "AdresKonektora", "%*s", static_cast<int>(sizeof value), value) & 0xFFFF) == 0 &&
      value[0])
    return value;
  return "https://mariadb.com/downloads/connectors/connectors-data-access/odbc-connector/";
}

}  // namespace

// Shows exactly one of two controls: the driver download for the demonstration server, the
// database creation for any other. IsDemoServer looks at the configuration, not at the controls,
// so the fields must be copied over before this is called.
void CKuchniaWWW::ShowServerChoice() {
  const bool demo = IsDemoServer();
  HostSetControlFlag(kCreateDatabase, dialogs::kHidden, demo ? 1 : 0);
  HostSetControlFlag(kDriverDownload, dialogs::kHidden, demo ? 0 : 1);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

int CKuchniaWWW::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    MESORA_TRACE(-64430);
    // Runs at the start and at each change of the server field, so the choice of buttons follows
    // the typing.
    if (eventCode == dialogs::kStart || (eventCode == dialogs::kChange && controlId == kServerField)) {
      HostUpdateDialogData(&config, dialogs::kControlsToData);
      ShowServerChoice();
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    if (controlId == kTestButton) {
      // The test works on the configuration, so the typed values are taken over first, saved or
      // not.
      HostUpdateDialogData(&config, dialogs::kControlsToData);
      // The test speaks to the server now in the fields.
      CloseConnection();
      TestDatabase();
      return dialogs::kHandled;
    }
    if (controlId == kDemoButton) {
      ShowMessageBox("Uwaga",
                     "Ustawiono konfigurację demonstracyjną.\n\nDocelowo należy skonfigurować własny serwer mySQL."_mz,
                     0x3C008);
      // Takes over the typed values first, because LoadDemo replaces only some fields: the company
      // id and the printers entered so far survive when the data goes back to the controls.
      HostUpdateDialogData(&config, dialogs::kControlsToData);
      LoadDemo();
      HostUpdateDialogData(&config, dialogs::kDataToControls);
      ShowServerChoice();
      return dialogs::kShowData;
    }
    return dialogs::kDefault;
  });
}

// Reads the configuration, shows the dialog and acts on its end code. Every end except cancelling
// stores the configuration, the driver download and the database creation included; only an
// incomplete form opens the dialog again.
int CKuchniaWWW::RunConfiguration() {
  MESORA_TRACE(-64431);
  ReadConfig();
  for (;;) {
    const int code = RunDialogWithSlots(this, kKitchenWebTemplate, &config);
    // Whatever the dialog ends with, the next statement connects anew.
    CloseConnection();
    if (code == dialogs::kCancel) {
      ReadConfig();  // the fields changed in the dialog are dropped
      return code;
    }
    if (code == kDriverDownload) {
      if (!HostTerminalModeFlag()) HostShellOpen("open", DriverDownloadAddress().c_str());
    } else if (code == kCreateDatabase) {
      if (!config.server[0] || !config.database[0] || !config.user[0] || !config.password[0]) {
        ShowMessageBox("Uwaga", "Aby uruchomić kreatora bazy danych proszę uzupełnić konfigurację."_mz, 0x3C008);
        // The dialog comes back with the values already entered, as the configuration is not read
        // again here.
        continue;
      }
      // The script is never run against the demonstration server. On any other the user must agree
      // first, because existing data would be lost; a refusal skips the script, but the dialog
      // still ends and the configuration is stored.
      if (!IsDemoServer() &&
          ShowMessageBox("Uwaga",
                         "Została wywołana opcja utworzenia bazy danych. Jeśli baza danych już istnieje zostanie "
                         "usunięta i założona ponownie.\nCAŁA ZAWARTOŚĆ ZOSTANIE UTRACONA\nKontynuować?"_mz,
                         0x2009) == kYes) {
        char script[520] = {};
        HostJoinPath(script, HostProgramFolder(), "kuchnia.sql");
        // Only 0 means success. Any other code is logged and shown, and the configuration is
        // stored all the same.
        const int rc = HostRunMySqlScript(0, config.server, config.port, config.database, config.user, config.password,
                                          script);
        if (rc != 0) {
          ModuleLogStepF("CKuchniaWWW::RunConfiguration", 'X', "kuchnia.sql: kod %d", rc);
          ShowMessageBoxF("Uwaga", "Nie udało się utworzyć bazy danych z pliku kuchnia.sql (kod %d)."_mz, 0x3C008, rc);
        } else {
          ShowMessageBox("Uwaga", "Baza danych kuchni WWW została utworzona."_mz, 0x3C008);
        }
      }
    }
    // A database made from the script has the column Ident_dok.
    config.schemaVersion = 2;
    WriteConfig();
    return code;
  }
}

}  // namespace mesora
