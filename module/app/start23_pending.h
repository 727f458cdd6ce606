#pragma once
// Screens of other work the register lists and the start screen call;
// their own headers replace this one when they land.
namespace mesora {

int OpenHallEditor();
int LoadStreets();

struct WaiterRecord;
// The table view; the operator (list index) it leaves current.
int RunMainWindow(int operatorIndex);
// The closed bills of a table and hall (-1: all) under a title.
int ShowClosedBillsList(int table, int hall, const char* title, int operatorNumber);
// The waiter's reports; the operator (list index) it leaves current.
int RunReportsMenu(int operatorIndex);
// The shift start printout after the cash declaration: 0 printed.
int PrintShiftStart(int operatorNumber);
int ShowManagerDialog(int operatorIndex);
// Menu entries of other parts of the module: the restaurant entry, the
// self-service kiosk, the products dialog.
int MenuRestauracja(int parameter);
int MenuSamoobsluga(int parameter);
int OpenProductsDialog(int mode);
// The basic options screen for the operator.
int RunBasicOptionsScreen(const WaiterRecord* rec);

}  // namespace mesora
