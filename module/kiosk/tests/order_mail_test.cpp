// The kiosk's order e-mail against a small SMTP peer on loopback (python3
// sockets, one message kept per file before the peer accepts it): the
// template's fields, the built-in body, a refused login and a server that
// is not there keeping the order unmarked, and the export file alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "hostapi/host_slots.h"
#include "platform/process.h"
#include "module/orders/rachunki.h"
#include "module/kiosk/order_mail.h"
#include "module/orders/zamowienie.h"
#include "module/kiosk/tests/web_peer.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {
namespace {

// Accepts one login password (argv[2]); keeps each message as mail-N.eml.
constexpr const char* kSmtp = R"(
import base64, os, socket, sys
folder, password = sys.argv[1], sys.argv[2]
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
n = 0
while True:
    c, _ = s.accept(); f = c.makefile('rb'); say = lambda t: c.sendall((t + '\r\n').encode())
    say('220 peer')
    while True:
        line = f.readline()
        if not line: break
        cmd = line.decode(errors='replace').strip()
        up = cmd.upper()
        if up.startswith('EHLO'): say('250-peer'); say('250 AUTH PLAIN')
        elif up.startswith('AUTH PLAIN'):
            parts = cmd.split(' ')
            token = parts[2] if len(parts) > 2 else None
            if token is None:
                say('334 '); token = f.readline().decode().strip()
            given = base64.b64decode(token).split(b'\0')[-1].decode()
            say('235 ok' if given == password else '535 refused')
        elif up.startswith('MAIL') or up.startswith('RCPT') or up.startswith('RSET') or up.startswith('NOOP'): say('250 ok')
        elif up == 'DATA':
            say('354 go'); data = b''
            while True:
                l = f.readline()
                if not l or l in (b'.\r\n', b'.\n'): break
                data += l
            n += 1
            tmp = os.path.join(folder, 'mail.tmp'); open(tmp, 'wb').write(data)
            os.rename(tmp, os.path.join(folder, 'mail-%d.eml' % n)); say('250 kept')
        elif up == 'QUIT': say('221 bye'); break
        else: say('502 no')
    c.close()
)";

// Starts an SMTP peer for each test and builds a two-line order in plain arrays. The order refers
// to those arrays instead of holding the lines, so a test can change counts_ after SetUp and the
// next export sees it.
class OrderMailTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    // The peer writes into this folder but does not create it, so it has to exist before a message
    // arrives.
    std::filesystem::create_directories(folder_ / "mails");
    peer_ = std::make_unique<PythonPeer>(folder_, "smtp.py", kSmtp,
                                         std::vector<std::string>{(folder_ / "mails").string(), "tajne-haslo"});
    // The peer binds to port 0 and prints the port the system gave it. Without that number the
    // settings below would point nowhere, so setup stops here.
    ASSERT_GT(peer_->port(), 0);
    settings_.port = peer_->port();
    std::strcpy(settings_.recipient, "biuro@example.com");
    std::strcpy(settings_.password, "tajne-haslo");
    std::strcpy(settings_.exportFolder, (folder_ / "eksport").c_str());
    // Quantities are in thousandths and prices in ten-thousandths: 2000 is 2.000 pieces and 12 *
    // 10000 is 12.00, which the export turns into a line value of 24.00.
    lines_[0] = Line("Zupa", 5, 2000, 12 * 10000.0);
    lines_[1] = Line("Kotlet", 6, 1000, 30 * 10000.0);
    lists_[0] = lines_;
    // Only the first list has lines; the other three stay null with a count of 0.
    counts_[0] = 2;
    order_.lists = lists_;
    order_.counts = counts_;
    order_.orderNumber = 7;
    order_.identDok = 0x1234;
    order_.table = 3;
  }
  void TearDown() override {
    // The peer writes into the test's folder, so it is ended before the base class finishes with
    // that folder.
    peer_.reset();
    OrderFolderTest::TearDown();
  }
  // Messages are numbered from 1 in the order the peer accepts them. The peer renames the finished
  // file before it answers, so after a successful send the text is complete. A missing file reads
  // as an empty string, so a check that some text is absent means something only beside one that
  // finds text.
  std::string Mail(int n) const {
    std::ifstream in(folder_ / "mails" / ("mail-" + std::to_string(n) + ".eml"));
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }
  // The name carries the order number as four decimal digits and the document ident as eight
  // hexadecimal ones: 7 and 0x1234 give nr0007 and id00001234.
  std::filesystem::path ExportFile() const { return folder_ / "eksport" / "nr0007_id00001234kiosk.csv"; }
  std::unique_ptr<PythonPeer> peer_;
  KioskMailSettings settings_;
  OrderItemRecord lines_[2]{};
  OrderItemRecord* lists_[4] = {};
  int counts_[4] = {};
  KioskMailOrder order_;
};

TEST_F(OrderMailTest, TemplateFields) {
  // The space and the Polish letter check the link's encoding: the letter goes out as its two
  // UTF-8 bytes, %C5%9A. The & in the tax number must become %26, or it would start a new
  // parameter.
  std::strcpy(settings_.companySymbol, "Bar Ś");
  std::strcpy(settings_.companyTaxId, "526&1");
  // IdZam prints the order number padded to four digits but depends on the ident: with ident 0 it
  // is empty. NrZam is not padded and is empty for number 0. Both bring their own "; ", so an
  // empty field leaves no stray separator in the text.
  struct Case {
    int number, ident;
    const char* name;
    const char* value;
  } cases[] = {{7, 5, "IdZam", "IdZam=0007; "},
               {7, 0, "IdZam", ""},
               {12, 5, "NrZam", "NrZam=12; "},
               {0, 5, "NrZam", ""},
               {7, 5, "Stolik", "3"},
               {7, 5, "Inne", ""},
               {7, 5, "LinkUrl", "https://www.mesora.pl/user/get_program.php?symboll=Bar%20%C5%9A&nipu=526%261"}};
  for (const auto& c : cases) {
    order_.orderNumber = c.number;
    order_.identDok = c.ident;
    EXPECT_EQ(ExpandKioskTemplateFields(order_, settings_, c.name), c.value) << c.name;
  }
  order_.orderNumber = 7;
  // The unknown field vanishes, while an opening mark without its end stays as typed. IdZam is
  // filled because the last case above left the ident at 5.
  EXPECT_EQ(ExpandKioskTemplate(order_, settings_, "Stolik $[Stolik]$, $[IdZam]$$[Nic]$koniec $[NrZam"),
            "Stolik 3, IdZam=0007; koniec $[NrZam");
}

TEST_F(OrderMailTest, OrderIsSentWithTheTemplateAndTheExportFileAndMarked) {
  const auto eml = folder_ / "SZABLON_KIOSK.eml";
  std::ofstream(eml) << "Stolik $[Stolik]$ $[IdZam]$\n";
  uint32_t status = 0;
  ASSERT_EQ(ExportKioskOrderMail(order_, settings_, eml.c_str(), &status), 0);
  EXPECT_EQ(status, kOrderMailed);
  const std::string mail = Mail(1);
  // The subject goes out as a base64 encoded word in UTF-8, since a mail header takes plain ASCII
  // only.
  EXPECT_NE(mail.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(mail.find("Stolik 3 IdZam=3D0007;"), std::string::npos);  // quoted-printable
  // The settings leave the archive kind at its default, so the attachment is the zip and not the
  // bare csv.
  EXPECT_NE(mail.find("nr0007_id00001234kiosk.zip"), std::string::npos);
  // The login password belongs to the SMTP dialogue only and must not turn up in the message.
  EXPECT_EQ(mail.find("tajne-haslo"), std::string::npos);
  std::ifstream in(ExportFile());
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  // getline removes the line feed, so the remaining carriage return shows that the rows end in CR
  // LF.
  EXPECT_EQ(header, "Symbol;Nazwa;Ilosc;Jm;CenaBrutto;WartoscBrutto\r");
  // The empty unit still keeps its place between two separators, so the price columns do not move.
  EXPECT_EQ(first, "Zupa;Zupa;2.000;;12.00;24.00\r");

  // No template: the built-in text.
  status = 0;
  // A missing template is not an error: the order is still sent and the call returns 0.
  ASSERT_EQ(ExportKioskOrderMail(order_, settings_, (folder_ / "none.eml").c_str(), &status), 0);
  EXPECT_NE(Mail(2).find("Niniejsza wiadomo"), std::string::npos);
}

TEST_F(OrderMailTest, FailedSendKeepsTheOrderUnmarked) {
  struct Case {
    const char* what;
    const char* password;
    // 0 keeps the peer's own port; 1 stands for a server that is not there.
    int port;
  } cases[] = {{"login refused", "zle", 0}, {"no server", "tajne-haslo", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KioskMailSettings s = settings_;
    std::strcpy(s.password, c.password);
    if (c.port) s.port = c.port;
    // The status starts with other bits set, so the check shows that a failed send neither adds
    // the mailed flag nor disturbs what was there.
    uint32_t status = 0x5;
    EXPECT_EQ(ExportKioskOrderMail(order_, s, nullptr, &status), kMailSendFailed);
    EXPECT_EQ(status, 0x5u);
    // The export file is written before the mail is attempted, so it remains when the send fails.
    EXPECT_TRUE(std::filesystem::exists(ExportFile()));
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "mails" / "mail-1.eml"));
}

TEST_F(OrderMailTest, NothingToSendAndTheExportFileAlone) {
  uint32_t status = 0;
  // An order without lines counts as success but leaves no trace: no file, no mail and no mark.
  counts_[0] = 0;
  EXPECT_EQ(ExportKioskOrderMail(order_, settings_, nullptr, &status), 0);
  EXPECT_EQ(status, 0u);
  EXPECT_FALSE(std::filesystem::exists(ExportFile()));
  counts_[0] = 2;
  // Archive kind 0 means the export file alone. The order is still marked, so kOrderMailed also
  // covers orders for which no message was sent.
  settings_.archiveKind = 0;
  EXPECT_EQ(ExportKioskOrderMail(order_, settings_, nullptr, &status), 0);
  EXPECT_EQ(status, kOrderMailed);
  EXPECT_TRUE(std::filesystem::exists(ExportFile()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "mails" / "mail-1.eml"));
}

TEST_F(OrderMailTest, SettingsFromTheIniFileWithDefaults) {
  KioskMailSettings s;
  EXPECT_EQ(LoadKioskMailSettings((folder_ / "brak.ini").c_str(), &s), -2);
  const auto ini = folder_ / "zk.ini";
  std::ofstream(ini) << "[Poczta]\nSerwer=smtp.example.com\nPort=587\nArchiwum=0\n";
  ASSERT_EQ(LoadKioskMailSettings(ini.c_str(), &s), 0);
  EXPECT_STREQ(s.server, "smtp.example.com");
  // The unary plus hands the macro a promoted copy, so it does not bind a reference to the
  // record's field.
  EXPECT_EQ(+s.port, 587);
  EXPECT_EQ(+s.archiveKind, 0);
  // The INI file has no sender key, so the default stays; keys that are absent do not clear a
  // setting.
  EXPECT_STREQ(s.sender, "kiosk@localhost");
}

TEST_F(OrderMailTest, FinishedKioskOrderWithTheStationsSettings) {
  const std::filesystem::path station = HostIniFolder();
  // The test writes zk.ini into the station's folder, so it stops unless that path begins with its
  // own temporary folder.
  ASSERT_EQ(station.string().rfind(folder_.string(), 0), 0u) << station;  // the test's own folder
  CZamowienie w;
  Put(w, 0, {lines_[0], lines_[1]});
  w.orderNumber = 7;
  w.Ident_dok = 0x1234;
  // The mailed mark goes into this shared header, not into the window, so it is cleared first; a
  // flag left from before would make the later check pass by itself.
  std::memset(CRachunki::Current(), 0, sizeof(OrderHeaderRecord));
  EXPECT_EQ(SendKioskOrderMail(w), -2);  // no "zk.ini"
  std::ofstream(station / "zk.ini") << "[Poczta]\nSerwer=127.0.0.1\nPort=" << peer_->port()
                                    << "\nOdbiorca=biuro@example.com\nHaslo=tajne-haslo\n";
  EXPECT_EQ(SendKioskOrderMail(w), 0);
  EXPECT_NE(CRachunki::Current()->StatusZam & kOrderMailed, 0u);
  EXPECT_NE(Mail(1).find("Niniejsza wiadomo"), std::string::npos);
  // The INI file names no export folder, so the file lands in "eksport" under the station's
  // folder.
  EXPECT_TRUE(std::filesystem::exists(station / "eksport" / "nr0007_id00001234kiosk.csv"));
}

// The export file goes packed, with the archive's password: ".zip" by
// default, ".7z" for kind 2; the archive opens with its password only.
TEST_F(OrderMailTest, TheExportFileGoesPackedWithThePassword) {
  struct Case {
    uint16_t kind;
    const char* extension;
  } cases[] = {{1, ".zip"}, {2, ".7z"}};
  // 7-Zip checks both (the zip's AES is beyond unzip).
  const char* tester = "/usr/bin/7zz";
  // The peer goes on counting over both cases, so the second archive arrives as mail-2.
  int mails = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    // The skip leaves the whole test, not just this case, when the checking program is not
    // installed.
    if (::access(tester, X_OK) != 0) GTEST_SKIP() << tester << " missing";
    KioskMailSettings s = settings_;
    s.archiveKind = c.kind;
    std::strcpy(s.archivePassword, "archiwum-7");
    uint32_t status = 0;
    ASSERT_EQ(ExportKioskOrderMail(order_, s, nullptr, &status), 0);
    const std::string mail = Mail(++mails);
    const std::string archive = (folder_ / "eksport" / (std::string("nr0007_id00001234kiosk") + c.extension)).string();
    EXPECT_NE(mail.find(std::filesystem::path(archive).filename().string()), std::string::npos);
    EXPECT_EQ(mail.find("archiwum-7"), std::string::npos);
    // Runs the archive test and gives back the program's exit code, which is 0 when the archive
    // opens with the given password. wait is needed for that, and "--" keeps the path from being
    // read as a switch.
    auto test = [&](const char* password) {
      platform::ProcessOptions wait;
      wait.wait = true;
      const std::string p = std::string("-p") + password;
      return platform::StartProcess(tester, {"7zz", "t", "-bso0", "-bse0", p, "--", archive}, wait);
    };
    EXPECT_EQ(test("archiwum-7"), 0);
    // An archive without encryption would pass the check above with any password; the refusal of a
    // wrong one shows that it is protected.
    EXPECT_NE(test("zle"), 0);
    // The temporary archive must be gone once the final name exists.
    EXPECT_FALSE(std::filesystem::exists(archive + (c.kind == 2 ? ".tmp.7z" : ".tmp.zip")));
  }
}

// The export file is laid out by the field configuration; a configuration
// naming a field the host does not know writes nothing and sends nothing.
TEST_F(OrderMailTest, TheFieldConfigurationLaysOutTheExportFile) {
  const auto ini = folder_ / "zk.ini";
  std::strcpy(settings_.fieldConfig, ini.c_str());
  settings_.archiveKind = 0;
  // Pola picks the columns and their order, and Naglowek=0 drops the heading row. The temporary
  // stream closes at the end of the statement, so the file is complete before the export reads it.
  std::ofstream(ini) << "[Eksport1859]\nPola=Nazwa, Ilosc\nSeparator=|\nNaglowek=0\n";
  uint32_t status = 0;
  ASSERT_EQ(ExportKioskOrderMail(order_, settings_, nullptr, &status), 0);
  std::ifstream in(ExportFile(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "Zupa|2.000\r\nKotlet|1.000\r\n");
  // Removes the good file, so that the checks below show that the refused configuration wrote
  // nothing.
  std::filesystem::remove(ExportFile());
  std::ofstream(ini) << "[Eksport1859]\nPola=Nazwa,Bzdura\n";
  status = 0;
  EXPECT_EQ(ExportKioskOrderMail(order_, settings_, nullptr, &status), kMailExportFailed);
  EXPECT_EQ(status, 0u);
  EXPECT_FALSE(std::filesystem::exists(ExportFile()));
  EXPECT_FALSE(std::filesystem::exists(ExportFile().string() + ".tmp"));
}

// The template's text is read in its character set and sent as UTF-8; a
// template that does not read as its set gives the built-in text.
TEST_F(OrderMailTest, TheTemplateIsReadInItsCharacterSet) {
  const auto eml = folder_ / "SZABLON_KIOSK.eml";
  struct Case {
    const char* charset;
    const char* bytes;
    const char* expected;  // in the quoted-printable body
  } cases[] = {
      {"windows-1250", "Zam\xF3wienie \xB9 $[Stolik]$\n", "Zam=C3=B3wienie =C4=85 3"},
      {"UTF-8", "Zam\xF3wienie\n", "Niniejsza wiadomo"},
      {"nie-ma-takiego", "Zam\n", "Niniejsza wiadomo"},
  };
  int mails = 0;
  // In windows-1250 the byte F3 is ó and B9 is ą, which become C3 B3 and C4 85 in UTF-8. Read as
  // UTF-8, F3 would need continuation bytes but is followed by "w", so that template is rejected.
  // An unknown character set ends the same way, and the order is still sent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    // Binary mode keeps the bytes exactly as listed, and opening the file truncates what the
    // previous case wrote.
    std::ofstream(eml, std::ios::binary) << c.bytes;
    KioskMailSettings s = settings_;
    std::strcpy(s.templateCharset, c.charset);
    uint32_t status = 0;
    ASSERT_EQ(ExportKioskOrderMail(order_, s, eml.c_str(), &status), 0);
    EXPECT_NE(Mail(++mails).find(c.expected), std::string::npos) << Mail(mails);
  }
}

}  // namespace
}  // namespace mesora::test
