#pragma once
// The handhelds' file transfer over TCP: a pad uploads order and command
// files into the exchange directory, downloads packages and answers, and
// deletes what it has taken. Every request and answer begins with a
// 100-byte header; a request may arrive cut into any blocks, and several
// requests may arrive in one block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/texts/refusal_tally.h"

namespace mesora {

#pragma pack(push, 1)
struct HandheldTransferHeader {
  char magic[8];      // "Quendal" and a NUL
  char unused1[3];
  int16_t mode;       // 1 in a download request and in every answer
  int32_t size;       // payload bytes of an upload, file bytes of an answer
  char name[21];      // module code page, NUL-terminated, at most 20 characters
  int32_t request;    // 0 upload, 1 download, 2 delete; 0 in answers
  int32_t status;     // answers: 0 done, 1 not found, 2 refused
  char unused2[54];
};
#pragma pack(pop)
static_assert(sizeof(HandheldTransferHeader) == 100);
static_assert(offsetof(HandheldTransferHeader, mode) == 11);
static_assert(offsetof(HandheldTransferHeader, size) == 13);
static_assert(offsetof(HandheldTransferHeader, name) == 17);
static_assert(offsetof(HandheldTransferHeader, request) == 38);
static_assert(offsetof(HandheldTransferHeader, status) == 42);

inline constexpr char kTransferMagic[] = "Quendal";
inline constexpr int kTransferPort = 1339;
enum TransferRequest : int32_t { kUpload = 0, kDownload = 1, kDelete = 2 };
enum TransferStatus : int32_t { kTransferDone = 0, kTransferNotFound = 1, kTransferRefused = 2 };
// Answers of ReceiveHandheldChunk.
enum ChunkResult : int { kChunkStored = 0, kChunkMore = 1, kChunkRefused = 2, kChunkNoTempFile = 3 };

// The server's settings, section "Mobilizator" of the host's settings:
// "Adres" the address listened on ("" every address), "Port", "Polaczenia"
// the most connections at once, "PolaczeniaZAdresu" the most of them one
// peer address may hold, "CzasOdczytu" the milliseconds a connection may
// wait before it begins a request and a request may take from its first
// byte to its last (0: no limit), "DozwoloneAdresy" the peers served
// (dotted addresses or address/prefix, separated by ';'; "*" any),
// "MaksRozmiar" the largest upload in bytes, "MaksKatalogMB" and
// "MaksPlikow" how many mebibytes and files the exchange directory may
// hold with an upload (0: no limit).
struct TransferSettings {
  std::string address;
  int port = kTransferPort;
  int maxConnections = 16;
  int connectionsPerPeer = 4;
  int idleTimeoutMs = 30000;
  std::string allowedPeers = "127.0.0.0/8;10.0.0.0/8;172.16.0.0/12;192.168.0.0/16";
  int maxUpload = 8 * 1024 * 1024;
  int64_t folderBytes = int64_t{256} * 1024 * 1024;
  int folderFiles = 1000;
};
TransferSettings LoadTransferSettings();

// Whether a peer's dotted address is in an allow-list as above.
bool PeerAllowed(const std::string& allowList, const char* peer);
// A name a pad may use: not empty, NUL-terminated within the field, no
// '\', '/' or ':', neither "." nor "..", no control character (0x00-0x1F,
// 0x7F); wildcards only when allowed (downloads).
bool PlainTransferName(const char (&name)[21], bool wildcards);

// The file-transfer server of the exchange window (base: the host's TCP
// server). Each connection has its own receive state, touched only by its
// own thread: the header being gathered, or the upload being written
// straight into its temporary file (no upload is held in memory).
class CSerwerTCPMobilizator {
 public:
  explicit CSerwerTCPMobilizator(const TransferSettings& settings = LoadTransferSettings());
  ~CSerwerTCPMobilizator();
  CSerwerTCPMobilizator(const CSerwerTCPMobilizator&) = delete;
  CSerwerTCPMobilizator& operator=(const CSerwerTCPMobilizator&) = delete;

  // The host server's operations: 0 on success.
  int Start(int port);
  int WaitStarted(int timeoutMs, int reserved);
  void Stop();
  int WaitStopped(int timeoutMs, int reserved);
  int Send(const void* data, int length, int connection);
  // The port listened on (a free one when started on 0).
  int Port() const;

  // Bytes received on a connection: 1. Notifies the window after an upload.
  int OnData(const void* data, int length, int connection);
  // A connection closed: its buffer is emptied. 0.
  int OnDisconnect(int connection, int reserved);
  // A peer connects: whether it is served (refusals are logged).
  bool OnConnect(const char* peer, int connection);
  // One block of bytes of connection c: 0 an upload was stored, 1 more bytes
  // are needed or a download or delete was served, 2 a request was refused
  // (also an upload the exchange directory has no room for), 3 the
  // temporary file cannot be created. Every whole request in the block is
  // served; an unfinished one goes on with the next block.
  int ReceiveHandheldChunk(const void* data, int length, int connection);
  // Whether connection c is in the middle of a request.
  bool RequestPending(int connection) const;

  // The exchange directory (module code page), set before files can arrive.
  const char* exchangeDirectory = nullptr;
  // 0 after construction; the window sets 1 once the server runs.
  int notificationKind = 0;
  // The connection whose upload completed last.
  std::atomic<int> lastUploadConnection{-1};
  // Set by the window once the socket library is started.
  int socketReady = 0;

 private:
  // What one connection has received of its current request.
  struct Receiving {
    std::vector<uint8_t> header;  // the header's bytes so far
    HandheldTransferHeader request{};
    int64_t left = 0;             // payload bytes still to come
    bool skipping = false;        // a refused upload's payload is dropped
    int skipResult = 2;           // what the request answers once it is dropped
    FILE* file = nullptr;         // the upload's temporary file
    std::u16string tempPath;
    int64_t reserved = 0;         // room of the exchange directory held for it
  };
  int ServeHeader(Receiving& r, int connection, bool* dropRest);
  int BeginUpload(Receiving& r, int connection);
  int FinishUpload(Receiving& r);
  void DropUpload(Receiving& r);
  bool ReserveRoom(Receiving& r);
  void ReleaseRoom(Receiving& r);
  void Download(HandheldTransferHeader h, int connection);
  void Answer(HandheldTransferHeader h, int status, int size, int connection);
  std::u16string PathOf(const char* name) const;

  TransferSettings settings_;
  void* server_ = nullptr;
  std::vector<Receiving> receiving_;
  // Room of the exchange directory held by uploads under way.
  std::mutex roomMutex_;
  int64_t reservedBytes_ = 0;
  int reservedFiles_ = 0;
  RefusalTally refusedPeers_{"Bonowniki: odmowa połączenia z adresu %s - jeszcze %ld razy w ciągu minuty"_mz};
};

}  // namespace mesora
