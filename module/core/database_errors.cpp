/*
 * Turns the error list of a failed database call into message boxes. ReportAdoErrors passes each
 * text through FromUtf8 before showing it, since the boxes take the module's code page.
 */
#include "module/core/database_errors.h"

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"

namespace mesora {

std::string FromUtf8(const std::string& text) {
  std::string out(text.size() + 4, '\0');
  const int got =
      HostConvertCodePage(6, 1, text.data(), static_cast<int>(text.size()), out.data(), static_cast<int>(out.size()));
  // The buffer is cut to the length the host reports; a failed conversion gives an empty text, so
  // the box still appears without it.
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return out;
}

void ReportAdoErrors(const std::vector<platform::odbc::Error>& errors) {
  MESORA_TRACE(-64412);
  if (errors.empty()) {
    ShowMessageBox("Uwaga", "Wystąpił wyjątek nie związany z obsługą ADO!"_mz, 0x3C008);
    return;
  }
  const int count = static_cast<int>(errors.size());
  int n = 0;
  for (const platform::odbc::Error& e : errors) {
    // Counted from 1 for the title line, as in "2 of 3".
    ++n;
    // Named strings keep the c_str() pointers valid until the box call returns.
    const std::string source = FromUtf8(e.source);
    const std::string description = FromUtf8(e.description);
    const std::string state = FromUtf8(e.sqlState);
    ShowMessageBoxF("Błąd bazy danych MySQL"_mz,
                    " Błędy obiekty ADO %d of %d\n\n Number      = %ld\n Source      = %s\n Description = %s\n HelpFile    = "
                    "%s\n HelpContext = %ld\n SQLState    = %s\n NativeError = %ld"_mz,
                    0x3C008, n, count, static_cast<int>(e.number), source.c_str(), description.c_str(), "", 0,
                    state.c_str(), static_cast<int>(e.nativeError));
  }
}

}  // namespace mesora
