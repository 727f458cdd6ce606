// Weight barcodes: the host's decoder takes any scanned text, and the
// order's weight from a barcode (the code typed into the module's scan
// window) sets a line's quantity only from a code that decodes to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/order_window/zamowienie2.h"
#include "module/templates/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    static const std::string folder = FuzzTempFolder("weights");
    HostTestSetDataFolder(folder.c_str());
    return HostSetTemplateBlock(mesora::GetDialogTemplateBlock()) == 0;
  }();
  if (!ready) std::abort();
  // The code as a scanner gives it: one line of text.
  std::string code(reinterpret_cast<const char*>(data), size);
  code = code.substr(0, code.find_first_of(std::string("\n\r\0", 3)));
  char product[256] = {};
  int32_t quantity = -1, second = -1;
  const int decoded = HostDecodeWeightBarcode(code.c_str(), product, &quantity, &second, 0, 0, 0) & 0xFFFF;
  if (decoded && (std::strlen(product) != 5 || quantity < 0 || quantity > 99999)) std::abort();
  if (!decoded && (product[0] != 0 || quantity != 0)) std::abort();

  // The same code through the scan window into an order line of that product.
  std::string quoted;
  for (char c : code) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  HostTestSetDialogScript(nullptr);
  HostTestClearBoxes(0);
  if (HostTestSetDialogScript(("set 16641 \"" + quoted + "\"\nkey F12\n").c_str()) != 0) return 0;
  mesora::CZamowienie2 order;
  mesora::OrderItemRecord line{};
  std::memcpy(line.Symbol, decoded ? product : "01234", 5);
  line.Ilosc = 1000;
  line.Status = 0x0020;
  const int r = order.WeightFromBarcode(&line);
  if (r == 0 && (!decoded || line.Ilosc != quantity)) std::abort();
  if (r != 0 && line.Ilosc != 1000) std::abort();
  HostTestSetDialogScript(nullptr);
  return 0;
}
