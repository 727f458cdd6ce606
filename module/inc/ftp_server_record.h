#pragma once
// One FTP server of the list the operators list opens (register 1869,
// descriptor 1279). The password is kept obscured and is never shown: the
// list has no field for it.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct FtpServerRecord {
  uint16_t marker;          // 0 the host's record marker
  int16_t number;           // 2
  char host[61];            // 4
  int16_t port;             // 65
  char user[41];            // 67
  char password[41];        // 108 obscured
  char remoteFolder[121];   // 149
  int16_t passive;          // 270
  char restaurantName[61];  // 272
  char localFile[101];      // 333
  int16_t options;          // 434
};
#pragma pack(pop)
static_assert(sizeof(FtpServerRecord) == 436);
static_assert(offsetof(FtpServerRecord, port) == 65 && offsetof(FtpServerRecord, password) == 108 &&
              offsetof(FtpServerRecord, passive) == 270 && offsetof(FtpServerRecord, options) == 434);
