// Operator export and import as text.
#include "module/operators/operator_export.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kChooserKind = 57;
constexpr int kPathSize = 1024;
constexpr int kButtonBytes = sizeof(WaiterRecord::buttonLayout);
constexpr double kLargestDiscount = 100.0;  // per cent

// The first failed write stops the rest, as fprintf answers a negative count on failure. The
// discount is held in thousandths, so 12500 is written as 12.500. The price mask is written
// signed: 0xFFFF becomes -1, which the import turns back into 0xFFFF.
bool WriteAll(FILE* f, const WaiterRecord& w) {
  bool ok = std::fprintf(f, "[Kelner]\nNazwa=%s\n", w.name) > 0;
  ok = ok && std::fprintf(f, "Ceny=%d\n", static_cast<int16_t>(w.allowedPrices)) > 0;
  ok = ok && std::fprintf(f, "Rabat=%.3f\n", w.maxDiscount / 1000.0) > 0;
  ok = ok && std::fprintf(f, "Typ=%d\n", w.type) > 0;
  // Rights keys count from 1 and button keys from 0; ImportOperatorFromFile builds the same names,
  // so both must change together.
  for (int n = 1; n <= 9 && ok; ++n) ok = std::fprintf(f, "Uprawnienie%d=%u\n", n, unsigned(w.rights[n - 1])) > 0;
  for (int n = 0; n < kButtonBytes && ok; ++n) ok = std::fprintf(f, "Przyciski%d=%u\n", n, unsigned(w.buttonLayout[n])) > 0;
  return ok;
}

// A whole decimal number in [low, high]; false for anything else.
bool WholeNumber(const char* text, long low, long high, long* out) {
  if (!*text) return false;
  // strtol reports overflow only through errno and never clears it, so it is cleared first. A text
  // such as "12a" leaves end on the 'a' and is refused.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

// Reads one key at a time. found_ counts the keys present and error_ keeps the first bad one, so
// the caller can read everything and judge once at the end.
class ImportFile {
 public:
  explicit ImportFile(const char* path) : path_(path) {}
  // The key's text (up to 255 characters); false when it is missing.
  bool Text(const char* key, char* out) {
    char buffer[256] = {};
    // Only the low 16 bits of the answer count, and zero there means the key was read.
    if ((IniFileValueF(path_, 8, "Kelner", key, "%*s", static_cast<int>(sizeof buffer), buffer) & 0xFFFF) != 0)
      return false;
    // Copies the whole buffer, so out must have room for 256 characters.
    std::memcpy(out, buffer, sizeof buffer);
    return true;
  }
  // A missing key keeps the value; a bad one is named in error_.
  bool Number(const char* key, long low, long high, long* value) {
    char text[256];
    if (!Text(key, text)) return true;
    ++found_;
    if (WholeNumber(text, low, high, value)) return true;
    bad(key, text);
    return false;
  }
  bool Discount(int32_t* value) {
    char text[256];
    if (!Text("Rabat", text)) return true;
    ++found_;
    errno = 0;
    char* end = nullptr;
    // The isfinite test also catches "nan", which both range comparisons would let through. The
    // value becomes thousandths: 1.005 * 1000 gives 1004.9999999999999, and the small addition
    // keeps the cast from cutting it to 1004.
    const double v = std::strtod(text, &end);
    if (!*text || errno || *end || !std::isfinite(v) || v < 0 || v > kLargestDiscount) {
      bad("Rabat", text);
      return false;
    }
    *value = static_cast<int32_t>(v * 1000.0 + 1e-9);
    return true;
  }
  void bad(const char* key, const char* text) {
    if (error_.empty()) error_ = std::string(key) + "=" + std::string(text).substr(0, 40);
  }
  int found_ = 0;
  std::string error_;

 private:
  const char* path_;
};

}  // namespace

int ExportOperatorToFile(const WaiterRecord* line) {
  MESORA_TRACE(-112301);
  // A line without a name is an empty line, here and in the import.
  if (!line || !line->name[0]) {
    ShowMessageBox("uwaga", "W tej linii brak operatora", 0);
    return 1;
  }
  char path[kPathSize];
  char offered[64];
  std::snprintf(offered, sizeof offered, "%.40s.txt", line->name);
  if (HostChooseFileMask(kChooserKind, 2, offered, path, sizeof path) != 0) return 1;
  const std::string aside = std::string(path) + ".tmp";
  FILE* f = std::fopen(aside.c_str(), "wt");
  bool ok = f != nullptr;
  if (f) {
    // fflush must come before fsync, which only reaches data that has already left the stdio
    // buffer. The rename waits for both.
    ok = WriteAll(f, *line) && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    // fclose stands first so that it runs even when writing has failed; its own failure counts
    // too.
    ok = (std::fclose(f) == 0) && ok;
  }
  if (ok) ok = std::rename(aside.c_str(), path) == 0;
  if (!ok) {
    std::remove(aside.c_str());
    ShowMessageBoxF("uwaga", "Nie można zapisać pliku:\n%s"_mz, 0, path);
    return 1;
  }
  return 0;
}

int ImportOperatorFromFile(WaiterRecord* line, const WaiterRecord* importer) {
  MESORA_TRACE(-112302);
  if (!line) return 1;
  if (line->name[0]) {
    ShowMessageBox("uwaga", "W tej linii jest już operator"_mz, 0);
    return 1;
  }
  if (HostDenyWithoutRight(kOperatorsRightArea, kOperatorsRightAction)) {
    ShowMessageBox("uwaga", "Brak uprawnień do definiowania operatorów."_mz, 0);
    return 1;
  }
  char path[kPathSize];
  if (HostChooseFileMask(kChooserKind, 1, "*.txt", path, sizeof path) != 0) return 1;
  // Missing keys are not errors, so without this probe an unreadable file would be reported as one
  // holding no operator.
  if (FILE* probe = std::fopen(path, "rt")) {
    std::fclose(probe);
  } else {
    ShowMessageBoxF("uwaga", "Nie można odczytać pliku:\n%s"_mz, 0, path);
    return 1;
  }
  // All values go into a copy; the line itself is assigned only after the last refusal.
  WaiterRecord w = *line;
  ImportFile file(path);
  char text[256];
  if (file.Text("Nazwa", text)) {
    ++file.found_;
    std::snprintf(w.name, sizeof w.name, "%.40s", text);
  }
  // Number works on long, so the values are range-checked before they are narrowed to the record's
  // fields. PalmPIN is accepted when present, although WriteAll writes no such key.
  long type = w.type, prices = w.allowedPrices, pin = w.handheldPin;
  file.Number("Typ", 0, kOperatorCook, &type);
  // The range takes both the signed and the unsigned form of 16 bits: -1 and 65535 both end as
  // 0xFFFF.
  file.Number("Ceny", -32768, 65535, &prices);
  file.Number("PalmPIN", 0, 2147483647, &pin);
  file.Discount(&w.maxDiscount);
  for (int n = 1; n <= 9; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "Uprawnienie%d", n);
    // Starting from the present value means a missing key writes the same value back.
    long v = w.rights[n - 1];
    file.Number(key, 0, 65535, &v);
    w.rights[n - 1] = static_cast<uint16_t>(v);
  }
  for (int n = 0; n < kButtonBytes; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "Przyciski%d", n);
    long v = w.buttonLayout[n];
    file.Number(key, 0, 255, &v);
    w.buttonLayout[n] = static_cast<uint8_t>(v);
  }
  if (file.found_ == 0 || !w.name[0]) {
    ShowMessageBoxF("uwaga", "Plik nie zawiera operatora (sekcja [Kelner] z nazwą):\n%s"_mz, 0, path);
    return 1;
  }
  if (!file.error_.empty()) {
    ShowMessageBoxF("uwaga", "Błędna wartość w pliku operatora: %s"_mz, 0, file.error_.c_str());
    return 1;
  }
  w.type = static_cast<int16_t>(type);
  w.allowedPrices = static_cast<uint16_t>(prices);
  w.handheldPin = static_cast<int32_t>(pin);
  // Nobody hands out more than he holds.
  if (importer) {
    bool beyond = w.type == kOperatorManager && importer->type != kOperatorManager;
    // Finds bits set in the file but not in the importer's word: 0x0003 against 0x0001 leaves
    // 0x0002, so the file is refused.
    for (int n = 0; n < 9; ++n) beyond = beyond || (w.rights[n] & ~importer->rights[n]) != 0;
    if (beyond) {
      ShowMessageBox("uwaga", "Plik nadaje typ lub uprawnienia, których nie możesz przyznać."_mz, 0);
      return 1;
    }
  }
  CKelner operators;
  // A number in the file is not read. The operator is only placed in the line here, not stored.
  w.number = static_cast<int16_t>(operators.FindOperatorByNumber(nullptr, -1));
  *line = w;
  return 0;
}

}  // namespace mesora
