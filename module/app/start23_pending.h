#pragma once
// Screens of other work the register lists call (OpenHallEditor,
// LoadStreets); their own headers replace this one when they land.
namespace mesora {

int OpenHallEditor();
int LoadStreets();

}  // namespace mesora
