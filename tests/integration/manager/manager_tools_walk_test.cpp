// The manager's tools (31915) in the host program with the real module on
// the demo restaurant: each button whose job shows itself is pressed and
// shows it (its question, its dialog, its result). F4 moves the stock of
// the stored documents that moved none, F5 prints the fiscal printer's
// periodic reports, F8 opens the drawer of the fiscal printer, F10 writes the configuration archive and F12 lists the product
// groups for renaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "demo_copy.h"
#include "tests/support/hotel_web_peer.h"
#include "walk_peers.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

TEST(ManagerToolsWalk, EachButtonShowsItsJob) {
  // Back on the start screen, Anna opens table 7: its new order's number.
  const std::string nextOrder = "click 0x5002\nkey Esc\npad 1111\npad 7\nmenu \"Stolik - zamówienie\"\n"
                                "expect-text 16675 \"\\x01c\\x01Stolik 7\\n#";
  const struct {
    const char* button;
    std::string steps;  // after the tools opened
    const char* shown;  // in the host program's output ("" none)
  } cases[] = {
      {"F2 Raport fiskalny dobowy", "click 16801\n", "Czy wydrukować raport fiskalny dobowy?"},
      {"F3 Fiskalizacja zbiorcza",
       "click 16802\nexpect-text 0 \"Fiskalizacja niezafiskalizowanych paragonów\"\nend 0x5002\n", ""},
      {"F6 Impreza do realizacji", "click 16805\nexpect-text 0 \"Lista imprez\"\nend 0x5002\n", ""},
      {"Shift+F6 Kalkulacja do realizacji",
       "click 16806\nexpect-text 0 \"Kalkulacja(zamówienie) z okresu\"\nend 0x5002\n",
       "Funkcja umożliwia przeniesienie kalkulacji\nznajdującej się w tabeli zamówień programu:"},
      {"F7 Usuwanie rachunków zamkniętych",
       "click 16807\nexpect-text 0 \"Wprowadź datę okresu usuwania\"\nend 0x5002\n", ""},
      {"F9 Serwisowe odtworzenie rachunków", "click 16809\n", "Ilość odtworzonych rachunków otwartych: 0"},
      // The order numbering starts again: the next order is #0001, not #0013.
      {"F11 Zeruj numerator zamówień", "click 16811\n" + nextOrder + "0001\"\nkey Esc\n", ""},
      {"(without F11)", nextOrder + "0013\"\nkey Esc\n", ""},
      {"Wyjście", "png manager-tools.png\nclick 0x5002\nexpect-text 0 \"Mesora - Restauracja\"\n", ""},
  };
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    DemoCopy demo("mesora-manager-tools-");
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << c.steps;
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    itest::KeepPictures(demo, "report-screens");
  }
}

// F8 "Otworz szufladę": the drawer hangs on the station's fiscal printer,
// which counts its openings; a printer that does not answer is told in a
// box, and a station without a fiscal printer has no drawer to open.
TEST(ManagerToolsWalk, F8OpensTheDrawerOfTheFiscalPrinter) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  enum Printer { kAnswering, kMissing, kNone };
  const struct {
    const char* name;
    Printer printer;
    bool box;  // "Nie można otworzyć szuflady." shown
  } cases[] = {
      {"the simulator on COM1", kAnswering, false},
      {"COM1 leads nowhere", kMissing, true},
      {"no fiscal printer", kNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCopy demo("mesora-manager-drawer-");
    ASSERT_TRUE(demo.Make("manager"));
    const std::string memory = (demo.Top() / "fiscal.mem").string();
    const std::string pty = (demo.Top() / "fiscal.pty").string();
    std::unique_ptr<itest::FiscalPrinterProgram> fiscal;
    std::string environment;
    if (c.printer == kAnswering) {
      fiscal = std::make_unique<itest::FiscalPrinterProgram>(memory, pty);
      ASSERT_TRUE(fiscal->Ready());
      environment = "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1";
    } else if (c.printer == kMissing) {
      environment = "ORVANTA_COM1='" + (demo.Top() / "no-such-port").string() + "' ORVANTA_FISCAL_COM=1";
    }
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << "click 16808\nkey F8\nexpect-text 0 \"Funkcje menadżera\"\n";
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), environment,
        "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Nie można otworzyć szuflady.") != std::string::npos, c.box) << r.output;
    if (c.printer == kAnswering) {
      // The button and its key: two openings.
      const std::string fiscalMemory = ReadText(memory);
      EXPECT_NE(fiscalMemory.find("drawer 2\n"), std::string::npos) << fiscalMemory;
    }
  }
}

// F10 "Archiwum konfiguracji": a zip of the station's configuration (its
// configuration records and INI files) in the data folder's ARCHIWUM_KONFIGURACJI, and
// a box that says where; a folder that cannot be made is told, and no
// archive is left.
TEST(ManagerToolsWalk, F10WritesTheConfigurationArchive) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  const struct {
    const char* name;
    bool blocked;  // the archives' folder is a file
    const char* shown;
  } cases[] = {
      {"written", false, "Zapisano archiwum konfiguracji:\n"},
      {"the folder taken by a file", true, "Nie udało się zapisać archiwum konfiguracji.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCopy demo("mesora-manager-archive-");
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path archives = fs::path(demo.Data()) / "ARCHIWUM_KONFIGURACJI";
    if (c.blocked) std::ofstream(archives) << "not a folder\n";
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << "click 16810\nexpect-text 0 \"Funkcje menadżera\"\n";
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    if (c.blocked) {
      EXPECT_EQ(ReadText(archives), "not a folder\n");
      continue;
    }
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(archives)) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].filename().string().rfind("konfiguracja-", 0), 0u) << made[0];
    EXPECT_EQ(made[0].extension(), ".zip");
    EXPECT_NE(r.output.find(made[0].string()), std::string::npos) << r.output;
    // The zip's headers name what it holds: the host's INI file, the
    // printers' defaults and the configuration records.
    const std::string zip = ReadText(made[0]);
    EXPECT_EQ(zip.rfind("PK\x03\x04", 0), 0u);
    for (const char* name : {"Lodrik.INI", "DrukDef.ini", "CONFIG/REC"})
      EXPECT_NE(zip.find(name), std::string::npos) << name;
  }
}

// Whether some file of the folder (at any depth) holds the bytes.
bool SomeFileHolds(const fs::path& folder, const std::string& bytes) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && ReadText(e.path()).find(bytes) != std::string::npos) return true;
  return false;
}

// F12 "Grupy towarowe": the named groups in their order; OK on one asks its
// name (the old one shown) and stores it, and the list comes again until
// Esc. An empty name is refused and the group keeps its name.
TEST(ManagerToolsWalk, F12RenamesAProductGroup) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  const struct {
    const char* name;
    const char* typed;
    const char* stored;  // the first group's name afterwards
    bool refused;        // "Nazwa grupy nie może być pusta." shown
  } cases[] = {
      {"renamed", "Zupy domowe", "Zupy domowe", false},
      {"empty name", "", "Zupy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCopy demo("mesora-manager-groups-");
    ASSERT_TRUE(demo.Make("manager"));
    const fs::path script = demo.Top() / "walk.txt";
    // 17920 the list, 17937 the name's field, 20481 OK.
    std::ofstream(script) << prefix
                          << "click 16812\n"
                             "expect-text 0 \"Grupy towarowe\"\n"
                             "expect-value 17920 0\n"
                             "png product-groups.png\n"
                             "click 20481\n"
                             "expect-text 0 \"Nazwa grupy nr 1\"\n"
                             "expect-text 17937 \"Zupy\"\n"
                             "set 17937 \""
                          << c.typed
                          << "\"\n"
                             "click 20481\n"
                             "expect-text 0 \"Grupy towarowe\"\n"
                             "key Esc\n"
                             "expect-text 0 \"Funkcje menadżera\"\n";
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), "", "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Nazwa grupy nie może być pusta.") != std::string::npos, c.refused) << r.output;
    // The group table holds the name with its end.
    EXPECT_TRUE(SomeFileHolds(demo.Data(), std::string(c.stored) + '\0')) << c.stored;
    if (!c.refused) EXPECT_FALSE(SomeFileHolds(demo.Data(), std::string("Zupy") + '\0')) << "the old name stays";
    itest::KeepPictures(demo, "report-screens");
  }
}

// The stock movement files (".MAG") of the data folder, at any depth.
std::vector<fs::path> MovementFiles(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().extension() == ".MAG" && e.path().filename() != "KOREKTY.MAG") found.push_back(e.path());
  return found;
}

// F4 "Aktualizuj stany magazynowe": table 5's bill paid in cash leaves a
// receipt whose lines moved the stock. A receipt whose movements are gone
// (sold on a station that keeps stock as it is, a write-off lost) gets
// them again, the same; one that has them is not moved twice; movements
// that cannot be written are told in a box.
TEST(ManagerToolsWalk, F4MovesTheStockOfDocumentsThatMovedNone) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  enum Before { kKept, kRemoved, kBlocked };
  const struct {
    const char* name;
    Before before;
  } cases[] = {
      {"movements kept", kKept},
      {"movements removed", kRemoved},
      {"movements cannot be written", kBlocked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCopy demo("mesora-manager-stock-");
    ASSERT_TRUE(demo.Make("manager"));
    const std::string memory = (demo.Top() / "fiscal.mem").string();
    const std::string pty = (demo.Top() / "fiscal.pty").string();
    itest::FiscalPrinterProgram fiscal(memory, pty);
    ASSERT_TRUE(fiscal.Ready());
    const std::string environment = "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1";
    const itest::CommandRun sold = demo.RunWith(environment, "order-paid-in-cash.txt");
    ASSERT_EQ(sold.exitCode, 0) << sold.output;
    const std::vector<fs::path> moved = MovementFiles(demo.Data());
    ASSERT_EQ(moved.size(), 1u) << "the receipt's movements";
    const std::string movements = ReadText(moved[0]);
    ASSERT_FALSE(movements.empty());
    if (c.before != kKept) fs::remove(moved[0]);
    // The register's lock table taken by a folder: the file cannot be written.
    const fs::path lockTable = moved[0].string() + ".LCK";
    if (c.before == kBlocked) {
      fs::remove(lockTable);
      fs::create_directory(lockTable);
    }

    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << "click 16803\nexpect-text 0 \"Funkcje menadżera\"\n";
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), environment,
        "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const bool told = r.output.find("Nie udało się zapisać ruchów magazynowych dokumentu PAR ") != std::string::npos;
    EXPECT_EQ(told, c.before == kBlocked) << r.output;
    if (c.before == kBlocked) {
      EXPECT_TRUE(MovementFiles(demo.Data()).empty()) << "nothing half-written";
      continue;
    }
    EXPECT_EQ(MovementFiles(demo.Data()).size(), 1u);
    EXPECT_EQ(ReadText(moved[0]), movements) << "the lines' movements, once";
  }
}

// F5 "Raporty drukarki fiskalnej": the periodic reports of the fiscal
// printer, by days or by daily report numbers, over the daily reports its
// memory holds (22 and 24 December). A span that runs backwards is said
// and asked again; a printer that does not answer is told in a box.
TEST(ManagerToolsWalk, F5PrintsThePeriodicReportsOfTheFiscalPrinter) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  // 17920 the list, 17969 and 17971 the form's bounds, 20481 OK.
  auto report = [](int row, const char* title, const char* from, const char* to) {
    return "choose 17920 " + std::to_string(row) + "\nclick 20481\nexpect-text 0 \"" + title + "\"\nset 17969 \"" +
           from + "\"\nset 17971 \"" + to + "\"\nclick 20481\n";
  };
  const char* kDays = "Raport okresowy według dat";
  const char* kNumbers = "Raport okresowy według numerów raportów dobowych";
  const struct {
    const char* name;
    bool answering;
    std::string steps;   // in the list
    const char* shown;   // in the host program's output ("" none)
    const char* printed;  // the periodic report's first line ("" none)
  } cases[] = {
      {"by days", true, report(0, kDays, "26.12.22", "26.12.23"), "", "P D 20261222 20261223 1 1 1000"},
      {"by numbers", true, report(1, kNumbers, "1", "2"), "", "P N 1 2 2 3 3500"},
      {"backwards, then right", true,
       report(1, kNumbers, "2", "1") + "expect-text 17969 \"2\"\nset 17969 \"1\"\nclick 20481\n",
       "Początek okresu nie może być późniejszy niż jego koniec.", "P N 1 1 1 1 1000"},
      {"not a day", true, report(0, kDays, "26.13.01", "26.12.24") + "key Esc\n", "Podaj daty w postaci RR.MM.DD",
       ""},
      {"no printer on the port", false, report(1, kNumbers, "1", "2"), "Raport okresowy nie został wydrukowany.\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoCopy demo("mesora-manager-fiscal-reports-");
    ASSERT_TRUE(demo.Make("manager"));
    const std::string memory = (demo.Top() / "fiscal.mem").string();
    const std::string pty = (demo.Top() / "fiscal.pty").string();
    const std::string printouts = (demo.Top() / "printouts.txt").string();
    std::ofstream(memory) << "receipts 3\ndaily 2\nday 1 20261222 1 1000\nday 2 20261224 2 2500\n";
    std::string environment = "ORVANTA_COM1='" + (demo.Top() / "no-such-port").string() + "' ORVANTA_FISCAL_COM=1";
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << "click 16804\nexpect-text 0 \"Raporty drukarki fiskalnej\"\n" << c.steps
                          << "expect-text 0 \"Raporty drukarki fiskalnej\"\nkey Esc\n"
                             "expect-text 0 \"Funkcje menadżera\"\n";
    itest::CommandRun r;
    {
      std::unique_ptr<itest::FiscalPrinterProgram> fiscal;
      if (c.answering) {
        fiscal = std::make_unique<itest::FiscalPrinterProgram>(memory, pty, printouts);
        ASSERT_TRUE(fiscal->Ready());
        environment = "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1";
      }
      r = itest::RunHostIn(demo.Data(), environment,
                           "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    }
    EXPECT_EQ(r.exitCode, 0) << r.output;
    if (*c.shown) EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    const std::string out = c.answering ? ReadText(printouts) : std::string();
    EXPECT_EQ(out.find("P "), *c.printed ? out.find(c.printed) : std::string::npos) << out;
    if (*c.printed) EXPECT_NE(out.find(c.printed), std::string::npos) << out;
  }
}

// Ctrl+F2 "Wyślij faktury do KSeF" and Ctrl+F3 "Pobierz UPO z KSeF": the
// invoice of the bill paid on one (#0013, "FVE 1/<year>") goes to the
// KSeF service (a peer on 127.0.0.1) once it is taken, then its UPO is
// fetched into the data folder when ready. Each run says what it did in a box; the token
// goes only to the service.
TEST(ManagerToolsWalk, CtrlF2SendsTheInvoicesToKsefAndCtrlF3FetchesTheirUpo) {
  const std::string prefix = ReadText(MESORA_SOURCE_DIR "/demo/scripts/manager-tools.txt");
  DemoCopy demo("mesora-manager-ksef-");
  ASSERT_TRUE(demo.Make("manager"));
  itest::PutContractor(demo.Data(), 42);
  const std::string memory = (demo.Top() / "fiscal.mem").string();
  const std::string pty = (demo.Top() / "fiscal.pty").string();
  itest::FiscalPrinterProgram fiscal(memory, pty);
  ASSERT_TRUE(fiscal.Ready());
  const std::string printer = "ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1 ";
  const itest::CommandRun paid =
      demo.RunWith(printer + "ORVANTA_CONTRACTORS=42,42,42,42", "bill-paid-leaves-table.txt");
  ASSERT_EQ(paid.exitCode, 0) << paid.output;

  mesora::test::HotelWebPeer peer("", "");
  ASSERT_GT(peer.port(), 0);
  const std::string service = "ORVANTA_KSEF_URL='" + peer.url() + "/api/' ORVANTA_KSEF_CA='" + peer.caFile() +
                              "' ORVANTA_KSEF_TOKEN='tajny-token-stacji' ";
  const fs::path journal = fs::path(demo.Data()) / "KSEF" / "WYSLANE.TXT";
  const fs::path upo = fs::path(demo.Data()) / "KSEF" / "UPO" / "KSEF-2026-0001.xml";
  const char* kUpo = "<?xml version=\"1.0\"?><UPO><NumerReferencyjny>KSEF-2026-0001</NumerReferencyjny></UPO>";
  // The runs in order, on the same data folder.
  const struct {
    const char* name;
    bool configured;
    int button;                  // 16813 send, 16814 fetch
    int status;                  // the service's answer
    std::string body;
    const char* shown;
    int requests;                // the service's requests so far
    const char* journalLine;     // the journal's line afterwards ("" none)
  } runs[] = {
      {"no address", false, 16813, 0, "", "Adres usługi KSeF nie jest ustawiony (ORVANTA_KSEF_URL).", 0, ""},
      {"refused", true, 16813, 500, "{\"error\":\"przerwa techniczna\"}",
       "Wysłano do KSeF faktur: 0\nNie wysłano: 1\nFVE 1/", 1, ""},
      {"a reference that names a path", true, 16813, 202, "{\"referenceNumber\":\"../../Lodrik\"}",
       "odpowiedź bez numeru referencyjnego", 2, ""},
      {"taken", true, 16813, 202, "{\"referenceNumber\":\"KSEF-2026-0001\"}",
       "Wysłano do KSeF faktur: 1\nNie wysłano: 0", 3, ";KSEF-2026-0001;FVE 1/"},
      {"sent before", true, 16813, 202, "{\"referenceNumber\":\"KSEF-2026-0002\"}",
       "Brak faktur do wysłania do KSeF.", 3, ";KSEF-2026-0001;FVE 1/"},
      {"UPO not ready", true, 16814, 202, "", "Pobrano UPO: 0\nNiegotowe: 1\nNie pobrano: 0", 4,
       ";KSEF-2026-0001;FVE 1/"},
      {"UPO ready", true, 16814, 200, kUpo, "Pobrano UPO: 1\nNiegotowe: 0\nNie pobrano: 0", 5,
       ";KSEF-2026-0001;FVE 1/"},
      {"UPO fetched before", true, 16814, 200, kUpo, "Brak faktur oczekujących na UPO.", 5, ";KSEF-2026-0001;FVE 1/"},
  };
  for (const auto& c : runs) {
    SCOPED_TRACE(c.name);
    peer.Answer(c.status, c.body, c.button == 16813 ? "application/json" : "application/xml");
    const fs::path script = demo.Top() / "walk.txt";
    std::ofstream(script) << prefix << "click " << c.button << "\nexpect-text 0 \"Funkcje menadżera\"\n";
    const itest::CommandRun r = itest::RunHostIn(
        demo.Data(), printer + (c.configured ? service : std::string()),
        "--headless --script '" + script.string() + "' --pictures '" + demo.Pictures().string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("tajny-token-stacji"), std::string::npos) << r.output;
    const std::vector<std::string> requests = peer.Requests();
    EXPECT_EQ(requests.size(), static_cast<size_t>(c.requests));
    const std::string stored = fs::exists(journal) ? ReadText(journal) : std::string();
    if (*c.journalLine) {
      EXPECT_NE(stored.find(c.journalLine), std::string::npos) << stored;
      EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 1) << stored;
    } else {
      EXPECT_EQ(stored, "");
    }
    EXPECT_EQ(fs::exists(upo), std::string(c.name) == "UPO ready" || std::string(c.name) == "UPO fetched before");
  }
  // What the service was sent: the invoice as XML with its buyer and
  // lines, and the UPO asked by its reference.
  const std::vector<std::string> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 5u);
  for (const char* part : {"\"method\": \"POST\"", "\"path\": \"/api/invoices\"", "<Numer>FVE 1/",
                           "<Nabywca NIP=", "<Wiersz Lp=\\\"1\\\"", "\"utf8\": true"})
    EXPECT_NE(requests[2].find(part), std::string::npos) << part << "\n" << requests[2];
  EXPECT_NE(requests[4].find("\"path\": \"/api/upo/KSEF-2026-0001\""), std::string::npos) << requests[4];
  if (fs::exists(upo)) EXPECT_EQ(ReadText(upo), kUpo);
  EXPECT_FALSE(SomeFileHolds(demo.Data(), "tajny-token-stacji")) << "the token is stored nowhere";
}

}  // namespace
