/*
 * Runs the built display program as a child process, and its library through dlopen, and checks
 * both from outside. What the tests look at is exit statuses, the frame written as a PNG, windows
 * on a virtual X screen, the slide file and the notes of a fake desktop tray. StartReklama gives
 * the children a block folder that belongs to this test process, so a later run with /stop reaches
 * the display that a test started. Changes in the child are awaited by polling with WaitFor, while
 * ExitStatus blocks until the child ends and so belongs after something that ends it.
 */
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "display_program.h"
#include "platform/canvas.h"
#include "platform/udp.h"
#include "slide_record.h"
#include "tests/support/session_bus.h"
#include "tests/support/xvfb.h"

namespace {

// A folder of this test's own for the named blocks (so no other display
// is seen or stopped) and its files.
struct TempFolder {
  std::filesystem::path path;
  // The process id in the name keeps two test programs that run at the same time apart.
  TempFolder() : path(std::filesystem::temp_directory_path() / ("display_program_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    // The error code variant is used because a destructor must not throw; a folder that cannot be
    // removed is left behind.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::filesystem::path TestFolder() {
  // Made at the first call and removed when the test program exits. A forked child does not remove
  // it, since it leaves by exec or _exit, which run no destructors of static objects.
  static const TempFolder folder;
  return folder.path;
}

// Starts bin/reklama with the arguments.
pid_t StartReklama(const std::vector<std::string>& args) {
  const std::string program = std::string(MESORA_BIN_DIR) + "/reklama";
  const std::string blocks = (TestFolder() / "blocks").string();
  std::filesystem::create_directories(blocks);
  const pid_t pid = ::fork();
  // The variable is set only in the child, so the environment of the test program stays as it was.
  // If exec fails the child ends with 127, the shell's own status for a command it did not find,
  // which no test here expects.
  if (pid == 0) {
    ::setenv("ORVANTA_BLOCKS", blocks.c_str(), 1);
    // The pointers borrow the strings of program and args, which live until exec replaces the
    // process. The list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status; -1 keeps that apart from the real statuses 0 to
  // 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs bin/reklama with the arguments: its exit status as the shell sees it.
int RunReklama(const std::vector<std::string>& args) { return ExitStatus(StartReklama(args)); }

// A UDP port nobody uses just now on loopback.
int FreePort() {
  // Port 0 asks the system for a free port, and LocalPort tells which one it gave. Callers pass
  // the number on as the text of /port.
  platform::UdpSocket s;
  s.Open();
  s.Bind(htonl(INADDR_LOOPBACK), 0);
  return s.LocalPort();
}

// Waits (bounded) until the predicate holds.
bool WaitFor(const std::function<bool()>& ok, int ms = 20000) {
  // The steady clock keeps the limit right even if the computer's time is changed meanwhile.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, so a condition that became true during the final sleep still counts.
  return ok();
}

COLORREF PixelOf(const std::string& png, int x, int y) {
  const platform::Image img = platform::Image::LoadPng(png);
  // A PNG that does not load gives kNoColour and no failure, so a test can start polling for a
  // colour before the first frame is written.
  return img.Empty() ? kNoColour : img.Pixel(x, y);
}

}  // namespace

TEST(DisplayProgram, OptionErrorsReachTheShell) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"/stop"}, 0},
      {{"--pr2", "/p"}, 253},
      {{"--pr2", "/m"}, 252},
      {{"--pr2", "/xyz"}, 252},
      {{"--pr2", "/port", "70000"}, 251},
      {{"--pr2", "/s", "Kasa \"1\"", "/port", "0"}, 251},
  };
  // Only the low 8 bits of an exit value reach the shell, so 253, 252 and 251 are what -3, -4 and
  // -5 would look like. The first row shows that /stop with no display running is no error.
  for (const Case& c : cases) EXPECT_EQ(RunReklama(c.args), c.status) << c.args.back();
}

TEST(DisplayProgram, LibraryExportsByOrdinal) {
  // RTLD_NOW makes a missing symbol fail here and not in a later call; RTLD_LOCAL keeps the
  // library's symbols from mixing with those linked into the test.
  void* lib = ::dlopen((std::string(MESORA_BIN_DIR) + "/libreklama.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  // The casts are not checked by anything: each signature has to be kept equal to the library's
  // function by hand.
  auto version = reinterpret_cast<int (*)()>(::dlsym(lib, "reklama_ord_1002"));
  auto plcpy = reinterpret_cast<char* (*)(char*, const char*, int, int)>(::dlsym(lib, "reklama_ord_1018"));
  auto parse = reinterpret_cast<int (*)(display::SlideRecord*, const char*, int)>(::dlsym(lib, "reklama_ord_1006"));
  auto write = reinterpret_cast<int (*)(char*, int, const display::SlideRecord*, const display::SlideRecord*, int)>(
      ::dlsym(lib, "reklama_ord_1010"));
  for (int ordinal = 1000; ordinal <= 1018; ++ordinal) {
    EXPECT_NE(::dlsym(lib, ("reklama_ord_" + std::to_string(ordinal)).c_str()), nullptr) << ordinal;
  }
  // Stops here if one of the four is missing, because calling a null pointer would end the whole
  // test program.
  ASSERT_TRUE(version && plcpy && parse && write);
  EXPECT_EQ(version(), 256);
  char out[4];
  EXPECT_STREQ(plcpy(out, "\x86", 1, 3), "\xB9");
  // The section is a run of lines that each end in a zero. sizeof counts 20 bytes with the
  // literal's own closing zero, so 19 are passed.
  const char section[] = "Czas=2\0Kolor=1,2,3\0";
  display::SlideRecord r;
  EXPECT_EQ(parse(&r, section, sizeof section - 1), 0);
  // Czas is given in seconds and kept in thousandths, so 2 becomes 2000; writing it below turns it
  // back into 2.
  EXPECT_EQ(int32_t(r.time), 2000);
  char text[256];
  EXPECT_GT(write(text, sizeof text, &r, nullptr, 2), 0);
  // The last argument, 2, becomes the number in the heading, and the lines end in CR LF.
  EXPECT_NE(std::strstr(text, "[Slajd2]\r\nCzas=2\r\nKolor=1,2,3\r\n"), nullptr);
  // The slide interface: a colour background prepared and painted.
  auto prepare = reinterpret_cast<int (*)(const char16_t*, const RECT*, char16_t*, int)>(
      ::dlsym(lib, "reklama_ord_1011"));
  auto paint = reinterpret_cast<int (*)(cairo_t*, const RECT*, display::SlideRecord*)>(::dlsym(lib, "reklama_ord_1005"));
  auto whole = reinterpret_cast<int (*)(int)>(::dlsym(lib, "reklama_ord_1014"));
  auto release = reinterpret_cast<void (*)()>(::dlsym(lib, "reklama_ord_1013"));
  const RECT area{0, 0, 40, 30};
  char16_t why[128];
  EXPECT_EQ(prepare(u"10,20,30", &area, why, 128), 0);
  EXPECT_EQ(prepare(u"/nie/ma/tego", &area, why, 128), -1);
  // rfind from position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(std::u16string(why).rfind(u"Błąd ", 0), 0u);
  // Prepared anew, so that the painting below does not depend on what the failed call left behind.
  EXPECT_EQ(prepare(u"10,20,30", &area, why, 128), 0);
  platform::Canvas canvas(40, 30);
  display::SlideRecord slide = display::BuiltInSlideDefaults();
  EXPECT_EQ(paint(canvas.Context(), &area, &slide), 1);
  // Cairo may hold drawing back, so the surface is flushed before its pixels are read directly.
  canvas.Flush();
  EXPECT_EQ(canvas.Pixel(5, 5), RGB(10, 20, 30));
  // The call returns the setting it replaces: setting 1 gives the old 0, and setting 0 gives that
  // 1 back.
  EXPECT_EQ(whole(1), 0);
  EXPECT_EQ(whole(0), 1);
  // Called while the library is still loaded, since its code is gone after dlclose.
  release();
  ::dlclose(lib);
}

TEST(DisplayProgram, ReceiptDatagramsLayTheOverlayOverTheSlide) {
  const std::filesystem::path dir = TestFolder();
  const std::string slides = (dir / "reklama.ini").string();
  std::ofstream(slides) << "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"0,0,255\"\nCzas=60\n";
  const std::string png = (dir / "frame.png").string();
  // A frame left from an earlier run could satisfy the first wait before the new display has
  // painted.
  std::filesystem::remove(png);
  const int port = FreePort();
  // The fixed clock makes the frame the same at any time of day. --run-for limits the run, so a
  // display does not stay for ever when an assertion leaves the test early.
  const pid_t display = StartReklama({"--pr2", "--png", png, "--clock", "12:58", "--run-for", "60000", "/p", slides,
                                      "/r", "400,300", "/port", std::to_string(port), "/adres", "127.0.0.1"});
  // The slide alone first.
  ASSERT_TRUE(WaitFor([&] { return PixelOf(png, 100, 270) == RGB(0, 0, 255); }));
  platform::UdpSocket tx;
  ASSERT_TRUE(tx.Open());
  const std::string item = "BEG:\x01NAZ:Cola\tILO:2\tCEN:2.25\tWAR:4.50\tSKAD:0\tSUM:4.50\tEND:\x1A";
  // The feed may still be binding: send until the frame changes.
  ASSERT_TRUE(WaitFor([&] {
    // A datagram to a port that is not bound yet is simply lost, so one send would not be enough.
    tx.SendTo(item.data(), item.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return PixelOf(png, 100, 270) != RGB(0, 0, 255);
  }));
  const COLORREF panel = PixelOf(png, 100, 270);  // the sum's panel, halfway along its gradient
  EXPECT_NEAR(GetRValue(panel), 100, 6);
  EXPECT_NEAR(GetGValue(panel), 0, 6);
  EXPECT_NEAR(GetBValue(panel), 100, 6);
  // A second run's /stop ends the first.
  EXPECT_EQ(RunReklama({"/stop"}), 0);
  // Waiting for the first display shows that /stop really ended it, and with status 0, not by a
  // kill.
  EXPECT_EQ(ExitStatus(display), 0);
}

// A sender socket bound to one loopback address (network order).
bool OpenFrom(platform::UdpSocket& s, const char* address) {
  // The bound address is the one the display sees as the sender, which the sender test depends on.
  // Port 0 leaves the port to the system.
  uint32_t a = 0;
  return s.Open() && platform::ParseIPv4(address, &a) && s.Bind(a, 0);
}

TEST(DisplayProgram, TheFeedListensOnEveryAddressAndTakesOnlyAllowedSenders) {
  const std::filesystem::path dir = TestFolder();
  const std::string slides = (dir / "reklama-feed.ini").string();
  std::ofstream(slides) << "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"0,0,255\"\nCzas=60\n";
  const std::string item = "BEG:\x01NAZ:Cola\tWAR:4.50\tSKAD:0\tSUM:4.50\tEND:\x1A";
  uint32_t second = 0;
  ASSERT_TRUE(platform::ParseIPv4("127.0.0.2", &second));
  {
    // Without /adres: every address of the computer, here a second
    // loopback address; a sender of this computer is taken.
    const std::string png = (dir / "feed-any.png").string();
    std::filesystem::remove(png);
    const int port = FreePort();
    const pid_t display = StartReklama({"--pr2", "--png", png, "--run-for", "60000", "/p", slides, "/r", "400,300",
                                        "/port", std::to_string(port)});
    ASSERT_TRUE(WaitFor([&] { return PixelOf(png, 100, 270) == RGB(0, 0, 255); }));
    platform::UdpSocket tx;
    ASSERT_TRUE(OpenFrom(tx, "127.0.0.1"));
    EXPECT_TRUE(WaitFor([&] {
      tx.SendTo(item.data(), item.size(), second, static_cast<uint16_t>(port));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return PixelOf(png, 100, 270) != RGB(0, 0, 255);
    }));
    EXPECT_EQ(RunReklama({"/stop"}), 0);
    EXPECT_EQ(ExitStatus(display), 0);
  }
  {
    // Only 127.0.0.2 may send: the same datagram, and even "KONIEC:", from
    // 127.0.0.1 change nothing.
    const std::string png = (dir / "feed-senders.png").string();
    std::filesystem::remove(png);
    const int port = FreePort();
    const pid_t display = StartReklama({"--pr2", "--png", png, "--run-for", "60000", "/p", slides, "/r", "400,300",
                                        "/port", std::to_string(port), "/adres", "127.0.0.1", "/nadawcy", "127.0.0.2"});
    ASSERT_TRUE(WaitFor([&] { return PixelOf(png, 100, 270) == RGB(0, 0, 255); }));
    platform::UdpSocket stranger, allowed;
    ASSERT_TRUE(OpenFrom(stranger, "127.0.0.1"));
    ASSERT_TRUE(OpenFrom(allowed, "127.0.0.2"));
    const std::string end = "KONIEC:";
    // That nothing happens cannot be awaited, so the display gets 15 rounds of 100 ms, at least
    // 1.5 seconds, in which a wrongly accepted datagram would show.
    for (int i = 0; i < 15; ++i) {
      stranger.SendTo(item.data(), item.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
      stranger.SendTo(end.data(), end.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int s = 0;
    // With WNOHANG a result of 0 means that the child exists and has not ended; a stopped display
    // would return its process id here.
    EXPECT_EQ(::waitpid(display, &s, WNOHANG), 0);  // still running
    EXPECT_EQ(PixelOf(png, 100, 270), RGB(0, 0, 255));
    // The counterpart to the silence above: the same item from the allowed address must change the
    // frame, so the feed does listen.
    EXPECT_TRUE(WaitFor([&] {
      allowed.SendTo(item.data(), item.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return PixelOf(png, 100, 270) != RGB(0, 0, 255);
    }));
    EXPECT_EQ(RunReklama({"/stop"}), 0);
    EXPECT_EQ(ExitStatus(display), 0);
  }
}

TEST(DisplayProgram, KoniecEndsTheDisplay) {
  const std::filesystem::path dir = TestFolder();
  const int port = FreePort();
  // No test writes none.ini, so the display has to run without a slide file.
  const pid_t display = StartReklama({"--pr2", "--run-for", "60000", "/p", (dir / "none.ini").string(), "/r",
                                      "200,100", "/port", std::to_string(port), "/adres", "127.0.0.1"});
  platform::UdpSocket tx;
  ASSERT_TRUE(tx.Open());
  // The end word stands behind another field and a tab, so it must be found there too and not just
  // at the start of a datagram.
  const std::string end = "NAZ:x\tKONIEC:";
  int status = -2;
  ASSERT_TRUE(WaitFor([&] {
    tx.SendTo(end.data(), end.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
    int s = 0;
    // The status is taken in the same call that sees the end, because a child can be waited for
    // only once. The -2 set before would show that no end was seen.
    if (::waitpid(display, &s, WNOHANG) == display) {
      status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return false;
  }));
  EXPECT_EQ(status, 0);
}

TEST(DisplayProgram, ScriptedShowPaintsSlidesAndOverlay) {
  const std::filesystem::path dir = TestFolder() / "script";
  std::filesystem::create_directories(dir);
  // The script does the timing and names the pictures, and the run ends by itself, so no datagrams
  // or /stop are needed.
  const int status = RunReklama({"--pr2", "--script", std::string(MESORA_SOURCE_DIR) + "/demo/scripts/customer-display-slides.txt",
                                 "--pictures", dir.string(), "/p",
                                 std::string(MESORA_SOURCE_DIR) + "/demo/display/reklama.ini", "/r", "400,300"});
  EXPECT_EQ(status, 0);
  // The last two rows probe the same point, 200,12: white while the receipt is shown, and slide
  // 1's colour once it has gone.
  struct Probe {
    const char* file;
    int x, y;
    COLORREF colour;
  } probes[] = {
      {"display-slide-1.png", 5, 5, RGB(0, 60, 120)},
      {"display-slide-2.png", 5, 295, RGB(120, 20, 40)},
      {"display-slide-3.png", 5, 5, RGB(20, 90, 30)},
      {"display-item.png", 100, 270, RGB(100, 0, 100)},  // the sum's panel
      {"display-receipt.png", 200, 12, RGB(255, 255, 255)},  // the receipt's white box
      {"display-after-timeout.png", 200, 12, RGB(0, 60, 120)},  // gone; the show went on to slide 1
  };
  for (const Probe& p : probes) {
    const COLORREF c = PixelOf((dir / p.file).string(), p.x, p.y);
    EXPECT_NEAR(GetRValue(c), int32_t(GetRValue(p.colour)), 6) << p.file;
    EXPECT_NEAR(GetGValue(c), int32_t(GetGValue(p.colour)), 6) << p.file;
    EXPECT_NEAR(GetBValue(c), int32_t(GetBValue(p.colour)), 6) << p.file;
  }
}

TEST(DisplayWindow, BorderlessFocuslessOnTopAndRemembersItsPlace) {
  std::string error;
  // An empty result means that no virtual screen could be started, with the reason in error. If
  // error is empty it was xdotool that is missing.
  if (testsupport::StartXvfb("1280x800x24", &error).empty() || !testsupport::OnPath("xdotool"))
    GTEST_SKIP() << (error.empty() ? "xdotool is not installed" : error);
  const std::filesystem::path dir = TestFolder() / "window";
  std::filesystem::create_directories(dir);
  const std::string slides = (dir / "reklama.ini").string();
  std::ofstream(slides) << "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"0,0,255\"\nCzas=60\n";
  const int port = FreePort();
  // With four numbers /r gives left, top, width and height; the tests without a window give only
  // width and height. The name after /s becomes the key under which the place is saved.
  const pid_t display = StartReklama({"--window", "--pr2", "--clock", "12:58", "/p", slides, "/r", "100,50,400,300",
                                      "/s", "Kasa1", "/port", std::to_string(port)});
  const std::string id = testsupport::WindowNamed("Ekran reklamowy");
  ASSERT_FALSE(id.empty());
  const std::string geometry = testsupport::Shell("xdotool getwindowgeometry " + id);
  EXPECT_NE(geometry.find("Position: 100,50"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Geometry: 400x300"), std::string::npos) << geometry;
  EXPECT_NE(testsupport::Shell("xdotool getwindowfocus 2>/dev/null"), id);  // it took no focus
  // The overlay on the screen as in the frame of a run without a window.
  platform::UdpSocket tx;
  ASSERT_TRUE(tx.Open());
  const std::string item = "BEG:\x01NAZ:Cola\tWAR:4.50\tSKAD:0\tSUM:4.50\tEND:\x1A";
  // The test reads the screen through a GDK connection of its own, which has to exist before
  // screenPixel is called.
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // Takes root window coordinates, so callers add the window's corner: the point 100,270 of a
  // window at 100,50 is 200,320 on the screen. A failed grab gives kNoColour, and the polling goes
  // on.
  auto screenPixel = [](int x, int y) {
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (!pb) return kNoColour;
    const guchar* p = gdk_pixbuf_read_pixels(pb);
    // Copied out before the unref, which frees the memory p points to.
    const COLORREF c = RGB(p[0], p[1], p[2]);
    g_object_unref(pb);
    return c;
  };
  EXPECT_TRUE(WaitFor([&] { return screenPixel(100 + 100, 50 + 270) == RGB(0, 0, 255); }));
  // The sum's panel as in the frame of a run without a window.
  ASSERT_TRUE(WaitFor([&] {
    tx.SendTo(item.data(), item.size(), htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const COLORREF c = screenPixel(100 + 100, 50 + 270);
    return std::abs(GetRValue(c) - 100) <= 6 && GetGValue(c) <= 6 && std::abs(GetBValue(c) - 100) <= 6;
  }));
  // A drag moves it by as much as the mouse moved.
  testsupport::Shell("xdotool mousemove 150 100 mousedown 1 mousemove 200 130 mousemove 250 150 mouseup 1");
  // The mouse goes from 150,100 to 250,150, that is 100 right and 50 down, so the window goes from
  // 100,50 to 200,100.
  ASSERT_TRUE(WaitFor([&] {
    return testsupport::Shell("xdotool getwindowgeometry " + id).find("Position: 200,100") != std::string::npos;
  })) << testsupport::Shell("xdotool getwindowgeometry " + id);
  // A second run's /stop ends it; the moved place is remembered.
  EXPECT_EQ(RunReklama({"/stop"}), 0);
  EXPECT_EQ(ExitStatus(display), 0);
  // Read only after the display has ended, as the place must be in the file by then.
  std::ifstream in(slides);
  std::stringstream text;
  text << in.rdbuf();
  // Written in the file's own line ends, every other line as it was.
  EXPECT_EQ(text.str(), "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"0,0,255\"\nCzas=60\n\n[PolozenieOkna]\nKasa1=200,100,400,300\n")
      << text.str();
}

TEST(DisplayProgram, InteractiveStartClosesTheRunningDisplay) {
  const std::filesystem::path dir = TestFolder();
  const std::string png = (dir / "first.png").string();
  std::filesystem::remove(png);
  const pid_t first = StartReklama({"--pr2", "--png", png, "--run-for", "30000", "/p", (dir / "none.ini").string(),
                                    "/r", "100,80", "/port", std::to_string(FreePort())});
  // The frame proves that the first display is up; a second one started earlier might find nothing
  // to close.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(png); }));  // it runs
  // The second run leaves out --pr2, which makes it interactive. It gets a port of its own, so the
  // first cannot be ending because of a clash of ports.
  const pid_t second = StartReklama({"--run-for", "30000", "/p", (dir / "none.ini").string(), "/r", "100,80",
                                     "/port", std::to_string(FreePort())});
  EXPECT_EQ(ExitStatus(first), 0);  // closed by the second one's start
  // /stop returns 0 even when nothing runs, so its status does not prove that the second display
  // was reached. It is sent again on each look until waitpid reports the end.
  EXPECT_TRUE(WaitFor([&] { return RunReklama({"/stop"}) == 0 && ::waitpid(second, nullptr, WNOHANG) == second; }));
}

TEST(DisplayProgram, AboutTextLeavesTrailingZeroPartsOut) {
  struct Case {
    int version[4];
    const char* special;
    const char* text;
  } cases[] = {
      {{1, 0, 0, 0}, "", "E\nWersja 1"},
      {{1, 2, 0, 0}, "", "E\nWersja 1.2"},
      {{1, 0, 3, 0}, "", "E\nWersja 1.0.3"},
      {{1, 0, 0, 4}, "beta", "E\nWersja 1.0.0.4 beta"},
      {{0, 0, 0, 0}, "", "E\nWersja 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(display::DisplayAboutText("E", c.version, c.special), c.text) << c.text;
}

namespace {

// Lines of a notes file that contain the text.
std::size_t CountIn(const std::string& file, const std::string& text) {
  // A file that does not exist yet has no lines and counts 0, so polling may begin before the fake
  // desktop has written anything.
  std::ifstream in(file);
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line)) n += line.find(text) != std::string::npos;
  return n;
}

std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exit status of a program that is to end by itself (bounded wait);
// -2, and the program killed, when it did not. nudge (when given) runs
// before each look.
int ExitWithin(pid_t pid, const std::function<void()>& nudge = {}) {
  // The -2 stays unless the child is seen to end. In that case the child is killed and then waited
  // for, so that it does not disturb the tests that follow.
  int status = -2;
  if (!WaitFor([&] {
        if (nudge) nudge();
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) != pid) return false;
        status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return true;
      })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  return status;
}

// The visible windows of a title just now, one X id a line.
std::string VisibleNamed(const std::string& title) {
  // xdotool takes the name as a regular expression; the anchors keep out windows whose titles only
  // contain the text.
  return testsupport::Shell("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
}

}  // namespace

// The tray menu in the desktop's tray (a watcher of the test's own on its
// own session bus): its entries, stopping and starting the show (the
// window goes and comes back), the about box (a second request shows no
// second box) and the end of the program; the same menu on a right click
// in the window.
TEST(DisplayWindow, TrayMenuStopsAndStartsTheShowShowsTheAboutBoxAndEnds) {
  const std::string fake = std::string(MESORA_BIN_DIR) + "/desktop_fake";
  if (::access(fake.c_str(), X_OK) != 0) GTEST_SKIP() << "no tray library (desktop_fake not built)";
  std::string why;
  if (testsupport::StartXvfb("1280x800x24", &why).empty() || !testsupport::OnPath("xdotool"))
    GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
  // The bus has to outlive both the watcher and the display, so it is a local of the whole test.
  testsupport::SessionBus bus;
  if (bus.Address().empty()) GTEST_SKIP() << "no dbus-daemon";
  const std::filesystem::path dir = TestFolder() / "tray";
  std::filesystem::create_directories(dir);
  // The two files are the only link to the fake desktop: it writes what it sees to the first and
  // takes clicks from the second.
  const std::string notes = (dir / "tray.txt").string(), requests = (dir / "clicks.txt").string();
  const std::string slides = (dir / "reklama.ini").string();
  std::ofstream(slides) << "[Ogolne]\nIlosc slajdow=1\n[Slajd1]\nTlo=\"0,0,255\"\nCzas=60\n";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  // The bus address is set before this fork and removed after the display has started, so that
  // both children inherit it and later tests do not.
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::execl(fake.c_str(), fake.c_str(), notes.c_str(), requests.c_str(), nullptr);
    ::_exit(127);
  }
  // The display starts only when the tray is ready for its menu. From here on the checks are
  // EXPECT, because a return from the test would skip ending the watcher below.
  const bool ready = WaitFor([&] { return CountIn(notes, "ready") == 1; });
  const pid_t display = ready ? StartReklama({"--window", "/p", slides, "/r", "300,40,200,100", "/port",
                                              std::to_string(FreePort())})
                              : -1;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const auto click = [&](const std::string& label) {
    // Opened for appending, so earlier requests stay in the file; the stream closes at the end of
    // the statement and the line is written out.
    std::ofstream(requests, std::ios::app) << "click " << label << "\n";
  };
  const auto clicked = [&](const std::string& label, std::size_t times) {
    // The count covers the whole run, so the second click on an entry has to be awaited with times
    // = 2.
    return WaitFor([&] { return CountIn(notes, "clicked " + label) == times; });
  };
  EXPECT_TRUE(ready) << FileText(notes);
  if (ready) {
    EXPECT_TRUE(WaitFor([&] { return CountIn(notes, "menu read") >= 1; })) << FileText(notes);
    const std::string menu = FileText(notes);
    for (const char* entry : {"menu Uruchom", "menu Zatrzymaj", "menu O programie...", "menu Koniec"})
      EXPECT_NE(menu.find(entry), std::string::npos) << entry << " in\n" << menu;
    EXPECT_TRUE(WaitFor([&] { return !VisibleNamed("Ekran reklamowy").empty(); }));
    click("Zatrzymaj");
    EXPECT_TRUE(clicked("Zatrzymaj", 1)) << FileText(notes);
    EXPECT_TRUE(WaitFor([&] { return VisibleNamed("Ekran reklamowy").empty(); })) << "stopped: the window goes";
    click("Uruchom");
    EXPECT_TRUE(WaitFor([&] { return !VisibleNamed("Ekran reklamowy").empty(); })) << "started: it comes back";
    // The same menu at the cursor on a right click in the window.
    const auto windowsOfDisplay = [&] {
      const std::string ids = testsupport::Shell("xdotool search --onlyvisible --pid " + std::to_string(display));
      // The ids come one a line without a line end after the last, so there is one more id than
      // '\n'; empty text has to be caught first.
      return ids.empty() ? 0 : 1 + std::count(ids.begin(), ids.end(), '\n');
    };
    // Counted before the click, because the menu is recognised as one more visible window of the
    // process.
    const auto before = windowsOfDisplay();
    // 350,80 lies inside the window, which starts at 300,40 and is 200 x 100.
    testsupport::Shell("xdotool mousemove 350 80 click 3");
    EXPECT_TRUE(WaitFor([&] { return windowsOfDisplay() > before; })) << "the menu opened";
    // Two steps down are to reach Zatrzymaj, the second entry; that it was the right one shows in
    // the window going away.
    testsupport::Shell("xdotool key Down Down Return");
    EXPECT_TRUE(WaitFor([&] { return VisibleNamed("Ekran reklamowy").empty(); })) << "stopped from the window's menu";
    click("Uruchom");
    // The second Uruchom of this run, after the one that followed the stop from the tray.
    EXPECT_TRUE(clicked("Uruchom", 2)) << FileText(notes);
    EXPECT_TRUE(WaitFor([&] { return !VisibleNamed("Ekran reklamowy").empty(); }));
    click("O programie...");
    EXPECT_TRUE(WaitFor([&] { return !VisibleNamed("O programie...").empty(); })) << FileText(notes);
    click("O programie...");
    // Waits until the second request has been carried out; looking for a second box before that
    // would prove nothing.
    EXPECT_TRUE(clicked("O programie...", 2)) << FileText(notes);
    EXPECT_TRUE(WaitFor([&] { return !VisibleNamed("Ekran reklamowy").empty(); })) << "still running";
    const std::string abouts = VisibleNamed("O programie...");
    // VisibleNamed gives one id a line, so a line break would mean two boxes.
    EXPECT_EQ(abouts.find('\n'), std::string::npos) << "one about box: " << abouts;
    // Ends the program through its own menu, and ExitWithin limits the wait in case the entry does
    // nothing.
    click("Koniec");
    EXPECT_EQ(ExitWithin(display), 0) << FileText(notes);
  }
  ::kill(watcher, SIGTERM);
  ::waitpid(watcher, nullptr, 0);
}

// In interactive mode with a window an option error is a message box
// (caption "Ekran reklamowy"); its OK ends the program with the error.
TEST(DisplayWindow, InteractiveOptionErrorIsAMessageBox) {
  std::string why;
  if (testsupport::StartXvfb("1280x800x24", &why).empty() || !testsupport::OnPath("xdotool"))
    GTEST_SKIP() << (why.empty() ? "xdotool is not installed" : why);
  const pid_t display = StartReklama({"--window", "/xyz"});
  std::string box;
  // The id is stored while polling, because the key press below needs to know the box.
  EXPECT_TRUE(WaitFor([&] { return !(box = VisibleNamed("Ekran reklamowy")).empty(); }));
  EXPECT_EQ(ExitWithin(display, [&] {
              // The key goes to the focused window, so the box gets the focus first. This is
              // repeated before each look, in case an early key press was lost.
              if (!box.empty()) testsupport::Shell("xdotool windowfocus --sync " + box + " key Return");
            }),
            252);
}
