#pragma once
// The group buttons of order taking: the picture button of a product group
// (a picture from the group pictures with the group's caption), the number
// and name button of the group-button editor, and the order window's list
// of groups that puts them on its buttons.
#include <cstdint>

#include "hostapi/button_list.h"
#include "hostapi/buttons.h"

namespace mesora {

// The default group picture (the host's picture list) and the folder of
// the group pictures in the data folder.
inline constexpr int kDefaultGroupPicture = 28035;
inline constexpr const char* kGroupPictureFolder = "GRUPY\\";

class OvGrupaObrazekButton : public OvCustomButton {
 public:
  explicit OvGrupaObrazekButton(int controlId);
  ~OvGrupaObrazekButton() override;

  // The caption (at most 100 characters) and the picture file in the group
  // pictures' folder (empty: none; then the default picture unless the
  // caption is empty too).
  void SetPictureAndCaption(const char* file, const char* caption);
  // The picture path (at most 300 characters); noPicture: an empty path
  // shows nothing rather than the default picture.
  void SetPicture(const char* path, int noPicture, int mode);
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

  const char* PicturePath() const { return path_; }
  const char* Caption() const { return caption_; }
  bool ShowsDefaultPicture() const { return defaultPicture_ != 0; }
  void SetColour(uint32_t colour) { colour_ = colour; }

 private:
  void PaintFace(platform::Canvas& dc, int state, RECT* r);

  char path_[301] = " ";
  char caption_[101] = {};
  int noPicture_ = 0;
  int defaultPicture_ = 0;
  uint32_t colour_ = 0xFFFFFFFFu;
};

// The group picture button made for control firstButton + cell and
// attached to it (null when the control takes no object).
OvGrupaObrazekButton* CreateGroupPictureButton(int firstButton, int cell);
// The state bit of a cell of a button grid by its place: 1024 for an odd
// cell, 1 for an even one (the look settings shade them apart).
inline constexpr uint32_t OddEvenState(int cell) { return cell % 2 ? 1024u : 1u; }

class OvGrupaNazwaButton : public OvCustomButton {
 public:
  explicit OvGrupaNazwaButton(int controlId);
  // The group shown (-1: nothing).
  void SetGroup(int group) { group_ = group; }
  int Group() const { return group_; }
  // "%d.%s": the number and the host's name of the group.
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

 private:
  void PaintFace(platform::Canvas& dc, int state, RECT* r);
  int group_ = -1;
};

// The order window's group list: the rows of its owner's list slot on
// group picture buttons (each shown row the picture of its group and the
// row's text), with the panel colours and the list's colours.
class ListaGrupTowarow : public ListaPrzyciskowa {
 public:
  // The group of a row (the owner's display order); the list asks it for
  // each row it shows.
  using GroupOfRow = int (*)(void* owner, int row);
  ListaGrupTowarow(WDialogBase* owner, int rowSlot, int firstButton, int buttonCount, int columns, int pageBack,
                   int pageForward, GroupOfRow groupOfRow, void* groupOwner);

  void SetPanelColours(int first, int second) {
    panelColours_[0] = first;
    panelColours_[1] = second;
  }
  const int* PanelColours() const { return panelColours_; }
  // Also paints the panels and sets the colours at the start.
  int HandleEvent(short controlId, short eventCode, int* handled) override;
  void FillItemText(int buttonId, int row, const char* text) override;
  // Attaches a group picture button to each button of the list.
  void AttachButtons();
  // The product buttons the list pairs with: its layouts are theirs.
  void SetProductList(ListaPrzyciskowa* products) { products_ = products; }
  // The layout of the paired product buttons (LayOutProductButtons); -1
  // without them.
  int SetLayout(int wide);

 private:
  int panelColours_[2] = {12632256, 12632256};
  GroupOfRow groupOfRow_;
  void* groupOwner_;
  OvGrupaObrazekButton* buttons_[64] = {};
  ListaPrzyciskowa* products_ = nullptr;
};

// The two layouts of the order window's product buttons, over the places
// of the four reference buttons 17725-17728 (x, width and height of a
// column, y of the first row). Wide (1): 31 buttons from 17725 in four
// columns, the page pair 17775/17776 at x 85 in the fourth column's
// width. Normal (0): 22 buttons from 17734 (17725-17733 hidden), sixteen
// in four columns and six more in the first two, which leaves the lower
// right to the symbol button and the on-screen keyboard; the page pair at
// x 39 in the first column's width. The list's first button says which
// layout it has; nine buttons more or less than it has now. 1 when the
// layout changed, 0 when it already was the one asked for, -1 when the
// reference buttons have no place.
int LayOutProductButtons(ListaPrzyciskowa& products, int wide);

}  // namespace mesora
