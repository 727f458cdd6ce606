// The kitchen's stored texts: the phrase dictionary's file (WYRAZY.INI)
// and the pagers' settings (section CallUser, the input's first three
// lines as its three keys). What is read stays inside its fields and
// pages, and what is written back reads the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/kitchen/pager.h"
#include "module/printing/phrase_dictionary.h"

namespace {

void CheckDictionary(mesora::SlownikNapisow& d) {
  for (int g = 0; g < mesora::kDictionaryGroups; ++g) {
    const mesora::GrupaSlownika& group = d.Group(g);
    if (group.name.empty() || group.name.size() > mesora::kMaxGroupName + 1) __builtin_trap();
    const size_t n = group.phrases.size();
    if (n < mesora::kPhrasesPerPage || n % mesora::kPhrasesPerPage ||
        n > mesora::kMaxStoredPhrases + mesora::kPhrasesPerPage)
      __builtin_trap();
    for (const std::string& p : group.phrases)
      if (p.empty() || p.size() > 2 * mesora::kMaxPhrase + 1) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = FuzzDataFolder("kitchen-texts");
  const std::string input(reinterpret_cast<const char*>(data), size);
  {
    FILE* f = std::fopen((folder + "/WYRAZY.INI").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::vector<std::string> before;
  {
    mesora::SlownikNapisow d;
    CheckDictionary(d);
    for (int g = 0; g < mesora::kDictionaryGroups; ++g)
      for (size_t i = 0; i < d.Group(g).phrases.size(); ++i) before.push_back(d.Phrase(g, static_cast<int>(i)));
    d.SaveAll();
  }
  {
    // Saved (a count mended at most), the dictionary reads the same.
    mesora::SlownikNapisow again;
    CheckDictionary(again);
    std::vector<std::string> after;
    for (int g = 0; g < mesora::kDictionaryGroups; ++g)
      for (size_t i = 0; i < again.Group(g).phrases.size(); ++i) after.push_back(again.Phrase(g, static_cast<int>(i)));
    const size_t n = std::min(before.size(), after.size());
    for (size_t i = 0; i < n; ++i)
      if (!before[i].empty() && before[i] != after[i]) __builtin_trap();
  }

  const char* keys[] = {"Typ", "Syscall", "Syscall5010"};
  size_t at = 0;
  for (const char* key : keys) {
    const size_t end = input.find('\n', at);
    const std::string value = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (value.find('\r') == std::string::npos) mesora::IniFileCall(2, "CallUser", key, "%s", value.c_str());
    if (end == std::string::npos) break;
    at = end + 1;
  }
  mesora::PagerSettingsRecord s, t;
  mesora::ReadPagerSettings(&s);
  if (s.group < 0 || s.group > 69 || s.customerPort < 0 || s.waiterPort < 0 || s.customerNetwork < 0 ||
      s.customerNetwork > 1 || s.waiterNetwork < 0 || s.waiterNetwork > 1)
    __builtin_trap();
  for (const char* text : {s.customerAddress, s.waiterAddress})
    if (!std::memchr(text, 0, 41)) __builtin_trap();
  if (!std::memchr(s.displayText, 0, sizeof s.displayText)) __builtin_trap();
  // Written and read again, the settings hold their values.
  if (mesora::WritePagerSettings(&s) != 0) __builtin_trap();
  if (!mesora::ReadPagerSettings(&t) || std::memcmp(&s, &t, sizeof s) != 0) __builtin_trap();
  return 0;
}
