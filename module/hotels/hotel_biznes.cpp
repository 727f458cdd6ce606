// Biznes Hotel (kind 5): the guests in "Meldunki.xml" (read as lines, as
// the hotel writes them) and the credits in "plik.xml", which is written
// whole as "plik2.xml" and renamed over the old one: a cut write leaves
// the credits the hotel has not taken yet as they were.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_files.h"
#include "module/core/log.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kRoutine = "CHotelDialog::SendToBiznesHotel";
constexpr int kModuleCodePage = 1, kWindowsCodePage = 3;
constexpr int kLineRoom = 257;  // lines of at most 256 characters

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The rest of the line after the tag, cut at the closing tag.
std::string TagText(const std::string& line, const char* open, const char* close) {
  std::string rest = line.substr(line.find(open) + std::strlen(open));
  const size_t end = rest.find(close);
  if (end != std::string::npos) rest.resize(end);
  return rest;
}

bool BeginsWithTag(const std::string& line, const char* tag) {
  const std::string t = Trimmed(line);
  const size_t n = std::strlen(tag);
  if (t.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(t[i])) != tag[i]) return false;
  return true;
}

}  // namespace

int CHotelDialog::ReadBiznesGuests() {
  MESORA_TRACE(-292960);
  count = 0;
  const std::string folder = HotelFolderPath(config);
  if (folder.empty()) return 1;
  void* reader = HostOpenTextReader((folder + "/Meldunki.xml").c_str(), kWindowsCodePage);
  if (!reader) return 1;
  HotelReservationRecord entry{};
  char line[kLineRoom];
  for (int length; (length = HostReadTextLine(reader, line, kLineRoom, kModuleCodePage)) >= 0;) {
    const std::string text(line);
    if (text.find("<pokoj>") != std::string::npos) {
      entry.room = std::atoi(TagText(text, "<pokoj>", "</pokoj>").c_str());
    } else if (text.find("<kontrahent>") != std::string::npos) {
      PutText(entry.guest, Trimmed(TagText(text, "<kontrahent>", "</kontrahent>")).c_str());
    } else if (text.find("<goscie>") != std::string::npos) {
      PutText(entry.persons, Trimmed(TagText(text, "<goscie>", "</goscie>")).c_str());
    } else if (text.find("</meldunek>") != std::string::npos) {
      // A stay without a room number cannot be charged: not offered.
      if (entry.room > 0 && entry.room <= 9999) {
        if (static_cast<size_t>(count) == reservations.size()) reservations.resize(reservations.size() * 2 + 1);
        reservations[static_cast<size_t>(count++)] = entry;
      } else {
        ModuleLogStepF("CHotelDialog::ReadBiznesGuests", false, "meldunek bez numeru pokoju pominięty"_mz);
      }
      entry = HotelReservationRecord{};
    }
  }
  HostCloseTextReader(reader);
  return 0;
}

const char* CHotelDialog::HandleEvent22(int row) {
  MESORA_TRACE(-292962);
  if (row < 0 || row >= count) return nullptr;
  const HotelReservationRecord& r = reservations[static_cast<size_t>(row)];
  rowText_ = TextPrintf("%d\r%s\r%s", static_cast<int>(r.room), r.persons, r.guest);
  return rowText_.c_str();
}

int CHotelDialog::SendToBiznesHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                    int interactive) {
  MESORA_TRACE(-292961);
  const std::string folder = ReadyHotelFolder(config, kRoutine);
  if (folder.empty()) return kHotelFailed;
  const std::string credits = folder + "/plik.xml", aside = folder + "/plik2.xml";
  // The configuration's test: the guests readable and the credits' file
  // writable beside the real one; no credit is written.
  if (!bill) {
    const bool readable = ReadBiznesGuests() == 0;
    const bool writable = ReplaceFileWhole(aside, "", aside + ".tmp");
    std::error_code ec;
    std::filesystem::remove(aside, ec);
    return readable && writable ? kHotelCharged : kHotelFailed;
  }
  // 1. The room: a guest of "Meldunki.xml", else the number typed.
  if (interactive) {
    int room = 0;
    if (ReadBiznesGuests() == 0) {
      int16_t row = 0;
      chooserRow_ = 0;
      if (RunScreen(kBiznesChooserTemplate, &row, 2) != dialogs::kOk || row < 0 || row >= count)
        return kHotelCancelled;
      room = reservations[static_cast<size_t>(row)].room;
    } else {
      room = HostNumberPad("Podaj numer pokoju", 9999, 0, bill->NrPokoju);
      if (room < 1) return kHotelCancelled;
    }
    bill->NrPokoju = static_cast<int16_t>(room);
  }
  // 2-3. The credit after every credit not taken yet, in one wrapping pair.
  const VatGroupSums groups = SumVatGroups(lists, counts);
  std::string text = "<kredyty>\n", old;
  if (ReadWholeFile(credits, &old)) {
    for (std::string line : SplitKeepingEndings(old)) {
      if (BeginsWithTag(line, "<kredyty>") || BeginsWithTag(line, "</kredyty>")) continue;
      if (line.back() != '\n') line += '\n';
      text += line;
    }
  }
  text += TextPrintf("<kredyt>\n<pokoj>%d</pokoj>\n<pozycje>\n", static_cast<int>(bill->NrPokoju));
  static const char* const kSymbols[VatGroupSums::kGroups] = {"23", "8", "0", "zw", "?"};
  for (int g = 0; g < VatGroupSums::kGroups; ++g) {
    const double sum = groups.sums[g] / 10000.0;
    if (sum > -0.00001 && sum < 0.00001) continue;
    text += TextPrintf("<poz>\n<kwota>%.2f</kwota>\n<vat>%s</vat>\n</poz>\n", sum, kSymbols[g]);
  }
  text += "</pozycje>\n</kredyt>\n</kredyty>\n";
  if (!ReplaceFileWhole(credits, text, aside)) {
    ModuleLogLine(kRoutine, "zapis", aside.c_str(), false);
    return kHotelFailed;
  }
  return kHotelCharged;
}

}  // namespace mesora
