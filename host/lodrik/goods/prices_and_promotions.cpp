// Prices and promotions: VAT rates, the customer cards' group records
// (register 213) and the groups their points may not pay for, and the
// host's promotions in memory (CPromocjeWPamieci).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/promotions.h"

namespace lodrik {

namespace {

std::mutex g_mutex;
std::map<std::pair<std::string, int>, std::vector<int32_t>> g_cardRecords;
std::set<int> g_groupsWithoutPoints;

}  // namespace

namespace {

// The host's VAT table: each code, its rate and how a choice shows it.
struct VatCode {
  int code;
  double rate;
  const char* shown;
};
constexpr VatCode kVatCodes[] = {{0, 23, "23%"}, {1, 8, "8%"}, {2, 5, "5%"}, {3, 0, "0%"}, {8, 0, "zw"}};

}  // namespace

double HostVatRate(int vatCode) {
  for (const VatCode& v : kVatCodes)
    if (v.code == vatCode) return v.rate;
  return 0;  // unknown codes
}

void VatChoiceOptions(std::string* caption, std::vector<int>* codes) {
  caption->clear();
  codes->clear();
  for (const VatCode& v : kVatCodes) {
    *caption += std::string(" ") + v.shown + "\n";
    codes->push_back(v.code);
  }
}

double HostApplyVat(double net, int vatCode) {
  // Amounts are x 10,000: the gross price rounded to 0.01.
  return HostRoundMoney(net * (100 + HostVatRate(vatCode)) / 100 / 10000, 100) * 10000;
}

int HostFindRecordByKey(int hostRegister, const char* key, void* record, int size, int mode) {
  if (hostRegister != 213 || !key || !record || size <= 0) return 0;
  std::lock_guard lock(g_mutex);
  auto it = g_cardRecords.find({key, mode});
  if (it == g_cardRecords.end()) return 0;
  std::vector<uint8_t> bytes(6 + it->second.size() * 4, 0);
  std::memcpy(bytes.data() + 6, it->second.data(), it->second.size() * 4);
  std::memset(record, 0, static_cast<size_t>(size));
  std::memcpy(record, bytes.data(), std::min(bytes.size(), static_cast<size_t>(size)));
  return 1;
}

int HostCardGroupWithoutPoints(int group, const void* /*card*/) {
  std::lock_guard lock(g_mutex);
  return g_groupsWithoutPoints.count(group) ? 1 : 0;
}

void HostTestSetCardGroupRecord(const char* key, int mode, const int32_t* values, int count) {
  std::lock_guard lock(g_mutex);
  if (!key) return;
  if (count < 0) {
    g_cardRecords.erase({key, mode});
    return;
  }
  g_cardRecords[{key, mode}] = std::vector<int32_t>(values, values + (values ? count : 0));
}

void HostTestSetGroupWithoutPoints(int group, int on) {
  std::lock_guard lock(g_mutex);
  if (on)
    g_groupsWithoutPoints.insert(group);
  else if (group == 0)
    g_groupsWithoutPoints.clear();
  else
    g_groupsWithoutPoints.erase(group);
}

}  // namespace lodrik

CPromocjeWPamieci::CPromocjeWPamieci() = default;
CPromocjeWPamieci::~CPromocjeWPamieci() = default;

int CPromocjeWPamieci::Load(int mode) {
  // The stand-in host keeps no promotions of its own.
  ++loads_;
  count_ = 0;
  return 0;
}
