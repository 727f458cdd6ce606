#pragma once
// A data folder with a fiscal printer (the simulator on a pty, the main
// printer) and a card terminal (the fake on loopback) the host is pointed
// at, for the reports' tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostapi/host_slots.h"
#include "module/reports/tests/reports_fixture.h"
#include "tools/fiscal-sim/fiscal_sim.h"
#include "tools/terminal-fake/terminal_fake.h"

namespace mesora::test {

class ReportPeersFolder : public ReportsFolder {
 protected:
  static constexpr int kFiscalCom = 61;
  void SetUp() override {
    ReportsFolder::SetUp();
    HostTestReportServicesLog(1);
    printer_ = std::make_unique<fiscalsim::Simulator>((folder_ / "fiscal-memory").string());
    ASSERT_TRUE(printer_->StartPty());
    ASSERT_TRUE(terminal_.Start());
    Connect(true);
  }
  void TearDown() override {
    Connect(false);
    HostTestSetTerminal(nullptr);  // the setting again
    printer_->Stop();
    terminal_.Stop();
    ReportsFolder::TearDown();
  }
  // The host pointed at the peers, or at none.
  void Connect(bool on) {
    HostTestSetComDevice(kFiscalCom, on ? printer_->SlavePath().c_str() : nullptr);
    HostTestSetFiscalPort(0, on ? kFiscalCom : -1);
    HostTestSetFiscalWait(on ? 1500 : 0);
    HostTestSetTerminal(on ? terminal_.Address().c_str() : "");
  }
  // The first lines of the printer's print-outs of a kind ("R", "Z"), one a line.
  std::string Printouts(char kind) const {
    std::string out;
    for (const auto& p : printer_->Printouts())
      if (!p.lines.empty() && p.lines[0].size() > 1 && p.lines[0][0] == kind && p.lines[0][1] == ' ')
        out += p.lines[0] + "\n";
    return out;
  }

  std::unique_ptr<fiscalsim::Simulator> printer_;
  terminalfake::Terminal terminal_;
};

}  // namespace mesora::test
