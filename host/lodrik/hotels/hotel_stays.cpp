// The host's own hotel module, as far as the restaurant meets it: the
// current stays of the guests (register 887) and the restaurant's charges
// to them (register 888, every stay's charges in one file, replaced whole
// so a charge of several lines is stored all or not at all).
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/lodrik/registers/host_register_records.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/hotel_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

using hosthotel::ChargeRecord;
using hosthotel::StayRecord;

constexpr int kStayRegister = 887;
constexpr int kChargeRegister = 888;

std::mutex g_mutex;
std::deque<int> g_stayChoices;

int FindStay(void* out, bool (*match)(const StayRecord&, int32_t), int32_t value) {
  std::vector<StayRecord> stays;
  if (!out || !ReadHostRegister(kStayRegister, stays)) return 1;
  for (const StayRecord& s : stays)
    if (match(s, value)) {
      std::memcpy(out, &s, sizeof s);
      return 0;
    }
  return 1;
}

// The list of the current stays in a window: 0 with the stay chosen
// copied out, 1 when it was closed or there is no stay.
int ChooseStayInWindow(void* out) {
  // The rows: room, guest and stay number of each stay.
  ListTextRows list;
  std::vector<StayRecord> stays;
  if (!ReadHostRegister(kStayRegister, stays)) return 1;
  for (const StayRecord& s : stays)
    list.texts.push_back(std::to_string(s.room) + "\r" + std::string(s.guest, strnlen(s.guest, sizeof s.guest)) + "\r" +
                         std::to_string(s.number) + "\r");
  if (list.texts.empty()) return 1;
  const int row = HostChooseListRow(ConvertText(trubek::kUtf8, trubek::kMazovia, "Wybierz pobyt").c_str(),
                                    ConvertText(trubek::kUtf8, trubek::kMazovia, "l8Pokój\rl-1Gość\rl8Pobyt\r").c_str(),
                                    &list, 0, 0);
  if (row < 0 || static_cast<std::size_t>(row) >= stays.size()) return 1;
  std::memcpy(out, &stays[static_cast<std::size_t>(row)], sizeof(StayRecord));
  return 0;
}

}  // namespace

int HostChooseHotelStay(void* stay) {
  int number = 0;
  {
    std::lock_guard lock(g_mutex);
    if (!g_stayChoices.empty()) {
      number = g_stayChoices.front();
      g_stayChoices.pop_front();
    }
  }
  // Headless without a scripted answer the list is cancelled; in a window
  // a person chooses from it.
  if (number <= 0) return stay && DialogWindows() ? ChooseStayInWindow(stay) : 1;
  return FindStay(stay, [](const StayRecord& s, int32_t n) { return s.number == n; }, number);
}

int HostFindStayByReservation(void* stay, int32_t reservation) {
  if (reservation <= 0) return 1;
  return FindStay(
      stay, [](const StayRecord& s, int32_t n) { return s.number == n || (s.reservation != 0 && s.reservation == n); },
      reservation);
}

int HostFindStayByRoom(void* stay, int room) {
  if (room <= 0) return 1;
  return FindStay(stay, [](const StayRecord& s, int32_t n) { return s.room == n; }, room);
}

int HostFillStayCharge(void* charge, const void* stay) {
  if (!charge || !stay) return 1;
  ChargeRecord c;
  StayRecord s;
  std::memcpy(&c, charge, sizeof c);
  std::memcpy(&s, stay, sizeof s);
  c.stay = s.number;
  HostTodayDate(c.date);
  HostCurrentTime(c.time);
  std::memcpy(charge, &c, sizeof c);
  return 0;
}

int HostAppendStayCharges(const void* stay, const void* charges, int count) {
  if (!stay || count < 0 || (count > 0 && !charges)) return 1;
  StayRecord s;
  std::memcpy(&s, stay, sizeof s);
  std::lock_guard lock(g_mutex);
  std::vector<ChargeRecord> all;
  if (!ReadHostRegister(kChargeRegister, all)) return 1;
  int held = 0;
  for (const ChargeRecord& c : all) held += c.stay == s.number;
  if (held + count > hosthotel::kMaxStayCharges) return 1;
  const size_t before = all.size();
  all.resize(before + static_cast<size_t>(count));
  if (count > 0) std::memcpy(&all[before], charges, sizeof(ChargeRecord) * static_cast<size_t>(count));
  return WriteHostRegister(kChargeRegister, all) ? 0 : 1;
}

int HostStayChargeCount(int32_t identDok) {
  std::vector<ChargeRecord> all;
  if (!ReadHostRegister(kChargeRegister, all)) return -1;
  int n = 0;
  for (const ChargeRecord& c : all) n += c.identDok == identDok;
  return n;
}

int HostTestPutHotelStay(int number, int room, int32_t reservation, const char* guest) {
  std::vector<StayRecord> stays;
  if (!ReadHostRegister(kStayRegister, stays)) return -1;
  StayRecord s{};
  s.number = static_cast<int16_t>(number);
  s.room = static_cast<int16_t>(room);
  s.reservation = reservation;
  std::snprintf(s.guest, sizeof s.guest, "%s", guest ? guest : "");
  stays.push_back(s);
  return WriteHostRegister(kStayRegister, stays) ? 0 : -1;
}

void ClearStayChoices() {
  std::lock_guard lock(g_mutex);
  g_stayChoices.clear();
}

void HostTestScriptStayChoice(int number) {
  std::lock_guard lock(g_mutex);
  g_stayChoices.push_back(number);
}

int HostTestStayCharges(int stay, void* out, int capacity) {
  std::vector<ChargeRecord> all;
  if (!ReadHostRegister(kChargeRegister, all)) return -1;
  int n = 0;
  for (const ChargeRecord& c : all) {
    if (c.stay != stay) continue;
    if (out && n < capacity) std::memcpy(static_cast<ChargeRecord*>(out) + n, &c, sizeof c);
    ++n;
  }
  return n;
}

}  // namespace lodrik
