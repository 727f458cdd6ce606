// The INI store's text: any file reads and writes back unchanged (line
// ends aside), a key set in it reads back as set, and removing it leaves
// the other keys as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/lodrik/files/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  lodrik::IniDocument doc;
  doc.Parse(text);
  if (text.find('\r') == std::string::npos && doc.Text() != text) std::abort();

  const auto other = doc.Get("Mesora", "Stanowisko1");
  doc.Set("Gastro", "FuzzKey", "7, 8");
  lodrik::IniDocument again;
  again.Parse(doc.Text());
  if (again.Get("Gastro", "FuzzKey") != std::optional<std::string>("7, 8")) std::abort();
  if (again.Get("Mesora", "Stanowisko1") != other) std::abort();
  if (!again.Remove("Gastro", "FuzzKey")) std::abort();
  if (again.Get("Mesora", "Stanowisko1") != other) std::abort();
  return 0;
}
