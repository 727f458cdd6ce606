#pragma once
// Small services many screens share: three warnings about tables and
// orders, the module's folders and the text comparison of its sorts.

namespace mesora {

// "To zamówienie zostało utworzone\nprzez innego operatora!"
void ShowOrderOfOtherOperator();
// "Nie masz uprawnień\ndo obsługi tego stolika!"
void ShowNoTableRights();
// "Na stoliku %d nie otwarto\njeszcze żadnego rachunku!"
void ShowNoBillAtTable(int table);

// The module's folder in the data folder ("WTYCZKI\MESORA") and its
// pictures folder ("OBRAZKI" in it), wide: the host's answer (the length,
// below 0 when it does not fit).
int GetPluginFolder(char16_t* out, int size);
int GetPicturesFolder(char16_t* out, int size);

// Below, equal to or above 0 by the host's collation.
int CompareTexts(const char* a, const char* b);

}  // namespace mesora
