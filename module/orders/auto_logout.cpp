// When an idle screen logs its operator out.
#include "module/orders/auto_logout.h"

#include "module/inc/trace.h"

namespace mesora {

// Decides whether an idle operator is logged out, testing the delay first and the login mode only
// once it has passed. Modes 3 and 5 and those above 13 refuse.
int ShouldLogoutOperator(const OptionsData& settings, const LoginKeyOptions& keys) {
  MESORA_TRACE(-63540);
  const int mode = settings.login.loginMode;
  if (mode <= 2 || (mode >= 7 && mode <= 12)) return 1;
  if (mode == 4 || mode == 6) return keys.keyOnlyForLogin == 1;
  if (mode == 13) return keys.meraKeyOnlyForLogin == 1;
  return 0;
}

int IsAutoLogoutDue(const OptionsData& settings, int idleSeconds, const LoginKeyOptions& keys) {
  MESORA_TRACE(-63541);
  static constexpr int kDelays[] = {0, 20, 40, 60, 120};
  const int choice = settings.login.autoLogout;
  if (choice <= 0 || choice >= static_cast<int>(sizeof kDelays / sizeof kDelays[0])) return 0;
  // The delay must be exceeded: for choice 2, 40 idle seconds give 0, 41 ask the login mode.
  return idleSeconds > kDelays[choice] && ShouldLogoutOperator(settings, keys);
}

}  // namespace mesora
