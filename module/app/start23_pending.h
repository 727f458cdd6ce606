#pragma once
// Screens of other work the register lists and the start screen call;
// their own headers replace this one when they land.
namespace mesora {


struct WaiterRecord;
// The self-service kiosk's menu entry.
int MenuSamoobsluga(int parameter);
// The basic options screen for the operator.
int RunBasicOptionsScreen(const WaiterRecord* rec);

}  // namespace mesora
