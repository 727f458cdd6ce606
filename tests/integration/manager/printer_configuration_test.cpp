// The printing screens painted by the host program from their script, and
// the kitchen printers' configuration reached from the module's menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "demo_copy.h"
#include "host_run.h"
#include "tests/support/pty_reader.h"
#include "tests/support/tcp_sink.h"

namespace {

namespace fs = std::filesystem;

// A PNG file of more than a blank picture's bytes.
::testing::AssertionResult Picture(const fs::path& png) {
  const std::string bytes = itest::ReadText(png);
  if (bytes.size() < 1000) return ::testing::AssertionFailure() << png << ": " << bytes.size() << " bytes";
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return ::testing::AssertionFailure() << png << ": not a PNG";
  return ::testing::AssertionSuccess();
}

TEST(PrinterConfiguration, ScriptPaintsEveryPrintingScreen) {
  const fs::path folder = fs::temp_directory_path() / ("mesora-printing-screens-" + std::to_string(getpid()));
  fs::create_directories(folder / "out");
  const std::string script = MESORA_SOURCE_DIR "/demo/scripts/printing-screens.txt";
  const itest::CommandRun r =
      itest::RunHostIn(folder.string(), "", "--headless --script '" + script + "' --pictures '" + (folder / "out").string() + "'");
  // Every title the script expects was shown (a failed expectation ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Each picture the script paints, read from the script itself.
  std::vector<std::string> pngs;
  const std::string text = itest::ReadText(script);
  const std::regex line("(^|\n)png ([^\n]+)");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator(); ++m)
    pngs.push_back((*m)[2]);
  ASSERT_EQ(pngs.size(), 17u);
  for (const std::string& png : pngs) EXPECT_TRUE(Picture(folder / "out" / png)) << r.output;
  // The settings' four pages each show their own fields.
  const std::string pages[] = {"template-31850.png", "template-31850-ustawienia.png", "template-31850-zakres.png",
                               "template-31850-log.png"};
  for (size_t i = 0; i < 4; ++i)
    for (size_t j = i + 1; j < 4; ++j)
      EXPECT_TRUE(itest::ReadText(folder / "out" / pages[i]) != itest::ReadText(folder / "out" / pages[j]))
          << pages[i] << " " << pages[j];
  fs::remove_all(folder);
}

TEST(PrinterConfiguration, TheListSwitchesAPrinterAndTheSettingsAskForTheDriverAndTheAddress) {
  itest::DemoCopy demo("mesora-printer-configuration-");
  testsupport::TcpSink network;
  ASSERT_GT(network.Port(), 0);
  ASSERT_TRUE(demo.Make("manager kitchen " + std::to_string(network.Port())));
  const itest::CommandRun r = demo.Run("printer-configuration.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // The OK of the settings is refused with the box that says what is missing.
  const size_t driver = r.output.find(
      "Wybrano komunikację przez sterownik systemowy Windows, a nie ustalono sterownika. Nie będzie można drukować "
      "na drukarce kuchennej. Wybierz sterownik.");
  const std::string lanBox =
      "Wybrano komunikację bezpośrednio do drukarki LAN, a nie ustalono adresu drukarki. Nie będzie można drukować "
      "na drukarce kuchennej. Wpisz adres IP drukarki.";
  const size_t lan = r.output.find(lanBox);
  ASSERT_NE(driver, std::string::npos) << r.output;
  ASSERT_NE(lan, std::string::npos) << r.output;
  EXPECT_LT(driver, lan);
  // Each box once: the typed address is taken.
  EXPECT_EQ(r.output.find(lanBox, lan + 1), std::string::npos) << r.output;
  // The switched-off printer's row reads otherwise; switched on again it is
  // as it was.
  const std::string on = itest::ReadText(demo.Pictures() / "printer-list-on.png");
  const std::string off = itest::ReadText(demo.Pictures() / "printer-list-off.png");
  EXPECT_TRUE(Picture(demo.Pictures() / "printer-list-on.png"));
  EXPECT_TRUE(Picture(demo.Pictures() / "printer-settings-lan.png"));
  EXPECT_TRUE(on != off);
  EXPECT_TRUE(on == itest::ReadText(demo.Pictures() / "printer-list-on-again.png"));
}


// "Ustaw domyślnie" on a serial printer: the model's defaults and its
// layout from the station's "DrukDef.ini" (the test's, or the demo's
// own), and the model's programming
// (its initialisation bytes) on the printer's line while a notice without
// buttons is on the screen. A printer that waits for its ready lines is
// sent nothing and nobody is asked (the programming is silent).
TEST(PrinterConfiguration, DefaultsOfTheModelProgramThePrinterFromDrukDef) {
  struct Case {
    const char* seed;    // model and flow-control setting on COM4
    const char* script;
    const char* notice;  // the notice while the printer is programmed
    std::string sent;    // what the printer's line took
    bool demoDefaults;   // the demo's own "DrukDef.ini"
  } cases[] = {
      {"16 0", "printer-defaults.txt", "Programowanie zestawu znaków w drukarce", std::string("\x1b%\x01\x1b@", 5),
       false},
      {"42 2", "printer-defaults-code-page.txt", "Programowanie strony kodowej w drukarce", "", false},
      {"16 0", "printer-defaults-demo.txt", "Programowanie zestawu znaków w drukarce", "\x1b@", true},
  };
  for (const Case& c : cases) {
    testsupport::PtyReader line;
    ASSERT_FALSE(line.Path().empty());
    itest::DemoCopy demo("mesora-printer-defaults-");
    ASSERT_TRUE(demo.Make(std::string("manager serialkitchen 4 ") + c.seed));
    // The default layouts of models 16 (section 6) and 42 (section 42).
    if (!c.demoDefaults)
      std::ofstream(fs::path(demo.Data()) / "DrukDef.ini", std::ios::binary)
          << "[Drukarka6]\nNaglowekKuch=\"Domyslny naglowek\"\nL0=1B25011B40\n"
             "[Drukarka42]\nNaglowekKuch=\"Domyslny naglowek\"\nL0=1B7412\n";
    const itest::CommandRun r = demo.RunWith("ORVANTA_COM4='" + line.Path() + "'", c.script);
    EXPECT_EQ(r.exitCode, 0) << c.seed << r.output;
    EXPECT_EQ(line.Received(c.sent.size() + 1), c.sent) << c.seed;
    const size_t notice = r.output.find(std::string("[oczekiwanie \"uwaga\"]\n") + c.notice + "\n");
    ASSERT_NE(notice, std::string::npos) << c.seed << r.output;
    EXPECT_NE(r.output.find("[koniec oczekiwania]", notice), std::string::npos) << c.seed << r.output;
    EXPECT_EQ(r.output.find("Drukarka nieaktywna"), std::string::npos) << c.seed << r.output;
    EXPECT_EQ(r.output.find("Nie udało się ustawić parametrów domyślnych"), std::string::npos) << r.output;
  }
}

// A serial printer that waits for its ready lines (flow control 2) on a
// line that never raises them (a pseudo-terminal has no modem lines): each
// byte of the message editor's test print waits, then asks the manager.
// No sends nothing; Yes sends that byte, and the next one asks again. The
// wait window is on the screen while the printer is waited for.
TEST(PrinterConfiguration, APrinterThatIsNotReadyAsksBeforeEachByte) {
  testsupport::PtyReader line;
  ASSERT_FALSE(line.Path().empty());
  itest::DemoCopy demo("mesora-printer-not-ready-");
  ASSERT_TRUE(demo.Make("manager serialkitchen 4 10 2"));
  const itest::CommandRun r = demo.RunWith("ORVANTA_COM4='" + line.Path() + "'", "printer-not-ready.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(line.Received(2), "T") << "the first byte of \"To jest testowy tekst komunikatu\", once";
  // Three questions (No; Yes; unanswered), each while the wait window is
  // shown, and each test print told as failed.
  const std::string question = "Drukarka nieaktywna. Czy kontynuować wydruk?";
  const std::string wait = "[oczekiwanie \"Proszę czekać...\"]\nProszę czekać...\n";
  const std::string failed = "Błąd wysłania informacji do drukarki 1.";
  size_t at = 0, questions = 0, failures = 0;
  for (size_t q; (q = r.output.find(question, at)) != std::string::npos; at = q + 1) ++questions;
  for (size_t f = 0; (f = r.output.find(failed, f)) != std::string::npos; ++f) ++failures;
  EXPECT_EQ(questions, 3u) << r.output;
  EXPECT_EQ(failures, 2u) << r.output;
  const size_t shown = r.output.find(wait);
  ASSERT_NE(shown, std::string::npos) << r.output;
  EXPECT_LT(shown, r.output.find(question)) << r.output;
  const size_t closed = r.output.find("[koniec oczekiwania]", r.output.find(question));
  EXPECT_LT(closed, r.output.find(failed)) << "the wait window closes before the failure is told\n" << r.output;
}

// The same printer with its ready lines up (CTS and DSR, given for the
// pseudo-terminal by ORVANTA_COM4_LINES): the test print goes out whole
// without a question.
TEST(PrinterConfiguration, APrinterWhoseReadyLinesAreUpPrintsWithoutAsking) {
  testsupport::PtyReader line;
  ASSERT_FALSE(line.Path().empty());
  itest::DemoCopy demo("mesora-printer-ready-");
  ASSERT_TRUE(demo.Make("manager serialkitchen 4 10 2"));
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM4='" + line.Path() + "' ORVANTA_COM4_LINES=0x30", "printer-ready.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string text = "To jest testowy tekst komunikatu";
  EXPECT_NE(line.Received(text.size()).find(text), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Drukarka nieaktywna"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Błąd wysłania informacji do drukarki"), std::string::npos) << r.output;
}

// Ctrl+F7 of the operators' list prints the test message on the first
// printer, and says so when the printer cannot take it.
TEST(PrinterConfiguration, CtrlF7OfTheOperatorsPrintsTheTestMessage) {
  const std::string text = "To jest testowy tekst komunikatu wys";
  const std::string failed = "Błąd wysłania informacji do drukarki 1.";
  {
    testsupport::TcpSink printer;
    ASSERT_GT(printer.Port(), 0);
    itest::DemoCopy demo("mesora-operators-test-message-");
    ASSERT_TRUE(demo.Make("manager messages " + std::to_string(printer.Port())));
    const itest::CommandRun r = demo.Run("operators-test-message.txt");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string got = printer.Received(text.size(), 1);
    EXPECT_NE(got.find(text), std::string::npos) << got;
    EXPECT_EQ(r.output.find(failed), std::string::npos) << r.output;
  }
  // A serial printer whose port is not there.
  itest::DemoCopy demo("mesora-operators-test-message-none-");
  ASSERT_TRUE(demo.Make("manager serialkitchen 4 10 0"));
  const itest::CommandRun r =
      demo.RunWith("ORVANTA_COM4='" + (demo.Top() / "no-such-port").string() + "'", "operators-test-message.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(failed), std::string::npos) << r.output;
}

// A test print fills the customer's fields with their sample texts: the
// two address lines, the four name lines (each 25 characters) and the
// phone's.
TEST(PrinterConfiguration, ATestPrintShowsTheSampleCustomer) {
  testsupport::TcpSink printer;
  ASSERT_GT(printer.Port(), 0);
  itest::DemoCopy demo("mesora-printer-test-customer-");
  ASSERT_TRUE(demo.Make("manager kitchen " + std::to_string(printer.Port())));
  const itest::CommandRun r = demo.Run("printer-test-customer.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  auto cells = [](std::initializer_list<const char*> texts) {
    std::string out;
    for (const char* t : texts) out += t + std::string(25 - std::strlen(t), ' ');
    return out;
  };
  const std::string header = "K:" + cells({"Linia 1 nazwy", "Linia 2 nazwy", "Linia 3 nazwy", "Linia 4 nazwy"}) +
                             "|A:" + cells({"Linia 1 adresu", "Linia 2 adresu"}) + "|T:Tel lub symbol|\n";
  const std::string got = printer.Received(header.size(), 1);
  EXPECT_EQ(got.substr(0, header.size()), header) << got;
}

// The host's list of configuration files names the module's printer
// settings, print layouts (in the data folder) and phrase dictionary.
TEST(PrinterConfiguration, TheHostsConfigurationFilesListThePrintingFiles) {
  itest::DemoCopy demo("mesora-config-files-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const std::string data = demo.Data();
  const fs::path script = demo.Top() / "config-files.txt";
  std::ofstream(script) << "menu \"Pliki konfiguracyjne\"\n"
                        << "expect-text 0 \"Pliki konfiguracyjne\"\n"
                        << "expect-text 17920 \"Konfiguracja drukarek w Mesora\\r" << data << "/DrukLocal.ini\\r\"\n"
                        << "choose 17920 1\n"
                        << "expect-text 17920 \"Schematy wyglądu wydruków w Mesora\\r" << data << "/DrukKuch.ini\\r\"\n"
                        << "choose 17920 2\n"
                        << "expect-text 17920 \"Słownik opisów potraw i komunikatów do kuchni\\rwyrazy.ini\\r\"\n"
                        << "end 0x5002\n";
  const itest::CommandRun r = itest::RunHostIn(data, "", "--headless --script '" + script.string() + "'");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// "Ustaw domyślnie" on an IBM 4610 on the network: the font dialog, then
// the printer takes the font download's start and the four fonts (slots
// 1 and 2 in cells of 10 x 22 pixels, 3 and 4 of 12 x 30), each in a
// print-out of its own, while the notice is on the screen.
TEST(PrinterConfiguration, DefaultsOfAnIbmPrinterDownloadItsFonts) {
  testsupport::TcpSink printer;
  ASSERT_GT(printer.Port(), 0);
  itest::DemoCopy demo("mesora-printer-defaults-ibm-");
  ASSERT_TRUE(demo.Make("manager tcpkitchen " + std::to_string(printer.Port()) + " 2"));
  std::ofstream(fs::path(demo.Data()) / "DrukDef.ini", std::ios::binary) << "[Drukarka2]\nNaglowekKuch=\"IBM\"\n";
  const itest::CommandRun r = demo.Run("printer-defaults-ibm.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const size_t small = 224 * 22 * 2 + 11, large = 224 * 30 * 2 + 11;
  const std::string got = printer.Received(4 + 2 * small + 2 * large, 5);
  ASSERT_EQ(got.size(), 4 + 2 * small + 2 * large) << r.output;
  EXPECT_EQ(got.substr(0, 4), std::string("\x04\x1b\x23\x04", 4));
  const struct {
    size_t at;
    std::string head;
  } heads[] = {{4, std::string("\x04\x1b\x4d\x02\x0a\x16\x1b\x26\x01\x20\xff", 11)},
               {4 + small, std::string("\x04\x1b\x4d\x03\x0a\x16\x1b\x26\x02\x20\xff", 11)},
               {4 + 2 * small, std::string("\x04\x1b\x4d\x17\x0c\x1e\x1b\x26\x03\x20\xff", 11)},
               {4 + 2 * small + large, std::string("\x04\x1b\x4d\x18\x0c\x1e\x1b\x26\x04\x20\xff", 11)}};
  for (const auto& h : heads) EXPECT_EQ(got.substr(h.at, 11), h.head) << h.at;
  EXPECT_NE(r.output.find("[oczekiwanie \"uwaga\"]\nProgramowanie zestawu znaków w drukarce\n"), std::string::npos)
      << r.output;
}

}  // namespace
