// The host's list of the configuration files plug-ins registered: what
// each holds and where it lies, one row a file; OK or Esc closes it.
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/core/module_registry.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

int ShowConfigFilesList() {
  ListTextRows rows;
  for (const auto& [path, description] : RegisteredConfigFiles())
    rows.texts.push_back(ConvertText(trubek::kUtf8, trubek::kMazovia, description) + "\r" + path + "\r");
  if (rows.texts.empty()) rows.texts.push_back("\r\r");
  HostChooseListRow(ConvertText(trubek::kUtf8, trubek::kMazovia, "Pliki konfiguracyjne").c_str(),
                    ConvertText(trubek::kUtf8, trubek::kMazovia, "l46Opis\rl-1Plik\r").c_str(), &rows, 0, 0);
  return 0;
}

}  // namespace lodrik
