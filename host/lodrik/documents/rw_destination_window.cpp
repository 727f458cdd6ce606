// The RW destinations' list in a window: a destination a row (its name
// and its text), the first one current; a person chooses with the mouse
// or the arrows and Enter.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

// The position of the destination chosen among the records given, -1
// when the list was closed.
int ChooseRwDestinationInWindow(const std::vector<std::vector<uint8_t>>& destinations) {
  ListTextRows rows;
  for (const std::vector<uint8_t>& bytes : destinations) {
    hostdoc::RwDestination d{};
    std::memcpy(&d, bytes.data(), std::min(bytes.size(), sizeof d));
    rows.texts.push_back(std::string(d.name, strnlen(d.name, sizeof d.name)) + "\r" +
                         std::string(d.text, strnlen(d.text, sizeof d.text)) + "\r");
  }
  return HostChooseListRow(ConvertText(trubek::kUtf8, trubek::kMazovia, "Wybierz cel rozchodu").c_str(),
                           "l30Cel\rl-1Opis\r", &rows, 0, 0);
}

}  // namespace lodrik
