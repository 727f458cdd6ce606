// The print-out viewer, the preview with the journal, and the printers chooser.
#include <gtest/gtest.h>

#include <cstring>

#include "hostapi/mazovia.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_preview.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

// Drives the viewer, the preview with its journal and the printers chooser, using scripts in place
// of a user. A script has to be set before the call that opens a dialog, and its failures are read
// after that call returns. Script and failure list outlive a test, so SetUp clears both, and it
// installs the template block the dialogs are built from.
class Preview : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogFailures(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    KitchenFolder::TearDown();
  }
};

TEST_F(Preview, LinesAsThePrinterPrintsThem) {
  LocalPrinterRecord p{};
  // Holds the escapes as text, backslashes included. Standard 6 matches their bytes in the file
  // and shows the letter they stand for.
  std::strcpy(p.lowerSequences[3], "\\x1b%1l\\x1b%0");
  // Standard 1 drops printer commands and turns a tab into a space; 5 shows the l without the
  // stroke printed over it; 7 skips the UTF-8 byte order mark.
  struct Case {
    int standard;
    std::string bytes, shown;
  } cases[] = {
      {1, "\x1b!\x30Zupa\x1b@", "Zupa"},
      {5, "l\b/ody", "lody"},
      {6, "\x1b%1l\x1b%0ody", "łody"_mz},
      {2, "\x88ody", "łody"_mz},
      {7, "\xEF\xBB\xBF\xC5\x82ody", "łody"_mz},
      {1, "a\tb", "a b"},
  };
  for (const auto& c : cases) {
    p.polishStandard = static_cast<int16_t>(c.standard);
    Write("out.txt", c.bytes + "\n");
    CViewFileGastro viewer(&p);
    ASSERT_TRUE(viewer.LoadFile(Path("out.txt").c_str()));
    EXPECT_EQ(viewer.Row(0), c.shown) << "standard " << c.standard;
  }
  Write("long.txt", std::string(5000, 'x') + "\nkoniec\n");
  CViewFileGastro viewer(nullptr);
  ASSERT_TRUE(viewer.LoadFile(Path("long.txt").c_str()));
  EXPECT_EQ(viewer.LineCount(), 4) << "a line over 2,047 bytes in pieces";
  // What is left of the 5000 after two pieces of 2047.
  EXPECT_EQ(viewer.Row(2).size(), 906u);
  EXPECT_EQ(viewer.Row(3), "koniec");
  EXPECT_FALSE(viewer.LoadFile(Path("none.txt").c_str()));
}

TEST_F(Preview, ACancelledPreviewIsJournalled) {
  LocalPrinterRecord r{};
  // The preview opens because this flag is also in the mask passed as the last argument.
  r.previewFlags = 0x4;
  r.journalFlags = 0x2;
  r.polishStandard = 1;
  Write("spool.txt", "Rachunek\n");
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Podgląd\"\nclick 20482\n"), 0);
  // Cancelling answers -1, yet the text is journalled with a note after it. Printer 3 writes to
  // MESORA_DR4.
  EXPECT_EQ(PreviewAndLogSpoolFile(3, Path("spool.txt").c_str(), &r, 0x4), -1);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  std::string log;
  for (auto& e : std::filesystem::directory_iterator(folder_ / "LOGS" / "MESORA_DR4")) {
    std::ifstream in(e.path(), std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(log, "Rachunek\n-------- Wydruk powyższy anulowano ----------\n"_mz);
  ASSERT_EQ(HostTestSetDialogScript("click 20481\n"), 0);
  EXPECT_EQ(PreviewAndLogSpoolFile(3, Path("spool.txt").c_str(), &r, 0x4), 0);
  // With both flags off the call answers 0 and adds nothing to the journal, as the text compared
  // at the end shows.
  r.previewFlags = 0;
  r.journalFlags = 0;
  EXPECT_EQ(PreviewAndLogSpoolFile(3, Path("spool.txt").c_str(), &r, 0x4), 0);

  // The journal alone: only with a journal flag, never a preview.
  Write("handheld.txt", "Z palmtopa");
  EXPECT_EQ(LogSpoolFile(3, Path("handheld.txt").c_str(), &r), 0);
  r.journalFlags = 0x1;
  // The preview flag is on but no script is set: LogSpoolFile has to answer without opening a
  // dialog.
  r.previewFlags = 0x4;
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(LogSpoolFile(3, Path("handheld.txt").c_str(), &r), 0);
  for (auto& e : std::filesystem::directory_iterator(folder_ / "LOGS" / "MESORA_DR4")) {
    std::ifstream in(e.path(), std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The cancelled print-out, the one printed after it, the note.
  EXPECT_EQ(log, "Rachunek\n-------- Wydruk powyższy anulowano ----------\nRachunek\nZ palmtopa\n"_mz);
}

TEST_F(Preview, TheViewerMovesByTensAndPages) {
  std::string thirty, five;
  for (int i = 0; i < 30; ++i) thirty += "linia " + std::to_string(i) + "\n";
  for (int i = 0; i < 5; ++i) five += "linia " + std::to_string(i) + "\n";
  Write("30.txt", thirty);
  Write("5.txt", five);
  // first is the top row when the viewer closes. In 30 lines the last page starts at row 10, so it
  // shows 20 rows. The step down is not held at that row: 0, 10, 20, then back up to 10.
  const struct {
    const char* file;
    const char* keys;
    int first;
  } cases[] = {
      {"30.txt", "key 0x5100\n", 10},                          // PgDn: the last page
      {"5.txt", "key 0x5100\n", 0},                            // fewer lines than rows
      {"30.txt", "key 0x5000\nkey 0x5000\nkey 0x4800\n", 10},  // down 10, down 10, up 10
      {"30.txt", "key 0x4800\n", 0},                           // never above the first
      {"30.txt", "key 0x5100\nkey 0x4900\n", 0},              // PgUp: the first
  };
  for (const auto& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript((std::string("expect-text 0 \"Podgląd\"\n") + c.keys + "click 20481\n").c_str()),
              0);
    EXPECT_EQ(PreviewTextFile(Path(c.file).c_str()), c.first) << c.file << " " << c.keys;
    EXPECT_STREQ(HostTestDialogFailures(1), "");
  }
  ASSERT_EQ(HostTestSetDialogScript("click 20482\n"), 0);
  // Both a cancelled view and a file that cannot be loaded give -1, since 0 is a valid top row.
  EXPECT_EQ(PreviewTextFile(Path("30.txt").c_str()), -1);
  EXPECT_EQ(PreviewTextFile(Path("none.txt").c_str()), -1);
}

TEST_F(Preview, ChoosingPrinters) {
  for (int p : {1, 4}) {
    LocalPrinterRecord r{};
    r.model = 10;
    // Printer 1 gets role 0x10 and printer 4 gets 0x2, so each role has a single printer.
    r.roles = static_cast<uint16_t>(kPrinterActive | (p == 1 ? 0x10 : 0x2));
    r.options = kPrinterKeptLocally;
    ASSERT_EQ(SaveLocalPrinterSettings(&r, p, nullptr), 0);
  }
  EXPECT_EQ(ChooseKitchenPrinters(0x10, 0, -1), 1 << 1) << "one printer with the role: no question";
  // A second argument of 1 asks even when one printer fits. Box 16642 is printer 1, ticked by its
  // role; 16645 is printer 4, which the user may add without the role, giving 2 + 16 = 18.
  ASSERT_EQ(HostTestSetDialogScript("expect-value 16642 1\nclick 16645\nclick 20481\n"), 0);
  EXPECT_EQ(ChooseKitchenPrinters(0x10, 1, -1), (1 << 1) | (1 << 4));
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  ASSERT_EQ(HostTestSetDialogScript("click 20482\n"), 0);
  EXPECT_EQ(ChooseKitchenPrinters(0x2, 1, -1), -1);
}

}  // namespace
}  // namespace mesora
