// The street chooser of the delivery form: the streets of register 1874,
// sorted by name, filtered by a search text (letter case aside), the match
// highlighted in its row.
#include "module/delivery/streets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/register_scan.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr short kSearchField = 16642;
constexpr short kStreetList = 16385;
constexpr int kStreetsTemplate = 31938;
constexpr size_t kGrowth = 100;

// A null or empty text gives an empty string. RowText uses an offset found in the result on the
// untouched text, so both must keep the same length.
std::string Upper(const char* text) {
  std::string s(text ? text : "");
  if (!s.empty()) HostUpperCase(s.data());
  return s;
}

}  // namespace

// Frees both index arrays along with the records, because their values are positions in streets_.
// SortStreets and then FilterStreets must follow before the list has rows.
int CViewUliceDialog::LoadStreets() {
  MESORA_TRACE(-811310);
  streets_.Free();
  order_.Free();
  filter_.Free();
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_ULICE_STREF, 0, name)) return 0;
  bool failed = false;
  ScanRegisterRecords<StreetZoneRecord>(GASTRO_ULICE_STREF, name, ModuleDescriptor(1283),
                                        [&](const StreetZoneRecord& r) {
                                          if (failed || r.name[0] == 0) return;
                                          if (!streets_.Append(r, kGrowth, "CViewUliceDialog::LoadStreets", "ulice"))
                                            failed = true;
                                        });
  return failed ? 1 : 0;
}

// The arguments point at entries of order_, so each is first turned into a record of streets_.
int CViewUliceDialog::CompareSort(const void* a, const void* b) {
  int32_t x = 0, y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  const std::string p = FieldText(streets_[static_cast<size_t>(x)].name);
  const std::string q = FieldText(streets_[static_cast<size_t>(y)].name);
  return HostCompareTexts(p.c_str(), q.c_str());
}

void CViewUliceDialog::SortStreets() {
  MESORA_TRACE(-811311);
  order_.Clear();
  if (!order_.Reserve(streets_.size(), "CViewUliceDialog::SortStreets", "indeks")) return;
  for (size_t i = 0; i < streets_.size(); ++i) order_.Append(static_cast<int32_t>(i), kGrowth);
  if (order_.size() > 1) Sort(order_.data(), static_cast<int>(order_.size()), sizeof(int32_t));
}

// Walks order_, so the result stays sorted, and stores record indexes: with order_ {2, 0, 1} and
// only streets 0 and 1 matching, filter_ becomes {0, 1}.
void CViewUliceDialog::FilterStreets() {
  MESORA_TRACE(-811312);
  filter_.Clear();
  if (!filter_.Reserve(order_.size(), "CViewUliceDialog::FilterStreets", "filtr")) return;
  const std::string wanted = Upper(data_.search);
  for (int32_t i : order_) {
    if (!wanted.empty() && Upper(FieldText(streets_[static_cast<size_t>(i)].name).c_str()).find(wanted) == std::string::npos)
      continue;
    filter_.Append(i, kGrowth);
  }
}

void CViewUliceDialog::SetSearch(const char* text) {
  MESORA_TRACE(-811313);
  PutText(data_.search, text);
}

// The pointer leads into streets_, so it must not be used after the streets are loaded again.
const StreetZoneRecord* CViewUliceDialog::Chosen() const {
  if (data_.row < 0 || data_.row >= FilteredCount()) return nullptr;
  return &Filtered(data_.row);
}

// Builds the text in row_, which the next call overwrites. The %.d columns stay empty for a house
// number of 0, so a street without a number range shows two blanks before its zone.
const char* CViewUliceDialog::RowText(int row) {
  MESORA_TRACE(-811314);
  row_[0] = 0;
  if (row < 0 || row >= FilteredCount()) return row_;
  const StreetZoneRecord& s = Filtered(row);
  std::string text = TextPrintf("%d\r%s\r%.d\r%.d\r%d\r", row + 1, FieldText(s.name).c_str(), s.firstNumber,
                                s.lastNumber, s.zone);
  const std::string wanted = Upper(data_.search);
  if (!wanted.empty()) {
    const size_t at = Upper(text.c_str()).find(wanted);
    if (at != std::string::npos) {
      // The closing code goes in first, so that the start offset stays right. Searching OL in
      // "1\rPolna" finds offset 3: the off code lands at 5, then the on code at 3.
      text.insert(at + wanted.size(), 1, kHighlightOff);
      text.insert(at, 1, kHighlightOn);
    }
  }
  PutText(row_, text.c_str());
  return row_;
}

int CViewUliceDialog::HandleEvent(short id, short event) {
  return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
}

int CViewUliceDialog::Event(short id, short event) {
  MESORA_TRACE(-811315);
  if (event == dialogs::kChange && id == kSearchField) {
    HostUpdateDialogData(&data_, dialogs::kControlsToData);
    FilterStreets();
    // The old row counted in the previous filter result and may lie beyond the end of the new one.
    data_.row = 0;
    reload_ = true;
    HostUpdateDialogData(&data_, dialogs::kDataToControls);
    HostSetControlFlag(kStreetList, dialogs::kRepaint, 1);
    return kSearchField;
  }
  return dialogs::kDefault;
}

// The slot after the event slot feeds the list: a of -1 asks for the row count, any other a for
// that row's text, returned as a pointer; a row out of range gets 0.
intptr_t CViewUliceDialog::HandleSlot(int slot, short a, short b) {
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    if (a == -1) {
      reload_ = false;
      return FilteredCount();
    }
    if (a < 0 || a >= FilteredCount()) return 0;
    return reinterpret_cast<intptr_t>(RowText(a));
  });
}

int CViewUliceDialog::Run() {
  MESORA_TRACE(-811316);
  reload_ = true;
  return RunDialogWithSlots(this, kStreetsTemplate, &data_, 2);
}

// Each step reads what the one before it built, so their order is fixed. A search text set
// beforehand already narrows the first list.
int RunStreetChooser(CViewUliceDialog& dialog) {
  MESORA_TRACE(-811317);
  HostShowWaitWindow("Uwaga"_mz, "Proszę czekać, wczytanie ulic"_mz);
  dialog.LoadStreets();
  dialog.SortStreets();
  dialog.FilterStreets();
  HostCloseWaitWindow(0);
  return dialog.Run();
}

// The dialog is local, so the chosen street is gone on return and only the end code gets out.
int LoadStreets() {
  MESORA_TRACE(-811318);
  CViewUliceDialog dialog;
  return RunStreetChooser(dialog);
}

}  // namespace mesora
