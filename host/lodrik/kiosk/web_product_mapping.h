#pragma once
// The internet-order service's mapping of the products the web sells to
// the restaurant's products (web_product_mapping.cpp): kept in the data
// folder, edited in a window, applied to the lines of each order file
// that name no product of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace lodrik __attribute__((visibility("default"))) {

struct WebProductMapping {
  std::string webName;  // module code page, as the order lines carry it
  int32_t product = 0;
  int16_t warehouse = 0;
};

// The stored mapping (configuration record kWebProductMappingRecord), in
// its order; none when nothing was stored.
std::vector<WebProductMapping> LoadWebProductMappings();
// Stores the whole mapping (at most kWebProductMappingCount entries, names
// of at most 40 bytes): false, and nothing changes, when it cannot be.
bool StoreWebProductMappings(const std::vector<WebProductMapping>& mappings);
// The entry of a web name (compared without regard to ASCII case and to
// blanks around it); null when none.
const WebProductMapping* FindWebProductMapping(const std::vector<WebProductMapping>& mappings,
                                               const std::string& webName);

// An order line (540 bytes, as the service hands it over) that names no
// product (0 at 188) and is not left out (warehouse at 192 not negative)
// takes the product and warehouse mapped to its web name (text at 8);
// true when it did.
bool MapWebOrderLine(char* line, const std::vector<WebProductMapping>& mappings);

// The editor: the list of the mapping with "Dodaj" and "Usuń"; OK stores
// it (0x5001), Anuluj leaves it as it was (0x5002).
int EditWebProductMappingInWindow();

inline constexpr int kWebProductMappingRecord = 9403;
inline constexpr int kWebProductMappingCount = 200;

}  // namespace lodrik
