// The events (banquets) the host plans, kept in one file of the data folder,
// "IMPREZY.DAT": a header ("ORVIMPR1", the count of events, the next free
// id), then each event's record (1,246 bytes), the count of its products
// and their records (1,298 bytes each), and a CRC-32 of all before it.
// Every change reads the file, changes it in memory and replaces it whole
// (written aside, synced, renamed) under the store's station-wide lock
// "IMPREZY.LCK", so a killed or failed write leaves the store as it was and
// two stations never lose each other's changes. A file that is short, cut
// or fails its CRC is never read in part: the store answers -1 and keeps
// it for the next look.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/registers/registers.h"
#include "host/lodrik/files/store.h"
#include "hostapi/event_records.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'I', 'M', 'P', 'R', '1'};
constexpr size_t kHeader = 16;
// More than any hall plans; bounds what a damaged count may ask for.
constexpr uint32_t kMostEvents = 100000;
constexpr uint32_t kMostProducts = 100000;

struct Event {
  HostEventRecord record{};
  std::vector<HostEventProductRecord> products;
};

struct Store {
  uint32_t nextId = 1;
  std::vector<Event> events;
};

std::mutex g_mutex;
int g_failWrites = 0;

std::string Path(const char* name) {
  const std::string& folder = Settings().dataFolder;
  return (folder.empty() ? std::string(".") : folder) + "/" + name;
}

template <class T>
bool Take(const std::string& s, size_t& at, T* out) {
  if (at > s.size() || s.size() - at < sizeof *out) return false;
  std::memcpy(out, s.data() + at, sizeof *out);
  at += sizeof *out;
  return true;
}

// The store as stored; nullopt when the file cannot be read or is damaged
// (a missing file is an empty store).
std::optional<Store> Read() {
  bool missing = false;
  const std::optional<std::string> file = ReadWholeFile(Path("IMPREZY.DAT"), &missing);
  if (!file) {
    if (missing) return Store{};
    return std::nullopt;
  }
  const std::string& s = *file;
  if (s.size() < kHeader + 4 || std::memcmp(s.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  uint32_t crc = 0;
  std::memcpy(&crc, s.data() + s.size() - 4, 4);
  if (reg::Crc32(s.data(), s.size() - 4) != crc) return std::nullopt;
  const std::string body = s.substr(0, s.size() - 4);
  size_t at = sizeof kMagic;
  uint32_t count = 0;
  Store store;
  if (!Take(body, at, &count) || !Take(body, at, &store.nextId) || count > kMostEvents) return std::nullopt;
  store.events.resize(count);
  for (Event& e : store.events) {
    uint32_t n = 0;
    if (!Take(body, at, &e.record) || !Take(body, at, &n) || n > kMostProducts) return std::nullopt;
    e.products.resize(n);
    for (HostEventProductRecord& p : e.products)
      if (!Take(body, at, &p)) return std::nullopt;
  }
  if (at != body.size()) return std::nullopt;
  return store;
}

template <class T>
void Put(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool Write(const Store& store) {
  if (g_failWrites > 0) {
    --g_failWrites;
    return false;
  }
  std::string s(kMagic, sizeof kMagic);
  Put(s, static_cast<uint32_t>(store.events.size()));
  Put(s, store.nextId);
  for (const Event& e : store.events) {
    Put(s, e.record);
    Put(s, static_cast<uint32_t>(e.products.size()));
    for (const HostEventProductRecord& p : e.products) Put(s, p);
  }
  Put(s, reg::Crc32(s.data(), s.size()));
  return ReplaceFile(Path("IMPREZY.DAT"), s);
}

// Runs change on the store under both locks and writes it when change
// answers true: -1 when the store could not be read or written.
template <class Change>
int Modify(Change change) {
  std::lock_guard lock(g_mutex);
  FileLock stationLock(Path("IMPREZY.LCK"));
  if (!stationLock.Held()) return -1;
  std::optional<Store> store = Read();
  if (!store) return -1;
  int answer = 0;
  if (!change(*store, &answer)) return answer;
  return Write(*store) ? answer : -1;
}

std::optional<Store> ReadLocked() {
  std::lock_guard lock(g_mutex);
  return Read();
}

// The list's block in the host's memory: null for none.
template <class T>
void* Block(const std::vector<T>& records) {
  if (records.empty()) return nullptr;
  void* block = std::malloc(records.size() * sizeof(T));
  if (block) std::memcpy(block, records.data(), records.size() * sizeof(T));
  return block;
}

// The order of two event dates (a date that is not one is the earliest).
int CompareDates(const char (&a)[9], const char* b) {
  char date[9] = {};
  std::memcpy(date, a, 8);
  return HostCompareDates(date, b);
}

bool Listed(const HostEventRecord& r, int filter, const char* today) {
  const int order = CompareDates(r.date, today);
  switch (filter) {
    case kEventsFinished: return r.status == kEventServed || order < 0;
    case kEventsFuture: return order > 0 && r.status != kEventServed;
    case kEventsToday: return order == 0;
    default: return true;
  }
}

}  // namespace

int HostLoadEvents(void** records, int32_t* count, int filter, int eventId) {
  if (records) *records = nullptr;
  if (count) *count = 0;
  if (!records || !count) return -1;
  const std::optional<Store> store = ReadLocked();
  if (!store) return -1;
  char today[16] = {};
  HostTodayDate(today);
  std::vector<HostEventRecord> listed;
  for (const Event& e : store->events)
    if ((eventId != 0 && e.record.id == eventId) || Listed(e.record, filter, today)) listed.push_back(e.record);
  std::stable_sort(listed.begin(), listed.end(), [](const HostEventRecord& a, const HostEventRecord& b) {
    char other[9] = {};
    std::memcpy(other, b.date, 8);
    if (const int d = CompareDates(a.date, other)) return d < 0;
    if (a.timeFrom != b.timeFrom) return a.timeFrom < b.timeFrom;
    return a.id < b.id;
  });
  *records = Block(listed);
  if (!listed.empty() && !*records) return -1;
  *count = static_cast<int32_t>(listed.size());
  return 0;
}

int HostLoadEventProducts(int eventId, void** records, int32_t* count) {
  if (records) *records = nullptr;
  if (count) *count = 0;
  if (!records || !count) return -1;
  const std::optional<Store> store = ReadLocked();
  if (!store) return -1;
  for (const Event& e : store->events) {
    if (e.record.id != eventId) continue;
    *records = Block(e.products);
    if (!e.products.empty() && !*records) return -1;
    *count = static_cast<int32_t>(e.products.size());
    return 0;
  }
  return 1;
}

int HostSetEventStatus(int eventId, int status) {
  return Modify([&](Store& store, int* answer) {
    for (Event& e : store.events)
      if (e.record.id == eventId) {
        e.record.status = static_cast<int16_t>(status);
        return true;
      }
    *answer = 1;
    return false;
  });
}

void HostFreeEventRecords(void* records) { std::free(records); }

int HostSaveEvent(const void* event, const void* products, int32_t count) {
  if (!event || count < 0 || static_cast<uint32_t>(count) > kMostProducts || (count > 0 && !products)) return -1;
  Event e;
  std::memcpy(&e.record, event, sizeof e.record);
  if (e.record.id < 0) return -1;
  e.products.resize(static_cast<size_t>(count));
  if (count > 0) std::memcpy(e.products.data(), products, e.products.size() * sizeof(HostEventProductRecord));
  return Modify([&](Store& store, int* answer) {
    if (e.record.id == 0) {
      if (store.events.size() >= kMostEvents) {
        *answer = -1;
        return false;
      }
      for (const Event& x : store.events) store.nextId = std::max<uint32_t>(store.nextId, uint32_t(x.record.id) + 1);
      e.record.id = static_cast<int32_t>(store.nextId++);
      store.events.push_back(e);
    } else {
      auto same = std::find_if(store.events.begin(), store.events.end(),
                               [&](const Event& x) { return x.record.id == e.record.id; });
      if (same != store.events.end()) {
        *same = e;
      } else {
        store.events.push_back(e);
        store.nextId = std::max<uint32_t>(store.nextId, uint32_t(e.record.id) + 1);
      }
    }
    *answer = e.record.id;
    return true;
  });
}

int HostDeleteEvent(int eventId) {
  return Modify([&](Store& store, int* answer) {
    auto same = std::find_if(store.events.begin(), store.events.end(),
                             [&](const Event& x) { return x.record.id == eventId; });
    if (same == store.events.end()) {
      *answer = 1;
      return false;
    }
    store.events.erase(same);
    return true;
  });
}

void HostTestFailEventWrites(int writes) {
  std::lock_guard lock(g_mutex);
  g_failWrites = writes;
}

// Formats 205 (an event's status) and 207 (a time of an event) of
// HostFormatFieldValue: the length written, -1 for another format.
int EventFieldText(char* out, const void* value, int format) {
  int16_t v = 0;
  std::memcpy(&v, value, sizeof v);
  if (format == 205) {
    static const char* const kStates[] = {"", "nowa", "w przygotowaniu", "GOTOWE", "w realizacji", "zrealizowana",
                                          "anulowana"};
    const std::string text = v >= 0 && v <= 6 ? std::string(kStates[v]) : std::to_string(v);
    return std::snprintf(out, 64, "%s", text.c_str());
  }
  if (format == 207) {
    if (v < 0 || v >= 24 * 60) {
      out[0] = 0;
      return 0;
    }
    return std::snprintf(out, 16, "%02d:%02d", v / 60, v % 60);
  }
  return -1;
}

}  // namespace lodrik
