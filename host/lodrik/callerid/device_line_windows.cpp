// The forms of a device's line in a window: the office exchange's network
// address (a field, the port it listens on shown beside) and the serial
// port's parameters (a drop-down a word).
#include "host/lodrik/callerid/device_line_windows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr std::size_t kAddressSize = 41;  // 40 characters and the end
constexpr std::size_t kPortAt = 41;

// A host name or an IP address: letters, digits, dots, hyphens and the
// colons of IPv6; nothing that could split the stored settings line.
bool AddressText(const std::string& text) {
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':'))
      return false;
  return true;
}

std::string Trimmed(const char* text, std::size_t size) {
  std::string s(text, strnlen(text, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

void Warn(const std::string& utf8) { ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, utf8), 0x3C008, 0); }

// One word of the serial line: its label, its options and the word each
// option stands for. A word no option stands for shows the first option.
struct SerialWord {
  const char* label;
  std::vector<const char*> options;
  std::vector<int16_t> words;
};

const SerialWord kSerialWords[5] = {
    {"Prędkość:",
     {"domyślna (9600)", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
     {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"Bity danych:", {"8", "7"}, {1, 2}},
    {"Bity stopu:", {"1", "2"}, {1, 2}},
    {"Parzystość:", {"brak", "parzysta", "nieparzysta"}, {1, 2, 3}},
    {"Sterowanie przepływem:", {"brak", "sprzętowe"}, {1, 2}},
};

uint16_t OptionOf(const SerialWord& w, int16_t word) {
  for (std::size_t i = 1; i < w.words.size(); ++i)
    if (w.words[i] == word) return static_cast<uint16_t>(i);
  return 0;
}

}  // namespace

int EditNetworkAddressInWindow(void* record) {
  if (!record) return 0;
  auto* bytes = static_cast<uint8_t*>(record);
  uint16_t port = 0;
  std::memcpy(&port, bytes + kPortAt, sizeof port);
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Adres sieciowy centrali");
  t.width = 56;
  t.controls.push_back(HostLabel(0x4690, 2, 1, 10, "Adres:"));
  t.controls.push_back(HostTextField(0x4691, 12, 1, 42, static_cast<int>(kAddressSize - 1)));
  t.controls.push_back(HostLabel(0x4692, 2, 2, 52, "Port: " + std::to_string(port)));
  t.controls.push_back(HostButton(dialogs::kOk, 2, 4, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 4, 12, 1, "Anuluj", 0x1B));
  t.height = 6;
  std::vector<char> form(kAddressSize, 0);
  std::memcpy(form.data(), bytes, strnlen(reinterpret_cast<const char*>(bytes), kAddressSize - 1));
  for (;;) {
    if (RunDialogTemplate(t, form.data(), nullptr) != dialogs::kOk) return 0;
    const std::string address = Trimmed(form.data(), kAddressSize - 1);
    if (!AddressText(address)) {
      Warn("Nieprawidłowy adres: wpisz nazwę komputera lub adres IP.");
      continue;
    }
    std::memset(bytes, 0, kAddressSize);
    std::memcpy(bytes, address.data(), address.size());
    return 1;
  }
}

int EditSerialParamsInWindow(int16_t* words, int mask) {
  if (!words) return 0;
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, "Parametry portu szeregowego");
  t.width = 50;
  std::vector<int> shown;  // the words the form holds, in its order
  int y = 1;
  for (int i = 0; i < 5; ++i) {
    if (!(mask & (1 << i))) continue;
    const SerialWord& w = kSerialWords[i];
    t.controls.push_back(HostLabel(0x46A0 + 2 * i, 2, y, 24, w.label));
    std::string options;
    for (const char* o : w.options) options += std::string(o) + "\n";
    TemplateControl choice = HostButton(0x46A1 + 2 * i, 27, y, 20, 1, options);
    choice.type = templates::kDropDown;
    t.controls.push_back(choice);
    shown.push_back(i);
    ++y;
  }
  if (shown.empty()) return 0;
  t.controls.push_back(HostButton(dialogs::kOk, 2, y + 1, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, y + 1, 12, 1, "Anuluj", 0x1B));
  t.height = static_cast<uint16_t>(y + 3);
  std::vector<uint16_t> form(shown.size(), 0);
  for (std::size_t n = 0; n < shown.size(); ++n) form[n] = OptionOf(kSerialWords[shown[n]], words[shown[n]]);
  const std::vector<uint16_t> before = form;
  if (RunDialogTemplate(t, form.data(), nullptr) != dialogs::kOk) return 0;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const SerialWord& w = kSerialWords[shown[n]];
    if (form[n] != before[n] && form[n] < w.words.size()) words[shown[n]] = w.words[form[n]];
  }
  return 1;
}

}  // namespace lodrik
