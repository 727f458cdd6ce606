// The host's choosers, editors and views that the module's screens open,
// used in the real window (orvanta --window under Xvfb) as a person would,
// by keys and clicks (xdotool): the script only opens the screen and
// presses the button that calls the host (its steps come first), then the
// person answers the host's window. Each step waits for the window the
// host waits in (ORVANTA_WINDOW_STATE) and for the pixels the step must
// change; what the person gets is read back from the data folder and
// shown again by a headless run of the screen. The pictures stay in
// build/choosers-window.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/register_descriptor.h"
#include "hostapi/trubek.h"
#include "tools/fiscal-sim/fiscal_sim.h"
#include "window_road.h"

namespace {

namespace fs = std::filesystem;
using itest::Point;
using itest::Road;
using testsupport::WaitingDialog;

constexpr uint32_t kNavy = 0x2C5282;   // a list's current row
constexpr uint32_t kWhite = 0xFFFFFF;  // a list's other rows

// The host program in a window on a data folder, its script opening the
// screen; ended when the test leaves early.
class WindowHost {
 public:
  WindowHost(const fs::path& top, const std::string& data, const std::string& script, const std::string& environment = "")
      : state_((top / "window-state").string()), pidFile_((top / "host.pid").string()) {
    const fs::path file = top / "open-screen.txt";
    std::ofstream(file) << script;
    run_ = std::async(std::launch::async, [=, this] {
      return itest::RunCommand("cd '" + data + "' && echo $$ > '" + pidFile_ + "' && exec env " + environment +
                               " ORVANTA_WINDOW_STATE='" + state_ + "' ORVANTA_DATA='" + data +
                               "' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR
                               "/cmake/lsan.supp timeout 240 '" MESORA_BIN_DIR "/orvanta' --window --script '" +
                               file.string() + "' 2>&1");
    });
  }
  ~WindowHost() {
    if (!run_.valid() || run_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    const std::string pid = itest::ReadText(pidFile_);
    if (const int n = std::atoi(pid.c_str()); n > 0) ::kill(n, SIGTERM);
    run_.wait();
  }
  const std::string& State() const { return state_; }
  itest::CommandRun End() { return run_.get(); }

 private:
  std::string state_, pidFile_;
  std::future<itest::CommandRun> run_;
};

// The pictures' folder of the walks here.
fs::path Pictures() {
  const fs::path p = fs::path(MESORA_BIN_DIR).parent_path() / "choosers-window";
  fs::create_directories(p);
  return p;
}

// Reads what the data folder holds through the host's own stores.
class DataFolderOf {
 public:
  explicit DataFolderOf(const std::string& data) : before_(lodrik::Settings().dataFolder) {
    lodrik::Settings().dataFolder = data;
  }
  ~DataFolderOf() { lodrik::Settings().dataFolder = before_; }
  DataFolderOf(const DataFolderOf&) = delete;
  DataFolderOf& operator=(const DataFolderOf&) = delete;

 private:
  std::string before_;
};

std::vector<uint8_t> ConfigRecord(const std::string& data, int record, int size) {
  DataFolderOf in(data);
  std::vector<uint8_t> r(static_cast<size_t>(size), 0);
  if (lodrik::HostReadWriteConfigRecord(-1, record, r.data(), size) <= 0) r.clear();
  return r;
}

std::string TextOf(const std::vector<uint8_t>& r, size_t at, size_t size) {
  if (at + size > r.size()) return {};
  return std::string(reinterpret_cast<const char*>(r.data() + at), strnlen(reinterpret_cast<const char*>(r.data() + at), size));
}

bool Xvfb() {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  return !display.empty();
}

#define NEED_A_DISPLAY()                                                                   \
  do {                                                                                     \
    if (!Xvfb()) GTEST_SKIP() << "no Xvfb";                                                \
    if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";      \
  } while (0)

// The product numbers of warehouse 0's product file in their stored order.
std::vector<int16_t> ProductsOfFirstWarehouse(const std::string& data) {
  DataFolderOf in(data);
  std::vector<int16_t> numbers;
  RegisterDescriptor* d = lodrik::HostGetRegisterDescriptor(49);
  char file[300] = {};
  if (!d || !lodrik::HostBuildRegisterFileName(0, file, "MMM", ".MGR", 103)) return numbers;
  void* scan = lodrik::HostOpenRegisterScan(file, d, 4);
  while (scan && lodrik::HostNextRegisterRecord(scan) == 1) {
    int16_t n = 0;
    std::memcpy(&n, static_cast<const char*>(d->currentRecord) + 1022, 2);
    if (n > 0) numbers.push_back(n);
  }
  if (scan) lodrik::HostCloseRegisterScan(scan);
  return numbers;
}

// The global options' "Wybierz towar będący kosztem dostawy": the host's
// list of the products opens at the first; Down moves the cursor to the
// second and Enter takes it. The options' OK stores it as the delivery
// cost product, and the page shows its name when it opens again.
TEST(HostChoosersWindow, DeliveryCostProductIsChosenFromTheHostsProductList) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-record-chooser-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::vector<int16_t> products = ProductsOfFirstWarehouse(demo.Data());
  ASSERT_GE(products.size(), 2u);
  WindowHost host(demo.Top(), demo.Data(), "menu \"Opcje globalne\"\nclick 16775\n");
  Road walk(host.State(), Pictures());
  const auto list = walk.Await("Wybierz towar");
  ASSERT_TRUE(list);
  // The list's rows from row 2 of the window (under its column heads).
  EXPECT_TRUE(walk.Shows(*list, "products", {{100, 76, kNavy}, {100, 96, kWhite}}));
  list->Keys("Down");
  EXPECT_TRUE(walk.Shows(*list, "products-down", {{100, 76, kWhite}, {100, 96, kNavy}}));
  list->Keys("Return");
  const auto options = walk.Await("Opcje globalne");
  ASSERT_TRUE(options);
  options->Keys("F12");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<uint8_t> shared = ConfigRecord(demo.Data(), 183, 716);
  ASSERT_EQ(shared.size(), 716u);
  int32_t product = 0, warehouse = -1;
  std::memcpy(&product, shared.data() + 692, 4);
  std::memcpy(&warehouse, shared.data() + 696, 4);
  EXPECT_EQ(product, products[1]);
  EXPECT_EQ(warehouse, 0);
  // The page names it (headless, the script's expectation).
  char name[122] = {};
  {
    DataFolderOf in(demo.Data());
    ASSERT_EQ(lodrik::HostProductName(0, product, name, sizeof name), 0);
  }
  const fs::path check = demo.Top() / "check.txt";
  std::ofstream(check) << "menu \"Opcje globalne\"\nexpect-text 16776 \""
                       << lodrik::ConvertText(trubek::kMazovia, trubek::kUtf8, name) << "\"\nend 0x5002\n";
  const itest::CommandRun shown = itest::RunHostIn(demo.Data(), "", "--headless --script '" + check.string() + "'");
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
}

}  // namespace

namespace {

constexpr uint32_t kFocusFrame = 0x286EDC;  // the frame of the field with the keyboard
constexpr uint32_t kFieldFrame = 0x6E6E6E;  // the frame of the other fields

// The global options' "Opisy ogólne faktur" and "Opisy rozchodów
// wewnętrznych RW": each opens the host's form of three descriptions
// (text and code), the first field with the keyboard, a tap gives it to
// the code; Enter takes them. The invoices' descriptions are stored in the shared
// record 190, the RW descriptions by the host.
TEST(HostChoosersWindow, DescriptionsAreTypedIntoTheHostsForms) {
  NEED_A_DISPLAY();
  const fs::path top = fs::temp_directory_path() / ("mesora-descriptions-window-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "data");
  const std::string data = (top / "data").string();
  WindowHost host(top, data, "menu \"Opcje globalne\"\nclick 16724\n");
  Road walk(host.State(), Pictures());
  auto form = walk.Await("Opisy ogólne");
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "descriptions", {{200, 66, kFocusFrame}}));
  form->Type("Usluga gastronomiczna");
  form->Click(600, 76);
  EXPECT_TRUE(walk.Shows(*form, "descriptions-code", {{560, 66, kFocusFrame}, {200, 66, kFieldFrame}}));
  form->Type("56.10");
  form->Keys("Return");
  const auto options = walk.Await("Opcje globalne");
  ASSERT_TRUE(options);
  // The page "Opcje" (its tab at cells 24-30 of row 0), then its button
  // "Opisy rozchodów wewnętrznych RW" (cells 1-50 of row 18).
  options->Click(250, 36);
  options->Click(100, 396);
  form = walk.Await("Opisy rozchodów wewnętrznych RW");
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "rw-descriptions", {{200, 66, kFocusFrame}}));
  form->Type("Posilki pracownikow");
  form->Keys("Return");
  ASSERT_TRUE(walk.Await("Opcje globalne"));
  options->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<uint8_t> invoices = ConfigRecord(data, 190, 426);
  EXPECT_EQ(TextOf(invoices, 0, 121), "Usluga gastronomiczna");
  EXPECT_EQ(TextOf(invoices, 121, 21), "56.10");
  EXPECT_EQ(TextOf(invoices, 142, 121), "");
  const std::vector<uint8_t> rw = ConfigRecord(data, 9190, 426);
  EXPECT_EQ(TextOf(rw, 0, 121), "Posilki pracownikow");
  fs::remove_all(top);
}

}  // namespace

namespace {

// The closed bills' F5 "Dokument": the host shows the bill's receipt, its
// number and date in the title, its lines and total in a list, until Esc.
// The receipt is made by closing table 5's order at the order window
// (headless, on the fiscal printer simulator).
TEST(HostChoosersWindow, ClosedBillsReceiptIsShownByF5) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-document-view-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  {
    fiscalsim::Simulator printer((demo.Top() / "fiscal.mem").string());
    ASSERT_TRUE(printer.StartPty());
    const fs::path close = demo.Top() / "close.txt";
    std::ofstream(close) << "pad 1111\npad 5\nmenu \"Stolik - zamówienie\"\nkey 0x414D\n";
    const itest::CommandRun closed = itest::RunHostIn(
        demo.Data(), "ORVANTA_FISCAL_COM=51 ORVANTA_COM51='" + printer.SlavePath() + "' ORVANTA_FISCAL_WAIT_MS=3000",
        "--headless --script '" + close.string() + "'");
    printer.Stop();
    ASSERT_EQ(closed.exitCode, 0) << closed.output;
  }
  hostdoc::SalesHeader receipt{};
  std::vector<hostdoc::SalesLine> lines(16);
  int lineCount = 0;
  {
    DataFolderOf in(demo.Data());
    ASSERT_EQ(lodrik::HostTestDocumentCount(hostdoc::kReceipt), 1);
    lineCount = lodrik::HostTestReadDocument(hostdoc::kReceipt, 0, &receipt, sizeof receipt, lines.data(), 16);
  }
  ASSERT_GE(lineCount, 1);
  const std::string title = "Paragon " + std::string(receipt.numberText, strnlen(receipt.numberText, 17)) + " " +
                            std::string(receipt.documentDate, strnlen(receipt.documentDate, 9));

  WindowHost host(demo.Top(), demo.Data(), "menu \"Zamkniete rachunki\"\n");
  Road walk(host.State(), Pictures());
  const auto bills = walk.Await("Rachunki zamknięte");
  ASSERT_TRUE(bills);
  bills->Keys("F5");
  const auto document = walk.Await(title);
  ASSERT_TRUE(document);
  // The lines from row 2 (under the column heads), then the total's row.
  std::vector<Point> rows = {{300, 76, kNavy}};
  for (int i = 1; i <= lineCount; ++i) rows.push_back({300, 76 + 20 * i, kWhite});
  EXPECT_TRUE(walk.Shows(*document, "receipt", rows));
  document->Keys("Escape");
  ASSERT_TRUE(walk.Await("Rachunki zamknięte"));
  bills->Keys("Escape");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace

namespace {

// Happy hours' "Kategorie...": the host's mark editor lists the categories,
// a tap on a row marks it, OK takes the marks; the discount's OK stores
// them as its mark set (configuration record 20111 for discount 1: bit
// 32768 + category of the 8,192-byte bitmap).
TEST(HostChoosersWindow, HappyHoursCategoriesAreMarkedInTheHostsMarkEditor) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-marks-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  WindowHost host(demo.Top(), demo.Data(), "menu \"Rabat nr 1\"\nclick 16758\n");
  Road walk(host.State(), Pictures());
  const auto marks = walk.Await("Kategorie");
  ASSERT_TRUE(marks);
  // "Kategoria 2", the third row of the list (from row 1 of the window,
  // no column heads): the tapped row is the current one, its mark shown.
  marks->Click(200, 96);
  EXPECT_TRUE(walk.Shows(*marks, "category-marked", {{300, 96, kNavy}, {300, 56, kWhite}}));
  marks->Keys("Return");
  const auto happy = walk.Await("Rabat Happy Hours nr 1");
  ASSERT_TRUE(happy);
  happy->Keys("F12");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<uint8_t> set = ConfigRecord(demo.Data(), 20111, 8192);
  ASSERT_EQ(set.size(), 8192u);
  for (int c = 0; c < 100; ++c) {
    const int bit = 32768 + c;
    EXPECT_EQ((set[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1, c == 2 ? 1 : 0) << "category " << c;
  }
}

}  // namespace

namespace {

// Whether a file of the folder holds the text.
bool FolderHolds(const fs::path& folder, const std::string& text) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (itest::ReadText(entry.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

// The kiosk's configuration: the first variant's "Kategorie..." opens the
// host's category chooser, two rows tapped and OK keep them as the
// variant's category set (data item 472); on the page "Wygląd" the first
// "Styl..." opens the host's style form over the style text, whatever is
// typed there goes into the page's field and, with the configuration's OK,
// into its settings; "Folder:" opens the folder chooser for the pictures'
// folder.
TEST(HostChoosersWindow, KioskCategoriesStyleAndPicturesFolderAreChosenInTheHostsWindows) {
  NEED_A_DISPLAY();
  itest::DemoCopy demo("mesora-kiosk-choosers-window-");
  ASSERT_TRUE(demo.MakeUnseeded());
  // The first variant offered ("Wariant 1"), then its categories.
  WindowHost host(demo.Top(), demo.Data(), "menu \"Samoobsługa\"\nclick 16712\nclick 16675\n");
  Road walk(host.State(), Pictures());
  const auto categories = walk.Await("Kategorie");
  ASSERT_TRUE(categories);
  categories->Click(200, 56);   // "Kategoria 0"
  categories->Click(200, 146);  // "Kategoria 5"
  EXPECT_TRUE(walk.Shows(*categories, "kiosk-categories", {{300, 146, kNavy}, {300, 56, kWhite}}));
  categories->Keys("Return");
  const auto configuration = walk.Await("Konfiguracja");
  ASSERT_TRUE(configuration);
  // "Wygląd" (F5), then "Styl..." (cells 18-27 of row 9).
  configuration->Keys("F5");
  configuration->Click(200, 216);
  const auto style = walk.Await("Styl");
  ASSERT_TRUE(style);
  EXPECT_TRUE(walk.Shows(*style, "kiosk-style", {{100, 66, kFocusFrame}}));
  style->Keys("--repeat 64 BackSpace");
  style->Type("DejaVu Sans,14B,100%,#C00000");
  style->Keys("Return");
  ASSERT_TRUE(walk.Await("Konfiguracja"));
  // "Folder:" (cells 2-11 of row 15): the folder chooser, the folder's
  // path typed into its location line.
  const fs::path pictures = demo.Top() / "zdjecia";
  fs::create_directories(pictures);
  configuration->Click(50, 336);
  const std::string chooser = testsupport::WindowNamed("^Wskaż folder ze zdjęciami produktów");
  ASSERT_FALSE(chooser.empty());
  testsupport::Shell("xdotool windowfocus --sync " + chooser + " key --delay 100 ctrl+l type --delay 40 '" +
                     pictures.string() + "/'");
  testsupport::Shell("xdotool windowfocus --sync " + chooser + " key --delay 200 Return");
  // The chooser is the window system's own: the configuration takes keys
  // again once it is gone.
  for (int i = 0; i < 300 && !testsupport::Shell("xdotool search --onlyvisible --name '^Wskaż folder' 2>/dev/null").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(walk.Await("Konfiguracja"));
  configuration->Keys("F12");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::vector<uint8_t> set = ConfigRecord(demo.Data(), 50472, 8192);
  ASSERT_EQ(set.size(), 8192u);
  for (int c = 0; c < 100; ++c) {
    const int bit = 32768 + c;
    EXPECT_EQ((set[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1, c == 0 || c == 5 ? 1 : 0) << "category " << c;
  }
  EXPECT_TRUE(FolderHolds(demo.Data(), "DejaVu Sans,14B,100%,#C00000"));
  EXPECT_TRUE(FolderHolds(demo.Data(), pictures.string()));
}

}  // namespace

namespace {

// The internet orders' settings ("Zamowienia internetowe" of the module's
// menu "Zamówienia internetowe"): the host's form opens with the address
// field holding the keyboard; the address, the tables kept for internet
// orders, the warning about lines without a product and the alert's sound
// are typed and ticked, Enter stores them. The service keeps them in the
// data folder (configuration record 9402: the settings record, then the
// address), and at the next start the module's import fetches from the
// address typed instead of finding the service off.
TEST(HostChoosersWindow, InternetOrdersSettingsAreTypedIntoTheHostsForm) {
  NEED_A_DISPLAY();
  const fs::path top = fs::temp_directory_path() / ("mesora-web-settings-window-" + std::to_string(getpid()));
  fs::remove_all(top);
  fs::create_directories(top / "data");
  const std::string data = (top / "data").string();
  // Nothing listens on port 1 of loopback: the fetch finds no server.
  const std::string address = "http://127.0.0.1:1/zamowienia.json";
  const fs::path import = top / "import.txt";
  std::ofstream(import) << "menu \"Zamówienia internetowe\"\n";
  const itest::CommandRun before = itest::RunHostIn(data, "", "--headless --script '" + import.string() + "'");
  EXPECT_NE(before.output.find("jest wyłączony lub niezdefiniowany"), std::string::npos) << before.output;

  WindowHost host(top, data, "menu \"Zamowienia internetowe\"\n");
  Road walk(host.State(), Pictures());
  const auto form = walk.Await("Ustawienia zamówień internetowych");
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "web-settings", {{300, 46, kFocusFrame}, {270, 86, kFieldFrame}}));
  form->Type(address);
  // The tables from 10 to 12 of hall 3 (row 3: cells 24-30, 38-44, 54-60
  // of 9 pixels).
  const int fields[][2] = {{245, 96}, {370, 96}, {515, 96}};
  const char* typed[] = {"10", "12", "3"};
  for (int i = 0; i < 3; ++i) {
    form->Click(fields[i][0], fields[i][1]);
    form->Keys("--repeat 8 BackSpace");
    form->Type(typed[i]);
  }
  EXPECT_TRUE(walk.Shows(*form, "web-settings-tables", {{515, 86, kFocusFrame}, {300, 46, kFieldFrame}}));
  form->Click(400, 196);  // "Ostrzegaj o takich pozycjach"
  form->Click(400, 296);  // "Sygnał dźwiękowy"
  form->Click(300, 316);  // "Plik dźwięku:"
  form->Type("dzwonek.wav");
  // The two boxes ticked (their ticks' dark strokes), "Pomijaj takie
  // pozycje" and "Mruganie ekranu" not.
  constexpr uint32_t kTick = 0x141414;
  EXPECT_TRUE(walk.Shows(*form, "web-settings-ticked",
                         {{400, 306, kFocusFrame}, {303, 198, kTick}, {308, 194, kTick}, {303, 298, kTick},
                          {26, 198, kWhite}, {26, 298, kWhite}}));
  form->Keys("Return");
  const itest::CommandRun r = host.End();
  EXPECT_EQ(r.exitCode, 0) << r.output;

  const std::vector<uint8_t> stored = ConfigRecord(data, 9402, 704);
  ASSERT_EQ(stored.size(), 704u);
  int16_t first = 0, last = 0, hall = 0;
  std::memcpy(&first, stored.data() + 123, 2);
  std::memcpy(&last, stored.data() + 125, 2);
  std::memcpy(&hall, stored.data() + 127, 2);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 12);
  EXPECT_EQ(hall, 3);
  EXPECT_EQ(stored[129], 0x2);  // warn about lines without a product, keep them
  EXPECT_EQ(stored[6], 0);      // the web's names and the default printers
  EXPECT_EQ(stored[133], 0x2);  // the sound, no flashing
  EXPECT_EQ(TextOf(stored, 135, 301), "dzwonek.wav");
  EXPECT_EQ(TextOf(stored, 448, 256), address);

  const itest::CommandRun after = itest::RunHostIn(data, "", "--headless --script '" + import.string() + "'");
  EXPECT_EQ(after.exitCode, 0) << after.output;
  EXPECT_EQ(after.output.find("jest wyłączony lub niezdefiniowany"), std::string::npos) << after.output;
  EXPECT_NE(after.output.find("Wczytanie zamówień z internetu"), std::string::npos) << after.output;
  fs::remove_all(top);
}

}  // namespace
