// A customer's turn at the kiosk replayed by the host program with the
// real module on the demo restaurant, against the fiscal printer
// simulator and the card terminal fake as programs of their own: the
// manager's set-up, then the customer's script on the station started with
// -wh=kiosk (language, variant, two products scanned, card payment, the staff's
// exit code). One charge of 14.00, one fiscal receipt, the screens painted.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A peer program, stopped with the object.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Peer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Waits (bounded) until the file is there and not empty.
bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(KioskCustomer, ACustomerPaysByCardAndGetsTheReceipt) {
  const fs::path top = fs::temp_directory_path() / ("mesora-kiosk27b-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "peers");
  const std::string data = (top / "data").string();
  const fs::path pictures = top / "pictures";
  fs::create_directories(pictures);
  const itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                                   "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Both variants offer both warehouses and every group of the demo.
  fs::create_directories(fs::path(data) / "CONFIG");
  for (int variant = 1; variant <= 2; ++variant) {
    std::string warehouses(202, '\0');
    warehouses[0] = warehouses[2] = 1;
    std::ofstream(fs::path(data) / "CONFIG" / ("REC50" + std::to_string(491 + variant) + ".CFG"), std::ios::binary)
        << warehouses;
    std::ofstream(fs::path(data) / "CONFIG" / ("REC50" + std::to_string(481 + variant) + ".CFG"), std::ios::binary)
        << std::string(57, '\xFF');
  }
  const fs::path peers = top / "peers";
  const Peer printer({MESORA_BIN_DIR "/fiscal-sim", "--memory", (peers / "fiscal.mem").string(), "--link",
                      (peers / "fiscal.tty").string()});
  const Peer terminal({MESORA_BIN_DIR "/terminal-fake", "--address", (peers / "terminal.addr").string(), "--journal",
                       (peers / "terminal.jrn").string()});
  ASSERT_TRUE(printer.Running() && terminal.Running());
  ASSERT_TRUE(WaitForFile(peers / "terminal.addr"));
  for (int i = 0; i < 1000 && !fs::exists(peers / "fiscal.tty"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(peers / "fiscal.tty"));
  std::string address;
  std::ifstream(peers / "terminal.addr") >> address;
  const std::string environment = "ORVANTA_FISCAL_COM=3 ORVANTA_COM3='" + (peers / "fiscal.tty").string() +
                                  "' ORVANTA_TERMINAL=" + address;

  const itest::CommandRun setup = itest::RunHostIn(
      data, environment,
      "--headless --script '" MESORA_SOURCE_DIR "/demo/scripts/kiosk27b-setup.txt' --pictures '" + pictures.string() +
          "'");
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  const itest::CommandRun turn = itest::RunHostIn(
      data, environment,
      "--headless -wh=kiosk --script '" MESORA_SOURCE_DIR "/demo/scripts/kiosk27b-customer.txt' --pictures '" +
          pictures.string() + "'");
  EXPECT_EQ(turn.exitCode, 0) << turn.output;

  // One charge of 14.00 (whole grosze) and one receipt of that total.
  std::string charges;
  for (int i = 0; i < 500 && charges.empty(); ++i) {
    charges = ReadText(peers / "terminal.jrn");
    if (charges.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(std::count(charges.begin(), charges.end(), '\n'), 1) << charges;
  EXPECT_NE(charges.find(" 1400 "), std::string::npos) << charges;
  const std::string memory = ReadText(peers / "fiscal.mem");
  EXPECT_NE(memory.find("receipts 1\n"), std::string::npos) << memory << turn.output;
  EXPECT_NE(memory.find("last-total 1400\n"), std::string::npos) << memory;
  for (const char* png : {"kiosk27b-0-konfiguracja.png", "kiosk27b-1-wariant.png", "kiosk27b-2-zamowienie.png",
                          "kiosk27b-3-platnosc.png", "kiosk27b-4-nastepny-klient.png"}) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(pictures / png, ec), 1000u) << png << "\n" << turn.output;
  }
  fs::remove_all(top);
}

}  // namespace
