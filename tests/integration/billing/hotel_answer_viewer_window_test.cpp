// The hotel service's error answer in the host's text viewer, in the real
// window (orvanta --window under Xvfb): on "Integracja z programem
// hotelowym" set to PMS Previo at a service on 127.0.0.1 that refuses
// (403 with an error in its JSON), F3 "Test" says the error and "Więcej"
// shows the raw answer, line by line, in the viewer "Odpowiedź"; Esc
// closes it. The script only sets the service's address; the person acts
// by xdotool and each step waits for the window it needs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_picture.h"

namespace {

namespace fs = std::filesystem;

// A service on 127.0.0.1 that answers every request 403 with a JSON error
// of five lines; its port once it listens.
class RefusingService {
 public:
  explicit RefusingService(const fs::path& folder) : portFile_(folder / "service.port") {
    const fs::path program = folder / "service.py";
    std::ofstream(program) << "import http.server, sys\n"
                              "body = b'{\\n  \"error\": \"Brak dostepu\",\\n  \"code\": 403,\\n"
                              "  \"message\": \"Zly hotel\"\\n}\\n'\n"
                              "class H(http.server.BaseHTTPRequestHandler):\n"
                              "    def log_message(self, *a): pass\n"
                              "    def do_GET(self):\n"
                              "        self.send_response(403)\n"
                              "        self.send_header('Content-Type', 'application/json')\n"
                              "        self.send_header('Content-Length', str(len(body)))\n"
                              "        self.end_headers()\n"
                              "        self.wfile.write(body)\n"
                              "    do_POST = do_GET\n"
                              "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                              "open(sys.argv[1] + '.new', 'w').write(str(s.server_port))\n"
                              "import os; os.rename(sys.argv[1] + '.new', sys.argv[1])\n"
                              "s.serve_forever()\n";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/bin/python3", "python3", program.c_str(), portFile_.c_str(), nullptr);
      _exit(127);
    }
  }
  ~RefusingService() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const {
    for (int i = 0; i < 300; ++i) {
      if (const int port = std::atoi(itest::ReadText(portFile_).c_str()); port > 0) return port;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
  }

 private:
  fs::path portFile_;
  pid_t pid_ = -1;
};

constexpr uint32_t kNavy = 0x2C5282;   // a list's current row
constexpr uint32_t kWhite = 0xFFFFFF;  // a list's other rows

// Pixels of a row of the list (20 pixels from y) that are not its colour.
int TextPixels(const platform::Image& p, int y, uint32_t background) {
  int n = 0;
  for (int row = y + 2; row < y + 18 && row < p.Height(); ++row)
    for (int x = 12; x < 600 && x < p.Width(); ++x) n += (p.PixelArgb(x, row) & 0xFFFFFFu) != background ? 1 : 0;
  return n;
}

TEST(HotelAnswerViewerWindow, PmsPreviosRefusalIsShownLineByLineInTheViewer) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  if (!testsupport::OnPath("curl")) GTEST_SKIP() << "curl is not installed";
  itest::DemoCopy demo("mesora-hotel-answer-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  RefusingService service(demo.Top());
  const int port = service.Port();
  ASSERT_GT(port, 0);
  // PMS Previo (the eighth kind) at the service, its settings under F4.
  itest::WindowHost host(demo, "",
                         "menu \"Integracja z programem hotelowym\"\nchoose 16672 7\nkey F4\n"
                         "set 16650 \"http://127.0.0.1:" + std::to_string(port) + "\"\nset 16651 \"kasa\"\n"
                         "set 16652 \"haslo\"\nset 16653 \"1\"\nkey F12\n");
  const auto config = host.Await("Integracja z programem hotelowym");
  ASSERT_TRUE(config) << host.WaitsIn();
  config->Keys("F3");
  // The error said, "Więcej" (its first button) pressed.
  const auto said = host.Await("Uwaga");
  ASSERT_TRUE(said) << host.WaitsIn();
  said->Keys("Return");
  const auto viewer = host.Await("Odpowiedź");
  ASSERT_TRUE(viewer) << host.WaitsIn();
  // The answer's five lines, a row each under the header row (rows from
  // y 66, 20 pixels each); the first is the current row; the sixth row
  // is empty.
  bool shown = itest::WaitForPicture(viewer->window, [](const platform::Image& p) {
    if (TextPixels(p, 66, kNavy) < 10) return false;
    for (int row = 1; row < 5; ++row)
      if (TextPixels(p, 66 + 20 * row, kWhite) < 10) return false;
    return TextPixels(p, 66 + 20 * 5, kWhite) == 0;
  });
  EXPECT_TRUE(shown);
  viewer->Keys("Escape");
  // Then the test's own result.
  const auto result = testsupport::WaitForDialog(host.State(), [&](const testsupport::WaitingDialog& d) {
    return d.title == "Uwaga" && d.window != said->window;
  });
  ASSERT_TRUE(result) << host.WaitsIn();
  result->Keys("Return");
  ASSERT_TRUE(host.Await("Integracja z programem hotelowym")) << host.WaitsIn();
  config->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
