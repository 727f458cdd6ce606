// The handhelds' file-transfer server: requests of 100-byte headers (and an
// upload's payload) gathered per connection, served against the exchange
// directory.
#include "module/handheld/transfer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/texts/refusal_tally.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/handheld/settings.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr char kSection[] = "Mobilizator";
constexpr int kHeaderBytes = static_cast<int>(sizeof(HandheldTransferHeader));

// Only the low 16 bits of a status decide, so 0x10000 still counts as success and 0x10001 does
// not.
bool Ok(int status) { return (status & 0xFFFF) == 0; }

// A field with no NUL in it gives all 21 bytes and never reads past the field. This lets the name
// be logged before PlainTransferName has judged it.
std::string NameText(const char (&name)[21]) {
  const void* end = std::memchr(name, 0, sizeof name);
  return std::string(name, end ? static_cast<const char*>(end) - name : sizeof name);
}

int EventHandler(void* context, int event, int connection, const void* data, int length) {
  auto* server = static_cast<CSerwerTCPMobilizator*>(context);
  return GuardedCallback(0, [&] {
    switch (event) {
      case 0: return server->OnConnect(static_cast<const char*>(data), connection) ? 1 : 0;
      case 1:
        // The block is served first and the question asked afterwards, so the answer tells whether
        // this block left a request half received. OnData's own return value is not used here.
        server->OnData(data, length, connection);
        return server->RequestPending(connection) ? 1 : 0;
      case 2: return server->OnDisconnect(connection, 0);
      default: return 0;
    }
  });
}

// One entry of an allow-list: "a.b.c.d" or "a.b.c.d/prefix".
bool EntryMatches(const std::string& entry, uint32_t peer) {
  // A malformed entry matches no peer instead of failing the whole list, so the entries after it
  // still count.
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

// A value replaces its default from TransferSettings only when the read succeeds and the value is
// in range. The && order matters: value is shared by all the reads and may still hold the previous
// setting when one fails.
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
  // The buffer still holds the listening address from the first read and is emptied before it is
  // used for the peers.
  text[0] = 0;
  if (Ok(IniFileCall(8, kSection, "DozwoloneAdresy", "%*s", static_cast<int>(sizeof text), text)))
    s.allowedPeers = text;
  if (Ok(IniFileCall(8, kSection, "MaksRozmiar", "%d", &value)) && value >= 0) s.maxUpload = value;
  if (Ok(IniFileCall(8, kSection, "PolaczeniaZAdresu", "%d", &value)) && value >= 0 && value <= 256)
    s.connectionsPerPeer = value;
  // Widened before the multiplication: 4096 MB is 4294967296 bytes, which an int cannot hold.
  if (Ok(IniFileCall(8, kSection, "MaksKatalogMB", "%d", &value)) && value >= 0)
    s.folderBytes = int64_t{value} * 1024 * 1024;
  if (Ok(IniFileCall(8, kSection, "MaksPlikow", "%d", &value)) && value >= 0) s.folderFiles = value;
  return s;
}

bool PeerAllowed(const std::string& allowList, const char* peer) {
  MESORA_TRACE(-830002);
  in_addr a{};
  if (!peer || ::inet_pton(AF_INET, peer, &a) != 1) return false;
  const uint32_t p = ntohl(a.s_addr);
  size_t at = 0;
  // An empty list makes one pass with an empty entry and allows nobody. At the end of the text,
  // end is clamped to the size, so at becomes size + 1 and the loop stops.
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
  // The NUL has to lie within the 21 bytes, which limits a name to 20 characters; an empty name is
  // refused here as well.
  if (!end || name[0] == 0) return false;
  const std::string n(name, static_cast<const char*>(end));
  if (n == "." || n == "..") return false;
  // The names the server writes its uploads under while they arrive are
  // its own: no handheld may name one (letter case not compared).
  if (n.size() >= 5 && strncasecmp(n.c_str(), "PALM_", 5) == 0) return false;
  // Read as unsigned, so that the code page's letters from 0x80 up are not taken for negative
  // values below 0x20 and refused.
  for (unsigned char c : n) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':') return false;
    if (!wildcards && (c == '*' || c == '?')) return false;
  }
  return true;
}

CSerwerTCPMobilizator::CSerwerTCPMobilizator(const TransferSettings& settings) : settings_(settings) {
  MESORA_TRACE(-830004);
  // One slot for each connection number, made before the server that will call back into them. The
  // vector is not resized afterwards, so references to slots stay valid while other connections
  // work on theirs.
  receiving_.resize(static_cast<size_t>(std::max(settings_.maxConnections, 1)));
  server_ = HostTcpServerCreate(&EventHandler, this);
  if (server_) {
    HostTcpServerSetup(server_, settings_.address.c_str(), settings_.maxConnections, settings_.idleTimeoutMs);
    HostTcpServerSetLimits(server_, std::max(settings_.connectionsPerPeer, 0), settings_.idleTimeoutMs);
  }
}

CSerwerTCPMobilizator::~CSerwerTCPMobilizator() {
  // The server goes first, because its callbacks use the tally and the slots that the next steps
  // empty.
  GuardedCallback([&] { HostTcpServerDestroy(server_); });
  GuardedCallback([&] { refusedPeers_.Flush(RefusalTally::NowMs(), true); });
  // Uploads the server left unfinished go with it.
  for (Receiving& r : receiving_) GuardedCallback([&] { DropUpload(r); });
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
  // With no server there is nothing to wait for, so this counts as success, unlike the -1 of the
  // other calls.
  return server_ ? HostTcpServerWaitStopped(server_, timeoutMs, reserved) : 0;
}

int CSerwerTCPMobilizator::Send(const void* data, int length, int connection) {
  MESORA_TRACE(-830009);
  return server_ ? HostTcpServerSend(server_, data, length, connection) : -1;
}

int CSerwerTCPMobilizator::Port() const { return server_ ? HostTcpServerPort(server_) : -1; }

bool CSerwerTCPMobilizator::OnConnect(const char* peer, int connection) {
  MESORA_TRACE(-830010);
  // The number indexes receiving_ from here on, so one without a slot is turned away before the
  // peer is looked at.
  if (connection < 0 || connection >= static_cast<int>(receiving_.size())) return false;
  if (PeerAllowed(settings_.allowedPeers, peer)) return true;
  // A peer refused again and again is counted, one line a minute.
  if (refusedPeers_.Count(peer ? peer : "?", RefusalTally::NowMs()))
    ModuleLogF("Bonowniki: odmowa połączenia z adresu %s (spoza listy dozwolonych)"_mz, peer ? peer : "?");
  return false;
}

int CSerwerTCPMobilizator::OnData(const void* data, int length, int connection) {
  MESORA_TRACE(-830011);
  // Several uploads completed by one block give a single notification. The connection is recorded
  // before HostNotify, so whoever is notified can already read it.
  if (ReceiveHandheldChunk(data, length, connection) == kChunkStored) {
    lastUploadConnection = connection;
    if (notificationKind > 0) HostNotify(notificationKind, 0);
  }
  return 1;
}

int CSerwerTCPMobilizator::OnDisconnect(int connection, int) {
  MESORA_TRACE(-830012);
  if (connection >= 0 && connection < static_cast<int>(receiving_.size())) {
    Receiving& r = receiving_[static_cast<size_t>(connection)];
    // An upload cut off is removed with what it took.
    DropUpload(r);
    // Swapping with an empty vector gives the memory back, where clear() would keep it.
    std::vector<uint8_t>().swap(r.header);
    // The next connection with this number has to start at a header; a leftover count would make
    // its first bytes pass for payload.
    r.left = 0;
    r.skipping = false;
  }
  return 0;
}

bool CSerwerTCPMobilizator::RequestPending(int connection) const {
  if (connection < 0 || connection >= static_cast<int>(receiving_.size())) return false;
  const Receiving& r = receiving_[static_cast<size_t>(connection)];
  return !r.header.empty() || r.left > 0;
}

// Works as a two-state machine kept in the connection's slot: while r.left is above 0 the bytes
// are payload, otherwise they fill the header. Take an upload of 3 bytes whose first block has 60
// bytes: they are gathered and kChunkMore is returned. From the next 43 bytes, 40 complete the
// header, ServeHeader sets r.left to 3, and the last 3 go to the file, which FinishUpload puts in
// place.
int CSerwerTCPMobilizator::ReceiveHandheldChunk(const void* data, int length, int connection) {
  MESORA_TRACE(-830013);
  if (connection < 0 || connection >= static_cast<int>(receiving_.size()) || length < 0 || (length > 0 && !data))
    return kChunkRefused;
  Receiving& r = receiving_[static_cast<size_t>(connection)];
  const auto* p = static_cast<const uint8_t*>(data);
  size_t remaining = static_cast<size_t>(length);
  // Every whole request in the block is served in turn; a stored upload
  // among them is what the caller is told about.
  bool stored = false;
  int result = kChunkMore;
  // A stored upload outweighs everything else in the block. Without one, the last outcome wins: a
  // refused upload followed by a served download gives kChunkMore.
  auto note = [&](int outcome) {
    if (outcome == kChunkStored)
      stored = true;
    else
      result = outcome;
  };
  for (;;) {
    if (r.left > 0) {
      // An upload's payload goes straight on into its file.
      if (remaining == 0) break;
      // Never more than the payload still due, since the bytes after it belong to the next
      // request's header.
      const size_t n = static_cast<size_t>(std::min<int64_t>(r.left, static_cast<int64_t>(remaining)));
      // A skipped upload has no open file, so its bytes are only counted off.
      if (r.file && std::fwrite(p, 1, n, r.file) != n) {
        ModuleLogF("Bonowniki: nie zapisano pliku %.20s"_mz, NameText(r.request.name).c_str());
        DropUpload(r);
        // The rest of the payload must still be consumed, or its bytes would be read as the next
        // header. The failure is reported once the last of them has arrived.
        r.skipping = true;
        r.skipResult = kChunkNoTempFile;
      }
      p += n;
      remaining -= n;
      r.left -= static_cast<int64_t>(n);
      if (r.left == 0) {
        note(r.skipping ? r.skipResult : FinishUpload(r));
        r.skipping = false;
      }
      continue;
    }
    if (remaining == 0) break;
    // With 60 header bytes gathered and 50 arriving, 40 are taken and 10 are left for the next
    // pass as payload or a new header.
    const size_t take = std::min(remaining, static_cast<size_t>(kHeaderBytes) - r.header.size());
    r.header.insert(r.header.end(), p, p + take);
    p += take;
    remaining -= take;
    if (r.header.size() < static_cast<size_t>(kHeaderBytes)) break;
    bool dropRest = false;
    note(ServeHeader(r, connection, &dropRest));
    r.header.clear();
    if (dropRest) break;
  }
  // An idle connection keeps no header buffer; clear() in the loop leaves the memory for further
  // requests of the same block.
  if (r.header.empty()) std::vector<uint8_t>().swap(r.header);
  return stored ? kChunkStored : result;
}

// Serves the request whose header is whole. An upload with a payload goes
// on with the bytes after the header (r.left). *dropRest: the stream cannot
// be followed any more, the rest of the block is dropped.
int CSerwerTCPMobilizator::ServeHeader(Receiving& r, int connection, bool* dropRest) {
  MESORA_TRACE(-830014);
  HandheldTransferHeader& h = r.request;
  // Copied into the slot because the header buffer is cleared before the payload arrives, while
  // FinishUpload and ReserveRoom still need the name and size.
  std::memcpy(&h, r.header.data(), sizeof h);
  // The comparison covers 8 bytes, the closing NUL included.
  if (std::memcmp(h.magic, kTransferMagic, sizeof kTransferMagic) != 0) {
    // Nothing of it can be trusted, not even where the next request begins.
    *dropRest = true;
    return kChunkRefused;
  }
  const std::string name = NameText(h.name);
  switch (h.request) {
    case kUpload: {
      // Checked before r.left is set, so a size out of range never starts a payload count. A size
      // equal to the limit is accepted.
      if (h.size < 0 || h.size > settings_.maxUpload) {
        ModuleLogF("Bonowniki: odrzucono plik %.20s o rozmiarze %ld"_mz, name.c_str(), static_cast<long>(h.size));
        *dropRest = true;
        return kChunkRefused;
      }
      r.left = h.size;
      // Every upload starts out as refused and only a successful BeginUpload lifts that. A bad
      // name or lack of room thus still has its payload counted off, and the next request is found
      // where it begins.
      r.skipping = true;
      r.skipResult = kChunkRefused;
      if (!PlainTransferName(h.name, false)) {
        ModuleLogF("Bonowniki: odrzucono nazwę pliku \"%.20s\""_mz, name.c_str());
      } else if (!ReserveRoom(r)) {
        ModuleLogF("Bonowniki: brak miejsca w katalogu wymiany na plik %.20s (%ld bajtów)"_mz, name.c_str(),
                   static_cast<long>(h.size));
      } else {
        r.skipResult = BeginUpload(r, connection);
        r.skipping = r.skipResult != kChunkMore;
      }
      // An empty upload has to be finished here, as the caller's loop finishes one only when
      // payload bytes arrive.
      if (r.left > 0) return kChunkMore;
      const int outcome = r.skipping ? r.skipResult : FinishUpload(r);
      r.skipping = false;
      return outcome;
    }
    case kDownload:
      // Downloads are the one request the pad gets an answer to, refusals included; uploads and
      // deletes send nothing back.
      if (h.mode != 1 || !PlainTransferName(h.name, true)) {
        Answer(h, kTransferRefused, 0, connection);
        return kChunkRefused;
      }
      Download(h, connection);
      return kChunkMore;
    case kDelete:
      if (!PlainTransferName(h.name, false)) {
        ModuleLogF("Bonowniki: odrzucono nazwę pliku \"%.20s\""_mz, name.c_str());
        return kChunkRefused;
      }
      HostDeleteFileWide(PathOf(name.c_str()).c_str());
      return kChunkMore;
    default:
      // An unknown request: where the next one begins is unknown too.
      ModuleLogF("Bonowniki: nieznane zlecenie %ld"_mz, static_cast<long>(h.request));
      *dropRest = true;
      return kChunkRefused;
  }
}

std::u16string CSerwerTCPMobilizator::PathOf(const char* name) const {
  return WideText(ExchangePath(exchangeDirectory, name));
}

// Whether the exchange directory has room for the upload with the others
// under way; the room is then held for it.
bool CSerwerTCPMobilizator::ReserveRoom(Receiving& r) {
  MESORA_TRACE(-830018);
  // With both limits off nothing is booked, r.reserved stays 0 and ReleaseRoom has nothing to
  // undo.
  if (settings_.folderBytes <= 0 && settings_.folderFiles <= 0) return true;
  const std::string folder = NativePath(PathOf("").c_str());
  const std::string target = NativePath(PathOf(NameText(r.request.name).c_str()).c_str());
  // Held over both the count and the booking; otherwise two connections could each see the last
  // free place and both take it.
  std::lock_guard lock(roomMutex_);
  int64_t bytes = 0;
  int files = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // Uploads under way are counted by what they hold; a file the upload
    // replaces goes away.
    if (n.size() >= 5 && strncasecmp(n.c_str(), "PALM_", 5) == 0) continue;
    // With a limit of 10 files and 10 present, replacing one counts 9 others plus the new one and
    // is allowed.
    if (it->path().string() == target) continue;
    std::error_code sizeError;
    if (!it->is_regular_file(sizeError)) continue;
    const auto size = it->file_size(sizeError);
    if (!sizeError) bytes += static_cast<int64_t>(size);
    ++files;
  }
  const int64_t size = r.request.size;
  // With a limit of 100 bytes, 60 in files and 30 booked by other uploads, 20 more make 110 and
  // are refused, while 10 just fit.
  if (settings_.folderBytes > 0 && bytes + reservedBytes_ + size > settings_.folderBytes) return false;
  if (settings_.folderFiles > 0 && files + reservedFiles_ + 1 > settings_.folderFiles) return false;
  reservedBytes_ += size;
  reservedFiles_ += 1;
  r.reserved = size + 1;  // marked also for an empty file
  return true;
}

void CSerwerTCPMobilizator::ReleaseRoom(Receiving& r) {
  // Zero means nothing is booked, so a second call for the same upload changes nothing. A 5-byte
  // upload is marked as 6 and gives back 5; an empty one is marked as 1 and gives back 0 bytes and
  // one file.
  if (r.reserved == 0) return;
  std::lock_guard lock(roomMutex_);
  reservedBytes_ -= r.reserved - 1;
  reservedFiles_ -= 1;
  r.reserved = 0;
}

// Opens the upload's temporary file: kChunkMore, or kChunkNoTempFile.
int CSerwerTCPMobilizator::BeginUpload(Receiving& r, int connection) {
  MESORA_TRACE(-830015);
  // Written aside in the exchange directory itself (a rename never crosses
  // file systems), and put in place in one step.
  const int32_t* station = HostWorkstationNumber();
  char tempName[32];
  // The connection number keeps simultaneous uploads apart: station 7, connection 3 writes
  // PALM_07_03.TMP.
  std::snprintf(tempName, sizeof tempName, "PALM_%02d_%02d.TMP", station ? static_cast<int>(*station) : 0,
                connection);
  r.tempPath = PathOf(tempName);
  r.file = HostOpenFileWide(r.tempPath.c_str(), "wb", kShareExclusive, 0, -1);
  if (!r.file) {
    ModuleLogF("Bonowniki: nie można utworzyć pliku tymczasowego %s"_mz, tempName);
    // The room was booked just before this call and has to be returned here, because the end of a
    // skipped upload releases nothing.
    ReleaseRoom(r);
    return kChunkNoTempFile;
  }
  return kChunkMore;
}

// The whole payload is in the temporary file: put in place. kChunkStored
// or kChunkNoTempFile.
int CSerwerTCPMobilizator::FinishUpload(Receiving& r) {
  MESORA_TRACE(-830019);
  if (!r.file) return kChunkNoTempFile;
  // Buffered bytes may fail to reach the disk only now, for example when it is full. The result
  // decides whether the old file may be replaced, so an incomplete upload leaves it as it was.
  const bool flushed = std::fflush(r.file) == 0;
  HostCloseFile(r.file);
  r.file = nullptr;
  const std::string name = NameText(r.request.name);
  const bool placed = flushed && HostReplaceFileWide(r.tempPath.c_str(), PathOf(name.c_str()).c_str()) == 0;
  if (!placed) {
    HostDeleteFileWide(r.tempPath.c_str());
    ModuleLogF("Bonowniki: nie zapisano pliku %s"_mz, name.c_str());
  }
  // Released only after the file is in place: a count made in between may include the upload
  // twice, but does not miss it.
  ReleaseRoom(r);
  std::u16string().swap(r.tempPath);
  return placed ? kChunkStored : kChunkNoTempFile;
}

// An unfinished upload: its temporary file removed, its room given back.
void CSerwerTCPMobilizator::DropUpload(Receiving& r) {
  // An open file marks an upload under way. On an idle slot, as OnDisconnect and the destructor
  // may pass, nothing is deleted.
  if (r.file) {
    HostCloseFile(r.file);
    r.file = nullptr;
    HostDeleteFileWide(r.tempPath.c_str());
  }
  std::u16string().swap(r.tempPath);
  ReleaseRoom(r);
}

// The header is a copy, so putting the matched name into it leaves the connection's own request
// unchanged.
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
      // Cleared first, so that no tail of a longer pattern follows a shorter match and the name
      // ends in a NUL.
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
  // The header goes out before the content, so the pad knows how many bytes to expect; an empty
  // file is answered by the header alone.
  Answer(h, kTransferDone, length, connection);
  if (length > 0) Send(block, length, connection);
  HostFreeWholeFile(block);
}

// The answer is the request's own header with four fields changed, so the magic and name go back
// as they came. A pattern without a match is therefore returned as the pattern.
void CSerwerTCPMobilizator::Answer(HandheldTransferHeader h, int status, int size, int connection) {
  MESORA_TRACE(-830017);
  h.mode = 1;
  h.size = size;
  h.request = 0;
  h.status = status;
  Send(&h, sizeof h, connection);
}

}  // namespace mesora
