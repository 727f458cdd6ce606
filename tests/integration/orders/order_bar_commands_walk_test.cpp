// Every command of the order window's function-button bar pressed on a bar
// that holds it, by the host program with the real module on the demo
// restaurant's table 5 (#0012): what each does (a box, a dialog, a
// caption, a print-out, a file, the scale's pan) and that the window stays
// open, or ends where finishing the order ends it. Peers: the station's
// kitchen printer on 127.0.0.1, the scale simulator on a pty and another
// station on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demo_copy.h"
#include "hostapi/mazovia.h"
#include "tests/support/tcp_sink.h"
#include "walk_peers.h"

namespace {

namespace fs = std::filesystem;
using itest::ReadText;

// Another station on 127.0.0.1 taking order files: a line "ZAMOWIENIE
// <kind> <size> <name>", the file's bytes, then its answer ("OK" when
// confirming).
class OrderStation {
 public:
  explicit OrderStation(std::string answer = "OK\n") : answer_(std::move(answer)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~OrderStation() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int Port() const { return port_; }
  // Every head line and file received so far.
  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string got;
      size_t want = std::string::npos;
      for (int idle = 0; idle < 100 && got.size() != want;) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) {
          ++idle;
          continue;
        }
        char b[4096];
        const ssize_t n = ::read(c, b, sizeof b);
        if (n <= 0) break;
        got.append(b, static_cast<size_t>(n));
        const size_t eol = got.find('\n');
        if (want == std::string::npos && eol != std::string::npos) {
          unsigned kind = 0, bytes = 0;
          if (std::sscanf(got.c_str(), "ZAMOWIENIE %u %u", &kind, &bytes) == 2) want = eol + 1 + bytes;
        }
      }
      {
        std::lock_guard lock(mutex_);
        received_.push_back(got);
      }
      if (::write(c, answer_.data(), answer_.size()) < 0) {
      }
      ::close(c);
    }
  }
  std::string answer_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A port of 127.0.0.1 nobody listens on.
int DeadPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  ::close(fd);
  return ntohs(a.sin_port);
}

const char kOpenTable5[] =
    "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nexpect-text 16675 \"\\x01c\\x01Stolik 5\\n#0012\"\n";
const char kOrder12[] = "\\x01c\\x01Stolik 5\\n#0012";

// The seeded demo copy every press starts from, and a fresh copy of it
// with Anna's bar holding one command at the first position of its first
// set.
class BarWalk {
 public:
  explicit BarWalk(const std::string& seeds) : demo_("mesora-bar-") {
    ok_ = seeds.empty() ? demo_.MakeUnseeded() : demo_.Make(seeds);
  }
  const ::testing::AssertionResult& Ok() const { return ok_; }
  fs::path Top() const { return demo_.Top(); }
  // The data folder of a press: a copy of the seeded one.
  std::string Copy(const std::string& name, int command) const {
    const fs::path folder = demo_.Top() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(demo_.Data(), folder / "data", fs::copy_options::recursive);
    fs::create_directories(folder / "pictures");
    const itest::CommandRun seeded =
        itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + (folder / "data").string() + "' bar " +
                          std::to_string(command) + " 2>&1");
    EXPECT_EQ(seeded.exitCode, 0) << seeded.output;
    return (folder / "data").string();
  }
  // Runs the script in the data folder with the settings.
  static itest::CommandRun Run(const std::string& data, const std::string& environment, const std::string& script) {
    const fs::path file = fs::path(data).parent_path() / "script.txt";
    std::ofstream(file, std::ios::binary) << script;
    return itest::RunHostIn(data, environment,
                            "--headless --script '" + file.string() + "' --pictures '" +
                                (fs::path(data).parent_path() / "pictures").string() + "'");
  }

 private:
  itest::DemoCopy demo_;
  ::testing::AssertionResult ok_ = ::testing::AssertionFailure();
};

// One command of the bar: its number in the command table, its caption,
// the script's lines before the press (answers of the boxes it must
// show) and after it (the dialog it opens and how it is left, what the
// window must show), and whether it ends the window.
struct BarCommand {
  int number;
  const char* caption;
  const char* before;
  const char* after;
  bool ends = false;
  const char* caption12 = nullptr;  // the order label after it, when not #0012
  bool prints = false;              // it prints on the kitchen printer
};

const char kNoFiscal[] = "answer 0x5001 \"Błąd. Nie jest skonfigurowana drukarka fiskalna\"\n";
const char kManager[] = "answer 0x5002 \"Wymagana jest autoryzacja operacji\"\n";
const char kCard[] = "expect-text 0 \"Wprowadź kartę\"\nkey Esc\n";
const char kNothingPrinted[] = "answer 0x5001 \"Nic nie wydrukowano.\"\n";
const char kPager[] = "answer 0x5001 \"Nie jest ustawiony typ przywoływacza.\"\n";

const BarCommand kBar[] = {
    {1, "Wyjście", "", "", true},
    {2, "Zamówienie do kuchni", "", ""},
    {3, "Rachunek", "", "expect-text 0 \"Rachunek\"\nclick 0x5001\n"},
    {4, "Rachunek wstępny", kNothingPrinted, ""},
    {5, "Usuń zamówienie", "answer 0x5001 \"Operator nie ma uprawnień\"\n", ""},
    {6, "Info do kuchni", "", "set 0x4559 \"Stolik 5: bez cebuli\"\nclick 20481\n", false, nullptr, true},
    {7, "Waga przez kod", "", ""},
    {8, "Odczytaj wagę", "", ""},
    {9, "Szukaj po nazwie", "", "expect-text 0x45C7 \"Początek nazwy:\"\n"},
    {10, "Szukaj po kodzie", "", "expect-text 0x45C7 \"Początek kodu:\"\n"},
    {11, "Otwórz szufladę", "", ""},
    {12, "Wpłata", "", "expect-text 0 \"Kwota wpłaty\"\nkey Esc\n"},
    {13, "Wypłata", "", "expect-text 0 \"Kwota wypłaty\"\nkey Esc\n"},
    {14, "Pozycja do kuchni", "", ""},
    {15, "Minutnik pozycja", "", ""},
    {16, "Minutnik danie", "", ""},
    {17, "Pozycja na wynos", "", ""},
    {18, "Program użytkownika", "answer 0x5001 \"W Mesora istnieje możliwość modyfikacji zamówienia\"\n", ""},
    {19, "Seryjnie waga przez kod", "", ""},
    {20, "Nowe zamówienie", "", "", false, "\\x01c\\x01Stolik 5\\n#0013"},
    {21, "Karta rabatowa", "", kCard},
    {22, "Zamknij bez fiskalizacji", "", "", true},
    {23, "Wpłata dr.fisk.", "", "expect-text 0 \"Kwota wpłaty\"\nkey Esc\n"},
    {24, "Wypłata dr.fisk.", "", "expect-text 0 \"Kwota wypłaty\"\nkey Esc\n"},
    {25, "Kopia zamówienia", kNothingPrinted, ""},
    {26, "Ceny 1", "", ""},
    {27, "Ceny 2", "", ""},
    {28, "Ceny 3", "", ""},
    {29, "Ceny 4", "", ""},
    {30, "Ceny 5", "", ""},
    {31, "1/2", "", ""},
    {32, "Zwrot pozycji", "", ""},
    {33, "Zamknij gotówką", kNoFiscal, ""},
    {34, "Zamknij kartą", kNoFiscal, ""},
    {35, "Zamknij bonem", kNoFiscal, ""},
    {36, "Zamknij przelew", kNoFiscal, ""},
    {37, "Makro 1", "", ""},
    {38, "Makro 2", "", ""},
    {39, "Makro 3", "", ""},
    {40, "Makro 4", "", ""},
    {41, "Makro 5", "", ""},
    {42, "Makro 6", "", ""},
    {43, "Drukuj na wynos", kNothingPrinted, ""},
    {44, "Rabat całość", kManager, ""},
    {45, "Narzut całość", kManager, ""},
    {46, "Imprezy", "", "expect-text 0 \"Lista imprez\"\nkey Esc\n"},
    {47, "Łącz podobne", "", ""},
    {48, "Rabat kwotowy", kManager, ""},
    {49, "Rabat pozycja", "", ""},
    {50, "1/4", "", ""},
    {51, "Utarg", "", "expect-text 0 \"Podgląd\"\nkey Esc\n"},
    {52, "Zwrot całości", "answer 0x500A \"Czy wykonać zwrotu wszystkich pozycji?\"\n", ""},
    {53, "Zakończ przez RW", "", "", true},
    {54, "Zamknij bonem bez fiskalizacji", "", "", true},
    {55, "Informacja o produkcie", "", ""},
    {56, "Wybór stolika", "pad -1\n", ""},
    {57, "Rozładowanie karty rabatowej", "", kCard},
    {58, "Sprawdzenie karty rabatowej", "", kCard},
    {59, "Wycofanie karty rabatowej", "", ""},
    {60, "Doładowanie karty rabatowej", "", kCard},
    {61, "Wydaj klientowi", "", ""},
    {62, "Wydaj wszystko", "", ""},
    {63, "Wyślij na TV", "", ""},
    {64, "Na ogień", "", ""},
    {65, "Adres wpisany", "", "expect-text 0 \"Dostawa do domu\"\nkey Esc\n"},
    {66, "Zwiń/rozwiń zestaw", "", ""},
    {67, "Rachunek niefiskalny", "", "expect-text 0 \"Rachunek\"\nclick 0x5001\n"},
    {68, "Tara", "", ""},
    {69, "Zeruj", "", ""},
    {70, "Kolejność pozycji", "", ""},
    {71, "Płatność z automatu", kNoFiscal, ""},
    {72, "Nalicz czas", "", "expect-text 0 \"Wprowadź kod produktu\"\nkey Esc\n"},
    {73, "Zamknij hotel", "", "expect-text 0 \"Wybierz pokój\"\nkey Esc\n"},
    {74, "Zakończ imprezę", "answer 0x5001 \"Bieżące zamówienie nie jest imprezą!\"\n", ""},
    {75, "Kuchnia", "", "expect-text 0 \"Mesora - KUCHNIA\"\nkey Esc\n"},
    {76, "Gotowe", "", ""},
    {77, "Wydaj pager", kPager, ""},
    {78, "Przywołaj pager", kPager, ""},
    {79, "Drukuj bon", kNothingPrinted, ""},
    {80, "Usuń z kuchni", "", ""},
    {81, "Napiwek", "", ""},
    {82, "Wyślij do innego Mesora", "", ""},
    {83, "Uwagi do ost. pozycji", "", "key Esc\n"},
    {84, "Płatność gotówką", "", ""},
    {85, "Płatność kartą", "", ""},
    {86, "Płatność bonem", "", ""},
    {87, "Wszystko na wynos", "", ""},
    {88, "Rabaty definiowane", "", "key Esc\n"},
    {89, "Waga 1 wskaż poz.", "", ""},
    {90, "Waga 2 wskaż poz.", "", ""},
    {91, "Waga 1", "", ""},
    {92, "Waga 2", "", ""},
    {93, "NIP", "answer 0x5001 \"Najpierw wpisz NIP\"\n", ""},
    {94, "Bez kuchni", "", ""},
    {95, "Które drukarki", "", ""},
};

TEST(OrderBarCommandsWalk, EveryCommandOfTheBarActsAndOnlyFinishingEndsTheWindow) {
  testsupport::TcpSink kitchen;
  BarWalk walk("messages " + std::to_string(kitchen.Port()));
  ASSERT_TRUE(walk.Ok());
  OrderStation station;
  const fs::path scaleLink = walk.Top() / "scale.pty", scaleState = walk.Top() / "scale.state";
  itest::ScaleProgram scale(scaleLink.string(), scaleState.string(), "1.250");
  ASSERT_TRUE(scale.Ready());
  const std::string environment = "ORVANTA_COM3='" + scaleLink.string() + "' ORVANTA_SCALE=3 ORVANTA_ORDER_STATION=127.0.0.1:" +
                                  std::to_string(station.Port());
  ASSERT_EQ(std::size(kBar), 95u);
  for (const BarCommand& c : kBar) {
    SCOPED_TRACE(std::to_string(c.number) + " " + c.caption);
    const std::string data = walk.Copy("press" + std::to_string(c.number), c.number);
    std::string script = kOpenTable5;
    script += c.before;
    script += "click 17932\n";
    script += c.after;
    script += std::string("expect-text 16675 \"") + (c.caption12 ? c.caption12 : kOrder12) + "\"\n";
    if (!c.ends) script += "key Esc\n";
    const size_t printedBefore = kitchen.Received().size();
    const itest::CommandRun r = BarWalk::Run(data, environment, script);
    // The boxes the row answers, and no other.
    EXPECT_EQ(Count(r.output, "[okno "), Count(script, "answer ")) << r.output;
    // What reached the kitchen printer.
    EXPECT_EQ(kitchen.Received().size() > printedBefore, c.prints) << kitchen.Received();
    if (c.ends) {
      // The window has gone: the check after the press finds no dialog,
      // and nothing else of the script failed.
      EXPECT_EQ(r.exitCode, 4) << r.output;
      EXPECT_NE(r.output.find("expect-text: no dialog is running"), std::string::npos) << r.output;
      EXPECT_EQ(r.output.find(": line "), r.output.rfind(": line ")) << r.output;
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    switch (c.number) {
      case 6:
        // The message on the kitchen printer.
        EXPECT_NE(kitchen.Received(1).find("Stolik 5: bez cebuli"), std::string::npos) << kitchen.Received();
        break;
      case 68:
        EXPECT_NE(ReadText(scaleState).find("tare 1.250\n"), std::string::npos) << ReadText(scaleState);
        break;
      case 69:
        EXPECT_NE(ReadText(scaleState).find("zero 1.250\ntare 0.000\n"), std::string::npos) << ReadText(scaleState);
        break;
      case 82: {
        // The station took the order's file; the sent file stays in the
        // exchange folder.
        const std::vector<std::string> got = station.Received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rfind("ZAMOWIENIE 44 ", 0), 0u) << got[0];
        EXPECT_NE(got[0].find(" 0012_"), std::string::npos) << got[0];
        EXPECT_NE(got[0].find("\nNrZamowienia=12\nNrSali=1\nNrStolika=5\n"), std::string::npos) << got[0];
        EXPECT_NE(got[0].find("[Poz1]\n"), std::string::npos) << got[0];
        int files = 0;
        for (const auto& e : fs::directory_iterator(fs::path(data) / "WYMIANA")) files += e.path().extension() == ".txt";
        EXPECT_EQ(files, 1);
        break;
      }
      default:
        break;
    }
  }
}

// A scale that does not answer or answers garbage, a station that is down
// or does not confirm: each says why, and nothing changes (the pan keeps
// its tare and zero, no order file stays behind).
TEST(OrderBarCommandsWalk, ABrokenScaleAndAnUnreachableStationChangeNothing) {
  BarWalk walk("");
  ASSERT_TRUE(walk.Ok());
  struct Case {
    const char* name;
    int command;
    const char* scaleMode;  // null: no scale at all
    int station;            // 0 down, 1 answers but does not confirm
    const char* box;
  } cases[] = {
      {"silent tare", 68, "--silent", 0, "Waga nie odpowiada - tara nie została ustawiona."},
      {"garbage tare", 68, "--garbage", 0, "Waga nie przyjęła polecenia - tara nie została ustawiona."},
      {"silent zero", 69, "--silent", 0, "Waga nie odpowiada - waga nie została wyzerowana."},
      {"garbage zero", 69, "--garbage", 0, "Waga nie przyjęła polecenia - waga nie została wyzerowana."},
      {"no scale", 68, nullptr, 0, "Waga nie odpowiada - tara nie została ustawiona."},
      {"station down", 82, nullptr, 0, "Brak połączenia z innym stanowiskiem Mesora."},
      {"station refuses", 82, nullptr, 1, "Stanowisko nie potwierdziło odebrania zamówienia."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string data = walk.Copy(std::string("bad") + std::to_string(&c - cases), c.command);
    const fs::path link = fs::path(data).parent_path() / "scale.pty", state = fs::path(data).parent_path() / "scale.state";
    std::unique_ptr<itest::ScaleProgram> scale;
    if (c.scaleMode) {
      scale = std::make_unique<itest::ScaleProgram>(link.string(), state.string(), "2.000", c.scaleMode);
      ASSERT_TRUE(scale->Ready());
    }
    OrderStation refusing("ER brak miejsca\n");
    const int port = c.station ? refusing.Port() : DeadPort();
    const std::string environment = "ORVANTA_COM3='" + link.string() + "' ORVANTA_SCALE=3 ORVANTA_ORDER_STATION=127.0.0.1:" +
                                    std::to_string(port);
    const std::string script = std::string(kOpenTable5) + "answer 0x5001 \"" + c.box + "\"\nclick 17932\n" +
                               "expect-text 16675 \"" + kOrder12 + "\"\nkey Esc\n";
    const itest::CommandRun r = BarWalk::Run(data, environment, script);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "[okno "), 1u) << r.output;
    if (c.scaleMode) {
      scale.reset();
      EXPECT_NE(ReadText(state).find("gross 2.000\nzero 0.000\ntare 0.000\n"), std::string::npos) << ReadText(state);
    }
    if (c.command == 82) {
      // Nothing of the order that did not go stays in the exchange folder.
      const fs::path exchange = fs::path(data) / "WYMIANA";
      EXPECT_TRUE(fs::is_directory(exchange));
      EXPECT_TRUE(fs::is_empty(exchange));
      EXPECT_EQ(refusing.Received().size(), c.station ? 1u : 0u);
    }
  }
}

// "Bez kuchni" keeps a dish the kitchen has not had out of it: sent after
// it, the order prints no ticket (sent without it, the dish's ticket
// prints). "Usuń z kuchni" takes the order's records off the kitchen
// terminal into its archive.
TEST(OrderBarCommandsWalk, WithoutKitchenKeepsTheNewDishOutAndRemovingTakesTheOrderOffTheTerminal) {
  testsupport::TcpSink kitchen;
  BarWalk walk("kitchen " + std::to_string(kitchen.Port()) + " terminal");
  ASSERT_TRUE(walk.Ok());
  const char kTickets[] =
      "[Drukarka0]\nNaglowekKuch=\"K:$[Stolik]$\\n\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n"
      "PodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"\"\n";
  // A Żurek tapped in the group of all products.
  const std::string zurek = std::string(kOpenTable5) + "click 17756\nclick 17735\n";
  const std::string order12 = std::string("expect-text 16675 \"") + kOrder12 + "\"\n";
  struct Case {
    const char* name;
    const char* bar;
    const char* presses;
    bool printed;
  } cases[] = {
      {"sent", "2", "click 17932\n", true},
      {"without kitchen, then sent", "94,2", "click 17932\nclick 17933\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = kitchen.Received().size();
    const std::string data = walk.Copy(std::string("kitchen-") + c.bar, 0);
    std::ofstream(fs::path(data) / "DrukKuch.ini", std::ios::binary) << kTickets;
    ASSERT_EQ(itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data + "' bar " + c.bar).exitCode, 0);
    const itest::CommandRun r = BarWalk::Run(data, "", zurek + c.presses + order12 + "key Esc\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // Only a send that printed says so.
    EXPECT_EQ(Count(r.output, "[okno "), c.printed ? 1u : 0u) << r.output;
    EXPECT_EQ(r.output.find("Ilość wydrukowanych pozycji w kuchni: 1") != std::string::npos, c.printed) << r.output;
    const std::string ticket = kitchen.Received().substr(before);
    EXPECT_EQ(ticket.find("urek staropolski 1") != std::string::npos, c.printed) << ticket;
    // The dish sent is on the kitchen terminal; one kept out is not.
    const itest::CommandRun records = itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data + "' kitchenrecords");
    EXPECT_EQ(records.output.find("Kuchnia: zamowienie") != std::string::npos, c.printed) << records.output;
  }

  // Sent, then taken off the terminal: its records are in the archive.
  const std::string data = walk.Copy("kitchen-removed", 0);
  std::ofstream(fs::path(data) / "DrukKuch.ini", std::ios::binary) << kTickets;
  ASSERT_EQ(itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data + "' bar 2,80").exitCode, 0);
  const itest::CommandRun r = BarWalk::Run(data, "", zurek + "click 17932\nclick 17933\n" + order12 + "key Esc\n");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const itest::CommandRun records = itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + data + "' kitchenrecords");
  EXPECT_EQ(records.output.find("Kuchnia: zamowienie"), std::string::npos) << records.output;
  EXPECT_NE(records.output.find("Archiwum: zamowienie"), std::string::npos) << records.output;
  EXPECT_NE(records.output.find("urek staropolski"), std::string::npos) << records.output;
}

}  // namespace
