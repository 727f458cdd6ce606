// Stock corrections of the product world: movements wait per thread until
// posted; posting appends them to the corrections journal whole (the
// register file written anew aside and renamed, so a failed posting
// leaves the journal as it was);
// the product's stock in its host record then follows what was posted.
//
// Store in the data folder:
//   KOREKTY.MAG   16-byte movements (marker, warehouse, product, kind 7,
//                 quantity in thousandths: in positive, out negative,
//                 reason 4 correction)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

constexpr int kProductRegister = 49;
constexpr int kProductIdOffset = 1022;
constexpr int kStockOffset = 175;

#pragma pack(push, 1)
struct Movement {
  uint16_t marker;
  int16_t warehouse;
  int16_t product;
  int16_t kind;
  int32_t quantity;
  int32_t reason;
};
#pragma pack(pop)
static_assert(sizeof(Movement) == 16);

struct Applied {
  int16_t warehouse;
  int16_t product;
  int64_t quantity;
};

thread_local std::vector<Movement> t_waiting;
thread_local std::vector<Applied> t_posted;
std::mutex g_journal;
int g_failPostings = 0;

std::string JournalPath() {
  const std::string folder = Settings().dataFolder.empty() ? "." : Settings().dataFolder;
  return (std::filesystem::path(folder) / "KOREKTY.MAG").string();
}

// The journal's movements and the new ones written anew as one register
// file (aside and renamed by the host's register write).
bool AppendWhole(const std::string& path, const std::vector<Movement>& moves) {
  std::vector<Movement> all;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    Movement buffer{};
    RegisterDescriptor d;
    d.recordSize = sizeof(Movement);
    d.currentRecord = &buffer;
    void* scan = HostOpenRegisterScan(path.c_str(), &d, 0);
    if (!scan) return false;
    while (HostNextRegisterRecord(scan) == 1) all.push_back(buffer);
    HostCloseRegisterScan(scan);
  }
  all.insert(all.end(), moves.begin(), moves.end());
  RegisterDescriptor d;
  d.recordSize = sizeof(Movement);
  return HostWriteRegisterFile(path.c_str(), &d, all.data(), static_cast<int32_t>(all.size())) == 1;
}

}  // namespace

int HostAddStockMovement(int warehouse, int product, int32_t quantityIn, int32_t quantityOut, const char* date,
                         const char* description) {
  (void)date;
  (void)description;
  if (product <= 0 || quantityIn < 0 || quantityOut < 0) return -1;
  Movement m{};
  m.warehouse = static_cast<int16_t>(warehouse);
  m.product = static_cast<int16_t>(product);
  m.kind = 7;
  m.quantity = quantityIn - quantityOut;
  m.reason = 4;
  t_waiting.push_back(m);
  return 0;
}

char* HostStockCorrectionDate(char* date) {
  if (!date) return date;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::snprintf(date, 9, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return date;
}

int HostPostStockMovements() {
  std::vector<Movement> moves;
  moves.swap(t_waiting);
  if (moves.empty()) return 0;
  std::lock_guard lock(g_journal);
  if (g_failPostings > 0) {
    --g_failPostings;
    return -1;
  }
  if (!AppendWhole(JournalPath(), moves)) return -1;
  for (const Movement& m : moves) t_posted.push_back({m.warehouse, m.product, m.quantity});
  return 0;
}

int HostUpdateStockProduct(int warehouse, int product) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kProductRegister);
  if (!d || !d->currentRecord || d->recordSize < kProductIdOffset + 2) return -1;
  auto* r = static_cast<uint8_t*>(d->currentRecord);
  int16_t id = 0;
  std::memcpy(&id, r + kProductIdOffset, sizeof id);
  if (id != product) return -1;
  int64_t delta = 0;
  for (auto it = t_posted.begin(); it != t_posted.end();) {
    if (it->warehouse == warehouse && it->product == product) {
      delta += it->quantity;
      it = t_posted.erase(it);
    } else {
      ++it;
    }
  }
  int32_t stock = 0;
  std::memcpy(&stock, r + kStockOffset, sizeof stock);
  stock = static_cast<int32_t>(stock + delta);
  std::memcpy(r + kStockOffset, &stock, sizeof stock);
  return 0;
}

void HostTestFailStockPosting(int count) {
  std::lock_guard lock(g_journal);
  g_failPostings = count;
}

}  // namespace lodrik
