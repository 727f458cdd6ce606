// The import of one printer from a file: any file either stores the
// printer's connection record and layout as its section 0 gives them, or
// stores nothing at all.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/printing/printer_export.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"

namespace {

constexpr int kPrinter = 3;

// The printer's layout and record as a print job would read them.
void Stored(mesora::KitchenPrinterRecord* layout, mesora::LocalPrinterRecord* local) {
  mesora::ClearLocalPrinterCache();
  mesora::ClearKitchenPrinterCache();
  mesora::CDrukarki holder;
  mesora::GetLocalPrinterSettings(&holder.Local(), kPrinter, nullptr);
  holder.LoadKitchenPrinter(layout, kPrinter, nullptr);
  *local = holder.Local();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzDataFolder("printer-import");
  const std::string file = folder + "/printer.ini";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  static mesora::KitchenPrinterRecord before, after, expected;
  static mesora::LocalPrinterRecord localBefore, localAfter;
  Stored(&before, &localBefore);
  const int result = mesora::ImportPrinter(kPrinter, file.c_str());
  Stored(&after, &localAfter);
  if (result != 0) {
    // Refused: nothing of the printer changed.
    if (std::memcmp(&before, &after, sizeof before) != 0) __builtin_trap();
    if (std::memcmp(&localBefore, &localAfter, sizeof localBefore) != 0) __builtin_trap();
    return 0;
  }
  // Imported: the layout stored is the file's own (its footers by the
  // model the file gives).
  static mesora::LocalPrinterRecord fromFile;
  if (mesora::ReadLocalPrinterIni(&fromFile, 0, file.c_str()) != 0) __builtin_trap();
  if (mesora::ReadKitchenPrinterIni(&expected, 0, file.c_str(), mesora::IsFiscalPrinterModel(fromFile.model)) != 0)
    __builtin_trap();
  for (int s = 0; s < mesora::kTemplateCount; ++s)
    if (mesora::TemplateKey(s) && std::strcmp(expected.templates[s].text, after.templates[s].text) != 0)
      __builtin_trap();
  if (expected.initLength != after.initLength ||
      std::memcmp(expected.initBlock, after.initBlock, sizeof expected.initBlock) != 0)
    __builtin_trap();
  return 0;
}
