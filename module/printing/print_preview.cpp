#include "module/printing/print_preview.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/printing/phrase_dictionary.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_template.h"
#include "module/printing/printer_models.h"
#include "module/printer_settings/printer_record.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {

constexpr size_t kMaxLine = 2047;
constexpr int kVisibleRows = 20;

class ViewerWindow : public WDialogBase {
 public:
  explicit ViewerWindow(const CViewFileGastro& viewer) : viewer_(viewer) {}
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
  }
  int Event(short id, short event) {
    MESORA_TRACE(-41110);
    if (event != dialogs::kCommand) return dialogs::kDefault;
    const int count = viewer_.LineCount();
    switch (id) {
      case 16642: case 0x4800: position_ -= 10; break;
      case 16643: case 0x5000: position_ += 10; break;
      case 16641: case 0x4900: position_ = 0; break;
      case 16644: case 0x5100: position_ = count - kVisibleRows; break;
      default: return dialogs::kDefault;
    }
    if (position_ > count - 1) position_ = count - 1;
    if (position_ < 0) position_ = 0;
    return 16640;  // the list, redrawn
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&] { return Slot(slot, a, b); });
  }
  intptr_t Slot(int slot, short a, short b) {
    if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
    if (a == -1) return viewer_.LineCount() - position_;
    if (a < 0 || position_ + a >= viewer_.LineCount()) return 0;
    row_ = viewer_.Row(position_ + a);
    return reinterpret_cast<intptr_t>(row_.c_str());
  }
  int Position() const { return position_; }

 private:
  const CViewFileGastro& viewer_;
  int position_ = 0;
  std::string row_;
};

}  // namespace

bool CViewFileGastro::LoadFile(const char* path) {
  MESORA_TRACE(-41111);
  lines_.clear();
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      lines_.push_back(line);
      line.clear();
      continue;
    }
    line += static_cast<char>(c);
    if (line.size() == kMaxLine) {
      lines_.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines_.push_back(line);
  std::fclose(f);
  return true;
}

std::string CViewFileGastro::RestorePolishLetters(const std::string& text) const {
  static const char kLower[9] = {'\x86', '\x8D', '\x91', '\x92', '\xA4', '\xA2', '\x9E', '\xA6', '\xA7'};
  static const char kUpper[9] = {'\x8F', '\x95', '\x90', '\x9C', '\xA5', '\xA3', '\x98', '\xA0', '\xA1'};
  std::string out = text;
  if (!printer_) return out;
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 9; ++i) {
      const std::string seq = ResolvedEscapeText(set ? printer_->upperSequences[i] : printer_->lowerSequences[i], 21);
      if (seq.empty()) continue;
      for (size_t at = out.find(seq); at != std::string::npos; at = out.find(seq, at + 1))
        out.replace(at, seq.size(), 1, set ? kUpper[i] : kLower[i]);
    }
  return out;
}

std::string CViewFileGastro::Row(int row) const {
  if (row < 0 || row >= LineCount()) return "";
  std::string s = lines_[static_cast<size_t>(row)];
  std::vector<uint8_t> bytes(s.begin(), s.end());
  bytes.resize(static_cast<size_t>(StripControlCodes(bytes.data(), static_cast<int>(bytes.size()))));
  s.assign(bytes.begin(), bytes.end());
  const int standard = printer_ ? printer_->polishStandard : 1;
  if (standard == 5) {
    std::string plain;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\b') {
        ++i;  // the mark after it goes too
        continue;
      }
      plain += s[i];
    }
    s = plain;
  } else if (standard == 6) {
    s = RestorePolishLetters(s);
  } else if (standard != 0 && standard != 1) {
    int from = standard == 2 ? trubek::kLatin2 : standard == 3 ? trubek::kWindows1250
               : standard == 4 ? trubek::kIso88592 : standard == 7 ? trubek::kUtf8 : standard;
    if (standard == 7 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    std::vector<char> out(s.size() * 2 + 8);
    const int n = HostConvertCodePage(from, trubek::kMazovia, s.data(), static_cast<int>(s.size()), out.data(),
                                      static_cast<int>(out.size()));
    if (n >= 0) s.assign(out.data(), static_cast<size_t>(n));
  }
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return s;
}

bool CViewFileGastro::SaveLines(const char* path) const {
  MESORA_TRACE(-41112);
  FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return false;
  bool ok = true;
  for (const auto& l : lines_) ok = ok && std::fwrite(l.data(), 1, l.size(), f) == l.size() && std::fputc('\n', f) != EOF;
  return std::fclose(f) == 0 && ok;
}

int CViewFileGastro::Run(int templateId) {
  MESORA_TRACE(-41113);
  ViewerWindow window(*this);
  uint16_t row = 0;
  const int answer = RunDialogWithSlots(&window, templateId, &row, 2);
  return answer == 20481 || answer == dialogs::kOk ? window.Position() : -1;
}

int PreviewTextFile(const char* path) {
  MESORA_TRACE(-41148);
  CViewFileGastro viewer(nullptr);
  if (!viewer.LoadFile(path)) return -1;
  return viewer.Run(31962);
}

int ChooseKitchenPrinters(int role, int alwaysAsk, int presetMask) {
  MESORA_TRACE(-41114);
  CDrukarki holder;
  LocalPrinterRecord records[kPrinterCount];
  const int defaults = PrintersWithRole(holder, records, role);
  uint16_t mask = static_cast<uint16_t>(presetMask == -1 ? defaults : presetMask);
  if (!alwaysAsk && CountPrintersInMask(defaults) == 1) return mask;
  std::vector<std::string> names;
  for (int p = 0; p < kPrinterCount; ++p) names.emplace_back(records[p].name, strnlen(records[p].name, sizeof records[p].name));
  WiadomoscDoKuchni chooser(1, names, 0x0FFF, mask);
  return chooser.Run(nullptr);
}

}  // namespace mesora
