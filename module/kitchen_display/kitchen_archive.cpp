// The kitchen display's archive view (31942): the last finished courses of
// this terminal's printers, newest first, with their items.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/core/register_catalogue.h"
#include "module/inc/trace.h"
#include "module/core/register_files.h"
#include "module/kitchen_display/kitchen_display.h"
#include "module/kitchen_display/kitchen_display_ids.h"

namespace mesora {

using namespace kitchen_ids;

namespace {

// Counted in register records before the printer filter, so the view can hold fewer than 1000 even
// when the archive is longer.
constexpr int kArchiveLimit = 1000;
constexpr int kGroupList = 16385;
constexpr int kGroupInfo = 16642;

// The archive window's procedure and row slots, all on the display.
class ArchiveWindow : public WDialogBase {
 public:
  explicit ArchiveWindow(CKuchnia2& d) : d_(d) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return d_.HandleArchiveEvent(controlId, eventCode); });
  }
  // A negative row asks for the number of rows, any other for that row's text, which is passed
  // back as a pointer in an integer. The 0 given to the guard reads as no rows or no text.
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == 2)
      return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
        if (a < 0) return d_.ArchiveGroupCount();
        return reinterpret_cast<intptr_t>(d_.ArchiveGroupRow(a));
      });
    if (slot == 3)
      return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
        if (a < 0) return d_.ArchiveItemCount();
        return reinterpret_cast<intptr_t>(d_.ArchiveItemRow(a));
      });
    return WDialogBase::HandleSlot(slot, a, b);
  }

 private:
  CKuchnia2& d_;
};

}  // namespace

// Reads the last kArchiveLimit records of the open archive register, keeps those of this
// terminal's printers in archive_ and returns their count, or -1 when memory ran out. A record
// that cannot be read only ends the load; what came before it is kept.
int CKuchnia2::LoadArchive() {
  MESORA_TRACE(-41850);
  // The block of the last view is filled again.
  keptArchive_.Drop();
  archiveCount_ = 0;
  const int count = archiveRegister_.RecordCount();
  const uint16_t printers = options_.Block().printers;
  const int from = std::max(0, count - kArchiveLimit);
  HostProgressBegin("Archiwum"_mz, from, count);
  int result = 0;
  // Each record as read; false stops the load (memory ran out).
  const auto take = [&](const KitchenItemRecord& r) -> bool {
    if (!(r.printerMask & printers)) return true;
    // A record without a product stays only if it has an identDok and empty notes; with notes, or
    // with identDok 0, it is left out.
    if (r.product == 0 && !(r.identDok != 0 && r.notes[0] == 0)) return true;
    std::memcpy(&archive_[archiveCount_++], &r, sizeof r);
    return true;
  };
  // Runs before take, so that take can append without a check of its own. Capacity goes 0, 100,
  // 200, 300, 450; the new pointer is held apart until it is known not to be null, so archive_
  // still owns its block when realloc fails.
  const auto grow = [&]() -> bool {
    if (archiveCount_ < archiveCapacity_) return true;
    void* p = std::realloc(archive_, static_cast<size_t>(archiveCapacity_ + std::max(100, archiveCapacity_ / 2)) *
                                     sizeof(KitchenItemRecord));
    if (!p) {
      result = -1;
      return false;
    }
    archive_ = static_cast<KitchenItemRecord*>(p);
    archiveCapacity_ += std::max(100, archiveCapacity_ / 2);
    return true;
  };
  // The records many at a time (the host checks the file once per call);
  // where a stretch cannot be read, one by one from there, so the view
  // ends at the record that cannot be read as it always did.
  constexpr int kBatch = 256;
  const KitchenItemRecord* seen[kBatch];
  bool going = true;
  int n = from;
  while (going && n < count) {
    const int have = archiveRegister_.ViewRecords(n, std::min(kBatch, count - n), seen);
    if (have <= 0) break;
    for (int i = 0; i < have && going; ++i, ++n) {
      HostProgressSetPosition(n);
      going = grow() && take(*seen[i]);
    }
  }
  for (; going && n < count; ++n) {
    HostProgressSetPosition(n);
    if (!grow() || archiveRegister_.ReadRecord(n) != 0) break;
    KitchenItemRecord r;
    std::memcpy(&r, CKuchnia::Current(), sizeof r);
    take(r);
  }
  HostProgressEnd(0);
  return result < 0 ? -1 : archiveCount_;
}

// Sorts the records so that those of one order and course lie side by side, cuts them into groups,
// then sorts the groups newest first by the done time. sortKind_ has to be set before each Sort,
// since CompareSort reads it to know what it compares. The groups refer to archive_ by index, so
// the records must not move afterwards.
int CKuchnia2::GroupArchive() {
  MESORA_TRACE(-41851);
  sortKind_ = 3;
  if (archiveCount_ > 0 && !SortKitchenRecordsByKeys(archive_, archiveCount_, archiveCapacity_, archiveSorted_,
                                                      archiveSortedCapacity_))
    Sort(archive_, archiveCount_, sizeof(KitchenItemRecord));
  if (FormKitchenGroups(archive_, archiveCount_, &archiveGroups_, &archiveGroupCount_, true) < 0) return -1;
  sortKind_ = 4;
  if (archiveGroupCount_ > 0) Sort(archiveGroups_, archiveGroupCount_, sizeof(KitchenOrderGroup));
  // An empty archive selects nothing.
  archiveData_[1] = 0;
  archiveData_[2] = 0;
  return archiveGroupCount_;
}

const char* CKuchnia2::ArchiveGroupRow(int row) {
  if (row < 0 || row >= archiveGroupCount_) return nullptr;
  const KitchenOrderGroup& g = archiveGroups_[row];
  const KitchenItemRecord& r = archive_[g.first];
  char text[700];
  std::snprintf(text, sizeof text, "#%04d\r%s\r%s\r%.5s\r%s\r%s\r%s", g.orderNumber, TableText(r, true).c_str(),
                WaiterName(r.operatorNumber).c_str(), g.time, (r.orderFlags & 0x100) ? " DOST DO DOMU" : "", g.date,
                KitchenText(r.entryDate).c_str());
  // The pointer returned is into row_, which the next row asked for overwrites, whichever list it
  // belongs to.
  row_ = text;
  return row_.c_str();
}

int CKuchnia2::ArchiveItemCount() const {
  const int selected = archiveData_[1];
  return selected >= 0 && selected < archiveGroupCount_ ? archiveGroups_[selected].count : 0;
}

const char* CKuchnia2::ArchiveItemRow(int row) {
  const int selected = archiveData_[1];
  if (row < 0 || selected < 0 || selected >= archiveGroupCount_) return nullptr;
  const KitchenOrderGroup& g = archiveGroups_[selected];
  // Set whenever the selected group may have changed; the first row asked for after that gets one
  // null answer, and the rows follow from the next request on.
  if (archiveItemsChanged_) {
    archiveItemsChanged_ = 0;
    return nullptr;
  }
  if (row >= g.count) return nullptr;
  const KitchenItemRecord& r = archive_[g.first + row];
  // The style byte goes in front of each cell of the row. A byte of 0 would end the text at once,
  // so it becomes an empty prefix instead. A quantity of 1500 is shown as 1.5.
  const std::string s(1, KitchenStyleByte(r));
  const std::string st = s[0] ? s : "";
  char text[400];
  std::snprintf(text, sizeof text, "%s%s\r%s%g\r%s%s\r%s%d\r%s%s", st.c_str(), KitchenText(r.name).c_str(), st.c_str(),
                r.quantity / 1000.0, st.c_str(), r.state == 2 ? "G" : r.state == 1 ? "R" : "", st.c_str(),
                r.preparationMinutes, st.c_str(), KitchenText(r.notes).c_str());
  row_ = text;
  return row_.c_str();
}

// The window binds the two lists' rows as 16-bit choices.
void CKuchnia2::ReadArchiveRows() {
  HostUpdateDialogData(archiveRows_, dialogs::kControlsToData);
  archiveData_[1] = archiveRows_[0];
  archiveData_[2] = archiveRows_[1];
}

int CKuchnia2::HandleArchiveEvent(short controlId, short eventCode) {
  MESORA_TRACE(-41852);
  auto showInfo = [&] {
    ReadArchiveRows();
    char info[512] = {};
    const int selected = archiveData_[1];
    if (selected >= 0 && selected < archiveGroupCount_) {
      const KitchenOrderGroup& g = archiveGroups_[selected];
      OrderInfoText(info, sizeof info, &archive_[g.first], g.orderNumber, g.course);
    }
    HostSetControlText(kGroupInfo, info);
    HostRedrawControl(kGroupInfo);
  };
  if (eventCode == dialogs::kStart) {
    HostSetControlColor(kBackground, 0x80C05C);
    showInfo();
    return dialogs::kDefault;
  }
  if (eventCode == dialogs::kSelect && controlId == kGroupList) {
    showInfo();
    archiveItemsChanged_ = 1;
    HostRedrawControl(kArchiveItemList);
    return dialogs::kHandled;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  ReadArchiveRows();
  int& selected = archiveData_[1];
  int& firstItem = archiveData_[2];
  // A page is what the list shows.
  auto visible = [](int list) {
    // At least 1, so that a page command moves the selection even when the list's height is not
    // known.
    HostPlacement p{};
    return HostGetControlPlacement(list, &p) == 0 && p.height > 1 ? p.height : 1;
  };
  switch (controlId) {
    case 18432:
      --selected;
      break;
    case 20480:
      ++selected;
      break;
    case 18688:
      selected -= visible(kGroupList);
      break;
    case 20736:
      selected += visible(kGroupList);
      break;
    case 1536:
      firstItem -= visible(kArchiveItemList);
      break;
    case 1792:
      firstItem += visible(kArchiveItemList);
      break;
    default:
      return dialogs::kDefault;
  }
  if (archiveGroupCount_ == 0) {
    selected = 0;
    firstItem = 0;
  } else {
    // The group is clamped first because the range of the item depends on it: a group of 3 items
    // allows rows 0 to 2.
    selected = std::clamp(selected, 0, archiveGroupCount_ - 1);
    firstItem = std::clamp(firstItem, 0, std::max(0, archiveGroups_[selected].count - 1));
  }
  archiveRows_[0] = static_cast<uint16_t>(selected);
  archiveRows_[1] = static_cast<uint16_t>(firstItem);
  // The new rows must reach the controls before showInfo, which reads the selection back from
  // them; in the other order the old selection would win.
  HostUpdateDialogData(archiveRows_, dialogs::kDataToControls);
  showInfo();
  archiveItemsChanged_ = 1;
  HostRedrawControls(kGroupList, kArchiveItemList, -1);
  return dialogs::kHandled;
}

int CKuchnia2::RunArchive() {
  MESORA_TRACE(-41853);
  ArchiveWindow window(*this);
  archiveRows_[0] = static_cast<uint16_t>(archiveData_[1]);
  archiveRows_[1] = static_cast<uint16_t>(archiveData_[2]);
  return RunDialogWithSlots(&window, kArchiveTemplate, archiveRows_, 3);
}

int CKuchnia2::ReadArchiveView() {
  MESORA_TRACE(-41854);
  // As the display's reload: what the last read gave while the archive's
  // files stand as they did before it.
  char name[260] = {};
  RegisterStanding now;
  // Taken before the register is opened: a change made while it is being read then differs from
  // this standing, and the next view reads again. The printers belong to the key too, because
  // LoadArchive filters by them.
  now.Take(BuildRegisterFileName(GASTRO_KUCHNIA_ARCHIWUM, 0, name) ? name : nullptr);
  const uint16_t printers = options_.Block().printers;
  if (keptArchive_.Holds(now, printers)) {
    // An unchanged archive selects its first group again.
    archiveData_[1] = 0;
    archiveData_[2] = 0;
    return archiveCount_;
  }
  bool loaded = false;
  if (archiveRegister_.Open(GASTRO_KUCHNIA_ARCHIWUM) == 0) {
    loaded = LoadArchive() >= 0;
    archiveRegister_.Close();
  } else {
    keptArchive_.Drop();
    archiveCount_ = 0;
  }
  // GroupArchive stands first so that it runs even after a failed load; otherwise the groups would
  // still point into the records of the view before.
  loaded = GroupArchive() >= 0 && loaded;
  if (loaded) keptArchive_.Keep(now, printers);
  return archiveCount_;
}

void CKuchnia2::OpenArchive() {
  MESORA_TRACE(-41855);
  ReadArchiveView();
  RunArchive();
}

}  // namespace mesora
