#pragma once
// Peers of the scripted walks: the fiscal printer and scale simulators as
// programs of their own on a pty, and a contractor in the data folder's
// register.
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

// A device simulator as a program of its own on a pty: started with its
// arguments, ended with the peer.
class SimulatorProgram {
 public:
  SimulatorProgram(const std::string& program, std::vector<std::string> args, const std::string& link)
      : link_(link) {
    std::vector<char*> argv;
    args.insert(args.begin(), program);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SimulatorProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  SimulatorProgram(const SimulatorProgram&) = delete;
  SimulatorProgram& operator=(const SimulatorProgram&) = delete;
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

// The fiscal printer simulator. With printouts, the receipts' lines are
// written there too.
class FiscalPrinterProgram : public SimulatorProgram {
 public:
  FiscalPrinterProgram(const std::string& memory, const std::string& link, const std::string& printouts = "")
      : SimulatorProgram(MESORA_BIN_DIR "/fiscal-sim", Arguments(memory, link, printouts), link) {}

 private:
  static std::vector<std::string> Arguments(const std::string& memory, const std::string& link,
                                            const std::string& printouts) {
    std::vector<std::string> a = {"--memory", memory, "--link", link};
    if (!printouts.empty()) a.insert(a.end(), {"--printouts", printouts});
    return a;
  }
};

// The scale simulator: the weight on its pan, its state file and how it
// answers ("" answers, "--silent", "--garbage").
class ScaleProgram : public SimulatorProgram {
 public:
  ScaleProgram(const std::string& link, const std::string& state, const std::string& weight,
               const std::string& mode = "")
      : SimulatorProgram(MESORA_BIN_DIR "/scale-sim", Arguments(link, state, weight, mode), link) {}

 private:
  static std::vector<std::string> Arguments(const std::string& link, const std::string& state,
                                            const std::string& weight, const std::string& mode) {
    std::vector<std::string> a = {"--link", link, "--state", state, "--weight", weight};
    if (!mode.empty()) a.push_back(mode);
    return a;
  }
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
