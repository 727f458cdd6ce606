#pragma once
// The operators managed on touch screens: the list window (32185 managing,
// 32191 pointing one out, 31821 the plain list) and the editor of one
// operator (32184). The list is an object of its own over a CKelner (the
// screens that act for a waiter derive from CKelner, so CKelner carries no
// dialog base of its own).
#include "hostapi/dialogs.h"
#include "module/operators/operator_editor.h"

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
  OperatorEditorRecord* record_ = nullptr;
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
