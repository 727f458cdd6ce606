// The text input box in a window: one field under the caller's title, OK
// and "Anuluj". Headless the box answers from its queue instead.
#include "host/lodrik/widgets/input_box_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "hostapi/dialogs.h"

namespace lodrik {

namespace {
constexpr int kField = 0x4611;
constexpr int kMostShown = 40;  // the field's width in cells; a longer text scrolls
}  // namespace

std::optional<std::string> InputBoxInWindow(const char* title, const std::string& shown, int length) {
  if (length <= 0) return std::nullopt;
  const int width = std::clamp(length, 12, kMostShown);
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = title ? title : "";
  t.width = static_cast<uint16_t>(std::max(width + 4, 32));
  t.controls.push_back(HostTextField(kField, 2, 1, width, length));
  const int half = (t.width - 6) / 2;
  t.controls.push_back(HostButton(dialogs::kOk, 2, 3, half, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 4 + half, 3, half, 1, "Anuluj", 0x1B));
  t.height = 5;
  std::vector<char> record(static_cast<size_t>(length) + 8, 0);
  std::memcpy(record.data(), shown.data(), std::min(shown.size(), static_cast<size_t>(length)));
  HostDialogOptions options;
  options.scripted = false;  // headless scripts answer the box from its queue
  if (RunDialogTemplate(t, record.data(), nullptr, options) != dialogs::kOk) return std::nullopt;
  record[static_cast<size_t>(length)] = 0;
  std::string text = record.data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace lodrik
