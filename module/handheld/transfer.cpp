// The handhelds' file-transfer server: requests of 100-byte headers (and an
// upload's payload) gathered per connection, served against the exchange
// directory.
#include "module/handheld/transfer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/handheld/settings.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr char kSection[] = "Mobilizator";
constexpr int kHeaderBytes = static_cast<int>(sizeof(HandheldTransferHeader));

bool Ok(int status) { return (status & 0xFFFF) == 0; }

std::string NameText(const char (&name)[21]) {
  const void* end = std::memchr(name, 0, sizeof name);
  return std::string(name, end ? static_cast<const char*>(end) - name : sizeof name);
}

int EventHandler(void* context, int event, int connection, const void* data, int length) {
  auto* server = static_cast<CSerwerTCPMobilizator*>(context);
  return GuardedCallback(0, [&] {
    switch (event) {
      case 0: return server->OnConnect(static_cast<const char*>(data), connection) ? 1 : 0;
      case 1: return server->OnData(data, length, connection);
      case 2: return server->OnDisconnect(connection, 0);
      default: return 0;
    }
  });
}

// One entry of an allow-list: "a.b.c.d" or "a.b.c.d/prefix".
bool EntryMatches(const std::string& entry, uint32_t peer) {
  if (entry == "*") return true;
  const size_t slash = entry.find('/');
  const std::string address = entry.substr(0, slash);
  int prefix = 32;
  if (slash != std::string::npos) {
    const std::string bits = entry.substr(slash + 1);
    char* end = nullptr;
    const long v = std::strtol(bits.c_str(), &end, 10);
    if (bits.empty() || *end || v < 0 || v > 32) return false;
    prefix = static_cast<int>(v);
  }
  in_addr a{};
  if (::inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
  const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  return (ntohl(a.s_addr) & mask) == (peer & mask);
}

}  // namespace

TransferSettings LoadTransferSettings() {
  MESORA_TRACE(-830001);
  TransferSettings s;
  char text[256] = "";
  if (Ok(IniFileCall(8, kSection, "Adres", "%*s", static_cast<int>(sizeof text), text))) s.address = text;
  int value = 0;
  if (Ok(IniFileCall(8, kSection, "Port", "%d", &value)) && value >= 0 && value <= 65535) s.port = value;
  if (Ok(IniFileCall(8, kSection, "Polaczenia", "%d", &value)) && value >= 1 && value <= 256)
    s.maxConnections = value;
  if (Ok(IniFileCall(8, kSection, "CzasOdczytu", "%d", &value)) && value >= 0) s.idleTimeoutMs = value;
  text[0] = 0;
  if (Ok(IniFileCall(8, kSection, "DozwoloneAdresy", "%*s", static_cast<int>(sizeof text), text)))
    s.allowedPeers = text;
  if (Ok(IniFileCall(8, kSection, "MaksRozmiar", "%d", &value)) && value >= 0) s.maxUpload = value;
  return s;
}

bool PeerAllowed(const std::string& allowList, const char* peer) {
  MESORA_TRACE(-830002);
  in_addr a{};
  if (!peer || ::inet_pton(AF_INET, peer, &a) != 1) return false;
  const uint32_t p = ntohl(a.s_addr);
  size_t at = 0;
  while (at <= allowList.size()) {
    const size_t end = std::min(allowList.find_first_of(";, ", at), allowList.size());
    const std::string entry = allowList.substr(at, end - at);
    if (!entry.empty() && EntryMatches(entry, p)) return true;
    at = end + 1;
  }
  return false;
}

bool PlainTransferName(const char (&name)[21], bool wildcards) {
  MESORA_TRACE(-830003);
  const void* end = std::memchr(name, 0, sizeof name);
  if (!end || name[0] == 0) return false;
  const std::string n(name, static_cast<const char*>(end));
  if (n == "." || n == "..") return false;
  // The names the server writes its uploads under while they arrive are
  // its own: no handheld may name one (letter case not compared).
  if (n.size() >= 5 && strncasecmp(n.c_str(), "PALM_", 5) == 0) return false;
  for (unsigned char c : n) {
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    if (!wildcards && (c == '*' || c == '?')) return false;
  }
  return true;
}

CSerwerTCPMobilizator::CSerwerTCPMobilizator(const TransferSettings& settings) : settings_(settings) {
  MESORA_TRACE(-830004);
  buffers_.resize(static_cast<size_t>(std::max(settings_.maxConnections, 1)));
  server_ = HostTcpServerCreate(&EventHandler, this);
  if (server_)
    HostTcpServerSetup(server_, settings_.address.c_str(), settings_.maxConnections, settings_.idleTimeoutMs);
}

CSerwerTCPMobilizator::~CSerwerTCPMobilizator() {
  GuardedCallback([&] { HostTcpServerDestroy(server_); });
}

int CSerwerTCPMobilizator::Start(int port) {
  MESORA_TRACE(-830005);
  return server_ ? HostTcpServerStart(server_, port) : -1;
}

int CSerwerTCPMobilizator::WaitStarted(int timeoutMs, int reserved) {
  MESORA_TRACE(-830006);
  return server_ ? HostTcpServerWaitStarted(server_, timeoutMs, reserved) : -1;
}

void CSerwerTCPMobilizator::Stop() {
  MESORA_TRACE(-830007);
  if (server_) HostTcpServerStop(server_);
}

int CSerwerTCPMobilizator::WaitStopped(int timeoutMs, int reserved) {
  MESORA_TRACE(-830008);
  return server_ ? HostTcpServerWaitStopped(server_, timeoutMs, reserved) : 0;
}

int CSerwerTCPMobilizator::Send(const void* data, int length, int connection) {
  MESORA_TRACE(-830009);
  return server_ ? HostTcpServerSend(server_, data, length, connection) : -1;
}

int CSerwerTCPMobilizator::Port() const { return server_ ? HostTcpServerPort(server_) : -1; }

bool CSerwerTCPMobilizator::OnConnect(const char* peer, int connection) {
  MESORA_TRACE(-830010);
  if (connection < 0 || connection >= static_cast<int>(buffers_.size())) return false;
  if (PeerAllowed(settings_.allowedPeers, peer)) return true;
  ModuleLogF("Bonowniki: odmowa połączenia z adresu %s (spoza listy dozwolonych)"_mz, peer ? peer : "?");
  return false;
}

int CSerwerTCPMobilizator::OnData(const void* data, int length, int connection) {
  MESORA_TRACE(-830011);
  if (ReceiveHandheldChunk(data, length, connection) == kChunkStored) {
    lastUploadConnection = connection;
    if (notificationKind > 0) HostNotify(notificationKind, 0);
  }
  return 1;
}

int CSerwerTCPMobilizator::OnDisconnect(int connection, int) {
  MESORA_TRACE(-830012);
  if (connection >= 0 && connection < static_cast<int>(buffers_.size()))
    std::vector<uint8_t>().swap(buffers_[static_cast<size_t>(connection)]);
  return 0;
}

int CSerwerTCPMobilizator::ReceiveHandheldChunk(const void* data, int length, int connection) {
  MESORA_TRACE(-830013);
  if (connection < 0 || connection >= static_cast<int>(buffers_.size()) || length < 0 || (length > 0 && !data))
    return kChunkRefused;
  std::vector<uint8_t>& buffer = buffers_[static_cast<size_t>(connection)];
  const auto* bytes = static_cast<const uint8_t*>(data);
  buffer.insert(buffer.end(), bytes, bytes + length);
  // Every whole request in the buffer is served in turn; a stored upload
  // among them is what the caller is told about.
  bool stored = false;
  int result = kChunkMore;
  for (;;) {
    size_t taken = 0;
    const int r = ServeOne(buffer, &taken, connection);
    if (taken == 0) break;  // an unfinished request waits for more bytes
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(taken));
    if (r == kChunkStored)
      stored = true;
    else
      result = r;
    if (buffer.empty()) break;
  }
  if (buffer.empty()) std::vector<uint8_t>().swap(buffer);
  return stored ? kChunkStored : result;
}

// Serves the request at the start of the buffer. *used: the bytes it took
// (0 while it is not complete; the whole buffer when the stream cannot be
// followed any more).
int CSerwerTCPMobilizator::ServeOne(std::vector<uint8_t>& buffer, size_t* used, int connection) {
  MESORA_TRACE(-830014);
  *used = 0;
  if (buffer.size() < static_cast<size_t>(kHeaderBytes)) return kChunkMore;
  HandheldTransferHeader h;
  std::memcpy(&h, buffer.data(), sizeof h);
  if (std::memcmp(h.magic, kTransferMagic, sizeof kTransferMagic) != 0) {
    // Nothing of it can be trusted, not even where the next request begins.
    *used = buffer.size();
    return kChunkRefused;
  }
  const std::string name = NameText(h.name);
  switch (h.request) {
    case kUpload: {
      if (h.size < 0 || h.size > settings_.maxUpload) {
        ModuleLogF("Bonowniki: odrzucono plik %.20s o rozmiarze %ld"_mz, name.c_str(), static_cast<long>(h.size));
        *used = buffer.size();
        return kChunkRefused;
      }
      const size_t whole = static_cast<size_t>(kHeaderBytes) + static_cast<size_t>(h.size);
      if (buffer.size() < whole) return kChunkMore;
      *used = whole;
      if (!PlainTransferName(h.name, false)) {
        ModuleLogF("Bonowniki: odrzucono nazwę pliku \"%.20s\""_mz, name.c_str());
        return kChunkRefused;
      }
      return Upload(h, buffer.data() + kHeaderBytes, connection);
    }
    case kDownload:
      *used = static_cast<size_t>(kHeaderBytes);
      if (h.mode != 1 || !PlainTransferName(h.name, true)) {
        Answer(h, kTransferRefused, 0, connection);
        return kChunkRefused;
      }
      Download(h, connection);
      return kChunkMore;
    case kDelete:
      *used = static_cast<size_t>(kHeaderBytes);
      if (!PlainTransferName(h.name, false)) {
        ModuleLogF("Bonowniki: odrzucono nazwę pliku \"%.20s\""_mz, name.c_str());
        return kChunkRefused;
      }
      HostDeleteFileWide(PathOf(name.c_str()).c_str());
      return kChunkMore;
    default:
      // An unknown request: where the next one begins is unknown too.
      ModuleLogF("Bonowniki: nieznane zlecenie %ld"_mz, static_cast<long>(h.request));
      *used = buffer.size();
      return kChunkRefused;
  }
}

std::u16string CSerwerTCPMobilizator::PathOf(const char* name) const {
  return WideText(ExchangePath(exchangeDirectory, name));
}

int CSerwerTCPMobilizator::Upload(const HandheldTransferHeader& h, const uint8_t* payload, int connection) {
  MESORA_TRACE(-830015);
  // Written aside in the exchange directory itself (a rename never crosses
  // file systems), and put in place in one step.
  const int32_t* station = HostWorkstationNumber();
  char tempName[32];
  std::snprintf(tempName, sizeof tempName, "PALM_%02d_%02d.TMP", station ? static_cast<int>(*station) : 0,
                connection);
  const std::u16string temp = PathOf(tempName);
  FILE* f = HostOpenFileWide(temp.c_str(), "wb", kShareExclusive, 0, -1);
  if (!f) {
    ModuleLogF("Bonowniki: nie można utworzyć pliku tymczasowego %s"_mz, tempName);
    return kChunkNoTempFile;
  }
  const bool written = h.size == 0 || std::fwrite(payload, 1, static_cast<size_t>(h.size), f) ==
                                          static_cast<size_t>(h.size);
  const bool flushed = std::fflush(f) == 0;
  HostCloseFile(f);
  const std::string name = NameText(h.name);
  if (!written || !flushed || HostReplaceFileWide(temp.c_str(), PathOf(name.c_str()).c_str()) != 0) {
    HostDeleteFileWide(temp.c_str());
    ModuleLogF("Bonowniki: nie zapisano pliku %s"_mz, name.c_str());
    return kChunkNoTempFile;
  }
  return kChunkStored;
}

void CSerwerTCPMobilizator::Download(HandheldTransferHeader h, int connection) {
  MESORA_TRACE(-830016);
  std::string name = NameText(h.name);
  if (name.find_first_of("*?") != std::string::npos) {
    char16_t found[260];
    if (void* search = HostFindFirstFileWide(PathOf(name.c_str()).c_str(), 0x20, found, 260)) {
      HostFindCloseWide(search);
      const std::string match = NarrowText(found);
      // A match whose name does not fit the field cannot be named back.
      if (match.empty() || match.size() >= sizeof h.name) {
        Answer(h, kTransferNotFound, 0, connection);
        return;
      }
      std::memset(h.name, 0, sizeof h.name);
      std::memcpy(h.name, match.data(), match.size());
      name = match;
    } else {
      Answer(h, kTransferNotFound, 0, connection);
      return;
    }
  }
  int length = 0;
  void* block = HostReadWholeFileWide(PathOf(name.c_str()).c_str(), &length);
  if (!block) {
    Answer(h, kTransferNotFound, 0, connection);
    return;
  }
  Answer(h, kTransferDone, length, connection);
  if (length > 0) Send(block, length, connection);
  HostFreeWholeFile(block);
}

void CSerwerTCPMobilizator::Answer(HandheldTransferHeader h, int status, int size, int connection) {
  MESORA_TRACE(-830017);
  h.mode = 1;
  h.size = size;
  h.request = 0;
  h.status = status;
  Send(&h, sizeof h, connection);
}

}  // namespace mesora
