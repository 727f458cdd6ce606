#pragma once
// Small services many screens share: three warnings about tables and
// orders, the module's folders, the text comparison of its sorts, the
// module screen's rectangle and kept window value, and the start screen's
// picture buttons.
#include <cstdint>
#include <string>

#include "platform/types.h"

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

// A message format as the user reads it (HostTranslateText): the host's
// wording when it takes the same arguments as the module's text (the
// same conversions in the same order), else the module's text.
std::string TranslatedFormat(const char* format);

// The rectangle of the screen a window is on (null: the module's screen),
// kept by the module screen object too; full-screen windows size
// themselves with it. 1, 0 when the host knows no screen.
int GetModuleScreenRect(const void* window, RECT* out);
// The host's value for the module screen object when it is a window whose
// placement the host keeps; null otherwise.
const void* QueryScreenIniWindow();
// The background the module's screens pass: the host's own (-1) when it
// keeps the module screen's window, else light yellow.
uint32_t ModuleScreenBackground();

// Gives the start screen's buttons their pictures (PNG files of the
// pictures folder, each with its "-disabled" twin); a button whose
// picture cannot be made keeps the template's look. The number of buttons
// that got one.
int LoadButtonPictures();

}  // namespace mesora
