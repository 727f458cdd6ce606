// The stand-in's side of the installation's programs and of the promotion
// engine: a program run from its argument vector in a folder with a bounded
// wait; the sales-document line table; the promotion engine, which reads
// its rules from "PROMOCJE.TXT" of the data folder.
//
// The rule file, one rule a line (blank lines and lines starting '#' are
// skipped; prices and values in money units, "9.50"):
//   cena <symbol> <price>            lines of that symbol get that price
//   rabat <percent> <from value>     a discount line (VAT code 8) of percent
//                                    of the lines' value when it reaches
//                                    the value
//   dodaj <symbol> <price> <name>    a line added (one piece, VAT code 1)
//   blad <1|2>                       the engine fails with that number
// A line the engine makes carries the mark 0x20000000 in its flags (200).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "platform/process.h"

namespace lodrik {
namespace {

constexpr int kLineSize = 515;
constexpr uint32_t kPromotionMark = 0x20000000;

struct SalesLines {
  int capacity = 0;
  std::vector<std::vector<uint8_t>> lines;
};

template <class T>
T At(const uint8_t* line, size_t offset) {
  T v{};
  std::memcpy(&v, line + offset, sizeof v);
  return v;
}
template <class T>
void Put(uint8_t* line, size_t offset, T v) {
  std::memcpy(line + offset, &v, sizeof v);
}
void PutText(uint8_t* line, size_t offset, const std::string& text, size_t width) {
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(line + offset, text.data(), n);
  line[offset + n] = 0;
}
std::string TextAt(const uint8_t* line, size_t offset, size_t width) {
  return std::string(reinterpret_cast<const char*>(line + offset),
                     strnlen(reinterpret_cast<const char*>(line + offset), width));
}

// A line made by the engine: one piece at the price.
std::vector<uint8_t> EngineLine(const std::string& name, const std::string& symbol, double price, int vat) {
  std::vector<uint8_t> l(kLineSize, 0);
  PutText(l.data(), 2, name, 121);
  PutText(l.data(), 123, symbol, 17);
  Put<int32_t>(l.data(), 140, 1000);
  PutText(l.data(), 144, "szt.", 6);
  Put<double>(l.data(), 150, price);
  Put<int16_t>(l.data(), 166, static_cast<int16_t>(vat));
  Put<uint32_t>(l.data(), 200, 2 | kPromotionMark);
  Put<double>(l.data(), 204, price);
  return l;
}

}  // namespace

int HostRunProgramInFolder(const char* folder, const char* program, const char* const* arguments, int waitMs) {
  if (!program || !*program) return -EINVAL;
  std::vector<std::string> list;
  for (const char* const* a = arguments; a && *a; ++a) list.emplace_back(*a);
  platform::ProcessOptions options;
  options.wait = true;
  options.waitMs = waitMs > 0 ? waitMs : 0;
  options.folder = folder ? folder : "";
  std::error_code ec;
  const auto data = std::filesystem::absolute(Settings().dataFolder, ec);
  options.environment.emplace_back("ORVANTA_DATA", ec ? Settings().dataFolder : data.string());
  options.environment.emplace_back("ORVANTA_COMPUTER", Settings().computerName);
  const int code = platform::StartProcess(program, list, options);
  return code == platform::kTimedOut ? -1000 : code;
}

void* HostOpenSalesLines(int capacity) {
  if (capacity <= 0 || capacity > 100000) return nullptr;
  auto* t = new SalesLines;
  t->capacity = capacity;
  return t;
}

int HostSalesLinesAdd(void* table, const void* line) {
  auto* t = static_cast<SalesLines*>(table);
  if (!t || !line || static_cast<int>(t->lines.size()) >= t->capacity) return -1;
  const auto* b = static_cast<const uint8_t*>(line);
  t->lines.emplace_back(b, b + kLineSize);
  return static_cast<int>(t->lines.size()) - 1;
}

int HostSalesLinesCount(void* table) {
  auto* t = static_cast<SalesLines*>(table);
  return t ? static_cast<int>(t->lines.size()) : 0;
}

int HostSalesLinesGet(void* table, int index, void* line) {
  auto* t = static_cast<SalesLines*>(table);
  if (!t || !line || index < 0 || index >= static_cast<int>(t->lines.size())) return -1;
  std::memcpy(line, t->lines[static_cast<size_t>(index)].data(), kLineSize);
  return 0;
}

void HostReleaseSalesLines(void* table) { delete static_cast<SalesLines*>(table); }

int HostIsPromotionLine(const void* line) {
  return line && (At<uint32_t>(static_cast<const uint8_t*>(line), 200) & kPromotionMark) ? 1 : 0;
}

int HostPrepareSalesHeader(void* header, const char* card) {
  if (!header) return -1;
  std::memset(header, 0, 1469);
  // The card's key goes where the sales header keeps it.
  if (card) PutText(static_cast<uint8_t*>(header), 2, std::string(card, strnlen(card, 25)), 26);
  return 0;
}

int HostRunPromotions(void* engine, void* header, void* table) {
  auto* t = static_cast<SalesLines*>(table);
  if (!engine || !header || !t) return 1;
  std::ifstream in(std::filesystem::path(Settings().dataFolder) / "PROMOCJE.TXT");
  if (!in) return 0;  // no rules: nothing to do
  std::vector<std::vector<uint8_t>> lines = t->lines;
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#') continue;
    if (kind == "blad") {
      int n = 0;
      words >> n;
      return n == 2 ? 2 : 1;
    }
    if (kind == "cena") {
      std::string symbol;
      double price = 0;
      if (!(words >> symbol >> price)) return 2;
      for (auto& l : lines)
        if (!(At<uint32_t>(l.data(), 200) & kPromotionMark) && TextAt(l.data(), 123, 17) == symbol)
          Put<double>(l.data(), 150, std::round(price * 100) * 100);
    } else if (kind == "rabat") {
      double percent = 0, from = 0;
      if (!(words >> percent >> from) || percent <= 0 || percent > 100) return 2;
      double value = 0;
      for (const auto& l : lines)
        if (!(At<uint32_t>(l.data(), 200) & kPromotionMark))
          value += At<double>(l.data(), 150) * At<int32_t>(l.data(), 140) / 1000.0;
      if (value >= from * 10000 && value > 0)
        lines.push_back(EngineLine("Rabat promocyjny", "RABAT", -std::round(value * percent / 100 / 100) * 100, 8));
    } else if (kind == "dodaj") {
      std::string symbol, name;
      double price = 0;
      if (!(words >> symbol >> price)) return 2;
      std::getline(words >> std::ws, name);
      lines.push_back(EngineLine(name.empty() ? symbol : name, symbol, std::round(price * 100) * 100, 1));
    } else {
      return 2;
    }
  }
  if (static_cast<int>(lines.size()) > t->capacity) return 2;
  t->lines = std::move(lines);
  return 0;
}

}  // namespace lodrik
