// DM Plaza (kind 3): numbered request and answer files in the exchange
// folder: the room and the bill's value ('p'), the guest's account ('o'),
// the bill's VAT groups ('r') and the hotel's acceptance ('z'). A request
// is written under its 'x' name and renamed into place when whole.
//
// The waits for the answers are bounded ("DMPlazaCzekanieMs" of section
// "Gastro", default 60 s; checked every "DMPlazaSprawdzanieMs", default
// 300 ms) and the operator may break them off. Only the configuration's
// test (no bill) honours a file "test" (no waiting for answers): a real
// bill is never taken as charged without the hotel's "OK".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_files.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kRoutine = "CHotelDialog::SendToDMPlaza";
constexpr int kYesNo = 0x2009, kYes = 0x5009;
constexpr size_t kPersonLength = 35;

int SettingMs(const char* key, int fallback, int low, int high) {
  int value = fallback;
  if ((IniFileCall(1, "Gastro", key, "%d", &value) & 0xFFFF) != 0) return fallback;
  return value < low ? low : value > high ? high : value;
}

class Exchange {
 public:
  Exchange(const std::string& folder, int identDok) : folder_(folder) {
    const long number = std::labs(static_cast<long>(identDok)) % 100000;
    const int station = static_cast<int>(std::abs(*HostWorkstationNumber()) % 100);
    std::snprintf(stem_, sizeof stem_, "%05ld%02d.dat", number, station);
  }
  std::string Path(char letter) const { return folder_ + "/" + letter + stem_; }
  void RemoveExchanged() const {
    std::error_code ec;
    for (const char letter : {'p', 'r', 'o', 'z'}) std::filesystem::remove(Path(letter), ec);
  }
  // A request written under its 'x' name and renamed to `letter`.
  bool Put(char letter, const std::string& text) const { return ReplaceFileWhole(Path(letter), text, Path('x')); }
  // Waits for the answer file: its content, or false on the operator's
  // break or when the wait is over.
  bool Await(char letter, std::string* text) const {
    const int waitMs = SettingMs("DMPlazaCzekanieMs", 60000, 0, 3600000);
    const int stepMs = SettingMs("DMPlazaSprawdzanieMs", 300, 1, 5000);
    HostProgressBegin("uwaga", 0, 0);
    HostShowStatusText("Oczekiwanie na odpowiedź z programu hotelowego"_mz);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool got = false;
    for (int step = 1;; ++step) {
      if (ReadWholeFile(Path(letter), text)) {
        got = true;
        break;
      }
      HostProgressSetPosition(step);
      if (HostProgressCancelled(0)) {
        ModuleLogStepF(kRoutine, false, "przerwano oczekiwanie na %s", Path(letter).c_str());
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ModuleLogStepF(kRoutine, false, "brak odpowiedzi %s w %d ms", Path(letter).c_str(), waitMs);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    HostProgressEnd(0);
    return got;
  }

 private:
  std::string folder_;
  char stem_[32] = {};
};

std::string FirstLine(const std::string& text, size_t* next) {
  size_t end = text.find('\n');
  if (end == std::string::npos) end = text.size();
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (next) *next = end < text.size() ? end + 1 : end;
  return line;
}

std::string TrimmedText(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

int CHotelDialog::SendToDMPlaza(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                int interactive) {
  MESORA_TRACE(-292950);
  const std::string folder = ReadyHotelFolder(config, kRoutine);
  if (folder.empty()) return kHotelFailed;
  // 1. The bill (the configuration's test: a test bill) and its room.
  OrderHeaderRecord testBill{};
  const bool test = !bill;
  if (test) {
    testBill.NrZamowienia = 123;
    testBill.Wartosc = 234500;
    bill = &testBill;
  }
  const bool testMode = test && FileExists(folder + "/test");
  if (!test && FileExists(folder + "/test"))
    ModuleLogStep(kRoutine, false, "plik \"test\" pominięty: rachunek czeka na odpowiedź programu hotelowego"_mz);
  if (interactive || test) {
    const int room = HostNumberPad("Podaj numer pokoju", 9999, 0, bill->NrPokoju);
    if (room < 1) return kHotelCancelled;
    bill->NrPokoju = static_cast<int16_t>(room);
  }
  // 2. The VAT groups.
  const VatGroupSums groups = SumVatGroups(lists, counts);
  // 3. The first request.
  const Exchange files(folder, bill->IdentDok);
  files.RemoveExchanged();
  const auto fail = [&] {
    files.RemoveExchanged();
    return kHotelFailed;
  };
  if (!files.Put('p', TextPrintf("%04d%012.2f\n", static_cast<int>(bill->NrPokoju), bill->Wartosc / 10000.0))) {
    ModuleLogLine(kRoutine, "zapis", files.Path('x').c_str(), false);
    return fail();
  }
  // 4. The guest's account, the person confirmed.
  long account = 0;
  std::string shown;
  if (!testMode) {
    std::string answer;
    if (!files.Await('o', &answer)) return fail();
    std::error_code ec;
    std::filesystem::remove(files.Path('o'), ec);
    size_t next = 0;
    const std::string first = FirstLine(answer, &next);
    const std::string second = next < answer.size() ? FirstLine(answer.substr(next), nullptr) : std::string();
    if (first.size() <= kPersonLength) {
      ModuleLogStepF(kRoutine, false, "odpowiedź bez numeru konta (%zu znaków)"_mz, first.size());
      return fail();
    }
    char* end = nullptr;
    account = std::strtol(first.c_str() + kPersonLength, &end, 10);
    if (end == first.c_str() + kPersonLength) {
      ModuleLogStep(kRoutine, false, "odpowiedź bez numeru konta"_mz);
      return fail();
    }
    for (const std::string* line : {&first, &second})
      shown += FromWindows1250(TrimmedText(line->substr(0, kPersonLength))) + "\n";
    // Unattended (a handheld's bill) the waiter named the room already.
    if (interactive && ShowMessageBox("Potwierdź osobę"_mz, shown.c_str(), kYesNo) != kYes) return fail();
  }
  // 5. The bill's description: the person.
  if (!test) {
    std::string description = testMode ? std::string() : shown;
    for (char& c : description)
      if (c == '\n' || c == '\r') c = ' ';
    PutText(bill->Opis, TrimmedText(description).c_str());
  }
  // 6. The second request.
  const double a = groups.sums[VatGroupSums::kA] / 10000.0, b = groups.sums[VatGroupSums::kB] / 10000.0,
               c = groups.sums[VatGroupSums::kC] / 10000.0, d = groups.sums[VatGroupSums::kD] / 10000.0,
               e = groups.sums[VatGroupSums::kE] / 10000.0;
  if (!files.Put('r', TextPrintf("%04d%08ld%012.2f%012.2f%012.2f%012.2f%012.2f%02d\n\n",
                                 static_cast<int>(bill->NrPokoju), account, a, b, c, e, d, groups.several ? 1 : 0))) {
    ModuleLogLine(kRoutine, "zapis", files.Path('x').c_str(), false);
    return fail();
  }
  if (testMode) return kHotelCharged;
  // 7. The hotel's acceptance.
  std::string accepted;
  if (!files.Await('z', &accepted) || FirstLine(accepted, nullptr).rfind("OK", 0) != 0) {
    if (!accepted.empty()) ModuleLogStepF(kRoutine, false, "odmowa: %s", FirstLine(accepted, nullptr).c_str());
    return fail();
  }
  files.RemoveExchanged();
  return kHotelCharged;
}

}  // namespace mesora
