// Switching the station's one caller-identification device on and off.
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/capi.h"
#include "module/callerid/device_notices.h"
#include "module/callerid/exchange.h"
#include "module/callerid/modem_decoder.h"
#include "module/callerid/serial_modem.h"
#include "module/callerid/settings.h"
#include "module/callerid/udp_listener.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/udp.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
// The type last passed to CallerIdOff, or -1 before the first call.
int g_switchedOffType = -1;

// Stops the device behind a type; several types share one reader, so they share its stop. A type
// without a device does nothing.
void StopType(int type) {
  switch (type) {
    case kCallerIdModem:
    case kCallerIdGsm: SerialCallerOff(); break;
    case kCallerIdIsdn: CapiCallerOff(); break;
    case kCallerIdNetwork:
    case kCallerIdPhoneApp: StopUdpListener(); break;
    case kCallerIdSlican:
    case kCallerIdPlatan: TcpCallerOff(); break;
    default: break;
  }
}
}  // namespace

int CallerIdSwitchedOffType() { return g_switchedOffType; }

// Reloads the settings and starts the device they name. Returns 1 when it started or when no
// device is chosen, and 0 when the start failed; runningType is set just for a started device.
int CallerIdOn() {
  MESORA_TRACE(-931110);
  CallerIdState& state = CallerIdStateRecord();
  // A device still running goes off first: never two at once (an exchange
  // link is closed before a modem port opens).
  if (state.runningType > 0) CallerIdOff(state.runningType);
  state.typeNumbers = 0;
  LoadCallerIdOptions(&state.settings);
  // The country code, broadcast port and exchange step are set before the device starts, so its
  // first call already meets the new values.
  state.options = LoadCallerIdExtraOptions();
  SetCallerIdCountryCode(state.options.countryCode.c_str());
  CallBroadcastTarget().port = state.options.udpPort;
  ExchangeLinkTiming().stepMs = state.options.exchangeStepMs;
  const int type = state.settings.deviceType;
  if (type == kCallerIdNone) return 1;
  HostShowWaitWindow("Uwaga", "Włączanie urządzenia identyfikacji telefonicznej"_mz);
  bool failed = false;
  switch (type) {
    case kCallerIdModem:
    case kCallerIdGsm: failed = SerialCallerOn() == 0; break;
    // CapiCallerOn gives no result, so the ISDN device counts as switched on here.
    case kCallerIdIsdn: CapiCallerOn(); break;
    case kCallerIdNetwork:
    case kCallerIdPhoneApp: failed = StartUdpListener() != 0; break;
    case kCallerIdSlican:
    case kCallerIdPlatan: failed = TcpCallerOn(state.settings, type) != 0; break;
    default: break;
  }
  HostCloseWaitWindow(0);
  // Shows the boxes that device code left while starting, before the general failure message.
  ShowDeviceNotices();
  if (failed) {
    ShowMessageF("Uwaga", "Nie włączono urządzenia identyfikacji telefonicznej!"_mz, 0xC001);
    return 0;
  }
  state.runningType = type;
  return 1;
}

void CallerIdOff(int deviceType) {
  MESORA_TRACE(-931111);
  CallerIdState& state = CallerIdStateRecord();
  // Noted before the stop, so code running during the stop can already read it.
  g_switchedOffType = deviceType;
  StopType(deviceType);
  // The device that runs goes off too when the caller named another type.
  if (state.runningType > 0 && state.runningType != deviceType) StopType(state.runningType);
  // With a modem named while an exchange link runs, both have been stopped by now; from here
  // CallerIdOn finds no device to switch off.
  state.runningType = -1;
  ShowDeviceNotices();
}

}  // namespace mesora
