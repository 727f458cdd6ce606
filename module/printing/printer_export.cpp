/*
 * Moves one printer between this station's store and an ini file of its own. A fresh holder
 * carries both halves, the connection record and the layout. Export loads them for the given
 * printer and writes them under number 0; import reads number 0 back and stores the halves under
 * the number asked for, so a file taken from one printer can be loaded into another.
 */
#include "module/printing/printer_export.h"

#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"

namespace mesora {

namespace {

// Takes an absolute path that ends in a name: "/a/b.ini" passes, while "b.ini", "/" and "/a/" do
// not. Whether the file exists is not looked at.
bool UsablePath(const char* path) {
  if (!path || path[0] != '/') return false;
  const size_t n = std::strlen(path);
  return n > 1 && path[n - 1] != '/';
}

}  // namespace

std::string ProposedExportPath(const char* folder, const char* printerName) {
  MESORA_TRACE(-41020);
  std::string name;
  for (const char* p = printerName ? printerName : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Compared as an unsigned byte, since a letter from 0x80 up could otherwise count as negative
    // and be replaced as a control byte.
    name += c < 0x20 || c == '/' || c == '\\' || c == ':' ? '_' : static_cast<char>(c);
  }
  // Dots alone would name a folder.
  if (name.find_first_not_of(". ") == std::string::npos) name = "Drukarka";
  std::string out = folder && *folder ? folder : ".";
  if (out.back() != '/') out += '/';
  return out + name + ".ini";
}

int ExportPrinter(int printer, const char* path) {
  MESORA_TRACE(-41021);
  if (!UsablePath(path) || printer < 0 || printer >= kPrinterCount) return -1;
  CDrukarki printers;
  GetLocalPrinterSettings(&printers.Local(), printer, nullptr);
  KitchenPrinterRecord layout;
  printers.LoadKitchenPrinter(&layout, printer, nullptr);
  // The file's own section 0; this station's keeping of printer 0 is not touched.
  const int status = WriteLocalPrinterIni(&printers.Local(), 0, path);
  return status != 0 ? status : printers.SaveKitchenPrinter(&layout, 0, path);
}

int ImportPrinter(int printer, const char* path) {
  MESORA_TRACE(-41022);
  if (!UsablePath(path) || printer < 0 || printer >= kPrinterCount) return -1;
  if (!HostIniHasSection(path, "Drukarka0")) return -2;
  CDrukarki printers;
  LocalPrinterRecord& record = printers.Local();
  int status = ReadLocalPrinterIni(&record, 0, path);
  if (status != 0) return status;
  KitchenPrinterRecord layout;
  status = printers.LoadKitchenPrinter(&layout, 0, path);
  if (status != 0) return status;
  // The printer stays kept where this station keeps it.
  if (IsPrinterKeptLocally(printer)) record.options |= kPrinterKeptLocally;
  else record.options &= static_cast<uint16_t>(~kPrinterKeptLocally);
  // Both halves have been read by now, so a read error leaves the stored printer as it was.
  status = SaveLocalPrinterSettings(&record, printer, nullptr);
  if (status != 0) return status;
  return printers.SaveKitchenPrinter(&layout, printer, nullptr);
}

}  // namespace mesora
