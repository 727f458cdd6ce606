// The operator editor's card walk replayed by the host program with the
// real module on the demo restaurant, the login reader (a scanner on
// COM3) on a pseudo-terminal the test holds: the manager's card logs him
// in, the new waiter's card is typed by the reader into the editor,
// headless and in a window.
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../support/xvfb.h"
#include "host_run.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The reader's line: the test writes what the scanner reads.
class ScannerLine {
 public:
  ScannerLine() {
    termios raw{};
    ::cfmakeraw(&raw);
    char name[128];
    ok_ = ::openpty(&master_, &slave_, name, &raw, nullptr) == 0;
    path_ = name;
  }
  ~ScannerLine() {
    ::close(master_);
    ::close(slave_);
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  void Send(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }

 private:
  int master_ = -1, slave_ = -1;
  bool ok_ = false;
  std::string path_;
};

void RunWalk(bool window) {
  const auto top = fs::temp_directory_path() /
                   ("mesora-cards20-" + std::to_string(getpid()) + (window ? "-window" : "-headless"));
  fs::remove_all(top);
  fs::create_directories(top);
  const std::string data = (top / "data").string();
  const fs::path pictures = top / "pictures";
  fs::create_directories(pictures);
  itest::CommandRun made = itest::RunCommand("MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                             "/demo/make-demo-data.sh' '" + data + "' 2>&1");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Operators log in by a scanner on COM3.
  const fs::path ini = fs::path(data) / "Lodrik.INI";
  std::string settings = ReadText(ini);
  const size_t at = settings.find("OpcjeOgolne=1,");
  ASSERT_NE(at, std::string::npos) << settings;
  settings.replace(at, 14, "OpcjeOgolne=10,");
  settings += "[Loger]\nParam=3,5,0,0,0,0\n";
  std::ofstream(ini, std::ios::binary) << settings;
  ScannerLine line;
  ASSERT_TRUE(line.Ok());
  // The manager's card once the start screen shows, the waiter's once the
  // editor waits for it with its field focused.
  std::atomic<bool> stop{false};
  std::thread cards([&] {
    for (const auto& [picture, card] : {std::pair{"cards20-0-start.png", "3333\r"}, {"cards20-2-editor.png", "5555\r"},
                                        {"cards20-5-start.png", "5555\r"}}) {
      while (!stop && !fs::exists(pictures / picture)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!stop) line.Send(card);
    }
  });
  const std::string options = std::string(window ? "--window" : "--headless") + " --script '" MESORA_SOURCE_DIR
                              "/demo/scripts/cards20-editor.txt' --pictures '" + pictures.string() + "'";
  const itest::CommandRun r = itest::RunHostIn(data, "ORVANTA_COM3='" + line.Path() + "'", options);
  stop = true;
  cards.join();
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"cards20-0-start.png", "cards20-1-operators.png", "cards20-2-editor.png", "cards20-3-waiter.png",
                          "cards20-4-list.png", "cards20-5-start.png", "cards20-6-celina.png"})
    EXPECT_GT(fs::file_size(pictures / png), 1000u) << png;
  // The reader's log never holds a card's code.
  const std::string log = ReadText(fs::path(data) / "LOG" / "MESORA.LOG");
  EXPECT_EQ(log.find("5555"), std::string::npos);
  fs::remove_all(top);
}

TEST(Cards20Editor, TheReaderTypesTheWaitersCardIntoTheEditorHeadless) { RunWalk(false); }

TEST(Cards20Editor, TheReaderTypesTheWaitersCardIntoTheEditorInAWindow) {
  std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (display.empty()) GTEST_SKIP() << error;
  RunWalk(true);
}

}  // namespace
