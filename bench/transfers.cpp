// The error-report sender's transfers of 100 MB over loopback, each beside
// the curl program moving the same file with the same peer: FTP up and
// down against pyftpdlib, an HTTP download against python's http.server.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "ftp_transfer.h"
#include "http_get.h"
#include "tests/peers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace reportsender;

constexpr size_t kBytes = 100u << 20;

struct Peers {
  fs::path dir;
  pid_t ftp = -1, http = -1;
  int ftpPort = 0, httpPort = 0;
  Peers() {
    dir = bench::Root() + "/transfers";
    fs::create_directories(dir / "server" / "in");
    fs::create_directories(dir / "local");
    {
      std::ofstream big(dir / "server" / "in" / "duzy.bin", std::ios::binary);
      std::string block(1 << 20, 'x');
      for (size_t i = 0; i < kBytes / block.size(); ++i) big << block;
    }
    fs::copy_file(dir / "server" / "in" / "duzy.bin", dir / "local" / "wysylany.bin");
    ftp = testpeers::StartPeer(dir, "ftp.py", testpeers::kFtpPeer, {(dir / "server").string()}, &ftpPort);
    static const char kHttp[] = R"(import http.server, sys, functools
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
class Quiet(http.server.ThreadingHTTPServer):
    pass
http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
server = Quiet(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
    http = testpeers::StartPeer(dir, "web_peer.py", kHttp, {(dir / "server").string()}, &httpPort);
  }
  ~Peers() {
    testpeers::StopPeer(&ftp);
    testpeers::StopPeer(&http);
  }
};

Peers& ThePeers() {
  static Peers peers;
  return peers;
}

int Curl(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("curl")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FtpJob Job() {
  FtpJob job;
  job.host = "127.0.0.1";
  job.port = ThePeers().ftpPort;
  job.user = "raport";
  job.password = "tajne";
  return job;
}

void BM_FtpUpload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  for (auto _ : state) {
    FtpJob job = Job();
    job.flags = kFtpUpload | kFtpPassive | kFtpNoListing | kFtpRemoteIsFile;
    job.remoteFolder = "/up/";
    job.remoteName = "ours.bin";
    job.localFile = (p.dir / "local" / "wysylany.bin").string();
    if (RunFtpTransfer(job).code != 0) state.SkipWithError("upload failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Floor_FtpUpload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  const std::string url = "ftp://raport:tajne@127.0.0.1:" + std::to_string(p.ftpPort) + "/up/curl.bin";
  for (auto _ : state)
    if (Curl({"-s", "--ftp-create-dirs", "-T", (p.dir / "local" / "wysylany.bin").string(), url}) != 0)
      state.SkipWithError("curl failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_FtpDownload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  for (auto _ : state) {
    FtpJob job = Job();
    job.flags = kFtpPassive;
    job.remoteFolder = "/in/";
    job.remoteName = "duzy.bin";
    job.localFile = (p.dir / "local" / "duzy.bin").string();
    if (RunFtpTransfer(job).code != 0) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Floor_FtpDownload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  const std::string url = "ftp://raport:tajne@127.0.0.1:" + std::to_string(p.ftpPort) + "/in/duzy.bin";
  for (auto _ : state)
    if (Curl({"-s", "-o", (p.dir / "local" / "curl.bin").string(), url}) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_HttpDownload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  for (auto _ : state) {
    HttpGetJob job;
    job.url = "http://127.0.0.1:" + std::to_string(p.httpPort) + "/in/duzy.bin";
    job.localPath = (p.dir / "local" / "http.bin").string();
    if (HttpGet(job).code != 0) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_Floor_HttpDownload100MB(benchmark::State& state) {
  Peers& p = ThePeers();
  const std::string url = "http://127.0.0.1:" + std::to_string(p.httpPort) + "/in/duzy.bin";
  for (auto _ : state)
    if (Curl({"-s", "-0", "-o", (p.dir / "local" / "curl-http.bin").string(), url}) != 0)
      state.SkipWithError("curl failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

}  // namespace

BENCHMARK(BM_FtpUpload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Floor_FtpUpload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FtpDownload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Floor_FtpDownload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_HttpDownload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Floor_HttpDownload100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
