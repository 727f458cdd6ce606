/*
 * Charges a bill to a guest's reservation through a web service. The code and PIN come from a
 * dialog, the JSON body is built in the module's code page, recoded to UTF-8 and posted to the
 * address in the hotel web settings. Only HTTP status 200 counts as charged; without a bill,
 * sample values take the same path.
 */
#include "module/hotels/hotel_roomadmin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel_previo.h"
#include "module/hotels/hotel_previo_common.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kPath = "ws/reservation-extra-charge";
constexpr int kGoOn = 20486;

}  // namespace

std::string RoomadminChargeRequest(const char* code, const char* pin, double value, int orderNumber,
                                   const char* label) {
  MESORA_TRACE(-652950);
  const std::string c = JsonEscaped(code ? code : ""), p = JsonEscaped(pin ? pin : ""), l = JsonEscaped(label ? label : "");
  // Measured after escaping, which can turn one byte into six; the extra 160 bytes hold the fixed
  // JSON text and the two numbers.
  std::vector<char> body(c.size() + p.size() + l.size() + 160);
  // The amount goes out as a whole number: the sample value 12300 is sent as 123. Order number 7
  // would open the label as "(#0007)".
  std::snprintf(body.data(), body.size(),
                "{\n\"reservationCode\":\"%s\",\n\"reservationPin\":\"%s\",\n\"amount\":%.f,\n\"label\":\"(#%04d) "
                "%s\"\n}\n",
                c.c_str(), p.c_str(), std::round(value / 100.0), orderNumber, l.c_str());
  return body.data();
}

int SendToRoomadmin(OrderHeaderRecord* bill) {
  MESORA_TRACE(-652951);
  RoomadminCodeRecord entry{};
  WDialogBase dialog;
  if (RunDialogWithSlots(&dialog, kRoomadminTemplate, &entry) != dialogs::kOk) return 2;
  // Ending both fields at their last byte keeps the string reads below inside the record, with at
  // most 20 characters each.
  entry.code[20] = entry.pin[20] = 0;
  if (!entry.code[0] || !entry.pin[0]) return 2;
  int orderNumber = 100;
  double value = 123 * 100.0;
  std::string label = "Chleb, mleko, dżem, bułka, masło."_mz;
  if (bill) {
    orderNumber = bill->NrZamowienia;
    value = bill->Wartosc;
    // The cut to 50 comes before escaping and recoding, so neither can lose half of an escape or
    // of a UTF-8 character to it.
    label = FieldText(bill->Podsumowanie).substr(0, 50);
  }
  const std::string body = Recode(1, 6, RoomadminChargeRequest(entry.code, entry.pin, value, orderNumber, label.c_str()));
  const HotelWebSettings web = ReadHotelWebSettings();
  std::string url = web.roomadminAddress;
  if (url.empty() || url.back() != '/') url += '/';
  url += kPath;
  int status = 0;
  std::vector<char> answer(64 * 1024, 0);
  const int rc = HostHttpRequest("POST", url.c_str(), "Content-Type: application/json\r\n", body.data(),
                                 static_cast<int>(body.size()), web.caFile.c_str(), web.seconds, &status, answer.data(),
                                 static_cast<int>(answer.size()));
  if (rc != 0) {
    ModuleLogStepF("roomadmin", false, "brak polaczenia: %.200s", answer.data());
    return 2;
  }
  if (status == 200) return 0;
  ModuleLogStepF("roomadmin", false, "odmowa %d", status);
  // The service's own text, in the module's code page without carriage
  // returns.
  std::string text = Recode(6, 1, answer.data());
  // Done before the empty check, so an answer of nothing but carriage returns is also replaced by
  // the status, such as "HTTP 500".
  std::erase(text, '\r');
  if (text.empty()) text = "HTTP " + std::to_string(status);
  // Going on after a refusal leaves the bill to be settled otherwise: it is
  // never closed to a room that refused.
  return ShowMessageBox("uwaga", text.c_str(), 65) == kGoOn ? 2 : 1;
}

}  // namespace mesora
