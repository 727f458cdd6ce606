// The host's customer-card register (198), as far as the card kiosk
// changes it: a card's wrong-PIN count and the date of its last use. The
// register is rewritten whole under a lock file shared by every station
// on the data folder, so two kiosks never lose each other's changes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "host/lodrik/registers/host_register_records.h"
#include "hostapi/card_records.h"

namespace lodrik {

int HostStoreCustomerCardUse(int32_t cardId, int32_t wrongPinsMilli, const char* stamp) {
  static std::mutex mutex;
  std::lock_guard guard(mutex);
  const std::string path = HostRegisterPath(kCustomerCardRegister);
  if (path.empty() || cardId == 0) return path.empty() ? -1 : 1;
  const int lock = ::open((path + ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return -1;
  }
  int result = 1;
  std::vector<HostCustomerCardRecord> cards;
  if (!ReadHostRegister(kCustomerCardRegister, cards)) {
    result = -1;
  } else {
    for (HostCustomerCardRecord& c : cards) {
      if (c.id != cardId) continue;
      c.wrongPinsMilli = wrongPinsMilli;
      if (stamp && *stamp) {
        std::memset(c.lastUse, 0, sizeof c.lastUse);
        std::strncpy(c.lastUse, stamp, sizeof c.lastUse - 1);
      }
      result = WriteHostRegister(kCustomerCardRegister, cards) ? 0 : -1;
      break;
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return result;
}

}  // namespace lodrik
