// Printing, each figure beside a floor that moves the same bytes: a
// 500-line bill expanded through its templates beside a plain write of the
// bytes it makes; 100 kB to a TCP printer in the one-byte chunks of a
// printer without flow control beside one write of the same bytes;
// StripControlCodes over 1 MB beside one plain pass copying the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/printing/print_template.h"
#include "module/printing/printer_models.h"

namespace {

using mesora::OrderItemRecord;

std::vector<OrderItemRecord> Lines(int n) {
  std::vector<OrderItemRecord> lines(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    OrderItemRecord& l = lines[static_cast<size_t>(i)];
    std::memset(&l, 0, sizeof l);
    std::snprintf(l.Nazwa, sizeof l.Nazwa, "Pozycja %d", i);
    l.Ilosc = 2000;
    l.CenaBrutto = 125000;
    l.WartoscBrutto = 250000;
  }
  return lines;
}

constexpr const char* kLine = "$[Nazwa,38,0]$\\n$[Ilosc,10,1]$*$[Cena,10,0]$$[Wartosc,15,1]$\\n";

void BM_BillThroughTemplates(benchmark::State& state) {
  auto lines = Lines(500);
  mesora::PrintContextRecord c{};
  mesora::LocalPrinterRecord printer{};
  printer.polishStandard = 2;
  FILE* f = std::tmpfile();
  for (auto _ : state) {
    std::rewind(f);
    for (int i = 0; i < 500; ++i)
      mesora::ExpandPrintTemplate(f, &c, &printer, lines.data(), i, kLine, 0, nullptr);
    std::fflush(f);
  }
  state.SetBytesProcessed(state.iterations() * std::ftell(f));
  std::fclose(f);
}
BENCHMARK(BM_BillThroughTemplates);

// The template is taken apart once per thread (its literal text kept as
// bytes, each field's shape asked of the host once, the fields a line uses
// found once), the rates asked once per print, the values made without
// allocating (a number's text again only when its value changes) and the
// whole line filled in one host call (HostFillTemplateLine) straight into
// the line's text, under the print's trace frame; each field is still the
// host's fill into its width; the floor only writes the finished bytes.
void BM_Floor_BillThroughTemplates(benchmark::State& state) {
  // The bytes the templates make, written line by line.
  auto lines = Lines(500);
  mesora::PrintContextRecord c{};
  mesora::LocalPrinterRecord printer{};
  printer.polishStandard = 2;
  FILE* made = std::tmpfile();
  std::vector<std::string> out;
  for (int i = 0; i < 500; ++i) {
    const long at = std::ftell(made);
    mesora::ExpandPrintTemplate(made, &c, &printer, lines.data(), i, kLine, 0, nullptr);
    std::string s(static_cast<size_t>(std::ftell(made) - at), '\0');
    std::fseek(made, at, SEEK_SET);
    if (std::fread(s.data(), 1, s.size(), made) != s.size()) std::abort();
    out.push_back(s);
  }
  std::fclose(made);
  FILE* f = std::tmpfile();
  size_t bytes = 0;
  for (auto _ : state) {
    std::rewind(f);
    bytes = 0;
    for (const auto& s : out) bytes += std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  std::fclose(f);
}
BENCHMARK(BM_Floor_BillThroughTemplates);

// A TCP peer that reads and drops everything.
class Drain {
 public:
  Drain() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int c = ::accept(fd_, nullptr, nullptr);
      char b[65536];
      while (::read(c, b, sizeof b) > 0) {
      }
      ::close(c);
    });
  }
  ~Drain() {
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

constexpr int kTcpBytes = 100 * 1024;

// A driver that hands the printer its bytes one at a time: each write is
// with the kernel when it returns, so its floor is as many one-byte sends
// (the whole text in one send is shown beside it).
void BM_TcpPrinterOneByteChunks(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_TcpPrinterOneByteChunks,BM_Floor_TcpPrinterOneSend");
  Drain drain;
  HostDevicePortSetup(5, 9600, 3, 0, "127.0.0.1", 5, drain.Port());
  if (HostDevicePortOpen() != 0) std::abort();
  const std::string data(kTcpBytes, 'x');
  for (auto _ : state)
    for (int i = 0; i < kTcpBytes; ++i) HostDevicePortWrite(data.data() + i, 1);
  HostDevicePortClose();
  state.SetBytesProcessed(state.iterations() * kTcpBytes);
}
BENCHMARK(BM_TcpPrinterOneByteChunks);

int ConnectedToDrain(const Drain& drain) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(drain.Port()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
  // As the printer's port does: each write goes out at once, not held back
  // to be sent with the next.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void BM_Floor_TcpPrinterOneByteChunks(benchmark::State& state) {
  Drain drain;
  const int fd = ConnectedToDrain(drain);
  const std::string data(kTcpBytes, 'x');
  for (auto _ : state)
    for (int i = 0; i < kTcpBytes; ++i)
      if (::send(fd, data.data() + i, 1, 0) != 1) std::abort();
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * kTcpBytes);
}
BENCHMARK(BM_Floor_TcpPrinterOneByteChunks);

void BM_Floor_TcpPrinterOneSend(benchmark::State& state) {
  Drain drain;
  const int fd = ConnectedToDrain(drain);
  const std::string data(kTcpBytes, 'x');
  for (auto _ : state)
    for (size_t done = 0; done < data.size();) {
      const ssize_t n = ::send(fd, data.data() + done, data.size() - done, 0);
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
  ::close(fd);
  state.SetBytesProcessed(state.iterations() * kTcpBytes);
}
BENCHMARK(BM_Floor_TcpPrinterOneSend);

std::vector<uint8_t> PrintOut() {
  // Text with a control code every 40 bytes, as a print-out has.
  std::vector<uint8_t> b;
  while (b.size() < (1u << 20)) {
    const char* line = "Pizza margherita          2*25.00  50.00";
    b.insert(b.end(), line, line + std::strlen(line));
    const uint8_t code[] = {0x1b, '!', 0x30, '\n'};
    b.insert(b.end(), code, code + sizeof code);
  }
  b.resize(1u << 20);
  return b;
}

void BM_StripControlCodes(benchmark::State& state) {
  const auto source = PrintOut();
  std::vector<uint8_t> work;
  for (auto _ : state) {
    work = source;
    benchmark::DoNotOptimize(mesora::StripControlCodes(work.data(), static_cast<int>(work.size())));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_StripControlCodes);

void BM_Floor_StripControlCodes(benchmark::State& state) {
  // The same copy and one pass that moves every byte once.
  const auto source = PrintOut();
  std::vector<uint8_t> work;
  for (auto _ : state) {
    work = source;
    size_t out = 0;
    for (size_t i = 0; i < work.size(); ++i) {
      const uint8_t b = work[i];
      work[out] = b;
      out += b != 0x1b;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Floor_StripControlCodes);

}  // namespace
