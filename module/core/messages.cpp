/*
 * Passes the module's message windows on to the host: the printf-style variants hand over their
 * arguments unformatted as a va_list, and the button variant first gathers its captions into an
 * array.
 */
#include "module/core/messages.h"

#include <cstdarg>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

int ShowMessageBox(const char* caption, const char* text, int style) {
  MESORA_TRACE(-4101);
  return HostMessageBox(caption, text, style);
}

int ShowMessageBoxF(const char* caption, const char* format, int style, ...) {
  MESORA_TRACE(-4102);
  va_list ap;
  va_start(ap, style);
  // The zero stands where ShowTimedMessageF passes its timeout.
  int r = HostMessageBoxV(0, caption, format, style, ap);
  va_end(ap);
  return r;
}

int ShowTimedMessageF(int timeoutMs, const char* caption, const char* format, int style, ...) {
  MESORA_TRACE(-4103);
  va_list ap;
  va_start(ap, style);
  int r = HostMessageBoxV(timeoutMs, caption, format, style, ap);
  va_end(ap);
  return r;
}

int ShowButtonsMessage(const char* caption, const char* text, int style, ...) {
  MESORA_TRACE(-1202);
  std::vector<const char*> buttons;
  va_list ap;
  va_start(ap, style);
  while (const char* b = va_arg(ap, const char*)) buttons.push_back(b);
  va_end(ap);
  // The loop stops at the caller's null without storing it, so the array gets its own end mark;
  // with no captions it holds just this null.
  buttons.push_back(nullptr);
  return HostMessageBoxButtons(caption, text, style, buttons.data());
}

}  // namespace mesora
