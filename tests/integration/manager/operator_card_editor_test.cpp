// The operator editor's card walk replayed by the host program with the
// real module on the demo restaurant, the login reader (a scanner on
// COM3) on a pseudo-terminal the test holds: the manager's card logs him
// in, the new waiter's card is typed by the reader into the editor, the
// operators register exports her and imports her again, and she logs in
// with the card, headless and in a window.
#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;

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

// The operator export file's lines but the section's name.
std::string ExportedFields(const fs::path& file) {
  const std::string text = itest::ReadText(file);
  return text.rfind("[Kelner]\n", 0) == 0 ? text.substr(9) : std::string();
}

void RunWalk(bool window) {
  itest::DemoCopy demo(window ? "mesora-operator-card-window-" : "mesora-operator-card-headless-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const fs::path data = demo.Data();
  const fs::path pictures = demo.Pictures();
  // Operators log in by a scanner on COM3.
  const fs::path ini = data / "Lodrik.INI";
  std::string settings = itest::ReadText(ini);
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
    for (const auto& [picture, card] : {std::pair{"operator-card-0-start.png", "3333\r"}, {"operator-card-2-editor.png", "5555\r"},
                                        {"operator-card-5-start.png", "5555\r"}}) {
      while (!stop && !fs::exists(pictures / picture)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!stop) line.Send(card);
    }
  });
  const itest::CommandRun r =
      demo.RunIn("ORVANTA_COM3='" + line.Path() + "'", window ? "--window" : "--headless", "operator-card-editor.txt");
  stop = true;
  cards.join();
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* png : {"operator-card-0-start.png", "operator-card-1-operators.png", "operator-card-2-editor.png", "operator-card-3-waiter.png",
                          "operator-card-4-list.png", "operator-card-5-start.png", "operator-card-6-celina.png"})
    EXPECT_GT(fs::file_size(pictures / png), 1000u) << png;
  // Celina exported: a waiter without her card; the line imported from
  // the file, read back from the register, holds the same operator.
  const std::string exported = ExportedFields(data / "celina.txt");
  EXPECT_EQ(exported.rfind("Nazwa=Celina\n", 0), 0u) << exported;
  EXPECT_NE(exported.find("\nTyp=1\n"), std::string::npos) << exported;
  EXPECT_EQ(exported.find("5555"), std::string::npos) << exported;
  EXPECT_EQ(ExportedFields(data / "celina-imported.txt"), exported);
  // The imported line is a second Celina: the first free number, no card.
  const itest::CommandRun stored =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data.string() + "' operators 2>&1");
  ASSERT_EQ(stored.exitCode, 0) << stored.output;
  EXPECT_NE(stored.output.find("Operator: 4 1 Celina karta\n"), std::string::npos) << stored.output;
  EXPECT_NE(stored.output.find("Operator: 5 1 Celina bez karty\n"), std::string::npos) << stored.output;
  // The reader's log never holds a card's code.
  const std::string log = itest::ReadText(data / "LOG" / "MESORA.LOG");
  EXPECT_EQ(log.find("5555"), std::string::npos);
}

TEST(OperatorCardEditor, TheReaderTypesTheWaitersCardIntoTheEditorHeadless) { RunWalk(false); }

TEST(OperatorCardEditor, TheReaderTypesTheWaitersCardIntoTheEditorInAWindow) {
  std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (display.empty()) GTEST_SKIP() << error;
  RunWalk(true);
}

}  // namespace
