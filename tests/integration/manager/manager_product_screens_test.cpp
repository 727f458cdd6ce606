// The manager's walk (demo/scripts/manager-product-screens.txt) replayed by the host
// program with the real module on a copy of the demo restaurant: products
// made, priced, copied, deleted; a set's components; an article's add-ons;
// a group's defaults; the group buttons' order and picture; an event taken
// on an order; the drivers' delivery board settling three orders; the
// station's user program on an order. The script checks the screens as it
// goes and what was stored when the products open again; this test checks
// what the walk left in the data folder and what it printed.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

// A printer on loopback: keeps what every connection sends.
class PrinterSink {
 public:
  PrinterSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PrinterSink() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int Port() const { return port_; }
  // What arrived once it holds `text`, or what arrived in ten seconds.
  std::string WaitFor(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (received_.find(text) != std::string::npos || std::chrono::steady_clock::now() > until) return received_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      char buf[4096];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 50) != 1) {
          if (stop_) break;
          continue;
        }
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        std::lock_guard<std::mutex> g(lock_);
        received_.append(buf, static_cast<size_t>(n));
      }
      ::close(c);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::string received_;
};

// The option flags of every record of the restaurant's product options
// (register 1866, 36-byte records: the flags at byte 6), each slot's
// current copy (the one of the newer generation).
std::vector<uint16_t> StoredOptionFlags(const fs::path& data) {
  std::vector<uint16_t> flags;
  for (const auto& f : fs::directory_iterator(data)) {
    std::string name = f.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "MMMU1866.UNR") continue;
    const std::string file = ReadText(f.path());
    constexpr size_t kHeader = 512, kRecord = 36, kCopy = kRecord + 8;
    for (size_t slot = kHeader; slot + 2 * kCopy <= file.size(); slot += 2 * kCopy) {
      uint32_t gen[2];
      std::memcpy(&gen[0], file.data() + slot + kRecord, 4);
      std::memcpy(&gen[1], file.data() + slot + kCopy + kRecord, 4);
      const size_t copy = slot + (gen[1] > gen[0] ? kCopy : 0);
      int16_t product = 0;
      uint16_t value = 0;
      std::memcpy(&product, file.data() + copy + 4, 2);
      std::memcpy(&value, file.data() + copy + 6, 2);
      if (product != 0) flags.push_back(value);
    }
  }
  return flags;
}

TEST(ManagerWalk, ProductsGroupsAnEventAndAUserProgramOnTheDemoRestaurant) {
  DemoCopy demo("mesora-manager-products-");
  // The station's user program: it keeps each order it was given, sets the
  // quantity of the line that had one piece to two and answers 5.
  const std::string seen = demo.Top().string();
  const std::string program =
      demo.UserProgram("n=$(ls \"" + seen + "\"/seen-*.txt 2>/dev/null | wc -l)\n"
                       "cp Zamowienie.txt \"" + seen + "/seen-$n.txt\"\n"
                       "sed -i 's/^Ilosc=1.000$/Ilosc=2.000/' Zamowienie.txt\n"
                       "echo 'RETURN=5' >> Zamowienie.txt\n");
  PrinterSink printer;
  ASSERT_GT(printer.Port(), 0);
  ASSERT_TRUE(demo.Make("manager tables delivery printer " + std::to_string(printer.Port()) + " program '" + program +
                        "'"));
  // A picture for the group buttons.
  fs::create_directories(fs::path(demo.Data()) / "GRUPY");
  fs::copy_file(MESORA_SOURCE_DIR "/host/lodrik/icons/28097.png", fs::path(demo.Data()) / "GRUPY" / "pizza.png");

  const itest::CommandRun r = demo.Run("manager-product-screens.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Czy usunąć towar Zupa pomidorowa_17?"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Czy ustawić domyślne parametry dla wszystkich towarów z grupy Dania główne?"),
            std::string::npos)
      << r.output;
  // Once taken, the event is being served: the order's second try is refused.
  EXPECT_NE(r.output.find("Tej imprezy nie można realizować!\nMa status inny niż GOTOWE!"), std::string::npos)
      << r.output;
  // The board's settlement of the three delivered orders, printed on the
  // report printer with their numbers and sums.
  EXPECT_NE(r.output.find("Kwota do rozliczenia za rachunki na wynos: 90.50\n(w tym gotówka:60.50)\nCzy rozliczyć?"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Rozliczono rachunki na kwotę 90.50"), std::string::npos) << r.output;
  const std::string printed = printer.WaitFor("podpis");
  for (const char* line : {"** ROZLICZENIE **", " 1 0021 ", " 2 0022 ", " 3 0023 ", "Razem:     90.50", "podpis"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  // The products' saves stored only the flags the register keeps: no
  // printers-attached, loaded-for-the-dialog or discounts-locked bits.
  const std::vector<uint16_t> stored = StoredOptionFlags(demo.Data());
  EXPECT_FALSE(stored.empty());
  for (uint16_t f : stored) EXPECT_EQ(f & 0xC403, 0) << std::hex << f;
  // Pizza's picture is stored for its group.
  EXPECT_NE(ReadText(fs::path(demo.Data()) / "GRUPY" / "GRUPY.INI").find("3=pizza.png"), std::string::npos);
  // The program got table 5's order with one soup, then, run again, the
  // two soups it had stored.
  const std::string first = ReadText(demo.Top() / "seen-0.txt");
  const std::string second = ReadText(demo.Top() / "seen-1.txt");
  EXPECT_NE(first.find("NrStolika=5\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\nIlosc=1.000\n"), std::string::npos) << first;
  EXPECT_NE(second.find("\nIlosc=2.000\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("\nIlosc=1.000\n"), std::string::npos) << second;

  for (const char* png : {"manager-products-31832.png", "manager-products-31840.png", "manager-products-31858.png", "manager-products-31853.png",
                          "manager-products-31853-dodatki.png", "manager-products-31954.png", "manager-products-31878.png",
                          "manager-products-31885.png", "manager-products-32198.png", "manager-products-32199.png", "manager-products-31935.png",
                          "manager-products-31936.png", "manager-products-impreza.png", "manager-products-32192.png", "manager-products-31877.png",
                          "manager-products-32192-rozliczone.png", "manager-products-32192-pusta.png", "manager-products-program.png"}) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(demo.Pictures() / png, ec), 1000u) << png;
  }
  // The plan's first group is offered (selected) on the event's order, the
  // second beside it; the group buttons show Pizza's row selected one
  // place down, below Dodatki's.
  constexpr COLORREF kSelected = 0x88C0FF;
  EXPECT_EQ(PixelOf(demo.Pictures() / "manager-products-impreza.png", 411, 115), kSelected);
  EXPECT_NE(PixelOf(demo.Pictures() / "manager-products-impreza.png", 501, 115), kSelected);
  EXPECT_EQ(PixelOf(demo.Pictures() / "manager-products-32199.png", 265, 225), kSelected);
  EXPECT_NE(PixelOf(demo.Pictures() / "manager-products-32199.png", 265, 185), kSelected);
}

}  // namespace
