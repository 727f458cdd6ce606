// The stand-in's internet-order service and mail sender. The service reads
// an order file (JSON) from its address through libcurl, checks it whole
// (a file fetched again as it was is not decoded again) and hands over the
// orders not handed over before, each once, their lines without a product
// mapped by their web names; the sender
// speaks SMTP through libcurl.
#include <curl/curl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "host/lodrik/kiosk/web_order_settings_window.h"
#include "host/lodrik/kiosk/web_product_mapping.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"

namespace lodrik {
namespace {

struct WebTab {
  int elementSize = 0;
  int growStep = 1;
  std::vector<char> bytes;
  int count = 0;
};

std::mutex g_mutex;
std::string g_address;
std::vector<char> g_settings(448, 0);
std::set<std::string> g_handed;  // order identifiers already handed over
std::string g_log;
bool g_loaded = false;  // the stored service read (once, at the first use)

// The settings and address its settings form stored, when there are any
// (under g_mutex).
void LoadStored() {
  if (g_loaded) return;
  g_loaded = true;
  std::vector<char> stored(kWebOrderSettingsSize + kWebOrderAddressSize, 0);
  if (HostReadWriteConfigRecord(-1, kWebOrderServiceRecord, stored.data(), static_cast<int>(stored.size())) <= 0) return;
  std::memcpy(g_settings.data(), stored.data(), kWebOrderSettingsSize);
  stored.back() = 0;
  g_address = stored.data() + kWebOrderSettingsSize;
}

constexpr int kOrderSize = 1579;
constexpr int kLineSize = 540;

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Fetches the order file: 0 with the body, -4 when the server has none,
// -2 when it cannot be reached, -5 for any other answer.
int Fetch(const std::string& address, std::string* body) {
  CURL* curl = curl_easy_init();
  if (!curl) return -2;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST) return -2;
  if (rc != CURLE_OK) return -5;  // cut transfers included
  if (status == 404) return -4;
  if (status != 200) return -5;
  return 0;
}

// A UTF-8 text in Mazovia, at most width bytes and always terminated.
bool PutText(char* at, int width, const nlohmann::json& v) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = mazovia::DecodeAt(s.c_str(), i);
    if (c < 0x80) out += static_cast<char>(c);
    else {
      char m = '?';
      for (int b = 0; b < 128; ++b)
        if (codepages::kMazovia[b] == c) m = static_cast<char>(0x80 + b);
      out += m;
    }
  }
  if (static_cast<int>(out.size()) > width) out.resize(static_cast<std::size_t>(width));
  std::memcpy(at, out.c_str(), out.size() + 1);
  return true;
}

template <class T>
bool PutNumber(char* at, const nlohmann::json& v, double lo, double hi) {
  if (v.is_null()) return true;
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi) return false;
  const T t = static_cast<T>(d);
  std::memcpy(at, &t, sizeof t);
  return true;
}

const nlohmann::json& Field(const nlohmann::json& o, const char* key) {
  static const nlohmann::json none;
  auto it = o.find(key);
  return it == o.end() ? none : *it;
}

// Orders and lines of a whole file, or false when any of it is not an
// order: nothing is handed over from a file with a fault.
bool Decode(const nlohmann::json& file, std::vector<std::string>* ids, std::vector<std::vector<char>>* orders,
            std::vector<std::vector<char>>* lines) {
  if (!file.is_object() || !file.contains("orders") || !file["orders"].is_array()) return false;
  for (const auto& o : file["orders"]) {
    if (!o.is_object() || !Field(o, "id").is_string() || Field(o, "id").get<std::string>().empty()) return false;
    std::vector<char> r(kOrderSize, 0);
    char* p = r.data();
    const double big = 2147483647.0;
    if (!PutText(p + 0, 50, Field(o, "address")) || !PutText(p + 51, 100, Field(o, "name")) ||
        !PutText(p + 152, 16, Field(o, "phone")) || !PutText(p + 173, 60, Field(o, "note")) ||
        !PutText(p + 736, 20, Field(o, "description")) || !PutText(p + 987, 8, Field(o, "time")) ||
        !PutText(p + 996, 8, Field(o, "day")) || !PutNumber<uint16_t>(p + 1005, Field(o, "method"), 0, 65535) ||
        !PutNumber<uint16_t>(p + 1007, Field(o, "zone"), 0, 65535) || !PutText(p + 1009, 13, Field(o, "nip")) ||
        !PutNumber<int32_t>(p + 1023, Field(o, "moment"), 0, big) ||
        !PutNumber<uint16_t>(p + 1569, Field(o, "payment"), 0, 65535) ||
        !PutNumber<int32_t>(p + 1571, Field(o, "hall"), 0, 32767) ||
        !PutNumber<int32_t>(p + 1575, Field(o, "table"), 0, 32767))
      return false;
    ids->push_back(Field(o, "id").get<std::string>());
    orders->push_back(std::move(r));
    const auto& ls = Field(o, "lines");
    if (!ls.is_null() && !ls.is_array()) return false;
    if (ls.is_null()) continue;
    for (const auto& l : ls) {
      if (!l.is_object()) return false;
      std::vector<char> r2(kLineSize, 0);
      char* q = r2.data();
      const int32_t index = static_cast<int32_t>(orders->size() - 1);
      std::memcpy(q, &index, sizeof index);
      if (!PutNumber<int16_t>(q + 4, Field(l, "item"), -32768, 32767) || !PutText(q + 8, 40, Field(l, "name")) ||
          !PutText(q + 49, 40, Field(l, "kitchenNote")) || !PutNumber<double>(q + 172, Field(l, "quantity"), 0, 1e6) ||
          !PutNumber<double>(q + 180, Field(l, "value"), -1e9, 1e9) ||
          !PutNumber<int32_t>(q + 188, Field(l, "product"), 0, 32767) ||
          !PutNumber<int32_t>(q + 192, Field(l, "warehouse"), -1, 99) ||
          !PutNumber<int16_t>(q + 196, Field(l, "addOn"), -1, 1) ||
          !PutNumber<int32_t>(q + 198, Field(l, "substitute"), 0, 2) ||
          !PutNumber<int32_t>(q + 206, Field(l, "discount"), 0, 1) || !PutNumber<uint8_t>(q + 210, Field(l, "flags"), 0, 255))
        return false;
      if (Field(l, "quantity").is_null()) return false;
      lines->push_back(std::move(r2));
    }
  }
  return true;
}

// An order file as fetched and decoded, its lines not yet mapped.
struct DecodedFile {
  std::string body;
  std::vector<std::string> ids;
  std::vector<std::vector<char>> orders, lines;
};

// The file decoded last: a fetch that brings the same bytes again (the
// shop's file until its next order) takes it as it stands, as decoding is
// a matter of the bytes alone (under g_mutex).
std::shared_ptr<const DecodedFile> g_decoded;

// The decoded file of body, or null when any of it is not an order.
std::shared_ptr<const DecodedFile> DecodeFile(std::string body) {
  {
    std::lock_guard lock(g_mutex);
    if (g_decoded && g_decoded->body == body) return g_decoded;
  }
  auto file = std::make_shared<DecodedFile>();
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !Decode(json, &file->ids, &file->orders, &file->lines)) return nullptr;
  file->body = std::move(body);
  std::lock_guard lock(g_mutex);
  g_decoded = file;
  return file;
}

}  // namespace

void* HostWebTabCreate(int elementSize, int growStep) {
  if (elementSize <= 0 || growStep <= 0) return nullptr;
  auto* t = new WebTab;
  t->elementSize = elementSize;
  t->growStep = growStep;
  return t;
}

int HostWebTabCount(void* tab) { return tab ? static_cast<WebTab*>(tab)->count : 0; }

void* HostWebTabAt(void* tab, int index) {
  auto* t = static_cast<WebTab*>(tab);
  if (!t || index < 0 || index >= t->count) return nullptr;
  return t->bytes.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(t->elementSize);
}

void* HostWebTabAppend(void* tab) {
  auto* t = static_cast<WebTab*>(tab);
  if (!t) return nullptr;
  const std::size_t need = static_cast<std::size_t>(t->count + 1) * static_cast<std::size_t>(t->elementSize);
  if (need > t->bytes.size())
    t->bytes.resize(t->bytes.size() + static_cast<std::size_t>(t->growStep) * static_cast<std::size_t>(t->elementSize));
  ++t->count;
  char* e = t->bytes.data() + need - static_cast<std::size_t>(t->elementSize);
  std::memset(e, 0, static_cast<std::size_t>(t->elementSize));
  return e;
}

void HostWebTabClear(void* tab) {
  if (tab) static_cast<WebTab*>(tab)->count = 0;
}

void HostWebTabFree(void* tab) { delete static_cast<WebTab*>(tab); }

int HostNextWebOrder(int, void* orders, void* lines, int*) {
  std::string address;
  {
    std::lock_guard lock(g_mutex);
    LoadStored();
    address = g_address;
  }
  if (address.empty() || !orders || !lines) return -1;
  std::string body;
  const int got = Fetch(address, &body);
  if (got == -4) return -4;
  if (got != 0) {
    std::lock_guard lock(g_mutex);
    g_log += "fetch:" + std::to_string(got) + ";";
    return got;
  }
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return -3;
  const std::shared_ptr<const DecodedFile> file = DecodeFile(std::move(body));
  if (!file) {
    std::lock_guard lock(g_mutex);
    g_log += "bad-file;";
    return -5;
  }
  const std::vector<std::string>& ids = file->ids;
  const std::vector<std::vector<char>>& os = file->orders;
  const std::vector<WebProductMapping> mappings = LoadWebProductMappings();
  std::lock_guard lock(g_mutex);
  // Only orders not handed over before go into the lists; line indexes
  // follow the orders kept, and only their lines are mapped.
  std::vector<int> keptAs(os.size(), -1);
  std::set<std::string> seen;
  int kept = 0;
  for (std::size_t i = 0; i < os.size(); ++i) {
    if (g_handed.count(ids[i]) || !seen.insert(ids[i]).second) continue;
    std::memcpy(HostWebTabAppend(orders), os[i].data(), kOrderSize);
    keptAs[i] = kept++;
  }
  for (const auto& l : file->lines) {
    int32_t index = 0;
    std::memcpy(&index, l.data(), sizeof index);
    if (keptAs[static_cast<std::size_t>(index)] < 0) continue;
    index = keptAs[static_cast<std::size_t>(index)];
    char* line = static_cast<char*>(HostWebTabAppend(lines));
    std::memcpy(line, l.data(), kLineSize);
    std::memcpy(line, &index, sizeof index);
    if (!mappings.empty()) MapWebOrderLine(line, mappings);
  }
  if (kept == 0) return -3;
  for (std::size_t i = 0; i < os.size(); ++i)
    if (keptAs[i] == 0) g_handed.insert(ids[i]);
  return 0;
}

int HostWebOrderSettingsRecord(int mode, void* record, int size) {
  if (!record || size <= 0 || size > static_cast<int>(g_settings.size())) return -1;
  std::lock_guard lock(g_mutex);
  LoadStored();
  if (mode == 1) {
    std::memcpy(g_settings.data(), record, static_cast<std::size_t>(size));
    g_log += "settings-written;";
  } else {
    std::memcpy(record, g_settings.data(), static_cast<std::size_t>(size));
  }
  return 0;
}

int HostWebOrderServiceAddress(int mode, char* address, int size) {
  if (!address) return -1;
  std::lock_guard lock(g_mutex);
  LoadStored();
  if (mode == 1) {
    g_address = address;
    g_handed.clear();
    return 0;
  }
  if (size <= 0) return -1;
  std::snprintf(address, static_cast<std::size_t>(size), "%s", g_address.c_str());
  return 0;
}

bool StoreWebOrderService(const void* record, int size, const std::string& address) {
  if (!record || size != kWebOrderSettingsSize || address.size() >= kWebOrderAddressSize) return false;
  std::vector<char> stored(kWebOrderSettingsSize + kWebOrderAddressSize, 0);
  std::memcpy(stored.data(), record, kWebOrderSettingsSize);
  std::memcpy(stored.data() + kWebOrderSettingsSize, address.c_str(), address.size());
  std::lock_guard lock(g_mutex);
  LoadStored();
  if (HostReadWriteConfigRecord(1, kWebOrderServiceRecord, stored.data(), static_cast<int>(stored.size())) <= 0)
    return false;
  std::memcpy(g_settings.data(), record, kWebOrderSettingsSize);
  g_log += "settings-written;";
  // The orders handed over are those of the address: a new address starts
  // afresh, the same one keeps them (no order is booked twice).
  if (address != g_address) {
    g_address = address;
    g_handed.clear();
  }
  return true;
}

void HostCloseMessageWindow() {
  std::lock_guard lock(g_mutex);
  g_log += "notice-closed;";
}

void HostQuitProgram(int code) {
  std::lock_guard lock(g_mutex);
  g_log += "quit:" + std::to_string(code) + ";";
}

const char* HostTestWebOrderLog(int clear) {
  std::lock_guard lock(g_mutex);
  static thread_local std::string copy;
  copy = g_log;
  if (clear) g_log.clear();
  return copy.c_str();
}

}  // namespace lodrik
