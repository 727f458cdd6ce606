// The host's small dialogs of the printer settings: a chooser of one row
// among rows the caller gives, the address of a TCP/IP device, the six
// serial-port words, the system printer's print options, and the layouts
// of the non-fiscal documents with their sample documents. They are host
// templates run by the dialog runtime: a script drives them headless as
// any dialog, a person in a window.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {

constexpr int kChooserList = 0x4600;
constexpr int kEntryFirst = 0x4610;

TemplateControl TextField(int id, int x, int y, int width, int length) { return HostTextField(id, x, y, width, length); }

TemplateControl NumberField(int id, int x, int y, int low, int high) {
  TemplateControl c = TextField(id, x, y, 8, 0);
  FieldFormat f;
  f.kind = templates::kNumber16;
  f.flags = templates::kNumberFieldFlag;
  f.hasLimits = true;
  f.low = low;
  f.high = high;
  c.format = f;
  return c;
}

void AddButtons(DialogTemplate* t, int y) {
  t->controls.push_back(HostButton(dialogs::kOk, 2, y, 12, 1, "OK", 0x0D));
  t->controls.push_back(HostButton(dialogs::kCancel, 16, y, 12, 1, "Anuluj", 0x1B));
  t->height = static_cast<uint16_t>(y + 2);
}

// A form of labelled fields over a record; true when ended with OK (the
// record then holds what was entered).
struct FormRow {
  const char* label;  // UTF-8
  TemplateControl field;
};
bool RunForm(const char* titleUtf8, std::vector<FormRow> rows, void* record) {
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, titleUtf8);
  t.width = 60;
  int y = 1;
  for (FormRow& r : rows) {
    t.controls.push_back(HostLabel(kEntryFirst + 2 * (y - 1), 2, y, 26, r.label));
    r.field.x = 30;
    r.field.y = static_cast<int16_t>(y);
    r.field.id = static_cast<uint16_t>(kEntryFirst + 2 * (y - 1) + 1);
    t.controls.push_back(r.field);
    ++y;
  }
  AddButtons(&t, y + 1);
  return RunDialogTemplate(t, record, nullptr) == dialogs::kOk;
}

}  // namespace

int HostChooseListRow(const char* title, const char* columns, WDialogBase* rows, int slot, int start) {
  if (!rows) return -1;
  const intptr_t count = rows->HandleSlot(slot, -1, 0);
  if (count <= 0) return -1;
  DialogTemplate t;
  t.id = kChooserTemplate;
  t.title = title ? title : "";
  t.width = 70;
  TemplateControl list;
  list.type = templates::kArea;
  list.group = templates::kDataGroupBit;
  list.id = kChooserList;
  list.caption = columns ? columns : "";
  list.x = 1;
  list.y = 1;
  list.width = 68;
  list.height = 16;
  t.controls.push_back(list);
  AddButtons(&t, 18);
  uint16_t row = static_cast<uint16_t>(std::clamp<intptr_t>(start, 0, count - 1));
  const int answer = RunDialogTemplateWithRows(t, &row, nullptr, {HostThunk{rows, slot}});
  return answer == dialogs::kOk && row < count ? row : -1;
}

int HostAddressDialog(char* address, int size, int16_t* port) {
  if (!address || size <= 0 || !port) return -1;
#pragma pack(push, 1)
  struct {
    char address[41];
    int16_t port;
  } r{};
#pragma pack(pop)
  std::strncpy(r.address, address, std::min<size_t>(sizeof r.address - 1, static_cast<size_t>(size)));
  r.port = *port;
  if (!RunForm("Adres urządzenia TCP/IP",
               {{"Adres IP lub nazwa:", TextField(0, 0, 0, 28, 40)}, {"Port TCP:", NumberField(0, 0, 0, 0, 32767)}},
               &r))
    return -1;
  r.address[sizeof r.address - 1] = 0;
  std::snprintf(address, static_cast<size_t>(size), "%s", r.address);
  *port = r.port;
  return 0;
}

int HostSerialPortDialog(int16_t* words) {
  if (!words) return -1;
  int16_t r[6];
  std::memcpy(r, words, sizeof r);
  if (!RunForm("Ustawienia portu szeregowego",
               {{"Szybkość (0 = 9600):", NumberField(0, 0, 0, 0, 9)},
                {"Bity danych (2 = 7):", NumberField(0, 0, 0, 0, 2)},
                {"Bity stopu (2 = dwa):", NumberField(0, 0, 0, 0, 2)},
                {"Parzystość (2 p., 3 np.):", NumberField(0, 0, 0, 0, 3)},
                {"Sterowanie przepływem:", NumberField(0, 0, 0, 0, 2)},
                {"Opcje portu:", NumberField(0, 0, 0, -32768, 32767)}},
               r))
    return -1;
  std::memcpy(words, r, sizeof r);
  return 0;
}

int HostWindowsPrinterOptions(uint8_t* block) {
  if (!block) return -1;
  // The font of a page drawn for the printer: its size in points (the
  // int16 at 16) and its face (the text at 18).
#pragma pack(push, 1)
  struct {
    int16_t size;
    char face[30];
  } r{};
#pragma pack(pop)
  std::memcpy(&r, block + 16, sizeof r);
  r.face[sizeof r.face - 1] = 0;
  if (!RunForm("Parametry wydruku graficznego",
               {{"Rozmiar czcionki (pkt):", NumberField(0, 0, 0, 0, 72)}, {"Krój czcionki:", TextField(0, 0, 0, 28, 29)}},
               &r))
    return -1;
  std::memcpy(block + 16, &r, sizeof r);
  return 0;
}

namespace {

// A document layout: its title and the blank lines after the header.
#pragma pack(push, 1)
struct DocumentLayout {
  char title[41];
  int16_t blankLines;
};
#pragma pack(pop)

// The layouts of receipts (0), invoices (2) and WZ (4) this host keeps.
std::array<DocumentLayout, 5>& Layouts() {
  static std::array<DocumentLayout, 5> layouts{};
  return layouts;
}

bool KnownLayout(int kind) { return kind == 0 || kind == 2 || kind == 4; }

// The kind's own title (UTF-8).
const char* DefaultTitle(int group) {
  return group == 2 ? "FAKTURA VAT" : group == 4 ? "WYDANIE ZEWNĘTRZNE WZ" : "PARAGON NIEFISKALNY";
}

}  // namespace

int HostDocumentLayoutDialog(int kind, int width) {
  if (!KnownLayout(kind)) return -1;
  DocumentLayout r = Layouts()[static_cast<size_t>(kind)];
  const std::string title = Format("Układ dokumentu (szerokość %d)", width);
  if (!RunForm(title.c_str(), {{"Tytuł dokumentu:", TextField(0, 0, 0, 28, 40)}, {"Puste linie:", NumberField(0, 0, 0, 0, 9)}},
               &r))
    return -1;
  r.title[sizeof r.title - 1] = 0;
  Layouts()[static_cast<size_t>(kind)] = r;
  return 0;
}

int HostWriteSampleDocument(int kind, int group, int width, const char* path) {
  if (!KnownLayout(group) || !path) return -1;
  const DocumentLayout& layout = Layouts()[static_cast<size_t>(group)];
  const int w = std::clamp(width, 24, 80);
  const std::string rule(static_cast<size_t>(w), '-');
  std::string text = layout.title[0] ? layout.title : ConvertText(trubek::kUtf8, trubek::kMazovia, DefaultTitle(group));
  text += Format(" nr %d/1\n", kind);
  text.append(static_cast<size_t>(std::clamp<int>(layout.blankLines, 0, 9)), '\n');
  text += rule + "\n";
  const struct {
    const char* name;
    double amount;
  } lines[] = {{"Pozycja wzorcowa 1", 12.30}, {"Pozycja wzorcowa 2", 24.60}, {"Pozycja wzorcowa 3", 36.90}};
  double total = 0;
  for (const auto& l : lines) {
    text += Format("%-*.*s%10.2f\n", w - 10, w - 10, l.name, l.amount);
    total += l.amount;
  }
  text += rule + "\n" + Format("%-*s%10.2f\n", w - 10, "RAZEM:", total);
  // Written whole: a file cut short is removed.
  FILE* f = std::fopen(path, "wb");
  if (!f) return -1;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    std::remove(path);
    return -1;
  }
  return 0;
}

}  // namespace lodrik
