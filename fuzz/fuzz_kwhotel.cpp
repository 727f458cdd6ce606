// KWHotel's reservation file: every line read as a reservation or refused,
// and the file rewritten for a reservation it holds: the same lines, all
// but that reservation's byte for byte, which ends with ';' after field 9.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "module/hotels/hotel_files.h"
#include "module/hotels/hotel_kwhotel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDataFolder("kwhotel");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = mesora::SplitKeepingEndings(text);
  int32_t first = -1;
  for (const std::string& raw : lines) {
    std::string line = raw;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    mesora::HotelReservationRecord r{};
    std::string why;
    if (!mesora::ParseKWHotelReservation(line, &r, &why)) continue;
    if (strnlen(r.roomSymbol, sizeof r.roomSymbol) == sizeof r.roomSymbol) __builtin_trap();
    if (strnlen(r.guest, sizeof r.guest) == sizeof r.guest) __builtin_trap();
    if (std::strlen(r.dateFrom) != 8 || std::strlen(r.dateTo) != 8 || std::strlen(r.timeTo) != 8) __builtin_trap();
    if (r.mealLimit < 0 || r.mealsUsed < 0) __builtin_trap();
    if (first < 0) first = r.reservation;
  }
  if (first < 0) return 0;
  std::string out, rewritten;
  if (!mesora::RewriteKWHotelReservations(text, static_cast<uint32_t>(first), 12345, &out, &rewritten))
    __builtin_trap();
  const std::vector<std::string> after = mesora::SplitKeepingEndings(out);
  if (after.size() != lines.size()) __builtin_trap();
  int changed = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (after[i] == lines[i]) continue;
    ++changed;
    if (after[i].rfind(rewritten, 0) != 0 || rewritten.empty() || rewritten.back() != ';') __builtin_trap();
  }
  if (changed > 1) __builtin_trap();
  return 0;
}
