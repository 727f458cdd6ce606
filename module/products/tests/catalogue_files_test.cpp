// What is made from a loaded catalogue stays byte for byte what it was:
// the entries of every load mode, the KWHotel products file and the
// handheld's products, barcodes and sets files, for a generated world of
// several warehouses whose product files span many of the host's reads
// ahead, with products of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "module/handheld/exports.h"
#include "module/hotels/hotel_kwhotel.h"
#include "module/products/product_catalogue.h"
#include "module/products/tests/products_fixture.h"

namespace mesora::test {
namespace {

// FNV-1a over the bytes: a fingerprint that any changed byte changes.
struct Fingerprint {
  uint64_t hash = 14695981039346656037ull;
  uint64_t bytes = 0;
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    bytes += size;
  }
};

// Three warehouses of 450 products each (or as many as asked): groups spread over 0 to 69 and
// some above 449, names with Polish letters, '%' and ';', options of every
// type with availability, flags and printers, the host's price-lock and
// not-for-sale bits, sets and barcodes.
demo::ProductWorld GeneratedWorld(int16_t perWarehouse = 450) {
  demo::ProductWorld w;
  const int16_t warehouses[] = {0, 2, 7};
  const int16_t types[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 17, 18, 0};
  for (int16_t h : warehouses) {
    w.AddWarehouse(h, "Magazyn " + std::to_string(h));
    for (int16_t i = 1; i <= perWarehouse; ++i) {
      const int k = h * 1000 + i;
      demo::Product p = P(h, i, static_cast<int16_t>(i % 13 == 0 ? 450 + i % 30 : i % 70),
                          (i % 3 ? "Żurek " : "zupa% ") + std::to_string(k) + (i % 5 ? " ąść" : "; łódź"),
                          10000.0 * (k % 97) + 1234.5 * (i % 7), i % 4 ? "" : "X" + std::to_string(k % 50));
      p.vat = static_cast<int16_t>(i % 6);
      p.stock = k * 17;
      p.category = static_cast<int16_t>(i % 9);
      p.flagWord = i % 17 == 0 ? 0x1u : i % 19 == 0 ? 0x8u : i % 23 == 0 ? 0x1000000u : 0u;
      w.AddProduct(p);
      if (i % 3 != 1) {
        ProductOptionRecord o = demo::Option(h, i, types[i % 12], static_cast<uint16_t>((i * 0x24) & 0x3FFC),
                                             static_cast<uint16_t>(i % 5 ? 0 : 1 << (i % 12)));
        o.availability = i % 29 == 0 ? 1 : 0;
        w.AddOption(o);
      }
      if (i % 11 == 0) {
        ProductSetRecord s{};
        s.warehouse = h;
        s.productId = i;
        s.slots[0] = {h, static_cast<int16_t>(i - 1), 0, 1000};
        s.slots[1] = {0, 0, static_cast<uint16_t>(i % 2 ? kComponentAllAddOns : 0x4000), 2000};
        w.AddSet(s);
      }
      if (i % 4 == 0)
        w.AddBarcode(h, i, "59" + std::to_string(100000 + k), 1000 + i % 3, i % 8 ? 0 : 25000, 0,
                     "kod " + std::to_string(k));
    }
  }
  return w;
}

// Every group's entries in array order, the add-on list and the set list.
Fingerprint EntriesOf(CTowaryGastro& catalogue) {
  Fingerprint f;
  for (int g = 0; g < kGroupSlots; ++g) {
    const int n = catalogue.GroupCount(g);
    f.Add(&n, sizeof n);
    if (n > 0) f.Add(catalogue.GroupEntries(g), sizeof(ProductEntry) * size_t(n));
  }
  if (catalogue.SpecialCount() > 0)
    f.Add(catalogue.SpecialEntries(), sizeof(ProductEntry) * size_t(catalogue.SpecialCount()));
  if (catalogue.SetCount() > 0) f.Add(catalogue.SetRecords(), sizeof(ProductSetRecord) * size_t(catalogue.SetCount()));
  return f;
}

// The handheld's products file as its lines are made one after another:
// each group's entries in display order, then the add-on list, a set
// priced from its components just before its line.
std::string ProductLinesOneByOne(CTowaryGastro& catalogue) {
  std::string file;
  auto put = [&](ProductEntry* e) {
    if (!e) return;
    if (e->type == 5 || e->type == 6 || e->type == 18) catalogue.UpdateSetPrices(e);
    char line[1024];
    WriteHandheldProductLine(line, sizeof line, e);
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.replace(text.size() - 1, 1, "\r\n");
    file += text;
  };
  std::vector<const ProductEntry*> inOrder;
  for (int g = 0; g < catalogue.Groups().Count(); ++g) {
    catalogue.GroupEntriesInOrder(catalogue.Groups().GroupAt(g), &inOrder);
    for (const ProductEntry* e : inOrder) put(const_cast<ProductEntry*>(e));
  }
  for (int i = 0; i < catalogue.SpecialCount(); ++i) put(catalogue.SpecialEntryAt(i));
  return file;
}

class CatalogueFiles : public ProductsTest {
 protected:
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(CatalogueFiles, StayByteForByteForAGeneratedWorld) {
  ASSERT_TRUE(GeneratedWorld().Write());
  struct Expected {
    const char* what;
    uint64_t hash, bytes;
  };
  const auto check = [](const Expected& e, const Fingerprint& f) {
    EXPECT_EQ(f.bytes, e.bytes) << e.what;
    EXPECT_EQ(f.hash, e.hash) << e.what << " 0x" << std::hex << f.hash;
  };
  // The entries of each mode: every group in array order, the add-on list
  // and the set list.
  const Expected modes[] = {{"mode 0", 0x4d585cae18212c71ull, 1291480},
                              {"mode 1", 0x831ffa08a3c11743ull, 848824},
                              {"mode 2", 0x5549daa945292a13ull, 791140},
                              {"mode 3", 0x4d585cae18212c71ull, 1291480}};
  for (int mode = 0; mode < 4; ++mode) {
    CTowaryGastro catalogue;
    ASSERT_EQ(catalogue.LoadCatalogue(mode), 0);
    check(modes[mode], EntriesOf(catalogue));
  }

  Fingerprint hotel;
  const std::string text = KWHotelProductsText();
  hotel.Add(text.data(), text.size());
  check({"Towary.txt", 0x1ea1ecb305f282c4ull, 47898}, hotel);

  const std::filesystem::path exchange = folder_ / "wymiana";
  std::filesystem::create_directories(exchange);
  CTowaryGastro catalogue;
  ASSERT_EQ(catalogue.LoadCatalogue(2), 0);
  ASSERT_EQ(ExportProducts((exchange.string() + "/").c_str(), 1, &catalogue), 0);
  const Expected files[] = {{"01_produkty.txt", 0x43720b4913c009a0ull, 46551},
                             {"01_barkody.txt", 0x9ddc6bcbfb1a51d1ull, 16386},
                             {"01_zestawy.txt", 0xff4697d9c0990941ull, 266915}};
  for (const Expected& e : files) {
    Fingerprint f;
    const std::string bytes = ReadFile(exchange / "01" / e.what);
    f.Add(bytes.data(), bytes.size());
    check(e, f);
  }
}

// Product files of several stretches of the threaded reading, each
// stretch ending inside the run of a product's options and sets: every
// mode loads what the scan record by record makes of them.
TEST_F(CatalogueFiles, ReadInStretchesAsByTheScan) {
  ASSERT_TRUE(GeneratedWorld(2300).Write());
  for (int mode = 0; mode < 4; ++mode) {
    CTowaryGastro threaded, scanned;
    ASSERT_EQ(threaded.LoadCatalogue(mode), 0);
    const unsigned threads = std::exchange(CatalogueLoadThreads(), 1u);
    const int loaded = scanned.LoadCatalogue(mode);
    CatalogueLoadThreads() = threads;
    ASSERT_EQ(loaded, 0);
    const Fingerprint a = EntriesOf(threaded), b = EntriesOf(scanned);
    EXPECT_GT(threaded.ProductTotal(), 3000) << "mode " << mode;
    EXPECT_EQ(a.bytes, b.bytes) << "mode " << mode;
    EXPECT_EQ(a.hash, b.hash) << "mode " << mode;
  }
  // Asked for group 0's order (the copies told, not made), the selling
  // modes: the same places, and the same hotel file.
  for (int mode : {0, 3}) {
    CTowaryGastro threaded, scanned;
    GrowableArray<EntryPlace> threadedOrder, scannedOrder;
    ASSERT_EQ(threaded.LoadCatalogue(mode, &threadedOrder), 0);
    const unsigned threads = std::exchange(CatalogueLoadThreads(), 1u);
    const int loaded = scanned.LoadCatalogue(mode, &scannedOrder);
    CatalogueLoadThreads() = threads;
    ASSERT_EQ(loaded, 0);
    EXPECT_GT(threadedOrder.size(), 3000u) << "mode " << mode;
    ASSERT_EQ(threadedOrder.size(), scannedOrder.size()) << "mode " << mode;
    for (size_t i = 0; i < threadedOrder.size(); ++i) {
      ASSERT_EQ(threadedOrder[i].group, scannedOrder[i].group) << "mode " << mode << " place " << i;
      ASSERT_EQ(threadedOrder[i].index, scannedOrder[i].index) << "mode " << mode << " place " << i;
    }
    const Fingerprint a = EntriesOf(threaded), b = EntriesOf(scanned);
    EXPECT_EQ(a.hash, b.hash) << "mode " << mode;
  }
  const std::string threadedText = KWHotelProductsText();
  const unsigned threads = std::exchange(CatalogueLoadThreads(), 1u);
  const std::string scannedText = KWHotelProductsText();
  CatalogueLoadThreads() = threads;
  EXPECT_GT(threadedText.size(), 100000u);
  EXPECT_TRUE(threadedText == scannedText);
}

// A products file of many runs of lines, with '%' in the texts, sets and
// Polish letters throughout: every mode's export makes the bytes its lines
// made one after another make, and leaves the entries as they leave them.
TEST_F(CatalogueFiles, ProductsExportAsMadeLineByLine) {
  ASSERT_TRUE(GeneratedWorld(2300).Write());
  const std::filesystem::path exchange = folder_ / "wymiana";
  std::filesystem::create_directories(exchange);
  size_t longest = 0;
  for (int mode = 0; mode < 4; ++mode) {
    CTowaryGastro exported, walked;
    ASSERT_EQ(exported.LoadCatalogue(mode), 0);
    ASSERT_EQ(walked.LoadCatalogue(mode), 0);
    ASSERT_EQ(ExportProducts((exchange.string() + "/").c_str(), 1, &exported), 0);
    const std::string file = ReadFile(exchange / "01" / "01_produkty.txt");
    const std::string expected = ProductLinesOneByOne(walked);
    longest = std::max(longest, expected.size());
    EXPECT_EQ(file.size(), expected.size()) << "mode " << mode;
    EXPECT_TRUE(file == expected) << "mode " << mode;
    const Fingerprint a = EntriesOf(exported), b = EntriesOf(walked);
    EXPECT_EQ(a.hash, b.hash) << "mode " << mode;
  }
  EXPECT_GT(longest, 500000u) << "many runs of lines on each thread";
}

}  // namespace
}  // namespace mesora::test
