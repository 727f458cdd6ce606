// Stand-ins of the phone-book lookups (the delivery work builds them):
// each logs its call and finds nothing.
#include "module/callerid/callerid31_pending.h"

#include "module/core/log.h"

namespace mesora {

int LookUpInTextPhoneBooks(const char* number, char*, char*, char*, const char*, char* message) {
  ModuleLogF("LookUpInTextPhoneBooks(%s): nothing done", number ? number : "");
  if (message) message[0] = 0;
  return 0;
}

int LookUpInPhoneBookDatabase(const char* number, char*, char*, char*, const char*, char* message) {
  ModuleLogF("LookUpInPhoneBookDatabase(%s): nothing done", number ? number : "");
  if (message) message[0] = 0;
  return 0;
}

int LookUpPhoneNumber(const char* number, char*, char*, char*) {
  ModuleLogF("LookUpPhoneNumber(%s): nothing done", number ? number : "");
  return 0;
}

}  // namespace mesora
