// The files a handheld leaves in the exchange folder: a command file and
// an order file (the first input byte chooses which). Whatever they hold,
// every file is served once: the command file goes and a package is
// there, the order file goes; nothing is left aside half-written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/handheld/exchange_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  namespace fs = std::filesystem;
  static const std::string folder = FuzzDataFolder("handheld");
  static const bool fixed = (HostTestFixClock(1766000000), true);
  (void)fixed;
  const fs::path exchange = fs::path(folder) / "wymiana";
  std::error_code ec;
  fs::remove_all(exchange, ec);
  fs::create_directories(exchange);
  const bool commands = data[0] & 1;
  const std::string name = commands ? "04_komendy.pal" : "04_z.pal";
  {
    std::ofstream out(exchange / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const std::string dir = exchange.string() + "/";
  if (commands)
    mesora::HandleHandheldCommands(dir.c_str(), nullptr, nullptr);
  else
    mesora::ImportHandheldOrders(dir.c_str(), nullptr, nullptr);
  const bool complete = size > 1 && data[size - 1] == mesora::kHandheldEndMark;
  if (commands && (fs::exists(exchange / name) || !fs::exists(exchange / "04_paczka.zip"))) std::abort();
  if (!commands && complete && fs::exists(exchange / name)) std::abort();
  for (const auto& e : fs::recursive_directory_iterator(exchange))
    if (e.path().extension() == ".part" || e.path().string().find(mesora::kTakenOrderSuffix) != std::string::npos)
      std::abort();
  return 0;
}
