// The exchange log and its registry, and the exchange window's loop on the
// host's clock: restarts by the period, Alt+Q, the registry's trimming, the
// second instance of the run mode, and the server it runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "transfer_fixture.h"
#include "hostapi/mazovia.h"
#include "module/screen/runmode.h"
#include "module/core/settings_store.h"
#include "module/handheld/exchange_window.h"
#include "module/handheld/handheld_log.h"

namespace mesora::test {
namespace {

class ExchangeTest : public HandheldTest {
 protected:
  void SetUp() override {
    HandheldTest::SetUp();
    setenv("ORVANTA_BLOCKS", folder_.c_str(), 1);
    ASSERT_EQ(HostTestFixClockAt("2026-03-02", "12:00:00"), 0);
    HostTestProgressCalls(1);
    IniFileCall(2, "Mobilizator", "Param", "%s", exchangeText_.c_str());
    // A free port on loopback for the exchange's server.
    IniFileCall(2, "Mobilizator", "Adres", "%s", "127.0.0.1");
    IniFileCall(2, "Mobilizator", "Port", "%d", 0);
  }
  void TearDown() override {
    HostTestReleaseClock(0);
    HostRunMode() = 0;
    ResetRunModeState();
    unsetenv("ORVANTA_BLOCKS");
    HandheldTest::TearDown();
  }
  void Timeout(int minutes) { IniFileCall(2, "Mobilizator", "Timeout", "%ld", static_cast<long>(minutes)); }
  std::string PondrelLog() { return Read(folder_ / "Pondrel.LOG"); }
  std::string Window() { return HostTestProgressWindow(0); }
};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(ExchangeTest, LogLinesCarryTheTimeAreCutAndGoToTheFileInTheWindowsCodePage) {
  MobileLoggerRegistry log;
  void* window = HostShowProgressWindow(31890, "k", "t", 0, "");
  log.AttachViewer(window);
  EXPECT_EQ(log.HandheldLog("Wysyłanie produktów"_mz), 0);
  const std::string longText(400, 'x');
  EXPECT_EQ(log.HandheldLog(longText.c_str()), 1);
  EXPECT_EQ(log.Text(0), std::string("12:00:00 ") + "Wysyłanie produktów"_mz);
  EXPECT_EQ(log.Text(1).size(), 255u);
  // The file: one line a message, Polish letters in Windows-1250.
  const std::string file = PondrelLog();
  EXPECT_EQ(file.substr(0, 30), "12:00:00 Wysy\xb3" "anie produkt\xf3w\r\n");
  EXPECT_EQ(Occurrences(file, "\r\n"), 2u);
  EXPECT_NE(file.find("12:00:00 " + std::string(246, 'x') + "\r\n"), std::string::npos);
  // The window shows the same lines; a message held already keeps its index.
  EXPECT_NE(Window().find("12:00:00 Wysyłanie produktów\n"), std::string::npos);
  auto* message = new LoggerMessage(2, "raz", "");
  EXPECT_EQ(log.Add(message), 2);
  EXPECT_EQ(log.Add(message), 2);
  EXPECT_EQ(log.Count(), 3);
  // Emptied: the window's list goes and numbering starts again at 0.
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(Window().find("12:00:00"), std::string::npos);
  EXPECT_EQ(log.HandheldLog("znowu"), 0);
  EXPECT_NE(Window().find("12:00:00 znowu\n"), std::string::npos);
  log.AttachViewer(nullptr);
  HostCloseProgressWindow(window);
}

TEST_F(ExchangeTest, PeriodTenRestartsAfterSixThousandWaitsAndZeroNeverDoes) {
  Timeout(10);
  const int64_t before = HostTickCount();
  EXPECT_EQ(HandheldExchangeLoop(), 1);
  // 6,001 waits of 100 ms on the host's clock; nothing else waited.
  EXPECT_EQ(HostTickCount() - before, 600100);
  std::string log = PondrelLog();
  EXPECT_NE(log.find("Cykliczne resetowanie p\xeatli (co 10min)"), std::string::npos);
  EXPECT_NE(log.find("Wczytanie bazy towarowej do pami\xea" "ci"), std::string::npos);
  EXPECT_NE(log.find("Pocz\xb9tkowe sprawdzanie katalogu wymiany (kolejka nr 1)"), std::string::npos);
  EXPECT_NE(log.find("Operacj\xea wykonano w  0.00 msek. \r\n"), std::string::npos);
  EXPECT_NE(std::string(HostTestHandheldCalls(1)).find("Window(31890,Mesora - komunikacja,0x30808)"),
            std::string::npos);
  EXPECT_NE(std::string(HostTestProgressCalls(1)).find("Text(Oczekiwanie na zlecenia...  00:00:01)"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(exchange_ / "pondrel.cfg"));

  // Period 0: twelve minutes later only Alt+Q ends the run.
  Timeout(0);
  ASSERT_EQ(HostTestSetDialogScript("tick 720000\nkey 0x1000\n"), 0);
  EXPECT_EQ(HandheldExchangeLoop(), 0);
  EXPECT_GE(HostTickCount() - before, 600100 + 720000);
  log = PondrelLog();
  EXPECT_EQ(log.find("Cykliczne"), std::string::npos);  // a new run began a new log
  EXPECT_NE(log.find("kolejka nr 1"), std::string::npos);
  EXPECT_EQ(log.find("kolejka nr 2"), std::string::npos);
}

TEST_F(ExchangeTest, MenuEntryRunsUntilCancelAndTheWindowKeepsAboutAHundredLines) {
  Timeout(0);
  // Files arriving while it waits are served, each pass logged; Esc ends.
  ASSERT_EQ(HostTestSetDialogScript("tick 1000\nkey Esc\n"), 0);
  HostHandheldFlagRef() = 1;
  EXPECT_EQ(MenuHandheldExchange(), 0);
  EXPECT_EQ(HostHandheldFlagRef(), 1);
  EXPECT_EQ(HandheldServiceCounter().load(), 0);
  EXPECT_NE(std::string(HostTestHandheldCalls(1)).find("CloseWindow()"), std::string::npos);
  // In the handheld run mode the window is kept in front and the program
  // ends with the exchange.
  HostRunMode() = kRunModeHandheld;
  HostTestFloorCalls(1);
  ASSERT_EQ(HostTestSetDialogScript("key 0x1000\n"), 0);
  EXPECT_EQ(MenuHandheldExchange(), 0);
  EXPECT_NE(std::string(HostTestHandheldCalls(1)).find("WindowOption(0x40000,-1)"), std::string::npos);
  EXPECT_NE(std::string(HostTestFloorCalls(1)).find("exit:0;"), std::string::npos);
  HostRunMode() = 0;

  // The 101st message is there until the loop's next check empties the list.
  MobileLoggerRegistry log;
  void* window = HostShowProgressWindow(31890, "k", "t", 0, "");
  log.AttachViewer(window);
  for (int i = 0; i < 101; ++i) log.HandheldLogF("linia %d", i);
  EXPECT_EQ(log.Count(), 101);
  EXPECT_NE(Window().find("linia 100"), std::string::npos);
  log.AttachViewer(nullptr);
  HostCloseProgressWindow(window);
}

TEST_F(ExchangeTest, StartUpFailuresAreShownAndEndTheRun) {
  Timeout(0);
  WriteFile("plik", "x");
  const std::string unreachable = (exchange_ / "plik" / "pod").string();
  // A port taken by another listener: the server cannot start.
  CSerwerTCPMobilizator other(LoopbackSettings());
  ASSERT_EQ(other.Start(0), 0);
  struct Case {
    const char* what;
    std::string directory;
    int port;
    std::vector<int> answers;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"port taken", exchangeText_, other.Port(), {}, {"Błąd uruchomienia wątku serwera."}},
      {"directory given up", unreachable, 0, {0x5002}, {"Katalog wymiany danych jest niedostępny"}},
      {"ignored, then not writable", unreachable, 0, {0x5006, 0x5002},
       {"Katalog wymiany danych jest niedostępny",
        "W katalogu wymiany nie można otworzyć pliku.\nSprawdź uprawnienia do zapisu w katalogu:\n" + unreachable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IniFileCall(2, "Mobilizator", "Param", "%s", c.directory.c_str());
    IniFileCall(2, "Mobilizator", "Port", "%d", c.port);
    HostTestClearBoxes(0);
    for (int a : c.answers) HostTestQueueAnswer(a);
    EXPECT_EQ(HandheldExchangeLoop(), 0);
    ASSERT_EQ(HostTestBoxCount(0), static_cast<int>(c.boxes.size()));
    for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(HostTestBoxText(static_cast<int>(i), 1), c.boxes[i]);
    // The window never opened.
    EXPECT_EQ(std::string(HostTestHandheldCalls(1)).find("Window("), std::string::npos);
  }
  other.Stop();
  EXPECT_EQ(other.WaitStopped(5000, 1), 0);
}

// A port no one listens on just now.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return -1;
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST_F(ExchangeTest, ServerOfTheRunTakesAnUploadAndTheLoopServesTheDirectory) {
  Timeout(0);
  const int port = FreePort();
  ASSERT_GT(port, 0);
  IniFileCall(2, "Mobilizator", "Port", "%d", port);
  HostTestReleaseClock(0);
  // The loop runs on this thread; a pad uploads from another and, once the
  // loop has served the directory for it, presses Alt+Q.
  bool uploaded = false;
  std::thread pad([&] {
    PadSimulator sim;
    bool connected = false;
    for (int i = 0; i < 500 && !(connected = sim.Connect(port)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (connected) {
      // After the first pass; the upload is sent again should it have come
      // before the loop watched the directory.
      for (int i = 0; i < 500 && PondrelLog().find("Operacj\xea wykonano") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (int attempt = 0; attempt < 5; ++attempt) {
        uploaded = sim.Send(RequestBytes(PadHeader(kUpload, "03_plik.dat", 2), "z\x1a"));
        for (int i = 0; i < 100 && PondrelLog().find("Operacj\xea obs\xb3u\xbfono") == std::string::npos; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (PondrelLog().find("Operacj\xea obs\xb3u\xbfono") != std::string::npos) break;
      }
    }
    HostTestSetDialogScript("key 0x1000\n");
  });
  EXPECT_EQ(HandheldExchangeLoop(), 0);
  pad.join();
  EXPECT_TRUE(uploaded);
  // A file that is no order is left where the upload put it.
  EXPECT_EQ(Read(exchange_ / "03_plik.dat"), "z\x1a");
  EXPECT_NE(PondrelLog().find("Sprawdzanie katalogu wymiany..."), std::string::npos);
  EXPECT_NE(std::string(HostTestHandheldCalls(1)).find("Notify(1,0)"), std::string::npos);
}

TEST_F(ExchangeTest, LoopEmptiesTheWindowsListOnceItHoldsMoreThanAHundredLines) {
  Timeout(0);
  HostTestReleaseClock(0);
  // Each file that arrives is one served change: two lines. Once the list
  // holds more than 100 the loop's next check empties it, while the file
  // keeps every line.
  int served = 0;
  std::thread pad([&] {
    auto count = [&] { return Occurrences(PondrelLog(), "Operacj\xea obs\xb3u\xbfono"); };
    for (int i = 0; i < 500 && PondrelLog().find("Operacj\xea wykonano") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int n = 0; n < 60; ++n) {
      const size_t before = count();
      WriteFile("plik" + std::to_string(n % 3) + ".txt", std::to_string(n));
      for (int i = 0; i < 300 && count() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    served = static_cast<int>(count());
    HostTestSetDialogScript("key 0x1000\n");
  });
  EXPECT_EQ(HandheldExchangeLoop(), 0);
  pad.join();
  ASSERT_GE(served, 49);
  const std::string shown = Window();
  EXPECT_EQ(shown.find("Wczytanie bazy towarowej"), std::string::npos);
  EXPECT_LT(Occurrences(shown, "\n"), 3u + 101u);
  EXPECT_NE(PondrelLog().find("Wczytanie bazy towarowej"), std::string::npos);
}

TEST_F(ExchangeTest, SecondInstanceOfTheRunModeFrontsTheFirstAndEnds) {
  HostRunMode() = kRunModeHandheld;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t first = fork();
  if (first == 0) {
    close(ready[0]);
    const char answer = ActivateRunningInstance(0x77) == 0 ? 'O' : 'F';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  EXPECT_EQ(answer, 'O');
  Timeout(0);
  // The run ends by itself once the catalogue is loaded; should it not, the
  // key a minute later ends it (and the passes it ran are seen below).
  ASSERT_EQ(HostTestSetDialogScript("tick 60000\nkey 0x1000\n"), 0);
  EXPECT_EQ(HandheldExchangeLoop(), 0);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  const std::string log = PondrelLog();
  EXPECT_NE(log.find("Wczytanie barkod\xf3w"), std::string::npos);
  EXPECT_EQ(log.find("kolejka nr 1"), std::string::npos);
  EXPECT_EQ(std::string(HostTestHandheldCalls(1)).find("WindowOption"), std::string::npos);
}

}  // namespace
}  // namespace mesora::test
