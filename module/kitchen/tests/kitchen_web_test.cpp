// The web kitchen: its stored configuration, the rows it writes into a real
// MariaDB server (through unixODBC and the MariaDB driver), the daily
// purge, the schema upgrade, the configuration dialog's test, creation and
// demonstration, the pages, and the kitchen send in web presentation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/core/log.h"
#include "module/texts/password_scramble.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/kitchen/kitchen_web.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen/kuchnia_web.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/kitchen/tests/kitchen_peers.h"
#include "platform/canvas.h"
#include "tests/support/mariadb_server.h"

namespace mesora {
namespace {

using namespace kitchentest;
using testsupport::AdminSql;

// Reads the record straight from the settings store, past CKuchniaWWW, so a test sees what was
// really stored: the password still scrambled and the mark and version as saved.
KitchenWebConfigRecord StoredRecord() {
  KitchenWebConfigRecord r{};
  HostReadWriteConfigRecord(-1, kKitchenWebConfigRecordNo, &r, sizeof r);
  return r;
}

// Takes the record by value because the host call wants a writable pointer. The ASSERT only leaves
// this helper: after a failed store the calling test runs on.
void Store(KitchenWebConfigRecord r) {
  ASSERT_GT(HostReadWriteConfigRecord(1, kKitchenWebConfigRecordNo, &r, sizeof r), 0);
}

std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (int i = 0; i < HostTestBoxCount(0); ++i) out.push_back(HostTestBoxText(i, 1));
  return out;
}

// Searches the boxes of the whole test so far, not just the last one. A test that goes through
// several cases has to call HostTestClearBoxes before each, or a text from an earlier case would
// satisfy the next.
bool AnyBoxHas(const std::string& part) {
  for (const std::string& t : BoxTexts())
    if (t.find(part) != std::string::npos) return true;
  return false;
}

// Today's date in the host's own text form, moved by `shift` days: Today(-2) is the day before
// yesterday. The text must go through SqlDate before it can stand in a statement.
std::string Today(int shift = 0) {
  char today[12] = {}, out[12] = {};
  HostTodayDate(today);
  HostAddDays(out, today, shift);
  return out;
}

// The configuration, the password scrambler and the date texts: no server.
class KitchenWebConfig : public KitchenScreens {
 protected:
  // The base class comes first because it makes the data folder that the log paths are then opened
  // in. The company variable is removed since ReadConfig takes the company from it when the record
  // has none, and a value from the developer's shell would change the expected texts.
  void SetUp() override {
    KitchenScreens::SetUp();
    ReopenLogPaths();  // the log of this test's data folder
    unsetenv("ORVANTA_COMPANY_ID");
  }
};

// Scrambling is its own inverse: the same call hides the text and brings it back. The field holds
// 30 characters and a NUL, so the 37-character password is cut after "098" and the comparisons use
// its first 30 characters.
TEST_F(KitchenWebConfig, PasswordScramblingRestoresAndNeverMakesANul) {
  char field[31] = {};
  const std::string password = "Te;st}pa'ss ~!@#$%^&*()_+=-0987654321";
  PutText(field, password.c_str());
  ScramblePassword(field);
  EXPECT_NE(std::string(field), password.substr(0, 30));
  // A NUL inside the scrambled text would end it early when it is read as a string, and the rest
  // of the password would be lost. strnlen reaching 30 shows that none appeared.
  EXPECT_EQ(strnlen(field, sizeof field), 30u) << "no typed character turns into a NUL";
  ScramblePassword(field);
  EXPECT_EQ(std::string(field), password.substr(0, 30));
  // Another key from the settings; a key that could make NULs is refused.
  struct Case {
    int stored;
    int used;
  } cases[] = {{7, 7}, {31, 31}, {0, 0x1F}, {32, 0x1F}, {200, 0x1F}, {-5, 0x1F}};
  // The key is looked up in the settings at each call, so a new value works at once. Values of 0,
  // 32, 200 and -5 fall back to 0x1F. Since 31 is the same number as that fallback, it is the row
  // with 7 that shows a stored key being used.
  for (const Case& c : cases) {
    IniFileCall(2, "Gastro", "KluczHasel", "%d", c.stored);
    EXPECT_EQ(static_cast<int>(PasswordScrambleKey()), c.used) << c.stored;
  }
}

// The host writes year, month, day, and a two-digit year belongs to 20xx. So "31.02.26" is 26
// February 2031, while "26.02.31" would be 31 February 2026 and gives no date. A missing separator
// form such as "26-1-1" gives none either.
TEST_F(KitchenWebConfig, SqlDatesOfHostDateTexts) {
  struct Case {
    const char* host;
    const char* sql;  // null: NULL
  } cases[] = {
      {"26.12.19", "2026-12-19"}, {"2026.12.19", "2026-12-19"}, {"00.01.01", "2000-01-01"},
      {"31.02.26", "2031-02-26"}, {"26.02.31", nullptr},        {"", nullptr},
      {"garbage", nullptr},       {"26.13.01", nullptr},        {"26-1-1", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> d = SqlDate(c.host);
    if (c.sql)
      EXPECT_EQ(d.value_or("NULL"), c.sql) << c.host;
    else
      EXPECT_FALSE(d.has_value()) << c.host;
  }
  EXPECT_FALSE(SqlDate(nullptr).has_value());
}

// ReadConfig takes the stored record only if both its mark and its schema version are ones it
// knows; otherwise the demonstration settings replace it whole. The error box appears only when
// the rejected record names a server, so a fresh installation starts without a message.
TEST_F(KitchenWebConfig, ReadingTheStoredRecord) {
  IniFileCall(2, "KuchniaWWW", "DemoSerwer", "%s", "demo.invalid");
  struct Case {
    const char* what;
    // False leaves the store untouched. Such a case has to come first, because each later one
    // leaves its record behind for those after it.
    bool write;
    uint16_t mark;
    uint16_t version;
    const char* server;
    bool box;
    bool demo;
  } cases[] = {
      {"never written", false, 0, 0, "", false, true},
      {"written", true, kKitchenWebConfigMark, 2, "10.0.0.9", false, false},
      {"wrong mark with a server", true, 312, 2, "10.0.0.9", true, true},
      {"wrong mark without a server", true, 7, 2, "", false, true},
      {"schema version 7", true, kKitchenWebConfigMark, 7, "10.0.0.9", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestClearBoxes(0);
    if (c.write) {
      KitchenWebConfigRecord r{};
      PutText(r.server, c.server);
      PutText(r.companyId, "lokal");
      r.port = 3307;
      r.mark = c.mark;
      r.schemaVersion = c.version;
      r.printerMask = 0x1FF;  // ignored: the settings' key decides
      Store(r);
    }
    CKuchniaWWW web;
    web.ReadConfig();
    EXPECT_EQ(HostTestBoxCount(0) > 0, c.box);
    if (c.box) EXPECT_TRUE(AnyBoxHas("Błąd podczas odczytu konfiguracji SQL!"));
    EXPECT_EQ(FieldText(web.config.server), c.demo ? "demo.invalid" : c.server);
    // The unary plus hands the macro a promoted copy of the field instead of a reference into the
    // record.
    EXPECT_EQ(+web.config.port, c.demo ? 3306 : 3307);
    EXPECT_EQ(FieldText(web.config.companyId), c.demo ? "demo" : "lokal");
    EXPECT_EQ(+web.config.printerMask, 255);
    if (c.demo) {
      EXPECT_EQ(FieldText(web.config.password), "Vb3rK9tQwZ2e");
      EXPECT_EQ(FieldText(web.config.database), "kuchnia_demo");
      EXPECT_EQ(FieldText(web.config.user), "kuchnia_demo");
      EXPECT_EQ(+web.config.schemaVersion, 1);
    }
  }
  // The printer mask lives in the settings under its own key, so PrinterMask answers 6 here on an
  // object that has not called ReadConfig.
  IniFileCall(2, "Gastro", "KuchniaDrukarki", "%d", 6);
  CKuchniaWWW web;
  EXPECT_EQ(web.PrinterMask(), 6);
}

// Two sources of overlong text: a record whose texts have no end, and a company name from the host
// that is longer than its field. Both must come back cut to 30 characters.
TEST_F(KitchenWebConfig, CompanyFromTheHostAndTextsEndedInTheirFields) {
  setenv("ORVANTA_COMPANY_ID", "Restauracja Żuraw 1234567890123456789", 1);
  KitchenWebConfigRecord r;
  std::memset(&r, 'A', sizeof r);  // no NUL in any text
  // Only an empty company in the record lets the host's name in, so this one byte is cleared while
  // the rest of the field stays filled.
  r.companyId[0] = 0;
  r.mark = kKitchenWebConfigMark;
  r.schemaVersion = 2;
  r.port = 0;
  IniFileCall(2, "KuchniaWWW", "DemoSerwer", "%s", std::string(30, 'A').c_str());  // no upgrade attempt
  Store(r);
  CKuchniaWWW web;
  web.ReadConfig();
  unsetenv("ORVANTA_COMPANY_ID");
  EXPECT_EQ(HostTestBoxCount(0), 0);
  EXPECT_EQ(FieldText(web.config.server), std::string(30, 'A'));
  EXPECT_EQ(FieldText(web.config.baseUrl).size(), 30u);
  EXPECT_EQ(+web.config.port, 3306) << "port 0 reads as the default";
  // 30 bytes of the host's text (in the module's code page).
  EXPECT_EQ(strnlen(web.config.companyId, 31), 30u);
  // Only the 12 characters before the "Ż" are compared, because that letter has a different byte
  // in the module's code page than in this source.
  EXPECT_EQ(std::string(web.config.companyId, 12), "Restauracja ");
}

// The object keeps the readable password while the store gets the scrambled one, and the printer
// mask goes to the settings' key. A second object then reads everything back, which proves the
// round trip and not just the memory of the first.
TEST_F(KitchenWebConfig, SavingObscuresThePasswordAndKeepsTheMaskInTheSettings) {
  CKuchniaWWW web;
  // With nothing stored this fills in the demonstration settings, giving a complete record of
  // which the next lines change a few fields.
  web.ReadConfig();
  PutText(web.config.server, "10.1.1.1");
  PutText(web.config.password, "tajne'haslo;}");
  // 0x105 is 261, more than one byte holds, so a mask cut to eight bits on its way to the settings
  // would show up as 5.
  web.config.printerMask = 0x105;
  web.config.schemaVersion = 2;
  ASSERT_EQ(web.WriteConfig(), 0);
  EXPECT_EQ(FieldText(web.config.password), "tajne'haslo;}") << "readable in memory";
  const KitchenWebConfigRecord stored = StoredRecord();
  EXPECT_EQ(+stored.mark, kKitchenWebConfigMark);
  EXPECT_EQ(std::string(stored.password).find("tajne"), std::string::npos);
  int mask = 0;
  IniFileCall(1, "Gastro", "KuchniaDrukarki", "%d", &mask);
  EXPECT_EQ(mask, 0x105);
  CKuchniaWWW again;
  again.ReadConfig();
  EXPECT_EQ(FieldText(again.config.password), "tajne'haslo;}");
  EXPECT_EQ(FieldText(again.config.server), "10.1.1.1");
  // The password never reaches the module's log.
  const std::string log = Text("LOG/MESORA.LOG");
  EXPECT_EQ(log.find("tajne"), std::string::npos);
}

// The company must be percent-encoded in the address: a bare "&" would start another parameter and
// a bare "#" would end the query, leaving the page with the id "a". The base address here ends in
// a slash; the pager panel's test uses one without, and both lead to a single slash before the
// page name.
TEST_F(KitchenWebConfig, PagesAreRecordedWithTheCompanyEncoded) {
  // Reading the log with 1 also empties it, so this call throws away openings recorded earlier.
  HostTestShellOpenLog(1);
  KitchenWebConfigRecord r{};
  PutText(r.server, "10.1.1.1");
  PutText(r.companyId, "a&b #c");
  PutText(r.baseUrl, "http://127.0.0.1:8/k/");
  r.mark = kKitchenWebConfigMark;
  r.schemaVersion = 2;
  Store(r);
  ShowKitchenWebPage();
  CKuchniaWWW web;
  web.OpenPagerPanel();
  EXPECT_EQ(std::string(HostTestShellOpenLog(1)),
            "open http://127.0.0.1:8/k/index.php?id=a%26b%20%23c;open http://127.0.0.1:8/k/panel.php?id=a%26b%20%23c;");
  // In terminal mode nothing opens and the user is told.
  setenv("ORVANTA_TERMINAL_SESSION", "1", 1);
  HostTestClearBoxes(0);
  ShowKitchenWebPage();
  // The environment belongs to the whole process; left set, the variable would keep pages from
  // opening in the tests that follow.
  unsetenv("ORVANTA_TERMINAL_SESSION");
  EXPECT_EQ(std::string(HostTestShellOpenLog(1)), "");
  EXPECT_TRUE(AnyBoxHas("W trybie terminala wykonanie tej opcji nie jest możliwe"));
}

// The two conditions weigh differently. A terminal that is switched off only brings a warning and
// the panel still opens, while a presentation other than web brings its warning and stops the
// opening. With both wrong, both warnings appear.
TEST_F(KitchenWebConfig, PagerPanelWarnsUnlessTheTerminalIsOnInWebMode) {
  KitchenWebConfigRecord r{};
  PutText(r.server, "10.1.1.1");
  PutText(r.baseUrl, "http://127.0.0.1:8");
  r.mark = kKitchenWebConfigMark;
  r.schemaVersion = 2;
  Store(r);
  struct Case {
    bool on;
    uint16_t mode;
    bool offWarning, modeWarning, opened;
  } cases[] = {{true, kKitchenPresentationWeb, false, false, true},
               {false, kKitchenPresentationWeb, true, false, true},
               {true, 0, false, true, false},
               {false, 0, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << " " << c.mode);
    KitchenDisplay(c.on, c.mode);
    HostTestClearBoxes(0);
    HostTestShellOpenLog(1);
    ShowCustomerPagerPanel();
    EXPECT_EQ(AnyBoxHas("Terminal kuchenny jest obecnie wyłączony"), c.offWarning);
    EXPECT_EQ(AnyBoxHas("Przywoływacz klientów działa tylko w trybie prezentacji www"), c.modeWarning);
    // The record has no company and the host gives none, so the address carries the id "demo".
    EXPECT_EQ(std::string(HostTestShellOpenLog(1)) == "open http://127.0.0.1:8/panel.php?id=demo;", c.opened);
  }
}

// 31953 painted: the password shows masked (two passwords paint alike, two
// users do not), and the create and download buttons swap with the server.
TEST_F(KitchenWebConfig, TheDialogPaintsThePasswordMaskedAndOneOfTheTwoButtons) {
  const std::filesystem::path pictures = folder_ / "png";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  // Each picture differs from the one before in one step: b has another password of the same
  // length as a, so the masks are equally long; c has another user; d has an empty server.
  // Emptying the server also swaps the expected states of the two buttons.
  HostTestSetDialogScript(
      "set 16681 \"10.1.1.1\"\nset 16684 \"kucharz\"\nset 16685 \"aaaa\"\npng a.png\n"
      "set 16685 \"bbbb\"\npng b.png\nset 16684 \"kelner\"\npng c.png\n"
      "expect-state 16391 2048 1\nexpect-state 16392 2048 0\n"
      "set 16681 \"\"\nexpect-state 16391 2048 0\nexpect-state 16392 2048 1\npng d.png\nend 20482\n");
  CKuchniaWWW web;
  web.RunConfiguration();
  // The picture folder is a setting of the test host that would outlast this test, whose data
  // folder does not.
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const platform::Image a = platform::Image::LoadPng((pictures / "a.png").string());
  const platform::Image b = platform::Image::LoadPng((pictures / "b.png").string());
  const platform::Image c = platform::Image::LoadPng((pictures / "c.png").string());
  const platform::Image d = platform::Image::LoadPng((pictures / "d.png").string());
  // Without this check, pictures that failed to load could compare as equal and the masking test
  // would pass on nothing.
  ASSERT_FALSE(a.Empty());
  ASSERT_EQ(a.Width(), b.Width());
  auto same = [](const platform::Image& x, const platform::Image& y) {
    if (x.Width() != y.Width() || x.Height() != y.Height()) return false;
    for (int py = 0; py < x.Height(); ++py)
      for (int px = 0; px < x.Width(); ++px)
        if (x.PixelArgb(px, py) != y.PixelArgb(px, py)) return false;
    return true;
  };
  EXPECT_TRUE(same(a, b)) << "the password is masked";
  EXPECT_FALSE(same(b, c)) << "the user is not";
  EXPECT_FALSE(same(c, d)) << "the other button and server";
}

// The rows on a real server: a database of the test's own made from
// kuchnia.sql, the configuration pointing at it.
class KitchenWebServer : public KitchenScreens {
 protected:
  // When no server can be had, the skip leaves SetUp at once and the test body does not run, but
  // GoogleTest still calls TearDown. That is why TearDown has to cope with a null server_ and an
  // empty database_.
  void SetUp() override {
    KitchenScreens::SetUp();
    ReopenLogPaths();
    std::string why;
    server_ = testsupport::TestMariaDb(&why);
    if (!server_) GTEST_SKIP() << why;
    database_ = testsupport::FreshDatabase(*server_);
    ASSERT_EQ(Sql("source " + std::string(MESORA_BIN_DIR) + "/kuchnia.sql"), 0);
    IniFileCall(2, "KuchniaWWW", "LimitPolaczenia", "%d", 2);
    IniFileCall(2, "KuchniaWWW", "LimitOdpowiedzi", "%d", 3);
    Configure(server_->user, server_->password, 2);
    // The global object is shared by all tests in the process. It is reset once the new
    // configuration is stored, so that nothing kept from an earlier test, whose database has been
    // dropped, is used again.
    KitchenWebGlobal().Reset();
  }
  // Works backwards through SetUp: the shared object lets go first, then the database is dropped,
  // and the base class removes its folder last.
  void TearDown() override {
    KitchenWebGlobal().Reset();
    if (server_) testsupport::DropDatabase(*server_, database_);
    KitchenScreens::TearDown();
  }
  // Stores a configuration through WriteConfig, so the password is scrambled and the mark set just
  // as the program does it; r.mark can stay zero here. Port 0 means the real server's port. The
  // mask of 255 also lands in the settings' key, so a test wanting another mask must write it
  // after this call.
  void Configure(const std::string& user, const std::string& password, uint16_t version, int port = 0) {
    KitchenWebConfigRecord r{};
    PutText(r.companyId, "firma");
    PutText(r.server, "127.0.0.1");
    r.port = static_cast<uint16_t>(port ? port : server_->port);
    PutText(r.database, database_.c_str());
    PutText(r.user, user.c_str());
    PutText(r.password, password.c_str());
    PutText(r.baseUrl, "http://127.0.0.1:9/kuchnia");
    r.schemaVersion = version;
    r.printerMask = 255;
    CKuchniaWWW web;
    web.config = r;
    ASSERT_EQ(web.WriteConfig(), 0);
  }
  // Runs the command-line client as root over the socket, apart from the module's own ODBC path,
  // so a fault there can't hide itself in the check. Returns the program's exit code, 0 for
  // success. Batch output has no headings, puts tabs between columns and escapes special
  // characters.
  int Sql(const std::string& sql, std::string* out = nullptr) {
    return testsupport::RunProgram(
        {"mariadb", "--no-defaults", "-S", server_->socket, "-uroot", "-N", "-B", "--default-character-set=utf8mb4",
         database_, "-e", sql},
        out);
  }
  // The exit code is dropped: a failed statement simply yields a text that doesn't match the
  // expected one. Only trailing newlines are cut, so tabs and the breaks between rows remain.
  std::string Query(const std::string& sql) {
    std::string out;
    Sql(sql, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  const testsupport::MariaDbServer* server_ = nullptr;
  std::string database_;
};

// A record with every tested column filled, many at the edge of their type: 65535 and 0xF00F come
// back negative if read as signed 16-bit numbers, 0x10002 loses its top bit if cut to 16 bits, and
// the course and order number are negative. The name gathers the characters that break a statement
// pasted together from text.
KitchenItemRecord FullItem() {
  KitchenItemRecord r;
  // Clears the padding and the unused bytes behind each text too, since a test compares whole
  // records with memcmp.
  std::memset(&r, 0, sizeof r);
  PutText(r.entryDate, Today().c_str());
  PutText(r.entryTime, "12:34:56");
  PutText(r.name, "\xA1urek z jajkiem 'ruskie' \\ 100% ?");  // Mazovia Ż
  PutText(r.symbol, "ZUR-1");
  r.quantity = 2500;
  PutText(r.unit, "szt.");
  r.state = 65535;
  r.course = -2;
  PutText(r.doneDate, "");
  PutText(r.doneTime, "13:00:00");
  r.hall = 3;
  r.table = 14;
  r.operatorNumber = 5;
  r.orderNumber = -7;
  PutText(r.notes, "bez cebuli, 'ostro'");
  r.preparationMinutes = 12;
  r.cookWeight = 345;
  r.warehouse = 2;
  r.product = 4321;
  r.productFlags = 0x8001;
  r.printerMask = 0x3;
  r.identDok = 987654;
  r.itemNumber = 6;
  r.addOn = 1;
  r.timerMinutes = 15;
  r.itemFlags = 0xF00F;
  r.orderFlags = 0x10002;
  return r;
}

// Both inserts take a writable pointer to the caller's record, so a copy made beforehand checks
// that conversions for the database happen elsewhere. The empty done date must arrive as NULL, not
// as a zero date.
TEST_F(KitchenWebServer, EveryColumnReadsBackAsTheRecordHeldIt) {
  KitchenItemRecord r = FullItem();
  const KitchenItemRecord before = r;
  CKuchniaWWW& web = KitchenWebGlobal();
  ASSERT_EQ(web.InsertOrderRow(&r), 1);
  ASSERT_EQ(web.InsertProductRow(&r), 1);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the caller's record is not changed";
  const std::string today = SqlDate(Today().c_str()).value();
  EXPECT_EQ(Query("SELECT id_firmy, lic, data_zam, godz, nazwa_towaru, symbol_towaru, ilosc_zlecona_kuchni, "
                  "jedn_miary, stan, nrdania, IFNULL(data_realizacji, 'NULL'), godz_realizacji, nrsali, nrstolika, "
                  "nroperatora, nrzamowienia, uwagi, czas_przygotowania, masa_wprowadzona_przez_kucharza, nrmag, "
                  "Identyfikar, flagi_towaru, drukarki_kuchenne, Ident_dok, nrtowaru, dodatek, minutnik, "
                  "status_w_zamowieniu, status_zamowienia FROM Produkty"),
            "firma\tBRAK\t" + today +
                "\t12:34:56\tŻurek z jajkiem 'ruskie' \\\\ 100% ?\tZUR-1\t2500\tszt.\t65535\t-2\tNULL\t13:00:00\t3\t14\t"
                "5\t-7\tbez cebuli, 'ostro'\t12\t345\t2\t4321\t32769\t3\t987654\t6\t1\t15\t61455\t65538");
  // HEX avoids the client's escaping, which shows one backslash as two. Here C5BB is the "Ż" made
  // from the single byte A1, and 5C the one backslash.
  EXPECT_EQ(Query("SELECT HEX(nazwa_towaru) FROM Produkty"),
            "C5BB7572656B207A206A616A6B69656D20277275736B696527205C2031303025203F")
      << "UTF-8 Ż, the apostrophes, the backslash, % and ? arrive unchanged";
  EXPECT_EQ(Query("SELECT id_firmy, lic, data_zam, nrzamowienia, status_zam, Ident_dok, nazwa_operatora FROM "
                  "Zamowienia"),
            "firma\tBRAK\t" + today + "\t-7\t0\t987654\t");
}

// An order row is recognised by its document identifier as well as its number. Sending the same
// order again sets its row back to status 0 instead of adding one, while identifier 11 with the
// same number -7 gets a second row.
TEST_F(KitchenWebServer, ARepeatedOrderKeepsOneRowBackAtStatusZero) {
  KitchenItemRecord r = FullItem();
  CKuchniaWWW& web = KitchenWebGlobal();
  ASSERT_EQ(web.InsertOrderRow(&r), 1);
  ASSERT_EQ(Sql("UPDATE Zamowienia SET status_zam = 3"), 0);
  ASSERT_EQ(web.InsertOrderRow(&r), 1);
  EXPECT_EQ(Query("SELECT COUNT(*), MIN(status_zam) FROM Zamowienia"), "1\t0");
  r.identDok = 11;
  ASSERT_EQ(web.InsertOrderRow(&r), 1);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Zamowienia"), "2");
}

// Of the rows 1 to 5 and 99, only 3 and 4 go: they are this company's, with the same lic, and two
// and nine days old. Row 5 is as old but another company's, and 99 has another lic. The 500 is the
// row just inserted.
TEST_F(KitchenWebServer, ThePurgeKeepsTodayYesterdayAndOtherCompanies) {
  const std::string d0 = SqlDate(Today().c_str()).value(), d1 = SqlDate(Today(-1).c_str()).value(),
                    d2 = SqlDate(Today(-2).c_str()).value(), d9 = SqlDate(Today(-9).c_str()).value();
  for (const char* table : {"Produkty", "Zamowienia"}) {
    std::string sql;
    int id = 1;
    for (const auto& [company, date] : std::vector<std::pair<std::string, std::string>>{
             {"firma", d0}, {"firma", d1}, {"firma", d2}, {"firma", d9}, {"inna", d9}})
      sql += std::string("INSERT INTO ") + table + " (id_firmy, lic, data_zam, Ident_dok) VALUES ('" + company +
             "', 'BRAK', '" + date + "', " + std::to_string(id++) + ");";
    sql += std::string("INSERT INTO ") + table + " (id_firmy, lic, data_zam, Ident_dok) VALUES ('firma', 'INNA', '" +
           d9 + "', 99);";
    ASSERT_EQ(Sql(sql), 0);
  }
  KitchenItemRecord r = FullItem();
  r.identDok = 500;
  CKuchniaWWW& web = KitchenWebGlobal();
  ASSERT_EQ(web.InsertOrderRow(&r), 1);
  ASSERT_EQ(web.InsertProductRow(&r), 1);
  for (const char* table : {"Produkty", "Zamowienia"})
    EXPECT_EQ(Query(std::string("SELECT GROUP_CONCAT(Ident_dok ORDER BY Ident_dok) FROM ") + table), "1,2,5,99,500")
        << table;
  // Once a day: rows put in later the same day stay.
  ASSERT_EQ(Sql("INSERT INTO Produkty (id_firmy, lic, data_zam, Ident_dok) VALUES ('firma', 'BRAK', '" + d9 +
                "', 600)"),
            0);
  // Row 600 is nine days old and would vanish if the purge ran with every insert. That it survives
  // this one shows the purge is done once for the day.
  r.identDok = 501;
  ASSERT_EQ(web.InsertProductRow(&r), 1);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Produkty WHERE Ident_dok = 600"), "1");
}

// Reading a configuration stored with version 1 adds the Ident_dok column to Zamowienia. The
// limited user is refused the ALTER, the tester is not. Each case drops the table and builds it in
// the old shape, so neither depends on the other's result.
TEST_F(KitchenWebServer, AVersionOneTableIsUpgradedOnceOrLeftWithTheErrorsShown) {
  struct Case {
    const char* user;
    bool upgraded;
  } cases[] = {{"limited", false}, {"tester", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    ASSERT_EQ(Sql("DROP TABLE Zamowienia; CREATE TABLE Zamowienia (id_firmy VARCHAR(30), lic VARCHAR(10), data_zam "
                  "DATE, nrzamowienia INT, status_zam INT, nazwa_operatora VARCHAR(40)) DEFAULT CHARSET=utf8mb4"),
              0);
    Configure(c.user, c.user == std::string("tester") ? server_->password : "limited", 1);
    HostTestClearBoxes(0);
    HostTestQueueAnswer(0x5003);  // "Szczegóły", the second button
    CKuchniaWWW web;
    web.ReadConfig();
    // Version 2 is stored only after the column exists. After a refusal both the store and the
    // memory stay at 1, which is how the order insert knows to leave the column out.
    EXPECT_EQ(+StoredRecord().schemaVersion, c.upgraded ? 2 : 1);
    EXPECT_EQ(+web.config.schemaVersion, c.upgraded ? 2 : 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() AND "
                    "table_name = 'Zamowienia' AND column_name = 'Ident_dok'"),
              c.upgraded ? "1" : "0");
    EXPECT_EQ(AnyBoxHas("Wystąpił błąd podczas przeformatowania bazy danych!"), !c.upgraded);
    EXPECT_EQ(AnyBoxHas("NativeError = 1142"), !c.upgraded) << "the details name the refused ALTER";
    if (!c.upgraded) {
      // The rows still go, without the column.
      KitchenItemRecord r = FullItem();
      EXPECT_EQ(web.InsertOrderRow(&r), 1);
      EXPECT_EQ(Query("SELECT COUNT(*) FROM Zamowienia"), "1");
    }
  }
}

// The damage adds up from case to case: the password is wrong on an intact database, then a column
// is missing, then the whole table, so the order of the rows matters. The server's codes are 1045
// for access denied, 1054 for an unknown column and 1146 for a missing table.
TEST_F(KitchenWebServer, FailuresAreReportedAndWriteNothing) {
  KitchenItemRecord r = FullItem();
  struct Case {
    const char* what;
    std::string sql;  // breaks the database
    int port;         // 0: the server's
    std::string password;
    const char* shown;
  } cases[] = {
      {"wrong password", "", 0, "wrong", "NativeError = 1045"},
      {"missing column", "ALTER TABLE Produkty DROP COLUMN uwagi", 0, "", "NativeError = 1054"},
      {"missing table", "DROP TABLE Produkty", 0, "", "NativeError = 1146"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.sql.empty()) ASSERT_EQ(Sql(c.sql), 0);
    Configure(server_->user, c.password.empty() ? server_->password : c.password, 2, c.port);
    HostTestClearBoxes(0);
    // A new object for each case reads the configuration that was just stored, instead of going on
    // with the settings of the case before.
    CKuchniaWWW web;
    EXPECT_EQ(web.InsertProductRow(&r), 0);
    EXPECT_TRUE(AnyBoxHas(c.shown)) << (BoxTexts().empty() ? "" : BoxTexts().back());
    EXPECT_TRUE(AnyBoxHas("Błędy obiekty ADO 1 of"));
    // The driver's error text is shown to the user, so each box is searched for the password as
    // well.
    for (const std::string& t : BoxTexts()) EXPECT_EQ(t.find(server_->password), std::string::npos);
  }
  // The failed connection is logged with its password masked.
  const std::string log = Text("LOG/MESORA.LOG");
  EXPECT_NE(log.find("PASSWORD=***"), std::string::npos) << log;
  EXPECT_EQ(log.find(server_->password), std::string::npos);
}

// The port belongs to a listener that is not a database, so only the limits can end the attempt.
// Ten seconds is a loose bound above the two limits of 1, meant to catch a hang, not to measure
// them.
TEST_F(KitchenWebServer, AStoppedServerFailsWithinTheLimitAndTheLinesStayPending) {
  testsupport::SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  IniFileCall(2, "KuchniaWWW", "LimitPolaczenia", "%d", 1);
  IniFileCall(2, "KuchniaWWW", "LimitOdpowiedzi", "%d", 1);
  Configure(server_->user, server_->password, 2, silent.port());
  KitchenDisplay(true, kKitchenPresentationWeb);
  std::vector<OrderItemRecord> lines = {KitchenLine("Zupa", 1000, 0, 0x1)};
  OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {1, 0, 0};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 2, 3, 4, 5, 0, 0xFF, ""), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // IloscKuchnia is the quantity the kitchen has already been told. Left at 0, it makes the next
  // send take this line again.
  EXPECT_EQ(+lines[0].IloscKuchnia, 0) << "the line is not marked sent";
}

// The last two arguments before the mask in KitchenLine are the ordered and the already sent
// quantity, in thousandths. The row carries the difference: Frytki gives 1000 - 3000 = -2000. The
// mask 0x3 covers 0x1 and 0x2 but not Piwo's 0x4.
TEST_F(KitchenWebServer, TheKitchenSendInWebPresentation) {
  KitchenDisplay(true, kKitchenPresentationWeb);
  IniFileCall(2, "Gastro", "KuchniaDrukarki", "%d", 0x3);
  // Reset after the mask is changed, so the send starts from the new settings.
  KitchenWebGlobal().Reset();
  std::vector<OrderItemRecord> lines = {
      KitchenLine("Zupa", 1000, 0, 0x1), KitchenLine("Schabowy", 2000, 0, 0x2),
      KitchenLine("Piwo", 1000, 0, 0x4),   // a printer this terminal does not serve
      KitchenLine("Frytki", 1000, 3000, 0x1),  // a reduction: 2 less than sent
  };
  OrderItemRecord* lists[3] = {lines.data(), nullptr, nullptr};
  const int counts[3] = {4, 0, 0};
  EXPECT_EQ(SendItemsToKitchenTerminal(lists, counts, 1, 7, 0, 42, 4242, 0, 0xFFF, ""), 0);
  EXPECT_EQ(SendKitchenMessageToTerminal(1, 7, 0, 42, 0x1, "Szybko prosz\x91!"), 0);
  // A message is a row with quantity 0, no name and its text in uwagi. Joining both columns lets
  // one query show goods and messages alike.
  EXPECT_EQ(Query("SELECT GROUP_CONCAT(CONCAT(nazwa_towaru, uwagi, ':', ilosc_zlecona_kuchni, ':', drukarki_kuchenne) "
                  "ORDER BY id) FROM Produkty"),
            "Zupa:1000:1,Schabowy:2000:2,Frytki:-2000:1,Szybko proszę!:0:1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Zamowienia WHERE nrzamowienia = 42 AND Ident_dok = 4242"), "1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Zamowienia"), "2") << "the message has an order row of its own";
  for (int i : {0, 1, 3}) EXPECT_EQ(+lines[static_cast<size_t>(i)].IloscKuchnia, +lines[static_cast<size_t>(i)].Ilosc);
  // The line is marked as told although no row was written; otherwise it would stay pending here
  // for ever.
  EXPECT_EQ(+lines[2].IloscKuchnia, 1000) << "none of its printers served: nothing to tell";
  EXPECT_TRUE(KitchenRecords().empty()) << "nothing in the kitchen register";
}

// The steps build on each other: the connection test and the empty-password run must leave the
// stored configuration alone, because the real creation after them needs it to reach the server.
TEST_F(KitchenWebServer, TheDialogTestsCreatesAndLoadsTheDemo) {
  // F2 on the configured server, then with a wrong password.
  HostTestSetDialogScript("click 16394\nend 20482\n");
  ConfigureKitchenWeb();
  EXPECT_TRUE(AnyBoxHas("Konfiguracja bazy danych poprawna!")) << HostTestDialogFailures(1);
  // The two counts are joined as text, so "00" means that both tables are empty.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Produkty") + Query("SELECT COUNT(*) FROM Zamowienia"), "00")
      << "the test leaves no rows";
  HostTestClearBoxes(0);
  HostTestSetDialogScript("set 16685 \"wrong\"\nclick 16394\nend 20482\n");
  ConfigureKitchenWeb();
  EXPECT_TRUE(AnyBoxHas("Wystąpiły problemy podczas testowania połączenia z bazą danych!"));
  EXPECT_EQ(FieldText(KitchenWebGlobal().config.password), server_->password) << "cancel kept the stored one";

  // F10 with an empty password asks to complete the fields and runs again.
  HostTestClearBoxes(0);
  HostTestMySqlScriptLog(1);
  HostTestSetDialogScript("set 16685 \"\"\nclick 16392\nend 20482\n");
  ConfigureKitchenWeb();
  EXPECT_TRUE(AnyBoxHas("Aby uruchomić kreatora bazy danych proszę uzupełnić konfigurację."));
  EXPECT_EQ(std::string(HostTestMySqlScriptLog(1)), "");

  // F10 for real: the script makes the tables anew in a database of that name.
  ASSERT_EQ(Sql("DROP TABLE Produkty; DROP TABLE Zamowienia"), 0);
  HostTestClearBoxes(0);
  // Answers the question asked before the database is made anew, which has to be queued before the
  // dialog runs.
  HostTestQueueAnswer(0x5009);
  HostTestSetDialogScript("click 16392\n");
  ConfigureKitchenWeb();
  EXPECT_NE(std::string(HostTestMySqlScriptLog(1)).find("127.0.0.1:" + std::to_string(server_->port) + "/" + database_),
            std::string::npos);
  EXPECT_TRUE(AnyBoxHas("Baza danych kuchni WWW została utworzona.")) << (BoxTexts().empty() ? "" : BoxTexts().back());
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()"), "2");
  EXPECT_EQ(+StoredRecord().schemaVersion, 2);

  // "Konf. demo": the demonstration server's fields; F10 (its button hidden
  // there) then only saves.
  IniFileCall(2, "KuchniaWWW", "DemoSerwer", "%s", "127.0.0.2");
  HostTestClearBoxes(0);
  HostTestSetDialogScript("click 16389\nexpect-state 16392 2048 1\nexpect-state 16391 2048 0\nend 16392\n");
  ConfigureKitchenWeb();
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_TRUE(AnyBoxHas("Ustawiono konfigurację demonstracyjną."));
  // With the demonstration server in the fields nothing is created, so the warning that all
  // contents will be lost must not appear, and the script log stays empty.
  EXPECT_FALSE(AnyBoxHas("CAŁA ZAWARTOŚĆ ZOSTANIE UTRACONA"));
  EXPECT_EQ(std::string(HostTestMySqlScriptLog(1)), "");
  const KitchenWebConfigRecord stored = StoredRecord();
  EXPECT_EQ(FieldText(stored.server), "127.0.0.2");
  EXPECT_EQ(FieldText(stored.companyId), "firma") << "the company stays";
  EXPECT_EQ(+stored.port, 3306);
}

// The program folder and TMPDIR are both pointed into the test's folder: the first supplies a
// script with an unclosed bracket, the second makes a left-over file easy to notice, since nothing
// else should be there.
TEST_F(KitchenWebServer, ABrokenScriptIsToldAndItsOptionFileRemoved) {
  // A program folder of the test's own holding a broken kuchnia.sql.
  const std::filesystem::path program = folder_ / "program";
  std::filesystem::create_directories(program);
  std::ofstream(program / "kuchnia.sql") << "CREATE TABLE Zamowienia (id INT;\n";
  setenv("ORVANTA_PROGRAM_FOLDER", program.c_str(), 1);
  // The option file goes to the temporary folder: one of the test's own.
  const std::filesystem::path temporary = folder_ / "tmp";
  std::filesystem::create_directories(temporary);
  const char* savedTmp = std::getenv("TMPDIR");
  // Copied before setenv replaces the variable, because the pointer from getenv may no longer be
  // valid afterwards.
  const std::string kept = savedTmp ? savedTmp : "";
  setenv("TMPDIR", temporary.c_str(), 1);
  HostTestQueueAnswer(0x5009);
  HostTestSetDialogScript("click 16392\n");
  ConfigureKitchenWeb();
  // Both variables are put back before the checks, so later tests find the real folders whatever
  // the outcome here.
  unsetenv("ORVANTA_PROGRAM_FOLDER");
  if (savedTmp)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_TRUE(AnyBoxHas("Nie udało się utworzyć bazy danych z pliku kuchnia.sql (kod 1)."))
      << (BoxTexts().empty() ? "" : BoxTexts().back());
  EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the password's option file is gone";
  // The broken statement fails before any table is touched, so the two made by SetUp are still
  // there.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()"), "2")
      << "the tables from before stay";
  EXPECT_EQ(+StoredRecord().mark, kKitchenWebConfigMark) << "saved as after any other answer";
}

}  // namespace
}  // namespace mesora
