#pragma once
// A fresh data folder per test with the module's templates, an empty
// dialog script and no message boxes left from before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/reports/report_lines.h"
#include "module/templates/templates.h"

namespace mesora::test {

class ReportsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mesora-reports-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    HostTestSetDataFolder(folder_.c_str());
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestDialogFailures(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestReleaseClock(0);
    HostTestSetDataFolder(".");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Text(const std::filesystem::path& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The texts of the message boxes shown so far (UTF-8), one a line.
  static std::string Boxes() {
    std::string all;
    for (int i = 0; i < HostTestBoxCount(0); ++i) all += std::string(HostTestBoxText(i, 1)) + "\n";
    return all;
  }
  // The report archive's records as stored, in file order.
  static std::vector<ReportArchiveRecord> ArchiveRecords() {
    std::vector<ReportArchiveRecord> out;
    char name[260] = {};
    BuildRegisterFileName(1865, 0, name);
    void* scan = HostOpenRegisterScan(name, ModuleDescriptor(1276), 0);
    if (!scan) return out;
    while (HostNextRegisterRecord(scan) == 1) {
      ReportArchiveRecord r;
      std::memcpy(&r, CurrentRecordOf(1276), sizeof r);
      out.push_back(r);
    }
    HostCloseRegisterScan(scan);
    return out;
  }
  // The open bills' headers as stored, in file order.
  static std::vector<OrderHeaderRecord> OpenBillRecords() {
    std::vector<OrderHeaderRecord> out;
    CRachunki r;
    if (r.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return out;
    r.ForEachOpenBill(
        [](const OrderHeaderRecord* bill, void* data) {
          static_cast<std::vector<OrderHeaderRecord>*>(data)->push_back(*bill);
          return 1;
        },
        &out);
    r.ZamknijPlikRachunkow();
    return out;
  }
  // The report file of this workstation.
  std::string Report() const { return Text(std::filesystem::path(ReportTextPath()).filename()); }
  std::filesystem::path folder_;
};

}  // namespace mesora::test
