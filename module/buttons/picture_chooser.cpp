/*
 * Lets the operator pick one picture file of a folder from a paged grid and answers its index and
 * name. SetSource has to come first; Run then creates the grid and enters the dialog. The start
 * event reaches Build, which collects the file names, dresses the window and attaches the cells.
 * The grid gets its rows from HandleSlot, and FillItemText turns each name into a cell's picture.
 * A tap on a cell ends the dialog as OK, after which Run takes the grid's current row as the index
 * into names_ and drops the grid.
 */
#include "module/buttons/picture_chooser.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"
#include "module/buttons/group_buttons.h"

namespace mesora {

namespace {
constexpr int kFirstCell = 17665;
constexpr short kHiddenList = 16642, kTitle = 17930, kExit = 17409;
constexpr uint32_t kSelected = 0xC880C05C, kPlain = 0xC8FFFFFF;
}  // namespace

// The grid: the rows of slot 2 (the names) on the picture cells.
class WyborObrazka::Cells : public ListaPrzyciskowa {
 public:
  Cells(WyborObrazka& owner, int count, int columns)
      : ListaPrzyciskowa(&owner, 2, kHiddenList, kFirstCell, count, columns), owner_(owner), buttons_(count, nullptr) {}
  // Creates the picture buttons of the cells. Until this has run the pointers are null, which
  // FillItemText checks for.
  void Attach() {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) buttons_[i] = CreateGroupPictureButton(kFirstCell, i);
  }
  void FillItemText(int buttonId, int row, const char* text) override {
    const int cell = buttonId - kFirstCell;
    if (cell < 0 || cell >= static_cast<int>(buttons_.size()) || !buttons_[cell]) return;
    std::string path = text ? text : "";
    // An empty name must stay an empty path; joined with the folder it would name the folder
    // itself.
    if (!path.empty() && !owner_.folder_.empty()) {
      char joined[300] = {};
      path = HostJoinPath(joined, owner_.folder_.c_str(), path.c_str());
    }
    buttons_[cell]->SetPicture(path.c_str(), 0, 1281);
    // Set on each fill, so a cell that is no longer the current row gets its plain colour back.
    buttons_[cell]->SetColour(row == CurrentRow() ? kSelected : kPlain);
  }

 private:
  WyborObrazka& owner_;
  std::vector<OvGrupaObrazekButton*> buttons_;
};

WyborObrazka::WyborObrazka(int columns, int rows, int templateId)
    : columns_(columns), rows_(rows), templateId_(templateId) {}

WyborObrazka::~WyborObrazka() = default;

void WyborObrazka::SetSource(const char* folder, std::vector<std::string> masks, const char* titleArgument,
                             const char* titleFormat) {
  folder_ = folder ? folder : "";
  masks_ = std::move(masks);
  titleArgument_ = titleArgument ? titleArgument : "";
  titleFormat_ = titleFormat ? titleFormat : "";
}

int WyborObrazka::Prepare() {
  MESORA_TRACE(-64660);
  if (prepared_ < 0) prepared_ = 1;
  return prepared_;
}

void WyborObrazka::Build() {
  MESORA_TRACE(-64661);
  // Run sets built_ back to 0, so the folder is listed once for each opening and a repeated start
  // event does nothing.
  if (built_ || Prepare() != 1) return;
  built_ = 1;
  names_.clear();
  void* search = HostFindInit();
  for (const std::string& mask : masks_) {
    // An empty mask adds one row with an empty name at its place. With the masks "" and "*.png"
    // and two files found, row 0 is blank and the files are rows 1 and 2; choosing row 0 answers 0
    // with an empty name.
    if (mask.empty()) {
      names_.emplace_back();
      continue;
    }
    char pattern[300] = {};
    HostJoinPath(pattern, folder_.c_str(), mask.c_str());
    char name[260];
    int found = 0;
    for (int more = HostFindFirst(search, pattern, 16, name, sizeof name, &found); more;
         more = HostFindNext(search, name, sizeof name, &found)) {
      if (found & 16) continue;  // a folder named like a picture
      // The limit counts bytes, and a name of exactly that length is kept.
      if (nameLimit_ && std::strlen(name) > nameLimit_) continue;
      names_.emplace_back(name);
    }
    HostFindClose(search);
  }
  HostFindRelease(search);
  HostSetControlText(kExit, "");
  HostSetControlIcon(kExit, 16647, -1, 0, nullptr);
  if (!titleFormat_.empty()) {
    char title[200];
    std::snprintf(title, sizeof title, titleFormat_.c_str(), titleArgument_.c_str());
    HostSetControlText(kTitle, title);
  }
  HostSetControlColor(kTitle, kSelected);
  HostSetControlColor(26034, 0x80C05C);
  HostSetControlColor(26022, 0xC0C0C0);
  const int pictures[4][2] = {{28019, 28024}, {28021, 28025}, {28020, 28026}, {28018, 28027}};
  for (int i = 0; i < 4; ++i) HostSetControlIcon(17713 + i, pictures[i][0], pictures[i][1], 0, nullptr);
  list_->Attach();
}

int WyborObrazka::Run(int, char* nameBuffer, int bufferSize) {
  MESORA_TRACE(-64662);
  built_ = 0;
  list_ = std::make_unique<Cells>(*this, columns_ * rows_, columns_);
  list_->SetScrollButtons(0, 17713, 17714, 17715, 17716, 0, 0);
  current_ = 0;
  const int answer = RunDialogWithSlots(this, templateId_, &current_, 2);
  int chosen = -1;
  if (answer == dialogs::kOk) {
    const int index = list_->CurrentRow();
    // An OK without a valid row, as with an empty list, leaves -1 and the buffer as it was.
    if (index >= 0 && index < static_cast<int>(names_.size())) {
      if (nameBuffer && bufferSize > 0) {
        std::memset(nameBuffer, 0, static_cast<size_t>(bufferSize));
        std::snprintf(nameBuffer, static_cast<size_t>(bufferSize), "%s", names_[index].c_str());
      }
      chosen = index;
    }
  }
  // The grid may go only after its current row has been read. Event checks list_ for null and
  // answers the default from here on.
  list_.reset();
  return chosen;
}

int WyborObrazka::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int WyborObrazka::Event(short controlId, short eventCode) {
  MESORA_TRACE(-64663);
  // Build runs before the grid sees the start event, so the names are there when it asks for rows.
  if (eventCode == dialogs::kStart) Build();
  if (eventCode == dialogs::kSelect && controlId == kHiddenList) return dialogs::kShowData;
  int handled = 0;
  const int answer = list_ ? list_->HandleEvent(controlId, eventCode, &handled) : dialogs::kDefault;
  if (eventCode == dialogs::kCommand && controlId == kTitle) return dialogs::kHandled;
  // The grid has already had this tap above; ending the dialog earlier would leave Run without its
  // new current row.
  if (eventCode == dialogs::kCommand && list_ && list_->RowOfButton(controlId) >= 0) return dialogs::kEndAsOk;
  if (eventCode == dialogs::kStart) return dialogs::kDefault;
  return handled ? answer : dialogs::kDefault;
}

// A negative row asks for the number of rows. The text pointers belong to names_ and hold until
// the next Build clears it.
intptr_t WyborObrazka::HandleSlot(int slot, short a, short b) {
  if (slot != 2) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    if (a < 0) return static_cast<intptr_t>(names_.size());
    if (a >= static_cast<int>(names_.size())) return 0;
    return reinterpret_cast<intptr_t>(names_[a].c_str());
  });
}

}  // namespace mesora
