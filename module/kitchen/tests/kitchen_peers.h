#pragma once
// Kitchen printers for the tests of kitchen sends: TCP or pty peers with
// the kitchen role, templates that print each line as "<name> <increase>;"
// (a reduction as "S:<name> <increase> <notes>;"), the kitchen display
// switch and the kitchen register's records.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kuchnia.h"
#include "module/printing/print_jobs.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"
#include "module/printing/tests/printer_peers.h"

namespace mesora::kitchentest {

// A TCP port on loopback that nobody listens on: a printer there fails.
inline int DeadPort() {
  TcpSink probe;
  return probe.Port();
}

inline std::string KitchenTemplatesIni() {
  std::string ini;
  for (int p = 0; p < kPrinterCount; ++p)
    ini += "[Drukarka" + std::to_string(p) +
           "]\nNaglowekKuch=\"\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$;\"\nDodatekKuch=\"+$[Nazwa]$ $[Roznica]$;\"\n"
           "StornoKuch=\"S:$[Nazwa]$ $[Roznica]$ $[Uwagi]$;\"\nStopkaKuch=\"\"\nPodzialDania=\"\"\nPodzialPozycji=\"\"\n";
  return ini;
}

inline void TcpKitchenPrinter(int printer, int port, uint16_t roles = kPrinterActive | kRoleKitchen,
                              uint16_t routing = 0) {
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = roles;
  r.options = kPrinterKeptLocally;
  r.polishStandard = 1;
  r.routingOptions = routing;
  std::strcpy(r.tcpAddress, "127.0.0.1");
  r.tcpPort = static_cast<int16_t>(port);
  ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
}

inline void PtyKitchenPrinter(int printer, const PtyPrinter& pty) {
  LocalPrinterRecord r{};
  r.model = 10;
  r.roles = kPrinterActive | kRoleKitchen;
  r.options = kPrinterKeptLocally;
  r.polishStandard = 1;
  r.serialPort = 1;
  ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
  HostTestSetComDevice(1, pty.Path().c_str());
}

inline OrderItemRecord KitchenLine(const char* name, int quantity, int sent, uint16_t printers, uint16_t status = 0,
                                   uint16_t status2 = 0) {
  OrderItemRecord l{};
  PutText(l.Nazwa, name);
  l.Ilosc = quantity;
  l.IloscKuchnia = sent;
  l.Drukarki = printers;
  l.Status = static_cast<uint16_t>(kItemKitchen | status);
  l.Status2 = status2;
  l.CenaBrutto = 10 * 10000.0;
  l.CenaBezRabatu = l.CenaBrutto;
  return l;
}

inline void KitchenDisplay(bool on, uint16_t presentation = 0) {
  GastroOptionsRecord r{};
  HostReadWriteConfigRecord(-1, kGastroOptionsRecordNo, &r, sizeof r);
  r.kitchenSettings = on ? kKitchenTerminalOn : 0;
  r.kitchenSettings2 = presentation;
  ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &r, sizeof r), 0);
}

inline std::vector<KitchenItemRecord> KitchenRecords() {
  std::vector<KitchenItemRecord> out;
  CKuchnia k;
  if (k.Open(GASTRO_KUCHNIA) != 0) return out;
  for (int i = 0; k.ReadRecord(i) == 0; ++i) out.push_back(*CKuchnia::Current());
  return out;
}

// Runs `stations` processes at once on the test's data folder, each with a
// computer name of its own ("<prefix><n>", n from 1) and the body's answer
// (the number of failed steps) as its exit status; every one must end 0.
inline void RunStations(int stations, const char* prefix, const std::function<int(int)>& body) {
  std::vector<pid_t> children;
  for (int station = 1; station <= stations; ++station) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HostTestSetComputerName((prefix + std::to_string(station)).c_str());
      ::_exit(body(station));
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "station process " << pid;
  }
}

}  // namespace mesora::kitchentest
