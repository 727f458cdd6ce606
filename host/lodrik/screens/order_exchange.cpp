// Order files handed to another station: a TCP connection to the station of
// setting ORVANTA_ORDER_STATION ("address:port"). The file goes as one line
// "ZAMOWIENIE <kind> <size> <name>\n" followed by its bytes; the station
// answers "OK\n" when it has stored it whole, anything else when not.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "hostapi/lodrik_exports.h"
#include "platform/tcp.h"

namespace lodrik {

namespace {

constexpr int kWaitMs = 3000;
// An order file is a few kilobytes; anything far larger is not one.
constexpr std::streamoff kLargestFile = 16 * 1024 * 1024;

bool StationAddress(std::string* host, uint16_t* port) {
  const char* setting = std::getenv("ORVANTA_ORDER_STATION");
  if (!setting || !*setting) return false;
  const std::string text = setting;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  const long number = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end || number <= 0 || number > 65535) return false;
  *host = text.substr(0, colon);
  *port = static_cast<uint16_t>(number);
  return true;
}

}  // namespace

int HostSendOrderFile(const char* path, int kind, int wait) {
  if (!path || !*path) return -3;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -3;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || static_cast<std::streamoff>(bytes.size()) > kLargestFile) return -3;
  std::string name = path;
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
  std::string host;
  uint16_t port = 0;
  if (!StationAddress(&host, &port)) return -1;
  platform::TcpConnection station;
  if (!station.Connect(host, port, kWaitMs)) return -1;
  std::ostringstream head;
  head << "ZAMOWIENIE " << kind << ' ' << bytes.size() << ' ' << name << '\n';
  const std::string line = head.str();
  if (!station.Write(line.data(), line.size(), kWaitMs) || !station.Write(bytes.data(), bytes.size(), kWaitMs))
    return -1;
  if (!wait) return 0;
  std::string answer;
  while (answer.size() < 16) {
    const int b = station.ReadByte(kWaitMs);
    if (b < 0) break;
    if (b == '\n') return answer == "OK" ? 0 : -2;
    answer += static_cast<char>(b);
  }
  return -2;
}

}  // namespace lodrik
