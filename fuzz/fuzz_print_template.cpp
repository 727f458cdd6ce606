// The template expander: any template text over any print context expands
// without reading or writing outside its buffers, answers the bytes it
// wrote, and a field's value is written as it is, never expanded again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/printing/print_context.h"
#include "module/printing/print_template.h"
#include "module/printer_settings/printers.h"

namespace {

// Expands the text and answers what went into the spool file.
std::string Expand(mesora::PrintContextRecord* context, const mesora::LocalPrinterRecord& printer,
                   const std::string& text) {
  FILE* spool = std::tmpfile();
  if (!spool) return "";
  const int n = mesora::ExpandPrintTemplate(spool, context, &printer, nullptr, -1, text.c_str(), 0, nullptr);
  const long length = std::ftell(spool);
  if (n < 0 || n != length) __builtin_trap();
  std::string out(static_cast<size_t>(length), '\0');
  std::rewind(spool);
  if (length > 0 && std::fread(out.data(), 1, out.size(), spool) != out.size()) __builtin_trap();
  std::fclose(spool);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    HostTestSetDataFolder(".");
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  mesora::LocalPrinterRecord printer{};
  printer.polishStandard = static_cast<int16_t>(data[0] % 9);
  for (int i = 0; i < 9; ++i) {
    std::snprintf(printer.lowerSequences[i], 21, "\\x1b%c", 'a' + i);
    std::snprintf(printer.upperSequences[i], 21, "<%c>", 'A' + i);
  }
  // The context from the input's bytes, the rest the template.
  mesora::PrintContextRecord context{};
  const size_t taken = std::min(size - 1, static_cast<size_t>(data[1]) * 8);
  std::memcpy(&context, data + 1, std::min(taken, sizeof context));
  const std::string text(reinterpret_cast<const char*>(data) + 1 + taken, size - 1 - taken);
  Expand(&context, printer, text);

  // A name of plain characters prints exactly as it is, whatever it holds.
  mesora::PrintContextRecord named{};
  size_t n = 0;
  for (; n < text.size() && n < sizeof named.name - 1; ++n) {
    const char c = text[n];
    named.name[n] = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80 ? c : '.';
  }
  named.name[n] = 0;
  mesora::LocalPrinterRecord plain{};
  if (Expand(&named, plain, "[$[Nazwa]$]") != "[" + std::string(named.name) + "]") __builtin_trap();
  return 0;
}
