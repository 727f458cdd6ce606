/*
 * Three variadic fronts that pass their arguments on as a va_list: IniFileCall to the host's
 * store, the other two to an INI file given by name. The arguments must match the format, as
 * addresses when reading and values when writing.
 */
#include "module/core/settings_store.h"

#include <cstdarg>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"

namespace mesora {

int IniFileCall(int mode, const char* section, const char* key, const char* format, ...) {
  MESORA_TRACE(-60201);
  va_list values;
  va_start(values, format);
  int status;
  try {
    status = HostIniStoreCall(mode, section, key, format, values);
  } catch (...) {
    // The list must be closed in the function that started it, so a host exception is held just
    // long enough for that and thrown on.
    va_end(values);
    throw;
  }
  va_end(values);
  return status;
}

int IniFileValueF(const char* fileName, int operation, const char* section, const char* key, const char* format,
                  ...) {
  MESORA_TRACE(-60202);
  va_list values;
  va_start(values, format);
  int status;
  try {
    status = HostIniFileCall(fileName, operation, section, key, format, values);
  } catch (...) {
    va_end(values);
    throw;
  }
  va_end(values);
  return status;
}

int IniValueF(const char* iniFile, int operation, const char* section, const char* key, const char* format, ...) {
  MESORA_TRACE(-60203);
  va_list values;
  va_start(values, format);
  int status;
  try {
    status = HostIniFileCall(iniFile, operation, section, key, format, values);
  } catch (...) {
    va_end(values);
    throw;
  }
  va_end(values);
  return status;
}

}  // namespace mesora
