#pragma once
// The group-button editor (template 32199): the order, names and pictures
// of the product groups as the order screen's group buttons show them,
// and the chooser of a group's picture (template 32198).
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"
#include "module/buttons/picture_chooser.h"

namespace mesora {

inline constexpr int kGroupEditorTemplate = 32199;
inline constexpr int kPictureChooserTemplate = 32198;

// Handler of key F4 of the basic options: 0.
int OpenGroupButtonEditor();

// The chooser of a group picture: the files of "GRUPY\\" (PNG, JPG, BMP,
// TIF in this order), the first entry meaning no picture.
class WyborObrazkaGrupy : public WyborObrazka {
 public:
  explicit WyborObrazkaGrupy(const char* groupName);
};

class OvGrupaNazwaButton;
class OvGrupaObrazekButton;

class EdytorGrup : public WDialogBase {
 public:
  static constexpr int kRows = 28;
  static constexpr int kItems = 450;

  EdytorGrup();
  ~EdytorGrup() override;
  // Runs the screen; the order is the caller's to write back.
  int Run();
  // The host's order of the groups, 451 entries: item d shows the group of
  // entry d + 1; entry 0 is neither shown nor moved.
  int32_t* Order() { return order_; }
  int GroupOfItem(int item) const { return order_[item + 1]; }
  int CurrentItem() const { return current_; }
  std::string RowText(int item);

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

 private:
  int Event(short controlId, short eventCode);
  void FillPage();
  void Select(int item);
  void EditName(int item);
  void EditPicture(int item);
  void ShowTouchMode();

  int32_t order_[451] = {};
  int first_ = 0;
  int current_ = 0;
  int16_t data_ = 0;
  OvGrupaNazwaButton* names_[kRows] = {};
  OvGrupaObrazekButton* pictures_[kRows] = {};
  std::string row_;
};

}  // namespace mesora
