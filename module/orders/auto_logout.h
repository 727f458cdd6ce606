#pragma once
// When an idle screen logs its operator out: the login mode decides whether
// the operator may be logged out at all (a key that must stay on its reader
// keeps him in), the automatic log-out choice after how long.
#include "module/core/opcje.h"

namespace mesora {

// The readers' key-presence options: 1 when the key is only for the login
// (it may then be taken off while the operator stays logged in).
struct LoginKeyOptions {
  int keyOnlyForLogin = 0;      // login modes 4 and 6
  int meraKeyOnlyForLogin = 0;  // login mode 13
};

// Non-zero when the login mode lets a screen log its operator out.
int ShouldLogoutOperator(const OptionsData& settings, const LoginKeyOptions& keys = {});
// Non-zero when idleSeconds exceed the chosen delay (20, 40, 60 or 120
// seconds for choices 1-4; choice 0 and unknown choices never) and the
// login mode agrees.
int IsAutoLogoutDue(const OptionsData& settings, int idleSeconds, const LoginKeyOptions& keys = {});

}  // namespace mesora
