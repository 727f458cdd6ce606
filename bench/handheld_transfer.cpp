// The handhelds' file transfer: 1 MiB uploaded and downloaded again over
// loopback through the server (the download follows the upload on the same
// connection, so its answer comes once the upload is stored), beside the
// raw I/O of the same bytes: the file written and read back and the bytes
// sent both ways through a local socket.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "module/handheld/transfer.h"

namespace {

using namespace mesora;

// The payload's size in one direction, 1,048,576 bytes; the upload header, the length received and
// the byte rates all derive from it.
constexpr size_t kBytes = 1u << 20;

// Returns the struct's raw bytes with an explicit length, so its zero bytes survive in the string.
// The zeroed struct and the copy limit of one less than the field keep the name terminated.
std::string Header(int request, const char* name, int size) {
  HandheldTransferHeader h{};
  std::memcpy(h.magic, kTransferMagic, sizeof kTransferMagic);
  h.mode = 1;
  h.size = size;
  std::strncpy(h.name, name, sizeof h.name - 1);
  h.request = request;
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

// A stream socket may take only part of the buffer, so the loop goes on from `at`. MSG_NOSIGNAL
// turns a closed peer into a false result instead of a SIGPIPE that would end the program.
bool SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// Waits for exactly `count` bytes; a peer that closes early makes recv return 0, which counts as
// failure.
bool ReceiveAll(int fd, size_t count, std::string* out) {
  out->resize(count);
  for (size_t at = 0; at < count;) {
    const ssize_t n = ::recv(fd, out->data() + at, count - at, 0);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

void BM_PadUploadAndDownload1MiB(benchmark::State& state) {
  const std::string folder = bench::UseFolder("handheld_transfer") + "/wymiana/";
  std::filesystem::create_directories(folder);
  TransferSettings settings;
  settings.address = "127.0.0.1";
  settings.allowedPeers = "127.0.0.1";
  settings.maxUpload = 2 * static_cast<int>(kBytes);
  CSerwerTCPMobilizator server(settings);
  server.exchangeDirectory = folder.c_str();
  if (server.Start(0) != 0 || server.WaitStarted(3000, 1) != 0) return state.SkipWithError("no server");
  const std::string payload(kBytes, 'p');
  // Upload header, payload and download header go out as one buffer; only the upload declares a
  // size, as nothing follows the second header.
  const std::string request = Header(kUpload, "01_paczka.zip", static_cast<int>(kBytes)) + payload +
                              Header(kDownload, "01_paczka.zip", 0);
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server.Port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer, content;
    // The checks stop at the first failure, so the contents are compared only after the answer's
    // header and all of the payload have been read.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || !SendAll(fd, request) ||
        !ReceiveAll(fd, sizeof(HandheldTransferHeader), &answer) || !ReceiveAll(fd, kBytes, &content) ||
        content != payload) {
      ::close(fd);
      return state.SkipWithError("transfer failed");
    }
    ::close(fd);
  }
  server.Stop();
  server.WaitStopped(3000, 1);
  // Each iteration counts 2,097,152 bytes, the payload up and down; the headers are left out.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kBytes));
}
BENCHMARK(BM_PadUploadAndDownload1MiB)->Unit(benchmark::kMillisecond);

void BM_Floor_PadUploadAndDownload1MiB(benchmark::State& state) {
  const std::string file = bench::UseFolder("handheld_raw") + "/raw.bin";
  const std::string payload(kBytes, 'p');
  for (auto _ : state) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the file is opened for reading.
    std::ofstream(file, std::ios::binary) << payload;
    std::ifstream in(file, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return state.SkipWithError("no socket");
    std::string received;
    // The reader must run beside the send: 2 MiB can exceed the socket's buffer, and a blocking
    // send with nobody reading would never return.
    std::thread reader([&] { ReceiveAll(pair[1], 2 * kBytes, &received); });
    SendAll(pair[0], payload + back);
    // The thread holds `pair` and `received` by reference, so it is joined before the sockets
    // close.
    reader.join();
    ::close(pair[0]);
    ::close(pair[1]);
    benchmark::DoNotOptimize(received.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kBytes));
}
BENCHMARK(BM_Floor_PadUploadAndDownload1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
