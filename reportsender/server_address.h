#pragma once
// The report server's address: the "Adres:" line of the address service's
// answer and of the kept address file.
#include <optional>
#include <string>

namespace reportsender {

struct ServerAddress {
  std::string scheme = "ftp";  // "ftp", "http" or "https"
  std::string user = "ftp", password = "ftp";
  std::string host;
  int port = 21;
};

// Reads the first "Adres:" line of at most the first 1,024 bytes:
// "Adres: <scheme>://[<user>[:<password>]@]<host>:<port>" or
// "Adres: <host>:<port>"; user and password at most 100 characters each,
// the host below 260, the port 1-65534 followed by the end, a line end or a
// blank. None when any of it does not hold (the sender's -101).
// The kept address file holds the password sealed (longer than the plain
// one): it reads with a larger `maxPassword`.
std::optional<ServerAddress> ParseAddressLine(const std::string& text, std::size_t maxPassword = 100);

// The kept address is trusted while its file is at most 7 days old.
bool AddressFileIsFresh(long long writtenSeconds, long long nowSeconds);

}  // namespace reportsender
