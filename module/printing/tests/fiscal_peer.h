#pragma once
// The host's fiscal printer for the tests of printing: the fiscal
// simulator on a pseudo-terminal, the host pointed at it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "tools/fiscal-sim/fiscal_sim.h"

namespace mesora {

// The host's fiscal printer: the simulator on a pty, the host pointed at it
// (COM 51) while the peer lives. Printouts() gives its non-fiscal
// print-outs, each as its lines after the "N <width> <a> <b> <c>" head.
class FiscalPeer {
 public:
  static constexpr int kCom = 51;
  FiscalPeer()
      : memory_((std::filesystem::temp_directory_path() /
                 ("mesora-kitchen-fiscal-" + std::to_string(::getpid()) + "-" + std::to_string(++Count())))
                    .string()),
        sim_(std::make_unique<fiscalsim::Simulator>(memory_)) {
    started_ = sim_->StartPty();
    HostTestSetComDevice(kCom, sim_->SlavePath().c_str());
    HostTestSetFiscalPort(0, kCom);
    HostTestSetFiscalWait(1500);
  }
  ~FiscalPeer() {
    HostTestSetFiscalPort(0, -1);
    HostTestSetFiscalWait(0);
    HostTestSetComDevice(kCom, nullptr);
    sim_->Stop();
    std::remove(memory_.c_str());
  }
  FiscalPeer(const FiscalPeer&) = delete;
  FiscalPeer& operator=(const FiscalPeer&) = delete;
  bool Started() const { return started_; }
  fiscalsim::Simulator& Sim() { return *sim_; }
  std::vector<std::vector<std::string>> Printouts() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : sim_->Printouts())
      if (!p.lines.empty() && p.lines[0].rfind("N ", 0) == 0) out.push_back(p.lines);
    return out;
  }

 private:
  static int& Count() {
    static int n = 0;
    return n;
  }
  std::string memory_;
  std::unique_ptr<fiscalsim::Simulator> sim_;
  bool started_ = false;
};

}  // namespace mesora
