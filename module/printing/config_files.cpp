/*
 * Builds full paths for the two ini files of the host's working folder, passes the phrase file by
 * bare name, and makes all three registrations even when an earlier one is refused.
 */
#include "module/printing/config_files.h"

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/trace.h"

namespace mesora {

int RegisterPrintingConfigFiles() {
  MESORA_TRACE(-4108);
  char local[512], layouts[512];
  HostJoinPath(local, HostWorkingFolder(), "DrukLocal.ini");
  HostJoinPath(layouts, HostWorkingFolder(), "DrukKuch.ini");
  const int a = HostRegisterConfigFile(local, "Konfiguracja drukarek w Mesora"_mz);
  const int b = HostRegisterConfigFile(layouts, "Schematy wyglądu wydruków w Mesora"_mz);
  const int c = HostRegisterConfigFile("wyrazy.ini", "Słownik opisów potraw i komunikatów do kuchni"_mz);
  return a >= 0 && b >= 0 && c >= 0 ? 1 : 0;
}

}  // namespace mesora
