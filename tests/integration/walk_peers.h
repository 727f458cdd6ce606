#pragma once
// Peers of the scripted walks: the fiscal printer simulator as a program of
// its own on a pty, and a contractor in the data folder's register.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

extern char** environ;

namespace itest {

// The fiscal printer simulator as a program of its own on a pty.
class FiscalPrinterProgram {
 public:
  // With printouts, the receipts' lines are written there too.
  FiscalPrinterProgram(const std::string& memory, const std::string& link, const std::string& printouts = "")
      : link_(link) {
    const std::string program = MESORA_BIN_DIR "/fiscal-sim";
    const char* argv[] = {program.c_str(), "--memory", memory.c_str(), "--link", link.c_str(),
                          printouts.empty() ? nullptr : "--printouts", printouts.c_str(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~FiscalPrinterProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FiscalPrinterProgram(const FiscalPrinterProgram&) = delete;
  FiscalPrinterProgram& operator=(const FiscalPrinterProgram&) = delete;
  // The pty's link is there (at most ten seconds).
  bool Ready() const {
    for (int i = 0; pid_ > 0 && i < 1000; ++i) {
      if (std::filesystem::exists(link_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  std::string link_;
  pid_t pid_ = -1;
};

// The scale simulator as a program of its own on a pty: the weight on its
// pan, its state file and how it answers ("" answers, "--silent",
// "--garbage").
class ScaleProgram {
 public:
  ScaleProgram(const std::string& link, const std::string& state, const std::string& weight,
               const std::string& mode = "")
      : link_(link) {
    const std::string program = MESORA_BIN_DIR "/scale-sim";
    std::vector<const char*> argv = {program.c_str(), "--link", link.c_str(), "--state", state.c_str(),
                                     "--weight", weight.c_str()};
    if (!mode.empty()) argv.push_back(mode.c_str());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
      pid_ = -1;
  }
  ~ScaleProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ScaleProgram(const ScaleProgram&) = delete;
  ScaleProgram& operator=(const ScaleProgram&) = delete;
  bool Ready() const {
    for (int i = 0; pid_ > 0 && i < 1000; ++i) {
      if (std::filesystem::exists(link_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  std::string link_;
  pid_t pid_ = -1;
};

// A contractor documents are made out to, in the data folder's register.
inline void PutContractor(const std::string& data, int number, const char* symbol = "KOWAL",
                          const char* name = "Jan Kowalski", const char* nip = "1234563218") {
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = data;
  std::vector<uint8_t> c(2048, 0);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 36, symbol);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 53, name);
  std::strcpy(reinterpret_cast<char*>(c.data()) + 154, "ul. Prosta 1, Warszawa");
  std::strcpy(reinterpret_cast<char*>(c.data()) + 205, nip);
  EXPECT_EQ(lodrik::HostTestPutContractor(number, c.data(), 2048), 0);
  lodrik::Settings().dataFolder = before;
}

}  // namespace itest
