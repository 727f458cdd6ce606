// The host's settings forms that the module's screens open, in the real
// window (orvanta --window under Xvfb), filled as a person would by keys
// and clicks (xdotool): the kiosk's mail account, the exchange's network
// address and the serial port's parameters of caller identification, the
// internet orders' product mapping. The script only opens the screen and
// presses the button that calls the host; each step waits for the window
// the host waits in (ORVANTA_WINDOW_STATE) and for the pixels it must
// change; what the person gets is read back from the data folder. The
// pictures stay in build/settings-forms-window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/window_state.h"
#include "tests/support/xvfb.h"
#include "demo_copy.h"
#include "window_host.h"
#include "window_road.h"

namespace {

namespace fs = std::filesystem;
using itest::Road;

constexpr uint32_t kFocusFrame = 0x286EDC;  // the frame of the field with the keyboard
constexpr uint32_t kFieldFrame = 0x6E6E6E;  // the frame of the other fields
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kNavy = 0x2C5282;  // a list's current row

fs::path Pictures() {
  const fs::path p = fs::path(MESORA_BIN_DIR).parent_path() / "settings-forms-window";
  fs::create_directories(p);
  return p;
}

bool Xvfb() {
  static std::string error;
  static const std::string display = testsupport::StartXvfb("1280x800x24", &error);
  return !display.empty();
}

// The caller identification device starts with the configuration's OK and
// finds nothing on loopback or on the port: the notices it shows then are
// answered with Enter (a few at most), until none comes for a while.
void AnswerDeviceNotices(const itest::WindowHost& host) {
  std::string last;
  for (int n = 0; n < 3; ++n) {
    const auto notice = testsupport::WaitForDialog(
        host.State(), [&](const testsupport::WaitingDialog& d) {
          return (d.title == "uwaga" || d.title == "Uwaga") && d.window != last;
        }, 20);
    if (!notice) return;
    last = notice->window;
    notice->Keys("Return");
  }
}

// A demo copy and the host in a window on it with the script that opens
// the form; the walk through its windows.
struct FormWalk {
  FormWalk(const char* name, const std::string& script) : demo(name) {
    made = demo.MakeUnseeded();
    if (made) host.emplace(demo, "", script);
  }
  itest::DemoCopy demo;
  ::testing::AssertionResult made = ::testing::AssertionFailure();
  std::optional<itest::WindowHost> host;
  Road Walk() const { return Road(host->State(), Pictures()); }
};

// Enter on a form whose content is refused: the box that says why is
// answered, and the form comes again.
std::optional<testsupport::WaitingDialog> RefusedAndBack(Road& walk, const testsupport::WaitingDialog& form,
                                                         const std::string& title) {
  form.Keys("Return");
  const auto refused = walk.Await("Uwaga");
  if (!refused) return std::nullopt;
  refused->Keys("Return");
  return walk.Await(title);
}

// The caller identification's configuration, back from the host's form:
// its OK (F12) stores the settings; the host's run once it ended.
itest::CommandRun StoreCallerIdConfiguration(Road& walk, FormWalk& run) {
  const auto configuration = walk.Await("Konfiguracja identyfikatora telefonicznego");
  if (configuration) configuration->Keys("F12");
  AnswerDeviceNotices(*run.host);
  return run.host->End();
}

#define NEED_A_DISPLAY()                                                              \
  do {                                                                                \
    if (!Xvfb()) GTEST_SKIP() << "no Xvfb";                                           \
    if (!testsupport::OnPath("xdotool")) GTEST_SKIP() << "xdotool is not installed"; \
  } while (0)

// The kiosk's configuration, page "Specjalne": "Konto pocztowe" (16829)
// opens the host's form of the mail account; a port out of range is
// refused with a box and the form comes again; the server, the port and
// the password are typed (the password as dots), Enter stores them in the
// section "Poczta" of zk.ini, the file the kiosk's mail reads, readable by
// its owner only; neither the host's output nor the module's log holds the
// password.
TEST(SettingsFormsWindow, KioskMailAccountAndExportColumnsAreTypedIntoTheHostsForms) {
  NEED_A_DISPLAY();
  // The first variant offered (the configuration closes only with one).
  FormWalk run("mesora-kiosk-mail-window-", "menu \"Samoobsługa\"\nclick 16712\nclick 16829\n");
  ASSERT_TRUE(run.made);
  Road walk = run.Walk();
  auto form = walk.Await("Konto pocztowe");
  ASSERT_TRUE(form);
  // The fields from cell 34 of 9 pixels, one a row from row 1.
  EXPECT_TRUE(walk.Shows(*form, "kiosk-mail", {{400, 46, kFocusFrame}, {400, 66, kFieldFrame}}));
  form->Type("127.0.0.1");
  form->Click(400, 76);  // "Port:"
  form->Type("99999");
  form = RefusedAndBack(walk, *form, "Konto pocztowe");
  ASSERT_TRUE(form);
  form->Click(400, 76);
  form->Keys("--repeat 6 BackSpace");
  form->Type("2525");
  form->Click(400, 136);  // "Hasło:"
  form->Type("tajne1");
  // Dots from the field's left edge, in the ink of the fields' texts.
  EXPECT_TRUE(walk.Shows(*form, "kiosk-mail-password", {{400, 126, kFocusFrame}, {500, 136, kWhite}}));
  form->Keys("Return");
  const auto configuration = walk.Await("Konfiguracja");
  ASSERT_TRUE(configuration);
  // "Specjalne" (F7), then "Pola..." (cells 6-19 of row 8): the export
  // file's columns; a column the export does not know is refused.
  configuration->Keys("F7");
  configuration->Click(117, 196);
  const char* fields = "Pola pliku eksportu";
  auto columns = walk.Await(fields);
  ASSERT_TRUE(columns);
  columns->Type("Nazwa,Bzdura");
  columns = RefusedAndBack(walk, *columns, fields);
  ASSERT_TRUE(columns);
  columns->Keys("--repeat 6 BackSpace");
  columns->Type("Ilosc");
  columns->Keys("Return");
  ASSERT_TRUE(walk.Await("Konfiguracja"));
  configuration->Keys("F12");
  const itest::CommandRun r = run.host->End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nieprawidłowa wartość: Port:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("tajne1"), std::string::npos) << r.output;
  const fs::path ini = fs::path(run.demo.Data()) / "zk.ini";
  const std::string stored = itest::ReadText(ini);
  EXPECT_NE(stored.find("[Poczta]"), std::string::npos) << stored;
  for (const char* line : {"Serwer=127.0.0.1", "Port=2525", "Haslo=tajne1"})
    EXPECT_NE(stored.find(line), std::string::npos) << line << " in " << stored;
  EXPECT_EQ(stored.find("99999"), std::string::npos) << stored;
  EXPECT_NE(stored.find("[Eksport1859]"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Pola=Nazwa,Ilosc"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("Bzdura"), std::string::npos) << stored;
  EXPECT_EQ(fs::status(ini).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_FALSE(itest::FolderHolds(fs::path(run.demo.Data()) / "LOG", "tajne1"));
}

// Caller identification by a Slican exchange: "Parametry" opens the host's
// form of the exchange's address with the port the exchange listens on
// shown; an address with a comma is refused (it would split the stored
// line), the one typed then goes with OK into the settings the
// configuration's OK stores (section "CallerID", key "TCP").
TEST(SettingsFormsWindow, ExchangeAddressIsTypedIntoTheHostsForm) {
  NEED_A_DISPLAY();
  FormWalk run("mesora-exchange-address-window-",
               "menu \"Identyfikacja telefoniczna klientów\"\nchoose 16643 4\nclick 16661\n");
  ASSERT_TRUE(run.made);
  Road walk = run.Walk();
  auto form = walk.Await("Adres sieciowy centrali");
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "exchange-address", {{300, 46, kFocusFrame}}));
  form->Type("10,5");
  form = RefusedAndBack(walk, *form, "Adres sieciowy centrali");
  ASSERT_TRUE(form);
  form->Keys("--repeat 8 BackSpace");
  form->Type("127.0.0.1");
  form->Keys("Return");
  // The exchange's password (the module's own form), left as it is.
  const auto password = walk.Await("Hasło centralki");
  ASSERT_TRUE(password);
  password->Keys("Escape");
  const itest::CommandRun r = StoreCallerIdConfiguration(walk, run);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nieprawidłowy adres"), std::string::npos) << r.output;
  EXPECT_TRUE(itest::FolderHolds(run.demo.Data(), "TCP=5524,127.0.0.1,0")) << r.output;
  EXPECT_FALSE(itest::FolderHolds(run.demo.Data(), "10,5,"));
}

// Caller identification by an analogue modem on COM1: "Parametry" opens
// the host's form of the serial port's parameters, a drop-down a word
// (speed, data bits, stop bits, parity); the speed 38400 and odd parity
// are picked from their lists, OK takes them, the data and stop bits stay
// as they were, and the configuration's OK stores them (key "Port": port,
// speed, data bits, parity, stop bits).
TEST(SettingsFormsWindow, SerialPortParametersArePickedInTheHostsForm) {
  NEED_A_DISPLAY();
  FormWalk run("mesora-serial-params-window-",
               "menu \"Identyfikacja telefoniczna klientów\"\nchoose 16643 1\nchoose 16652 1\nclick 16661\n");
  ASSERT_TRUE(run.made);
  Road walk = run.Walk();
  const char* title = "Parametry portu szeregowego";
  auto form = walk.Await(title);
  ASSERT_TRUE(form);
  // The drop-downs in cells 27-47, rows 1-4; a list's options are rows two
  // cells high under the 26-pixel title bar.
  const int speedRow = 56, parityRow = 116;
  auto pick = [&](int row, int option) {
    auto f = walk.Await(title);
    ASSERT_TRUE(f);
    f->Click(330, row);
    const auto list = walk.Await("Wybierz");
    ASSERT_TRUE(list);
    list->Click(40, 26 + 40 * option + 20);
  };
  pick(speedRow, 6);   // "38400"
  pick(parityRow, 2);  // "nieparzysta"
  form = walk.Await(title);
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "serial-params", {{300, 46, kFieldFrame}}));
  form->Keys("Return");
  const itest::CommandRun r = StoreCallerIdConfiguration(walk, run);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(itest::FolderHolds(run.demo.Data(), "Port=1,6,0,3,0")) << r.output;
}

// The internet orders' product mapping ("Powiązania towarów
// Internet-Mesora" of the module's menu): the host's list of the mapping
// opens empty; F2 asks for a web name and a product, a product the
// warehouse does not hold is refused, product 7 of warehouse 0 ("Pizza
// Margherita") is taken and listed; OK stores the mapping in the data
// folder (configuration record 9403: the web name, the product, the
// warehouse), where the service maps the order lines by it.
TEST(SettingsFormsWindow, WebProductMappingIsEditedInTheHostsList) {
  NEED_A_DISPLAY();
  FormWalk run("mesora-web-mapping-window-", "menu \"Powiązania towarów Internet-Mesora\"\n");
  ASSERT_TRUE(run.made);
  Road walk = run.Walk();
  const char* title = "Powiązania towarów Internet-Mesora";
  auto list = walk.Await(title);
  ASSERT_TRUE(list);
  list->Keys("F2");
  const char* entry = "Nowe powiązanie towaru";
  auto form = walk.Await(entry);
  ASSERT_TRUE(form);
  EXPECT_TRUE(walk.Shows(*form, "web-mapping-entry", {{300, 46, kFocusFrame}}));
  form->Type("Pizza duza");
  // "Numer towaru Mesora:" (cells 24-32 of row 2).
  form->Click(250, 76);
  form->Type("99");
  form = RefusedAndBack(walk, *form, entry);
  ASSERT_TRUE(form);
  form->Click(250, 76);
  form->Keys("--repeat 8 BackSpace");
  form->Type("7");
  form->Keys("Return");
  list = walk.Await(title);
  ASSERT_TRUE(list);
  // The first row under the list's heading, the current one.
  EXPECT_TRUE(walk.Shows(*list, "web-mapping-list", {{200, 76, kNavy}}));
  list->Keys("Return");
  const itest::CommandRun r = run.host->End();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nie ma takiego towaru w tym magazynie."), std::string::npos) << r.output;
  std::string record;
  for (const auto& e : fs::recursive_directory_iterator(run.demo.Data()))
    if (e.path().filename() == "REC09403.CFG") record = itest::ReadText(e.path());
  ASSERT_GE(record.size(), 96u);
  EXPECT_EQ(std::string(record.c_str()), "Pizza duza");
  int32_t product = 0;
  int16_t warehouse = -1;
  std::memcpy(&product, record.data() + 41, 4);
  std::memcpy(&warehouse, record.data() + 45, 2);
  EXPECT_EQ(product, 7);
  EXPECT_EQ(warehouse, 0);
  EXPECT_EQ(record[48], 0) << "one entry only";
}

}  // namespace
