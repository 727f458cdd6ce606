#pragma once
// The error-report sender's run: look up the report server (the answer is
// kept seven days), then upload the report by FTP; or, with "-u",
// download a file instead. The result is 0 or a sender's error code.
#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "address_lookup.h"
#include "http_get.h"
#include "server_address.h"

namespace reportsender {

inline constexpr const char* kServerAddressFile = "!Pobrane/Brellik.INI";
inline constexpr const char* kLookupAnswerFile = "~Brellik.TXT";

struct SenderEnvironment {
  std::string programFolder;  // with its final '/'
  LookupSettings lookup;
  std::string caFile;         // [BRELLIK_CA_FILE] certificates for https peers; empty: the system's
  long sendLimitMs = 25000;   // [BRELLIK_SEND_LIMIT_MS]
  bool netIo = false;         // [BRELLIK_NETIO=1] raw HTTP headers appended to netio.txt
  std::string keyPath;        // the password key; empty: the user's own
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
  std::atomic<bool>* stop = nullptr;
  std::function<void(const std::string&)> status;   // the step's text
  std::function<void(const std::string&)> detail;   // the transfer's progress line
  std::function<void(const TransferEvent&)> event;  // every event, as it is made
  std::function<void(int64_t total, int64_t done)> progress;  // of the upload
};

// The environment's settings over their defaults.
SenderEnvironment SenderEnvironmentFromSettings(const std::string& programFolder);

// Reads an address ("Adres:" line); `sealed` when the password is sealed
// (the kept address file). None (the sender's -101) when missing or bad.
std::optional<ServerAddress> ReadServerAddressFile(const std::string& path, bool sealed, const std::string& keyPath);
// Writes the kept address file whole (aside, then renamed), mode 0600;
// false (the sender's -102) on any failure.
bool WriteServerAddressFile(const std::string& path, const ServerAddress& address, const std::string& keyPath);

// The whole run for a command line (the program's arguments).
int RunSender(const std::string& commandLine, const SenderEnvironment& env);

}  // namespace reportsender
