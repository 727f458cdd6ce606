#pragma once
// A data folder with the two fiscal printers (simulators on ptys) and the
// card terminal (the fake on loopback) the host is pointed at.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "hostapi/fiscal_records.h"
#include "hostapi/host_slots.h"
#include "module/orders/tests/order_fixture.h"
#include "tools/fiscal-sim/fiscal_sim.h"
#include "platform/process.h"
#include "tools/terminal-fake/terminal_fake.h"

namespace mesora::test {

inline constexpr int kMainFiscalCom = 51, kAuxFiscalCom = 52;
// Answers are waited for long enough for a loaded machine, but where a
// peer stays quiet on purpose only briefly.
inline constexpr int kFiscalWait = 1500, kQuietWait = 300;

class FiscalFolderTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    StartPeers();
  }
  void TearDown() override {
    StopPeers();
    OrderFolderTest::TearDown();
  }
  // New peers with empty memories (the old ones are stopped).
  void StartPeers() {
    StopPeers();
    static int n = 0;
    ++n;
    main_ = std::make_unique<fiscalsim::Simulator>((std::filesystem::temp_directory_path() / ("mesora-fiscal-main-" + Tag(n))).string());
    aux_ = std::make_unique<fiscalsim::Simulator>((std::filesystem::temp_directory_path() / ("mesora-fiscal-aux-" + Tag(n))).string());
    ASSERT_TRUE(main_->StartPty());
    ASSERT_TRUE(aux_->StartPty());
    terminal_ = std::make_unique<terminalfake::Terminal>();
    ASSERT_TRUE(terminal_->Start());
    HostTestSetComDevice(kMainFiscalCom, main_->SlavePath().c_str());
    HostTestSetComDevice(kAuxFiscalCom, aux_->SlavePath().c_str());
    HostTestSetFiscalPort(0, kMainFiscalCom);
    HostTestSetFiscalPort(1, kAuxFiscalCom);
    HostTestSetFiscalWait(kFiscalWait);
    HostTestSetTerminal(terminal_->Address().c_str());
  }
  void StopPeers() {
    if (!main_) return;
    HostTestSetFiscalPort(0, -1);
    HostTestSetFiscalPort(1, -1);
    HostTestSetFiscalWait(0);
    HostTestSetTerminal(nullptr);
    HostTestSetComDevice(kMainFiscalCom, nullptr);
    HostTestSetComDevice(kAuxFiscalCom, nullptr);
    for (auto* sim : {main_.get(), aux_.get()}) {
      const std::string memory = sim->MemoryFile();
      sim->Stop();
      std::remove(memory.c_str());
    }
    main_.reset();
    aux_.reset();
    terminal_.reset();
  }
  std::string Tag(int n) const { return std::to_string(::getpid()) + "-" + std::to_string(n); }


 public:
  // Zupa 2 x 12.50 and Kawa 1 x 5.00 = 30.00; 10.00 on card, 25.00 cash.
  static std::unique_ptr<TransactionRecord> Receipt() {
    auto r = std::make_unique<TransactionRecord>();
    std::memset(r.get(), 0, sizeof *r);
    TransactionLine lines[2] = {};
    std::strcpy(lines[0].name, "Zupa");
    lines[0].vat = 'A';
    lines[0].quantity = 2000;
    lines[0].price = 125000;
    lines[0].value = 250000;
    std::strcpy(lines[1].name, "Kawa");
    lines[1].vat = 'B';
    lines[1].quantity = 1000;
    lines[1].price = 50000;
    lines[1].value = 50000;
    std::memcpy(r->lines, lines, sizeof lines);
    r->lineCount = 2;
    r->total = 300000;
    r->card = 100000;
    r->cash = 250000;
    return r;
  }

 protected:
  std::unique_ptr<fiscalsim::Simulator> main_, aux_;
  std::unique_ptr<terminalfake::Terminal> terminal_;
};

// The printer and the terminal as programs of their own: the kill test
// forks, and a fork must not copy threads of the peers in the middle of
// their work.
class PeerPrograms {
 public:
  // With stationPrinters, a fiscal printer of its own for each of that
  // many stations besides the shared one (UseStationPrinter).
  explicit PeerPrograms(const std::string& folder, int stationPrinters = 0) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string bin = MESORA_BIN_DIR;
    sim_ = StartPrinter("fiscal");
    for (int i = 0; i < stationPrinters; ++i) stationSims_.push_back(StartPrinter(Station(i)));
    terminal_ = platform::StartProcess(bin + "/terminal-fake",
                                       {"terminal-fake", "--address", Path("terminal.addr"), "--journal", Path("terminal.jrn")});
    const auto linked = [&] {
      if (!std::filesystem::exists(Path("fiscal.tty")) || !std::filesystem::exists(Path("terminal.addr"))) return false;
      for (int i = 0; i < stationPrinters; ++i)
        if (!std::filesystem::exists(Path(Station(i) + ".tty"))) return false;
      return true;
    };
    for (int i = 0; i < 500 && !linked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string address;
    std::ifstream(Path("terminal.addr")) >> address;
    HostTestSetComDevice(test::kMainFiscalCom, Path("fiscal.tty").c_str());
    HostTestSetFiscalPort(0, test::kMainFiscalCom);
    HostTestSetTerminal(address.c_str());
  }
  ~PeerPrograms() {
    StopStationPrinters();
    for (int pid : {sim_, terminal_})
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool Ready() const {
    for (int pid : stationSims_)
      if (pid <= 0) return false;
    return sim_ > 0 && terminal_ > 0 && std::filesystem::exists(Path("terminal.addr"));
  }
  // This process prints its receipts on station i's own printer.
  void UseStationPrinter(int i) const {
    HostTestSetComDevice(test::kMainFiscalCom, Path(Station(i) + ".tty").c_str());
    HostTestSetFiscalPort(0, test::kMainFiscalCom);
  }
  // The stations' printers stopped (each writes down what it printed), and
  // the totals (grosze) of the fiscal receipts each printed, with the
  // receipt counter of its memory.
  struct PrinterReceipts {
    std::vector<int64_t> totals;
    int32_t counter = 0;
  };
  std::vector<PrinterReceipts> StopStationPrinters() {
    std::vector<PrinterReceipts> out;
    for (size_t i = 0; i < stationSims_.size(); ++i) {
      if (stationSims_[i] > 0) {
        ::kill(stationSims_[i], SIGTERM);
        ::waitpid(stationSims_[i], nullptr, 0);
        stationSims_[i] = -1;
      }
      const std::string name = Station(static_cast<int>(i));
      PrinterReceipts p;
      p.counter = fiscalsim::Simulator(Path(name + ".mem")).Counters().receipts;
      std::ifstream in(Path(name + ".out"));
      for (std::string line; std::getline(in, line);)
        if (line.rfind("R ", 0) == 0) p.totals.push_back(std::atoll(line.substr(line.rfind(' ') + 1).c_str()));
      out.push_back(p);
    }
    return out;
  }
  int Receipts() const { return fiscalsim::Simulator(Path("fiscal.mem")).Counters().receipts; }
  // The last receipt's total (grosze).
  int64_t LastTotal() const { return fiscalsim::Simulator(Path("fiscal.mem")).Counters().lastTotal; }
  // The terminal's journal lines.
  std::vector<std::string> Charges() const {
    std::vector<std::string> lines;
    std::ifstream in(Path("terminal.jrn"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  static std::string Station(int i) { return "fiscal-" + std::to_string(i + 1); }
  int StartPrinter(const std::string& name) const {
    return platform::StartProcess(std::string(MESORA_BIN_DIR) + "/fiscal-sim",
                                  {"fiscal-sim", "--memory", Path(name + ".mem"), "--link", Path(name + ".tty"),
                                   "--printouts", Path(name + ".out")});
  }
  std::string folder_;
  int sim_ = -1, terminal_ = -1;
  std::vector<int> stationSims_;
};

}  // namespace mesora::test
