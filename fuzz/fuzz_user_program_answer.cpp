// What an installation's program leaves in "Zamowienie.txt", read back into
// an order of two lines. Whatever it holds: an answer refused leaves the
// lines exactly as they were; an answer taken never removes a line and adds
// at most one line per "[Poz" section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz_data_folder.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"

namespace {

mesora::OrderItemRecord Line(const char* name, int16_t product, int32_t quantity, double price) {
  mesora::OrderItemRecord l{};
  std::snprintf(l.Nazwa, sizeof l.Nazwa, "%s", name);
  std::snprintf(l.Symbol, sizeof l.Symbol, "%s", name);
  l.Identyfikator = product;
  l.Ilosc = quantity;
  l.CenaBezRabatu = l.CenaBrutto = price;
  l.WartoscBrutto = quantity * price / 1000.0;
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzDataFolder("user_program");
  (void)folder;
  const std::string file = mesora::UserProgramFile();
  if (file.empty()) std::abort();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  mesora::CZamowienie2 w;
  w.lists[0] = static_cast<mesora::OrderItemRecord*>(std::calloc(3, sizeof(mesora::OrderItemRecord)));
  w.lists[0][0] = Line("zupa", 1, 1000, 62549);
  w.lists[0][1] = Line("kawa", 2, 289, 50000);
  w.counts[0] = 2;
  mesora::OrderItemRecord before[2];
  std::memcpy(before, w.lists[0], sizeof before);
  const int result = mesora::ImportOrderFromUserProgram(w);
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t sections = 0;
  for (size_t at = text.find("[Poz"); at != std::string::npos; at = text.find("[Poz", at + 1)) ++sections;
  const int lines = w.counts[0] + w.counts[1] + w.counts[2] + w.counts[3];
  if (result == mesora::kProgramAnswerRefused &&
      (w.counts[0] != 2 || std::memcmp(before, w.lists[0], sizeof before) != 0))
    std::abort();
  if (lines > 2 + static_cast<int>(sections)) std::abort();
  return 0;
}
