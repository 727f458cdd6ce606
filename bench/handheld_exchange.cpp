// The handheld exchange at a restaurant's size, each beside a floor that
// moves the same bytes with the same durability (files written aside and
// renamed, never synced; files read whole):
// - the products export of 50,000 products (5 warehouses): the floor
//   writes the export's files as plain bytes;
// - "ZAMOWIENIA" with 5,000 open bills of 4 lines each (one file per open
//   order and the closed-orders list): the floor reads the open bills and
//   every order's lines and writes the same files;
// - FindRegularCustomer among 50,000 customers (the last one, a full scan,
//   and a phone nobody has): the floor reads the customer register whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_products.h"
#include "demo/product_world.h"
#include "hostapi/host_slots.h"
#include "hostapi/register_descriptor.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/delivery/regular_customers.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/exports.h"
#include "module/handheld/order_lines.h"
#include "module/inc/order_records.h"
#include "module/inc/text_field.h"
#include "module/products/product_catalogue.h"

namespace {

namespace fs = std::filesystem;
using namespace mesora;

constexpr int kWarehouses = 5, kPerWarehouse = 10000;
constexpr int kOpenBills = 5000, kLinesPerBill = 4;
constexpr int kCustomers = 50000;
constexpr int kHandheld = 1;

// The files of a folder with their bytes.
struct FileBytes {
  std::string name;
  std::string bytes;
};
// A handheld's export folder as Linux names it.
fs::path ExportFolder(const std::string& exchange) {
  std::string folder = HandheldFolderPath(exchange.c_str(), kHandheld);
  for (char& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

std::vector<FileBytes> FilesOf(const fs::path& folder) {
  std::vector<FileBytes> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    out.push_back({e.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  return out;
}

// The floor's writes: each file written aside in one write and renamed
// into place, as the exchange puts its files (no sync).
void WritePlain(const fs::path& folder, const std::vector<FileBytes>& files) {
  for (const FileBytes& f : files) {
    const std::string aside = (folder / (f.name + ".part")).string();
    FILE* out = std::fopen(aside.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size() || std::fclose(out) != 0)
      std::abort();
    if (std::rename(aside.c_str(), (folder / f.name).c_str()) != 0) std::abort();
  }
}

int64_t Bytes(const std::vector<FileBytes>& files) {
  int64_t n = 0;
  for (const FileBytes& f : files) n += static_cast<int64_t>(f.bytes.size());
  return n;
}

// ---- the products export ----

std::string ProductsFolder() {
  static bool made = false;
  const std::string exchange = bench::Root() + "/handheld-products/wymiana/";
  bench::UseProductFolder("handheld-products");
  if (!made) {
    made = true;
    demo::ProductWorld w;
    for (int16_t h = 0; h < kWarehouses; ++h) {
      w.AddWarehouse(h, "Magazyn " + std::to_string(h));
      for (int16_t i = 1; i <= kPerWarehouse; ++i) w.AddProduct(bench::NumberedProduct(h, i));
    }
    if (!w.Write()) std::abort();
    fs::create_directories(exchange);
  }
  return exchange;
}

void BM_HandheldProductsExport(benchmark::State& state) {
  const std::string exchange = ProductsFolder();
  CTowaryGastro catalogue{CatalogueSettings{}};
  if (catalogue.LoadCatalogue(0) != 0) return state.SkipWithError("no catalogue");
  for (auto _ : state)
    if (ExportProducts(exchange.c_str(), kHandheld, &catalogue) != 0) return state.SkipWithError("export failed");
  const auto files = FilesOf(ExportFolder(exchange));
  state.counters["products"] = catalogue.ProductTotal();
  state.counters["file_bytes"] = double(Bytes(files));
  state.SetBytesProcessed(state.iterations() * Bytes(files));
}
BENCHMARK(BM_HandheldProductsExport)->Unit(benchmark::kMillisecond);

// About 1.5x: the 50,000 lines are made in runs of 128 on four threads
// (amounts of two decimals written straight, Windows 1250 a run of plain
// bytes at a time), each run written through a large buffer as soon as it
// is made; what is left is the writes waiting for the runs, the floor
// writing the finished bytes.
void BM_Floor_HandheldProductsExport(benchmark::State& state) {
  const std::string exchange = ProductsFolder();
  const fs::path folder = ExportFolder(exchange);
  if (!fs::exists(folder)) {
    CTowaryGastro catalogue{CatalogueSettings{}};
    if (catalogue.LoadCatalogue(0) != 0 || ExportProducts(exchange.c_str(), kHandheld, &catalogue) != 0)
      return state.SkipWithError("no export to copy");
  }
  const auto files = FilesOf(folder);
  for (auto _ : state) WritePlain(folder, files);
  state.counters["file_bytes"] = double(Bytes(files));
  state.SetBytesProcessed(state.iterations() * Bytes(files));
}
BENCHMARK(BM_Floor_HandheldProductsExport)->Unit(benchmark::kMillisecond);

// ---- "ZAMOWIENIA": the open orders and the closed-orders list ----

std::string RegisterFile(int type, int number) {
  char name[260] = {};
  BuildRegisterFileName(type, number, name);
  return name;
}

std::string OrdersFolder() {
  static bool made = false;
  bench::UseFolder("handheld-orders");
  InstallRegisterTypeHook();
  EnsureBillSumFields();
  const std::string exchange = bench::Root() + "/handheld-orders/wymiana/";
  if (made) return exchange;
  made = true;
  std::vector<OrderHeaderRecord> bills;
  for (int i = 0; i < kOpenBills; ++i) {
    OrderHeaderRecord h{};
    h.IdentDok = 100000 + i;
    h.NrZamowienia = static_cast<int16_t>(1 + i % 9999);
    h.NrSali = static_cast<int16_t>(1 + i % 5);
    h.NrStolika = static_cast<int16_t>(1 + i % 40);
    h.NrOperatora = 1;
    h.NrPalmtopa = kHandheld;
    SetHandheldOrderId(h, i + 1);
    std::vector<OrderItemRecord> lines(kLinesPerBill);
    for (int l = 0; l < kLinesPerBill; ++l) {
      OrderItemRecord& item = lines[size_t(l)];
      PutText(item.Nazwa, ("Produkt " + std::to_string(l + 1)).c_str());
      item.Identyfikator = static_cast<int16_t>(l + 1);
      item.NrTowaru = static_cast<int16_t>(l + 1);
      item.Ilosc = item.IloscKuchnia = 1000;
      item.CenaBrutto = item.CenaBezRabatu = item.WartoscBrutto = 10000.0 * (l + 1);
      h.Wartosc += item.WartoscBrutto;
    }
    if (!HostWriteRegisterFile(RegisterFile(GASTRO_ZAMOWIENIE, h.IdentDok).c_str(), ModuleDescriptor(1270),
                               lines.data(), kLinesPerBill))
      std::abort();
    bills.push_back(h);
  }
  if (!HostWriteRegisterFile(RegisterFile(GASTRO_RACHUNKI, 0).c_str(), CRachunki::Descriptor(), bills.data(),
                             kOpenBills))
    std::abort();
  fs::create_directories(exchange);
  // Read once before anything is timed: the first open of each order's
  // file written here makes its files as the store keeps them.
  if (ExportOpenOrders(exchange.c_str(), 0, kHandheld, nullptr, 1) != kOpenBills) std::abort();
  for (const auto& e : fs::recursive_directory_iterator(bench::Root() + "/handheld-orders"))
    if (e.is_regular_file()) bench::SyncFile(e.path().string());
  return exchange;
}

int OpenOrdersCommand(const std::string& exchange) {
  const int written = ExportOpenOrders(exchange.c_str(), 0, kHandheld, nullptr, 1);
  return written == kOpenBills && ExportFinishedOrders(exchange.c_str(), kHandheld, nullptr, 1) >= 0 ? 0 : 1;
}

void BM_HandheldOpenOrders(benchmark::State& state) {
  const std::string exchange = OrdersFolder();
  for (auto _ : state)
    if (OpenOrdersCommand(exchange) != 0) return state.SkipWithError("export failed");
  const auto files = FilesOf(ExportFolder(exchange));
  state.counters["files"] = double(files.size());
  state.counters["file_bytes"] = double(Bytes(files));
}
BENCHMARK(BM_HandheldOpenOrders)->Unit(benchmark::kMillisecond);

void BM_Floor_HandheldOpenOrders(benchmark::State& state) {
  const std::string exchange = OrdersFolder();
  const fs::path folder = ExportFolder(exchange);
  if (!fs::exists(folder) && OpenOrdersCommand(exchange) != 0) return state.SkipWithError("no export to copy");
  const auto files = FilesOf(folder);
  std::vector<std::string> read{RegisterFile(GASTRO_RACHUNKI, 0)};
  for (int i = 0; i < kOpenBills; ++i) read.push_back(RegisterFile(GASTRO_ZAMOWIENIE, 100000 + i));
  std::vector<char> buffer;
  int64_t readBytes = 0;
  for (auto _ : state) {
    readBytes = 0;
    for (const std::string& f : read) readBytes += bench::ReadWhole(f, buffer);
    WritePlain(folder, files);
  }
  state.counters["read_bytes"] = double(readBytes);
  state.counters["file_bytes"] = double(Bytes(files));
}
BENCHMARK(BM_Floor_HandheldOpenOrders)->Unit(benchmark::kMillisecond);

// ---- FindRegularCustomer ----

std::string CustomerRegister() {
  char name[300] = {};
  HostBuildRegisterFileName(kNewCustomerRegister, name, "MMM", ".UNR", kCustomerFileKind);
  return name;
}

void CustomersFolder() {
  static bool made = false;
  bench::UseFolder("handheld-customers");
  if (made) return;
  made = true;
  std::vector<ContractorRecord> customers(kCustomers);
  for (int i = 0; i < kCustomers; ++i) {
    ContractorRecord& c = customers[size_t(i)];
    std::memset(&c, 0, sizeof c);
    PutText(c.symbol, std::to_string(600000000 + i).c_str());
    PutText(c.name, ("Klient " + std::to_string(i)).c_str());
    PutText(c.address, ("Ulica " + std::to_string(i % 500)).c_str());
    c.number = i + 1;
  }
  RegisterDescriptor d{};
  d.recordSize = sizeof(ContractorRecord);
  if (!HostWriteRegisterFile(CustomerRegister().c_str(), &d, customers.data(), kCustomers)) std::abort();
  bench::SyncFile(CustomerRegister());
}

void BM_FindRegularCustomer(benchmark::State& state) {
  CustomersFolder();
  const std::string last = std::to_string(600000000 + kCustomers - 1);
  const std::string name = "Klient " + std::to_string(kCustomers - 1);
  for (auto _ : state) {
    if (FindRegularCustomer(last.c_str(), name.c_str(), nullptr) != kCustomers) return state.SkipWithError("not found");
    if (FindRegularCustomer("500000000", nullptr, nullptr) != 0) return state.SkipWithError("found nobody's phone");
  }
  state.counters["file_bytes"] = double(bench::FileSize(CustomerRegister()));
}
BENCHMARK(BM_FindRegularCustomer)->Unit(benchmark::kMillisecond);

void BM_Floor_FindRegularCustomer(benchmark::State& state) {
  CustomersFolder();
  const std::string file = CustomerRegister();
  std::vector<char> buffer;
  // Both lookups scan the register whole.
  for (auto _ : state) benchmark::DoNotOptimize(bench::ReadWhole(file, buffer) + bench::ReadWhole(file, buffer));
  state.counters["file_bytes"] = double(bench::FileSize(file));
}
BENCHMARK(BM_Floor_FindRegularCustomer)->Unit(benchmark::kMillisecond);

}  // namespace
