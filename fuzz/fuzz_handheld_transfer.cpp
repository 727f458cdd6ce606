// The handhelds' transfer stream: the first byte gives how many block sizes
// follow (up to 15), the sizes cut the rest of the input into the blocks
// one connection receives (used in turn). Whatever arrives, every answer is
// one of the four, no temporary file stays behind once the connections
// end, and every stored name is a plain one of the exchange directory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "module/handheld/transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = FuzzDataFolder("handheld_transfer") + "/wymiana/";
  static const bool made = std::filesystem::create_directories(folder) || true;
  (void)made;
  if (size < 1) return 0;
  const size_t cuts = data[0] % 16;
  if (size < 1 + cuts) return 0;
  std::vector<size_t> sizes;
  for (size_t i = 0; i < cuts; ++i) sizes.push_back(1 + data[1 + i]);
  if (sizes.empty()) sizes.push_back(size);
  mesora::TransferSettings settings;
  settings.maxUpload = 4096;
  settings.maxConnections = 2;
  mesora::CSerwerTCPMobilizator server(settings);
  server.exchangeDirectory = folder.c_str();
  size_t at = 1 + cuts;
  for (size_t k = 0; at < size; ++k) {
    const size_t n = std::min(sizes[k % sizes.size()], size - at);
    const int r = server.ReceiveHandheldChunk(data + at, static_cast<int>(n), static_cast<int>(k % 2));
    if (r < 0 || r > 3) __builtin_trap();
    at += n;
  }
  // The connections end: an upload still under way goes with its file.
  server.OnDisconnect(0, 0);
  server.OnDisconnect(1, 0);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("PALM_", 0) == 0 || name == "." || name == ".." || name.size() > 60) __builtin_trap();
    if (!e.is_regular_file()) __builtin_trap();
  }
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  return 0;
}
