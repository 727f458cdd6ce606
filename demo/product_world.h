/*
 * Collects rows in memory and turns them into register files in one go. The Add calls only append
 * to vectors, so products may be added before their warehouse, and nothing reaches the disk until
 * Write is called. Write lays out warehouse and product rows byte by byte at fixed offsets, while
 * barcodes, options, sets and parameters go out as the structs they are held in. The data folder
 * has to be chosen before Write.
 */
#pragma once
// Writes a host product world into the data folder through the host's own
// functions: warehouses, their product files, product groups, barcodes, the
// products' older named parameters, and the restaurant's option and set
// registers. Used by the demo data maker, the tests and the benchmarks.
// Texts are given in UTF-8 and stored in Mazovia.
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/core/register_catalogue.h"
#include "module/products/product_records.h"

namespace demo {

// The buffer has 8 bytes to spare beyond the UTF-8 length and is then cut to the length the
// conversion returns. A negative result gives an empty string, so a failed conversion shows up as
// a blank text, not as an error.
inline std::string Mz(const std::string& utf8) {
  std::string out(utf8.size() + 8, '\0');
  const int n = trubek_Convert(trubek::kUtf8, trubek::kMazovia, utf8.data(), static_cast<int>(utf8.size()),
                               out.data(), static_cast<int>(out.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

struct Product {
  int16_t warehouse = 0;
  int16_t id = 0;
  int16_t group = 0;
  int16_t category = 0;
  int16_t vat = 0;
  std::string name, symbol, code, unit = "szt";
  double gross = 0;  // price level 1, x 10,000 (the other levels follow it)
  double net = 0;
  uint32_t flagWord = 0;
  int32_t stock = 0;
};

// Nothing is checked on adding: duplicates are kept as separate rows. Names of warehouses, groups
// and products stay in UTF-8 until Write, whereas a barcode's description is converted as it is
// added.
class ProductWorld {
 public:
  void AddWarehouse(int16_t number, const std::string& name) { warehouses_.push_back({number, name}); }
  void AddGroup(int group, const std::string& name) { groups_.push_back({group, name}); }
  void AddProduct(const Product& p) { products_.push_back(p); }
  void AddOption(const mesora::ProductOptionRecord& r) { options_.push_back(r); }
  void AddSet(const mesora::ProductSetRecord& r) { sets_.push_back(r); }
  void AddBarcode(int16_t warehouse, int16_t product, const std::string& code, int32_t multiplier, double price = 0,
                  uint16_t flags = 0, const std::string& description = "") {
    mesora::BarcodeRecord b{};
    // Longer codes and descriptions are cut to the field, with room left for the terminating zero.
    std::snprintf(b.code, sizeof b.code, "%s", code.c_str());
    std::snprintf(b.description, sizeof b.description, "%s", Mz(description).c_str());
    b.multiplier = multiplier;
    b.price = price;
    b.flags = flags;
    b.warehouse = warehouse;
    b.productId = product;
    barcodes_.push_back(b);
  }
  void AddParameter(const mesora::HostParameterRecord& r) { parameters_.push_back(r); }
  // Writes the options register even when it has no records (which stops
  // the conversion of the older parameters).
  void KeepOptionsRegister(bool keep) { keepOptions_ = keep; }

  // The host's product record of a product (1,024 bytes).
  static std::vector<uint8_t> HostRecord(const Product& p) {
    namespace hp = mesora::host_product;
    std::vector<uint8_t> r(hp::kRecordSize, 0);
    // Copies at most width bytes into the zeroed record: a shorter text ends in zeros, one that
    // fills the field has no terminator.
    auto text = [&](int at, const std::string& s, size_t width) {
      const std::string m = Mz(s);
      std::memcpy(&r[size_t(at)], m.data(), std::min(m.size(), width));
    };
    // The number of bytes written follows the argument's type, so changing the type of a Product
    // field changes the record's layout.
    auto put = [&](int at, auto v) { std::memcpy(&r[size_t(at)], &v, sizeof v); };
    text(hp::kName, p.name, 120);
    text(hp::kSymbol, p.symbol, 16);
    text(hp::kCode, p.code, 16);
    text(hp::kUnit, p.unit, 5);
    put(hp::kVat, p.vat);
    // Ten levels of 8 bytes each, every one 10000 (1.00) above the one before: a gross of 120000
    // gives 120000, 130000 and so on up to 210000.
    for (int i = 0; i < 10; ++i) {
      put(hp::kPricesA + 8 * i, p.net + 10000.0 * i);
      put(hp::kPricesB + 8 * i, p.gross + 10000.0 * i);
    }
    put(hp::kStock, p.stock);
    put(hp::kGroup, p.group);
    put(hp::kCategory, p.category);
    put(hp::kFlagWord, p.flagWord);
    put(hp::kProductId, p.id);
    return r;
  }

  // Writes everything; true when every file was written.
  bool Write() const {
    // Each result is joined with &=, which does not short-circuit: a failed write leaves ok false,
    // but the later files are still attempted.
    bool ok = true;
    char name[300];
    RegisterDescriptor* warehouseTable = HostGetRegisterDescriptor(48);
    // Row i starts at byte 256 * i: the number is at offset 2, the name at 4 (20 bytes at most)
    // and the in-use mark at 214.
    std::vector<uint8_t> w(256 * warehouses_.size(), 0);
    for (size_t i = 0; i < warehouses_.size(); ++i) {
      uint8_t* r = &w[256 * i];
      const int16_t inUse = 1;
      std::memcpy(r + 2, &warehouses_[i].first, 2);
      const std::string m = Mz(warehouses_[i].second);
      std::memcpy(r + 4, m.data(), std::min<size_t>(m.size(), 20));
      std::memcpy(r + 214, &inUse, 2);
    }
    HostBuildRegisterFileName(3, name, "MMM", ".UNR", 117);
    ok &= HostWriteRegisterFile(name, warehouseTable, w.data(), int32_t(warehouses_.size())) != 0;
    RegisterDescriptor* productTable = HostGetRegisterDescriptor(49);
    // One product file for each warehouse, written with a count of 0 when it has no products. A
    // product whose warehouse was not added matches no pass of this loop and is left out.
    for (const auto& wh : warehouses_) {
      std::vector<uint8_t> all;
      int32_t n = 0;
      for (const Product& p : products_)
        if (p.warehouse == wh.first) {
          const auto r = HostRecord(p);
          all.insert(all.end(), r.begin(), r.end());
          ++n;
        }
      HostBuildRegisterFileName(wh.first, name, "MMM", ".MGR", 103);
      ok &= HostWriteRegisterFile(name, productTable, all.data(), n) != 0;
    }
    // This call reports success with 0, unlike the register writes around it, where 0 means
    // failure.
    for (const auto& g : groups_) ok &= HostWriteProductGroup(g.first, Mz(g.second).c_str()) == 0;
    // HostOpenRegister is called for the file name it puts into the shared name buffer; the
    // descriptor it hands back is ignored in favour of the module's own.
    auto module = [&](int type, int descriptor, const void* records, size_t count) {
      RegisterDescriptor* ignored = nullptr;
      if (!HostOpenRegister(type, &ignored, name, 0)) return false;
      return HostWriteRegisterFile(name, mesora::ModuleDescriptor(descriptor), records, int32_t(count)) != 0;
    };
    if (keepOptions_ || !options_.empty()) ok &= module(mesora::GASTRO_OPCJE_TOWAROW, 1277, options_.data(), options_.size());
    // From here on an empty list writes nothing, so a register already in the folder stays as it
    // was.
    if (!sets_.empty()) ok &= module(mesora::GASTRO_ZESTAWY, 1278, sets_.data(), sets_.size());
    RegisterDescriptor* barcodeTable = HostGetRegisterDescriptor(154);
    HostBuildRegisterFileName(154, name, "MMM", ".UNR", 'u');
    if (!barcodes_.empty()) ok &= HostWriteRegisterFile(name, barcodeTable, barcodes_.data(), int32_t(barcodes_.size())) != 0;
    if (!parameters_.empty()) {
      HostBuildRegisterFileName(227, name, "MMM", ".UNR", 'u');
      ok &= HostWriteRegisterFile(name, HostGetRegisterDescriptor(227), parameters_.data(),
                                  int32_t(parameters_.size())) != 0;
    }
    return ok;
  }

 private:
  std::vector<std::pair<int16_t, std::string>> warehouses_;
  std::vector<std::pair<int, std::string>> groups_;
  std::vector<Product> products_;
  std::vector<mesora::ProductOptionRecord> options_;
  std::vector<mesora::ProductSetRecord> sets_;
  std::vector<mesora::BarcodeRecord> barcodes_;
  std::vector<mesora::HostParameterRecord> parameters_;
  // True by default, so a world without options still writes an empty options register.
  bool keepOptions_ = true;
};

// The flags come before the printers, so a caller that routes printers must pass the flags too.
// Fields not set here, such as the colour, are zero and can be filled in before AddOption copies
// the record.
inline mesora::ProductOptionRecord Option(int16_t warehouse, int16_t id, int16_t type, uint16_t flags = 0,
                                          uint16_t printers = 0) {
  mesora::ProductOptionRecord o{};
  o.warehouse = warehouse;
  o.productId = id;
  o.type = type;
  o.flags = flags;
  o.printers = printers;
  return o;
}

}  // namespace demo
