#pragma once
// When an idle screen logs its operator out: the automatic log-out choice
// of the settings and the login modes whose operator may be logged out
// at all (a key that must stay on its reader keeps him logged in anyway).
#include "module/core/opcje.h"

namespace mesora {

// Automatic log-out choices of the login page.
enum AutoLogoutChoice : int {
  kAutoLogoutNone = 0,
  kAutoLogout20s = 1,
  kAutoLogout40s = 2,
  kAutoLogout1min = 3,
  kAutoLogout2min = 4,
};

// Non-zero when the idle seconds are past the chosen delay (more than 20,
// 40, 60 or 120) and ShouldLogoutOperator agrees; choice 0 never.
int IsAutoLogoutDue(const OptionsData* settings, int idleSeconds);

// Non-zero when the login mode lets a screen log its operator out: modes
// 0, 1, 2 and 7 to 12; modes 4 and 6 only when the key is on the reader
// only for the login; mode 13 the same by the USB reader's own option;
// never modes 3 and 5 (the file or the key holds the login).
int ShouldLogoutOperator(const OptionsData* settings);

}  // namespace mesora
