#pragma once
// The operators managed on touch screens: the list window (32185 managing,
// 32191 pointing one out, 31821 the plain list) and the editor of one
// operator (32184). The list is an object of its own over a CKelner (the
// screens that act for a waiter derive from CKelner, so CKelner carries no
// dialog base of its own).
#include "hostapi/dialogs.h"
#include "hostapi/header_button_list.h"
#include "module/operators/operator_editor.h"

class OvAdjustable;

namespace mesora {

inline constexpr int kOperatorListManaged = 32185;
inline constexpr int kOperatorListPointed = 32191;
inline constexpr int kOperatorPlainList = 31821;
inline constexpr int kOperatorEditor = 32184;

// Controls of the list and the editor.
inline constexpr int kListControl = 16385;
inline constexpr int kListExit = 17409;
inline constexpr int kListNoOperator = 17715;
inline constexpr int kListAdd = 17419, kListCopy = 17421, kListEdit = 17416, kListDelete = 17420;
inline constexpr int kListCopyPanel = 26023, kListDeletePanel = 26021;
inline constexpr int kEditorType = 16645;
inline constexpr int kEditorTables = 15360, kEditorRights = 15616, kEditorButtons = 15872;
// The editor's key of the product groups the operator may sell.
inline constexpr int kEditorGroups = 16128;
// The editor's touch keys: the six types and the ten price levels, with
// the pictures of a key set and clear.
inline constexpr int kEditorTypeKey = 17668, kEditorTypeKeys = 6;
inline constexpr int kEditorPriceKey = 17677;
inline constexpr int kKeySet = 28003, kKeyClear = 28041;
// The editor's text fields and the on-screen keyboard's return key.
inline constexpr int kEditorName = 16639, kEditorIdentifier = 16652;
inline constexpr int kKeyboardReturn = 0xFB00;
// The editor's lower area, where a touch screen's keyboard is shown.
inline constexpr int kEditorKeyboardArea = 26021, kEditorKeyboardLayout = 2;
// The list's touch rows: five rows of two cells (the number, then the name
// over the type) from 17665, a page back and forward, the title.
inline constexpr int kListFirstCell = 17665;
inline constexpr int kListRows = 5, kListColumns = 2;
inline constexpr int kListPageBack = 17676, kListPageForward = 17677;
inline constexpr int kListTitle = 17930;
inline constexpr int kListBackground = 26034, kListRowsBackground = 26022;
inline constexpr int kListCopyHint = 17931, kListDeleteHint = 17932;

// The header touch list of the operators' windows: the rows of the owner's
// row slot on the touch cells. A press on a row's cell makes it current
// and offers it to the owner as the list's choice (event 4 on the list
// control); when the owner does not act on it the window closes with that
// row chosen. A press on the title does nothing; the exit closes the
// window as Esc does.
class NaglowkowaListaPrzyciskowa2 : public NaglowkowaListaPrzyciskowa {
 public:
  // title: a value for the title control (0: none); adjustable: the owner
  // of the dialog's layout.
  NaglowkowaListaPrzyciskowa2(WDialogBase* owner, int title, OvAdjustable* adjustable);
  short CreateCells(short controlId, short eventCode, int* handled) override;
  // The first cell shows the row's first column, the second cell the
  // second and third columns as two lines.
  void FillRow(int cellId, int row, int column, int selected, const char* text) override;
  void FillRowColumns(int firstCellId, const char* rowText);
  // The row shown on a cell control (-1: no cell or no row there).
  int RowOfCell(int controlId);
  OvAdjustable* Adjustable() const { return adjustable_; }

 private:
  int title_;
  OvAdjustable* adjustable_;
};

class CKelnerEdycja : public WDialogBase {
 public:
  // Runs the editor over the record with the reader typing into the field
  // that has the focus: non-zero when the record was changed.
  int Run(OperatorEditorRecord* record);
  int HandleEvent(short controlId, short eventCode) override;

 private:
  int Event(short controlId, short eventCode);
  // Shows the fields of the record's type.
  void ShowTypeFields(int type);
  // The pictures of the type and price keys as the record has them.
  void ShowKeyPictures(const OperatorEditorRecord& record);
  // The type of the record chosen: its rights set, fields and keys.
  int TypeChosen(OperatorEditorRecord& work);
  OperatorEditorRecord* record_ = nullptr;
  bool keyboardShown_ = false;
  int returnField_ = kEditorName;
};

// "Przyciski": an operator's 54-byte button layout in the bar editor;
// 1 when it was accepted changed (the bytes written back), else 0.
inline constexpr int kPackedBarLayout = 54;
int EditOperatorButtons(uint8_t* packed);
// The editor as the list's adding and copying use it.
int EditOperatorRecord(OperatorEditorRecord* record);

// The list window over the operators: list mode bit 1 the managing window
// (add, copy, edit, delete), else the one that points an operator out.
// -1 left, else the current index (0-based).
int ShowOperatorList(CKelner& operators, int listMode);
// The plain list 31821: -1 cancelled, else the current index.
int ShowPlainList(CKelner& operators);
// The managing list over every operator. 0.
int OpenOperatorList();

}  // namespace mesora
