// The readers of a printer's INI sections: its layout ("DrukKuch.ini"
// form: quoted templates, the initialisation block in hex lines) and its
// connection record ("DrukLocal.ini" form) from any file. What is read
// stays inside its fields, and a layout written back reads the same.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"

namespace {

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void CheckLayout(const mesora::KitchenPrinterRecord& r) {
  for (const auto& t : r.templates)
    if (!std::memchr(t.text, 0, sizeof t.text)) __builtin_trap();
  if (r.initLength < 0 || r.initLength >= mesora::kInitBlockSize) __builtin_trap();
}

bool SameLayout(const mesora::KitchenPrinterRecord& a, const mesora::KitchenPrinterRecord& b) {
  for (int s = 0; s < mesora::kTemplateCount; ++s)
    if (std::strcmp(a.templates[s].text, b.templates[s].text) != 0) return false;
  return a.initLength == b.initLength && std::memcmp(a.initBlock, b.initBlock, sizeof a.initBlock) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzDataFolder("printer-ini");
  const std::string file = folder + "/import.ini", again = folder + "/again.ini";
  ::unlink(again.c_str());
  if (!WriteFile(file, data, size)) return 0;
  mesora::KitchenPrinterRecord first{}, second{};
  if (mesora::ReadKitchenPrinterIni(&first, 0, file.c_str(), false) == 0) {
    CheckLayout(first);
    // The layout read is stored whole: read back it is the same.
    if (mesora::WriteKitchenPrinterIni(&first, 0, again.c_str()) != 0) __builtin_trap();
    if (mesora::ReadKitchenPrinterIni(&second, 0, again.c_str(), false) != 0) __builtin_trap();
    if (!SameLayout(first, second)) __builtin_trap();
  }
  mesora::LocalPrinterRecord local{}, stored{}, restored{};
  if (mesora::ReadLocalPrinterIni(&local, 0, file.c_str()) == 0) {
    for (const char* t : {local.windowsPrinter, local.remoteAddress, local.name, local.tcpAddress})
      if (!std::memchr(t, 0, 41)) __builtin_trap();
    // Written and read again, the record holds its values from then on.
    ::unlink(again.c_str());
    if (mesora::WriteLocalPrinterIni(&local, 0, again.c_str()) != 0) __builtin_trap();
    if (mesora::ReadLocalPrinterIni(&stored, 0, again.c_str()) != 0) __builtin_trap();
    ::unlink(again.c_str());
    if (mesora::WriteLocalPrinterIni(&stored, 0, again.c_str()) != 0) __builtin_trap();
    if (mesora::ReadLocalPrinterIni(&restored, 0, again.c_str()) != 0) __builtin_trap();
    if (std::memcmp(&stored, &restored, sizeof stored) != 0) __builtin_trap();
  }
  return 0;
}
