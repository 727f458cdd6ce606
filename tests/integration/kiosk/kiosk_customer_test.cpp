// A customer's turn at the kiosk replayed by the host program with the
// real module on a copy of the demo restaurant, against the fiscal printer
// simulator, the card terminal fake and a mail server (aiosmtpd into a
// maildir) as programs of their own: the manager's set-up, then the
// customer's script on the station started with -wh=kiosk (language,
// variant, two products tapped, card payment, the staff's exit code). One
// charge of 15.00, one fiscal receipt, one mail with the order's archive,
// the screens painted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "tests/support/tcp_sink.h"
#include "window_host.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::PixelsOf;
using itest::ReadText;

// A peer program, stopped with the object; its first output line (a port)
// read when asked for.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args, bool tellsPort = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int out[2] = {-1, -1};
    if (tellsPort && ::pipe2(out, O_CLOEXEC) == 0) posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (out[1] >= 0) ::close(out[1]);
    if (out[0] < 0) return;
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char c[64];
      const ssize_t n = ::read(out[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (line.find('\n') != std::string::npos) port_ = std::atoi(line.c_str());
  }
  ~Peer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Running() const { return pid_ > 0; }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Waits (bounded) until the condition holds.
template <typename Condition>
bool WaitFor(Condition done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool NotEmpty(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && fs::file_size(path, ec) > 0;
}

std::vector<fs::path> Messages(const fs::path& maildir) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(maildir / "new", ec)) found.push_back(e.path());
  return found;
}

// The text of the archive's one entry read with its password; empty when
// it does not open with it.
std::string ArchiveEntry(const fs::path& archive, const char* password, std::string* name) {
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!z) return "";
  std::string text;
  if (zip_get_num_entries(z, 0) == 1) {
    zip_set_default_password(z, password);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, 0, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      *name = st.name;
      if (zip_file_t* f = zip_fopen_index(z, 0, 0)) {
        text.resize(static_cast<size_t>(st.size));
        const zip_int64_t got = zip_fread(f, text.data(), text.size());
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        zip_fclose(f);
      }
    }
  }
  zip_discard(z);
  return text;
}

// The ink of a painted rectangle: pixels clearly darker than its face.
int DarkPixels(const platform::Image& image, int left, int top, int right, int bottom) {
  int dark = 0;
  for (int y = top; y < std::min(bottom, image.Height()); ++y)
    for (int x = left; x < std::min(right, image.Width()); ++x) {
      const COLORREF c = image.Pixel(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
    }
  return dark;
}

// Both variants offer both warehouses and every group of the demo.
void OfferBothVariants(const fs::path& data) {
  fs::create_directories(data / "CONFIG");
  for (int variant = 1; variant <= 2; ++variant) {
    std::string warehouses(202, '\0');
    warehouses[0] = warehouses[2] = 1;
    std::ofstream(data / "CONFIG" / ("REC50" + std::to_string(491 + variant) + ".CFG"), std::ios::binary)
        << warehouses;
    std::ofstream(data / "CONFIG" / ("REC50" + std::to_string(481 + variant) + ".CFG"), std::ios::binary)
        << std::string(57, '\xFF');
  }
}

// The kiosk's fiscal printer (the simulator on a pty, COM3) and card
// terminal (the fake on 127.0.0.1, declining its first charge with the
// reason given) as programs of their own, and the host's settings for them.
struct KioskPeers {
  explicit KioskPeers(const fs::path& top, const std::string& declineFirst = "")
      : folder(top / "peers"),
        printer((fs::create_directories(folder), std::vector<std::string>{
                     MESORA_BIN_DIR "/fiscal-sim", "--memory", (folder / "fiscal.mem").string(), "--link",
                     (folder / "fiscal.tty").string()})),
        terminal(TerminalArguments(folder, declineFirst)) {
    if (!printer.Running() || !terminal.Running() || !WaitFor([&] { return NotEmpty(folder / "terminal.addr"); }) ||
        !WaitFor([&] { return fs::exists(folder / "fiscal.tty"); }))
      return;
    std::string address;
    std::ifstream(folder / "terminal.addr") >> address;
    environment = "ORVANTA_FISCAL_COM=3 ORVANTA_COM3='" + (folder / "fiscal.tty").string() +
                  "' ORVANTA_TERMINAL=" + address;
  }
  bool Ready() const { return !environment.empty(); }
  static std::vector<std::string> TerminalArguments(const fs::path& folder, const std::string& declineFirst) {
    std::vector<std::string> args = {MESORA_BIN_DIR "/terminal-fake", "--address", (folder / "terminal.addr").string(),
                                     "--journal", (folder / "terminal.jrn").string()};
    if (!declineFirst.empty()) args.insert(args.end(), {"--decline-first", declineFirst});
    return args;
  }
  fs::path folder;
  Peer printer, terminal;
  std::string environment;
};

TEST(KioskCustomer, ACustomerPaysByCardGetsTheReceiptAndTheOrderIsMailed) {
  DemoCopy demo("mesora-kiosk-turn-");
  ASSERT_TRUE(demo.Make("manager"));
  const fs::path data = demo.Data();
  OfferBothVariants(data);
  const KioskPeers devices(demo.Top());
  ASSERT_TRUE(devices.Ready());
  const fs::path peers = devices.folder;
  const fs::path maildir = peers / "maildir";
  const Peer mail({"/usr/bin/python3", MESORA_SOURCE_DIR "/tests/integration/kiosk/kiosk_mail_peer.py", maildir.string(),
                   "kiosk@localhost", "tajne-27"},
                  true);
  ASSERT_TRUE(mail.Running());
  ASSERT_GT(mail.Port(), 0);
  const std::string environment = devices.environment;
  // The station's mail settings: the peer, its login, the archive's password.
  std::ofstream(data / "zk.ini") << "[Poczta]\nSerwer=127.0.0.1\nPort=" << mail.Port()
                                 << "\nNadawca=kiosk@localhost\nOdbiorca=biuro@example.com\nHaslo=tajne-27\n"
                                    "HasloArchiwum=archiwum-27\n";

  // The host's wording of the module's texts in English.
  std::ofstream(data / "Tlumaczenia.ini") << "[Teksty]\nAnuluj.en=Cancel\n";
  const itest::CommandRun setup = demo.RunWith(environment, "kiosk-setup.txt");
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  const itest::CommandRun turn = demo.RunWith(environment, "kiosk-customer-turn.txt", "-wh=kiosk");
  EXPECT_EQ(turn.exitCode, 0) << turn.output;

  // One charge of 15.00 (whole grosze) and one receipt of that total.
  std::string charges;
  WaitFor([&] { return !(charges = ReadText(peers / "terminal.jrn")).empty(); });
  EXPECT_EQ(std::count(charges.begin(), charges.end(), '\n'), 1) << charges;
  EXPECT_NE(charges.find(" 1500 "), std::string::npos) << charges;
  const std::string memory = ReadText(peers / "fiscal.mem");
  EXPECT_NE(memory.find("receipts 1\n"), std::string::npos) << memory << turn.output;
  EXPECT_NE(memory.find("last-total 1500\n"), std::string::npos) << memory;

  // One mail to the office with the order's archive; the login's password
  // never in it.
  ASSERT_TRUE(WaitFor([&] { return !Messages(maildir).empty(); })) << turn.output;
  const std::vector<fs::path> messages = Messages(maildir);
  ASSERT_EQ(messages.size(), 1u);
  const std::string message = ReadText(messages[0]);
  EXPECT_NE(message.find("To: <biuro@example.com>"), std::string::npos) << message.substr(0, 2000);
  EXPECT_NE(message.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_EQ(message.find("tajne-27"), std::string::npos);
  EXPECT_EQ(message.find("archiwum-27"), std::string::npos);
  const fs::path archive = demo.Top() / "attachment.zip";
  const itest::CommandRun taken = itest::RunCommand(
      "/usr/bin/python3 -c 'import email, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"))\n"
      "parts = [p for p in m.walk() if p.get_filename()]\n"
      "print(parts[0].get_filename())\n"
      "open(sys.argv[2], \"wb\").write(parts[0].get_payload(decode=True))' '" +
      messages[0].string() + "' '" + archive.string() + "' 2>&1");
  ASSERT_EQ(taken.exitCode, 0) << taken.output;
  EXPECT_EQ(taken.output.rfind("nr0013_id", 0), 0u) << taken.output;
  EXPECT_NE(taken.output.find("kiosk.zip\n"), std::string::npos) << taken.output;
  std::string entry;
  const std::string lines = ArchiveEntry(archive, "archiwum-27", &entry);
  EXPECT_EQ(fs::path(entry).extension(), ".csv") << entry;
  EXPECT_NE(lines.find("Herbata"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Sok pomara"), std::string::npos) << lines;
  EXPECT_EQ(ArchiveEntry(archive, "zle-haslo", &entry), "");

  // The screens painted: the order's two lines in the list and the chosen
  // group lit; the next customer's empty list; the two variants; the
  // pay-now question with its amount.
  const fs::path pictures = demo.Pictures();
  for (const char* png : {"kiosk-turn-0-konfiguracja.png", "kiosk-turn-1-wariant.png", "kiosk-turn-2-zamowienie.png",
                          "kiosk-turn-3-platnosc.png", "kiosk-turn-4-nastepny-klient.png"}) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(pictures / png, ec), 1000u) << png << "\n" << turn.output;
  }
  const platform::Image order = platform::Image::LoadPng((pictures / "kiosk-turn-2-zamowienie.png").string());
  const platform::Image next = platform::Image::LoadPng((pictures / "kiosk-turn-4-nastepny-klient.png").string());
  const platform::Image variants = platform::Image::LoadPng((pictures / "kiosk-turn-1-wariant.png").string());
  const platform::Image payNow = platform::Image::LoadPng((pictures / "kiosk-turn-3-platnosc.png").string());
  ASSERT_TRUE(order.Width() > 800 && next.Width() > 200 && variants.Width() > 230 && payNow.Width() > 420);
  EXPECT_GT(DarkPixels(order, 70, 50, 200, 80), 20) << "Sok pomarańczowy on row 1";
  EXPECT_GT(DarkPixels(order, 70, 90, 200, 120), 20) << "Herbata on row 2";
  EXPECT_EQ(DarkPixels(order, 70, 130, 200, 160), 0) << "row 3 empty";
  EXPECT_EQ(DarkPixels(next, 70, 50, 200, 120), 0) << "the next customer's list is empty";
  // The group Napoje lit among the others, the line just added marked.
  EXPECT_NE(order.Pixel(791, 115), order.Pixel(501, 115));
  EXPECT_EQ(order.Pixel(501, 115), order.Pixel(431, 115));
  EXPECT_NE(order.Pixel(90, 95), order.Pixel(90, 55));
  // Two variant buttons with their captions on the dialog's own colour.
  EXPECT_NE(variants.Pixel(20, 150), variants.Pixel(60, 120));
  EXPECT_GT(DarkPixels(variants, 150, 125, 230, 145), 20);
  EXPECT_GT(DarkPixels(variants, 150, 225, 230, 245), 20);
  // The pay-now question with the amount, its card terminal's picture on
  // the dialog's colour.
  EXPECT_GT(DarkPixels(payNow, 330, 145, 420, 165), 20) << "15.00 zł";
  EXPECT_GT(PixelsOf(payNow, 0, 0, 240, payNow.Height(), RGB(0x39, 0x57, 0xAF)), 1000) << "the colour";
  EXPECT_GT(PixelsOf(payNow, 0, 0, 240, payNow.Height(), RGB(150, 220, 150)), 100) << "the terminal's screen";
  // The finish button with its picture (a card: finishing takes payment).
  EXPECT_GT(PixelsOf(order, 621, 226, 700, 306, RGB(40, 110, 200)), 50) << "the card on the finish button";
}

// The upright customer screen runs within the host's screen mode: on
// before the screen, off after it.
TEST(KioskUpright, TheUprightScreenRunsWithinTheHostsScreenMode) {
  DemoCopy demo("mesora-kiosk-upright-");
  ASSERT_TRUE(demo.Make("manager"));
  const itest::CommandRun setup = demo.Run("kiosk-upright-setup.txt");
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  const itest::CommandRun run = demo.Run("kiosk-upright-screen.txt", "-wh=kiosk");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const size_t on = run.output.find("[tryb ekranu 1]\n"), off = run.output.find("[tryb ekranu 0]\n");
  ASSERT_NE(on, std::string::npos) << run.output;
  ASSERT_NE(off, std::string::npos) << run.output;
  EXPECT_LT(on, off);
  std::error_code ec;
  EXPECT_GT(fs::file_size(demo.Pictures() / "kiosk-upright.png", ec), 1000u) << run.output;
}

// A refused card sends nothing to the kitchen: the kitchen's listener gets
// the Rosół only after the second try was charged, and one receipt prints.
TEST(KioskCustomer, ARefusedCardSendsNothingToTheKitchenTheChargedOrderDoes) {
  testsupport::TcpSink kitchen;
  DemoCopy demo("mesora-kiosk-refused-");
  ASSERT_TRUE(demo.Make("manager kitchen " + std::to_string(kitchen.Port())));
  const fs::path data = demo.Data();
  OfferBothVariants(data);
  const KioskPeers devices(demo.Top(), "51");
  ASSERT_TRUE(devices.Ready());
  const fs::path peers = devices.folder;
  const std::string environment = devices.environment;
  std::ofstream(data / "DrukKuch.ini", std::ios::binary) << "[Drukarka0]\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n";
  const itest::CommandRun setup = demo.RunWith(environment, "kiosk-setup.txt");
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  // While the refused order stands on the screen the kitchen has nothing.
  std::string beforeCharge = "-";
  std::thread watch([&] {
    if (!WaitFor([&] { return fs::exists(data / "SKRYPTY" / "refused"); })) return;
    beforeCharge = kitchen.Received();
    std::ofstream(data / "SKRYPTY" / "kitchen-checked") << "";
  });
  const itest::CommandRun turn = demo.RunWith(environment, "kiosk-card-refused.txt", "-wh=kiosk");
  watch.join();
  EXPECT_EQ(turn.exitCode, 0) << turn.output;
  EXPECT_EQ(beforeCharge, "") << turn.output;
  const std::string tickets = kitchen.Received(1, 1);
  EXPECT_NE(tickets.find("Ros"), std::string::npos) << tickets << turn.output;
  EXPECT_EQ(turn.output.find("Problem z wydrukiem w kuchni"), std::string::npos) << turn.output;
  const std::string memory = ReadText(peers / "fiscal.mem");
  EXPECT_NE(memory.find("receipts 1\n"), std::string::npos) << memory << turn.output;
}

// In the real window (orvanta --window under Xvfb) the variant choice of
// the customer's turn stands over the customer screen it belongs to: its
// window is the screen's transient (what the window manager keeps it
// above and centres it on).
TEST(KioskWindow, TheVariantChoiceStandsOverTheCustomerScreen) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool") || !testsupport::OnPath("xprop")) GTEST_SKIP() << "xdotool or xprop missing";
  DemoCopy demo("mesora-kiosk-window-");
  ASSERT_TRUE(demo.Make("manager"));
  OfferBothVariants(demo.Data());
  const itest::CommandRun setup = demo.Run("kiosk-setup.txt");
  ASSERT_EQ(setup.exitCode, 0) << setup.output;
  itest::WindowHost host(demo, "", "", "-wh=kiosk");
  const auto variant = testsupport::WaitForDialog(
      host.State(), [](const testsupport::WaitingDialog& d) { return d.templateId == 31971; });
  ASSERT_TRUE(variant) << host.WaitsIn();
  const std::string screen =
      testsupport::Shell("xdotool search --onlyvisible --name '^Samoobsługa$' 2>/dev/null | head -1");
  ASSERT_FALSE(screen.empty());
  char owner[32];
  std::snprintf(owner, sizeof owner, "0x%lx", std::stoul(screen));
  const std::string transient = testsupport::Shell("xprop -id " + variant->window + " WM_TRANSIENT_FOR");
  EXPECT_NE(transient.find(std::string("# ") + owner), std::string::npos) << transient << " the screen: " << owner;
}

}  // namespace
