// The waiter's main road in the real window (orvanta --window under Xvfb),
// walked by typed keys and mouse clicks as a person would (xdotool), not
// by the dialog script: the host's menu to the start screen, Anna's PIN,
// F2 to the hall, table 5, two products tapped and the last taken back by
// Backspace, "Zamówienie do kuchni" (the ticket at the kitchen printer on
// 127.0.0.1), out to the start screen; Anna again, Ctrl+F3 finds the order
// by its number, "Rachunek", "Paragon" with the contractor chosen from the
// host's list, and the receipt on the fiscal printer simulator (a program
// of its own on a pty). Every step waits until the host waits in the
// window it needs (ORVANTA_WINDOW_STATE) and until the window shows what
// the step did; what the screen shows is read back from the display and
// checked at chosen pixels (the pictures are kept in build/road-window).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "hostapi/document_records.h"
#include "tests/support/tcp_sink.h"
#include "walk_peers.h"
#include "window_picture.h"
#include "window_road.h"

namespace {

namespace fs = std::filesystem;
using testsupport::WaitingDialog;

using itest::Point;
using itest::Road;

// Colours of the screens (the host's painting of the module's templates).
constexpr uint32_t kNavy = 0x2C5282;     // a list's current row
constexpr uint32_t kWhite = 0xFFFFFF;    // a list's other rows
constexpr uint32_t kCurrentLine = 0xFFC088;  // the order's current line
constexpr uint32_t kCell = 0xDEE2E8;     // an empty cell of the order's list
constexpr uint32_t kDot = 0x464645;      // a dot of the PIN pad's display
constexpr uint32_t kPadFace = 0xF2F1ED;  // the pad's display
constexpr uint32_t kTableBadge = 0xFFB0C0;  // a table's number on the hall's plan
constexpr uint32_t kPlan = 0xC0C0C0;        // the plan's floor
constexpr uint32_t kArrow = 0x3C96E6;       // the hall keys' arrows
constexpr uint32_t kNoteLine = 0x5A5A5A;    // a line of the name tap's note picture
constexpr uint32_t kAddOnsPlus = 0x1E9628;  // the name tap's add-ons picture
constexpr uint32_t kBoxFace = 0xF2F1ED;     // a dialog's face
constexpr uint32_t kFocusFrame = 0x286EDC;  // the frame of the field with the keyboard
// The payment dialog's amount still to pay: its red (0xC80000FF) at 200/255
// over the dialog's face.
constexpr uint32_t kToPay = 0xFC3433;

// The buyer of the one receipt stored in the data folder: its symbol and
// name ("" when there is none).
std::string ReceiptBuyer(const std::string& data) {
  const std::string before = lodrik::Settings().dataFolder;
  lodrik::Settings().dataFolder = data;
  std::string buyer;
  hostdoc::SalesHeader h{};
  std::vector<hostdoc::SalesLine> lines(64);
  if (lodrik::HostTestDocumentCount(hostdoc::kReceipt) == 1 &&
      lodrik::HostTestReadDocument(hostdoc::kReceipt, 0, &h, sizeof h, lines.data(), static_cast<int>(lines.size())) >= 0)
    buyer = std::string(h.customerSymbol, strnlen(h.customerSymbol, sizeof h.customerSymbol)) + " " +
            std::string(h.customerName, strnlen(h.customerName, sizeof h.customerName));
  lodrik::Settings().dataFolder = before;
  return buyer;
}

// A button of the host's menu windows: one a row two cells high from row
// 1, under the 26-pixel title bar (20 pixels a row).
void Entry(const WaitingDialog& menu, int n) { menu.Click(40, 66 + 40 * n); }

TEST(MainRoadWindow, AWaitersOrderFromThePinToTheFiscalReceiptByKeysAndClicks) {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  if (error == "Xvfb is not installed") GTEST_SKIP() << error;
  ASSERT_FALSE(display.empty()) << error;
  if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed";

  // The road's data: the demo restaurant, tables 1, 5 and 7 served by
  // every operator, Anna allowed to take lines back, the kitchen printer
  // on 127.0.0.1, a contractor, the fiscal printer on COM1.
  testsupport::TcpSink kitchen;
  itest::DemoCopy demo("mesora-main-road-window-");
  ASSERT_TRUE(demo.Make("tables cancels kitchen " + std::to_string(kitchen.Port())));
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary)
      << "[Drukarka0]\nNaglowekKuch=\"Stolik $[Stolik]$ $[Kelner]$ $[NrZam]$\\n\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n"
         "PodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"\\n\"\n"
         "[Drukarka1]\nNaglowekKuch=\"Stolik $[Stolik]$\\n\"\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n"
         "PodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"\\n\"\n";
  itest::PutContractor(demo.Data(), 42);
  itest::PutContractor(demo.Data(), 43, "NOWAK", "Ewa Nowak", "5260250274");
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());
  const fs::path pictures = fs::path(MESORA_BIN_DIR).parent_path() / "road-window";
  // Each picture is written aside and renamed: runs side by side leave
  // whole pictures.
  fs::create_directories(pictures);
  const std::string state = (demo.Top() / "window-state").string();
  // The host program as RunHostIn starts it, its process id kept so that
  // a road cut short by a failed step ends it at once.
  const std::string pidFile = (demo.Top() / "host.pid").string();
  auto host = std::async(std::launch::async, [&] {
    return itest::RunCommand("cd '" + demo.Data() + "' && echo $$ > '" + pidFile + "' && exec env ORVANTA_WINDOW_STATE='" +
                             state + "' ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1 ORVANTA_DATA='" + demo.Data() +
                             "' ORVANTA_COMPUTER=KASA1 LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR
                             "/cmake/lsan.supp timeout 300 '" MESORA_BIN_DIR "/orvanta' --window 2>&1");
  });
  struct EndHost {
    std::string pidFile;
    std::future<itest::CommandRun>& host;
    ~EndHost() {
      if (!host.valid() || host.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
      const std::string pid = itest::ReadText(pidFile);
      if (const int n = std::atoi(pid.c_str()); n > 0) ::kill(n, SIGTERM);
      host.wait();
    }
  } endHost{pidFile, host};
  Road road(state, pictures);

  // The host's main window, the module's menu, "~R~estauracja".
  const auto desk = road.Await("Orvanta - Mesora");
  ASSERT_TRUE(desk);
  Entry(*desk, 0);
  const auto top = road.Await(" Mesora ");
  ASSERT_TRUE(top);
  Entry(*top, 0);
  const auto start = road.Await("Mesora - Restauracja");
  ASSERT_TRUE(start);
  // Nobody logged in: the list's empty first row is the current one.
  EXPECT_TRUE(road.Shows(*start, "start-screen", {{270, 155, kNavy}, {270, 175, kWhite}}));

  // "OPERATOR" asks the PIN; each digit shows as a dot.
  start->Click(220, 515);
  auto pad = road.Await("Podaj pin operatora");
  ASSERT_TRUE(pad);
  EXPECT_TRUE(road.Shows(*pad, "pin-pad", {{18, 56, kPadFace}}));
  pad->Type("1111");
  EXPECT_TRUE(road.Shows(*pad, "pin-dots", {{18, 56, kDot}, {26, 56, kDot}, {34, 56, kDot}, {42, 56, kDot}, {50, 56, kPadFace}}));
  pad->Keys("Return");
  ASSERT_TRUE(road.Await("Mesora - Restauracja"));
  EXPECT_TRUE(road.Shows(*start, "anna-logged-in", {{270, 155, kWhite}, {270, 175, kNavy}}));

  // F2: the hall's service asks to open the shift; "Tak".
  start->Keys("F2");
  const auto shift = road.Await("Uwaga");
  ASSERT_TRUE(shift);
  shift->Keys("t");
  const auto hall = road.Await("Obsługa sali");
  ASSERT_TRUE(hall);
  // The hall keys show their arrows: "Pop" to the left, "Nast" to the
  // right (their texts give way to the pictures).
  EXPECT_TRUE(road.Shows(*hall, "hall", {{30, 124, kTableBadge}, {100, 300, kPlan}, {457, 46, kArrow}, {555, 46, kArrow}}));

  // Table 5 on the plan opens its order (#0012, the soup on it already).
  hall->Click(342, 137);
  const auto order = road.Await("Zamówienie");
  ASSERT_TRUE(order);
  // The name tap's switch shows what a tap on a line's name does: the
  // note (a sheet's line); pressed, the add-ons (a green plus), and back.
  EXPECT_TRUE(road.Shows(*order, "order", {{20, 65, kCurrentLine}, {20, 105, kCell}, {416, 40, kNoteLine}}));
  order->Click(422, 46);
  EXPECT_TRUE(road.Shows(*order, "name-tap-add-ons", {{416, 46, kAddOnsPlus}}));
  order->Click(422, 46);
  EXPECT_TRUE(road.Shows(*order, "name-tap-note", {{416, 40, kNoteLine}}));
  // "Żurek staropolski" and "Kawa czarna" tapped: the coffee is the
  // current line.
  order->Click(545, 225);
  EXPECT_TRUE(road.Shows(*order, "zurek", {{20, 105, kCurrentLine}, {20, 145, kCell}}));
  order->Click(545, 345);
  EXPECT_TRUE(road.Shows(*order, "kawa", {{20, 105, kCell}, {20, 145, kCurrentLine}}));
  // Backspace takes the last line back: the soup is current again.
  order->Keys("BackSpace");
  EXPECT_TRUE(road.Shows(*order, "storno", {{20, 105, kCurrentLine}, {20, 145, kCell}}));

  // The keyboard view opened with the window, its on-screen keyboard over
  // the bar's right part: the keyboard key switches it off.
  order->Click(477, 46);
  // "Zamówienie do kuchni": the ticket at the kitchen printer, the count
  // of what was printed said.
  order->Click(535, 585);
  const auto printed = road.Await("Uwaga");
  ASSERT_TRUE(printed);
  EXPECT_TRUE(road.Shows(*printed, "kitchen", {{3, 3, kNavy}, {3, 60, kBoxFace}}));
  const std::string ticket = kitchen.Received(1);
  EXPECT_NE(ticket.find("Stolik 5 Anna 0012\n"), std::string::npos) << ticket;
  EXPECT_NE(ticket.find("\xA1urek staropolski 1\n"), std::string::npos) << ticket;
  EXPECT_EQ(ticket.find("Kawa"), std::string::npos) << ticket;
  printed->Keys("Return");
  ASSERT_TRUE(road.Await("Zamówienie"));
  order->Keys("Escape");
  ASSERT_TRUE(road.Await("Obsługa sali"));
  hall->Click(860, 585);  // "Wyjście"
  ASSERT_TRUE(road.Await("Mesora - Restauracja"));
  EXPECT_TRUE(road.Shows(*start, "start-again", {{270, 175, kWhite}}));

  // Anna logs in again and Ctrl+F3 looks the order up by its number.
  start->Click(220, 515);
  pad = road.Await("Podaj pin operatora");
  ASSERT_TRUE(pad);
  pad->Type("1111");
  pad->Keys("Return");
  ASSERT_TRUE(road.Await("Mesora - Restauracja"));
  EXPECT_TRUE(road.Shows(*start, "anna-again", {{270, 155, kWhite}, {270, 175, kNavy}}));
  // Ctrl+F2: the calculator, Enter works the sum out, Esc closes it.
  start->Keys("ctrl+F2");
  const auto calculator = road.Await("Kalkulator");
  ASSERT_TRUE(calculator);
  calculator->Type("12+14");
  calculator->Keys("Return");
  EXPECT_TRUE(road.Shows(*calculator, "calculator", {{100, 46, kFocusFrame}}));
  calculator->Keys("Escape");
  ASSERT_TRUE(road.Await("Mesora - Restauracja"));
  start->Keys("ctrl+F3");
  const auto search = road.Await("Wprowadź szukany numer");
  ASSERT_TRUE(search);
  search->Type("12");
  // The field has the keyboard (its frame) and the number.
  EXPECT_TRUE(road.Shows(*search, "search", {{19, 66, kFocusFrame}, {100, 46, kFocusFrame}}));
  search->Keys("Return");
  const auto found = road.Await("Zamówienie");
  ASSERT_TRUE(found);
  // #0012 with the soup and the żurek, the coffee taken back.
  EXPECT_TRUE(road.Shows(*found, "found", {{20, 65, kCurrentLine}, {20, 105, kCell}, {20, 145, kCell}}));
  // "Rachunek": the payment dialog.
  found->Click(780, 585);
  const auto bill = road.Await("Rachunek");
  ASSERT_TRUE(bill);
  // 26.00 to pay: "Dopłata" on red.
  EXPECT_TRUE(road.Shows(*bill, "bill", {{400, 120, kToPay}, {18, 105, kWhite}}));
  // 50.00 typed and "Gotówka" ticked: the cash paid and the change.
  bill->Type("50");
  bill->Click(18, 105);
  EXPECT_TRUE(road.Shows(*bill, "cash", {{400, 120, kBoxFace}}));
  // "Paragon": the host's contractor list.
  bill->Click(410, 185);
  const auto contractors = road.Await("Gastro");
  ASSERT_TRUE(contractors);
  EXPECT_TRUE(road.Shows(*contractors, "contractors", {{300, 75, kNavy}, {300, 95, kWhite}}));
  // The second contractor (Down from the first row), Enter: the receipt.
  contractors->Keys("Down");
  EXPECT_TRUE(road.Shows(*contractors, "contractor-chosen", {{300, 75, kWhite}, {300, 95, kNavy}}));
  contractors->Keys("Return");
  // The bill is paid: the order window closed over it, the start screen
  // waits again.
  const auto paid = testsupport::WaitForDialog(state, [&](const WaitingDialog& d) {
    return d.title == "Mesora - Restauracja";
  });
  ASSERT_TRUE(paid) << itest::ReadText(state);
  EXPECT_TRUE(road.Shows(*paid, "paid", {{270, 175, kNavy}}));
  // The receipt of the soup and the żurek on the fiscal printer.
  const std::string fiscalMemory = itest::ReadText(memory);
  EXPECT_NE(fiscalMemory.find("receipts 1\n"), std::string::npos) << fiscalMemory;
  EXPECT_NE(fiscalMemory.find("last-total 2600\n"), std::string::npos) << fiscalMemory;
  // Its sales document names the contractor chosen.
  EXPECT_EQ(ReceiptBuyer(demo.Data()), "NOWAK Ewa Nowak");

  // Out of the start screen and the host.
  paid->Keys("Escape");
  const auto end = road.Await("Orvanta - Mesora");
  ASSERT_TRUE(end);
  end->Keys("Escape");
  const itest::CommandRun r = host.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
