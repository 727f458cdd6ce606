/*
 * Decides from the settings and the idle time whether a screen may log its operator out, with the
 * login mode able to veto a delay that has run out.
 */
#include "module/login/login_logout.h"

#include "module/inc/trace.h"

namespace mesora {

int ShouldLogoutOperator(const OptionsData* settings) {
  MESORA_TRACE(-112520);
  if (!settings) return 0;
  switch (settings->login.loginMode) {
    case 0: case 1: case 2:
    case 7: case 8: case 9: case 10: case 11: case 12:
      return 1;
    case 4: case 6:
      return settings->oneWireMode == 1;
    case 13:
      return settings->meraMode == 1;
    default:
      return 0;
  }
}

int IsAutoLogoutDue(const OptionsData* settings, int idleSeconds) {
  MESORA_TRACE(-112521);
  if (!settings) return 0;
  static const int kDelays[] = {0, 20, 40, 60, 120};
  const unsigned choice = settings->login.autoLogout;
  // Bounds the index into kDelays. Choice 3 is due at 61 idle seconds, not at 60.
  if (choice == kAutoLogoutNone || choice >= sizeof kDelays / sizeof kDelays[0]) return 0;
  return idleSeconds > kDelays[choice] && ShouldLogoutOperator(settings);
}

}  // namespace mesora
