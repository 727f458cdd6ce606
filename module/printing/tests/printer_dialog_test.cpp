// The printer list and a printer's settings driven by dialog scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/core/opcje.h"
#include "module/printing/printer_dialog.h"
#include "module/printing/printer_models.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

// A test sets its dialog script first and then opens the screen, which runs the script through.
// Steps that did not go as written are collected, so an empty text from HostTestDialogFailures is
// part of the result to check, next to what was stored.
class PrinterScreens : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    // The kitchen terminal is on: a kitchen panel printer is no mistake.
    GastroOptionsRecord options{};
    options.kitchenSettings = 0x1;
    ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &options, sizeof options), 0);
  }
  void Define(int printer, int model, const char* name) {
    LocalPrinterRecord r{};
    r.model = static_cast<int16_t>(model);
    r.roles = kPrinterActive | 0x4;
    r.options = kPrinterKeptLocally;
    // Kind 3 is the kitchen panel, to which nothing is sent. That keeps these tests free of
    // devices, but such a printer is reported when the kitchen terminal is off, which is why SetUp
    // switches it on.
    r.connectionKind = 3;
    std::strcpy(r.name, name);
    ASSERT_EQ(SaveLocalPrinterSettings(&r, printer, nullptr), 0);
  }
  // Runs the kitchen templates' editor of printer 0 with the script and
  // gives the layout as stored after it.
  static KitchenPrinterRecord EditKitchen(const std::string& script) {
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    EXPECT_EQ(EditTemplateGroup(0, 31843, kNaglowekKuch, 13), 1);
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    // Emptied so that the layout below is read from the file the editor wrote and not from memory.
    ClearKitchenPrinterCache();
    CDrukarki holder;
    KitchenPrinterRecord layout;
    EXPECT_EQ(holder.LoadKitchenPrinter(&layout, 0, nullptr), 0);
    return layout;
  }
};

TEST_F(PrinterScreens, DeleteAPrinterFromTheList) {
  Define(2, 10, "Bar");
  Write("DrukKuch.ini", "[Drukarka2]\nNaglowekKuch=\"bar\"\n");
  // The answer is placed before the click because the question appears while the click is being
  // handled. Row 2 of the list is printer index 2, which the question calls number 3.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Drukarki konfiguracja\"\nchoose 16640 2\nanswer 0x5009\n"
                                    "click 16650\nkey Esc\n"),
            0);
  OpenPrinterConfiguration();
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("usunąć drukarkę nr 3"), std::string::npos)
      << HostTestBoxText(0, 1);
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 2, nullptr);
  // Deleting leaves an empty record: no model, no roles and no longer kept locally. The templates
  // of the printer go with it, as the header read below is empty too.
  EXPECT_EQ(+r.model, 0);
  EXPECT_EQ(+r.roles, 0);
  EXPECT_EQ(IsPrinterKeptLocally(2), 0);
  CDrukarki holder;
  KitchenPrinterRecord layout;
  ASSERT_EQ(holder.LoadKitchenPrinter(&layout, 2, nullptr), 0);
  EXPECT_STREQ(layout.templates[kNaglowekKuch].text, "");
}

TEST_F(PrinterScreens, AChangeOfModelOffersItsDefaults) {
  // A change to model 0 offers nothing. The same change from 0 to 33 offers the defaults or not
  // depending on the last argument alone.
  EXPECT_TRUE(OffersModelDefaults(0, 33, 0x20, 0x20));
  EXPECT_FALSE(OffersModelDefaults(5, 0, 0x20, 0x20));
  EXPECT_FALSE(OffersModelDefaults(0, 33, 0x20, 0));
  Define(1, 0, "Kuchnia");
  Write("DrukDef.ini", "[Drukarka33]\nNaglowekKuch=\"aclas\"\n");
  // The model list by name: " - niezdefiniowana -" first, "Fujutsu FP-510II" among the F names.
  EXPECT_EQ(ModelListRow(0), 0);
  // The two functions undo each other. The rows next to model 53 must compare strictly lower and
  // strictly higher, so the list is in order around it.
  EXPECT_EQ(ModelOfListRow(ModelListRow(53)), 53);
  EXPECT_LT(CompareModelNames(ModelOfListRow(ModelListRow(53) - 1), 53), 0);
  EXPECT_GT(CompareModelNames(ModelOfListRow(ModelListRow(53) + 1), 53), 0);
  // Every row of the screen's list names the model of that row.
  std::string rows;
  // Builds one script that chooses each row and reads back the text shown, so the order on the
  // screen is checked against ModelOfListRow and not only against itself.
  for (int row = 0; row < kPrinterModelCount; ++row) {
    const std::string name = PrinterModelAt(ModelOfListRow(row))->name;
    // (The script's texts are UTF-8: the names with Polish letters are left out.)
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) continue;
    rows += "choose 16702 " + std::to_string(row) + "\nexpect-text 16702 \"" + name + "\"\n";
  }
  // Button 20482 leaves the screen without saving and gives 0, so walking through the models
  // changes nothing for the steps below.
  ASSERT_EQ(HostTestSetDialogScript((rows + "click 20482\n").c_str()), 0);
  EXPECT_EQ(EditPrinterSettings(1), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  // The row is worked out from the model because the list is sorted by name; its row numbers are
  // not model numbers. The queued answer accepts the question about the model's defaults.
  ASSERT_EQ(HostTestSetDialogScript(("choose 16702 " + std::to_string(ModelListRow(33)) +
                                     "\nanswer 0x5009\nclick 20481\n")
                                        .c_str()),
            0);
  EXPECT_EQ(EditPrinterSettings(1), 1);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Zmieniono typ(model)"), std::string::npos);
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 1, nullptr);
  EXPECT_EQ(+r.model, 33);
  EXPECT_EQ(+r.speed, 8) << "the model's defaults";

  // Back to no model: nothing offered; "Zaznacz wszystko" with the active role clears every role.
  HostTestClearBoxes(0);
  ASSERT_EQ(HostTestSetDialogScript("choose 16702 0\nclick 16720\nclick 20481\n"), 0);
  // The result is 0 although the cleared model and roles are stored, as the reads below show. The
  // call above gave 1 after the model's defaults had been accepted.
  EXPECT_EQ(EditPrinterSettings(1), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0);
  GetLocalPrinterSettings(&r, 1, nullptr);
  EXPECT_EQ(+r.model, 0);
  EXPECT_EQ(+r.roles, 0);

  // With the kitchen terminal off a kitchen panel printer is told so.
  GastroOptionsRecord options{};
  // An all-zero record takes away the bit SetUp had set. Printer 1 still has the kitchen panel
  // connection from Define, so confirming its settings now brings the message.
  ASSERT_GT(HostReadWriteConfigRecord(1, kGastroOptionsRecordNo, &options, sizeof options), 0);
  ASSERT_EQ(HostTestSetDialogScript("click 20481\n"), 0);
  EditPrinterSettings(1);
  EXPECT_EQ(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Terminal kuchenny jest wyłączony"), std::string::npos)
      << HostTestBoxText(0, 1);
}

TEST_F(PrinterScreens, SystemPrinterOptions) {
  ASSERT_EQ(HostTestSetDialogScript("click 16641\nclick 16646\nclick 16648\nclick 20481\n"), 0);
  OpenSystemPrinterOptions();
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  int16_t a, b, c;
  ReadSystemPrinterOptions(&a, &b, &c);
  // The ticks end up in two separate words: 0x21 is bits 0x01 and 0x20 of the first, and the
  // remaining tick is 1 in the second.
  EXPECT_EQ(a, 0x21);
  EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(PrinterScreens, TemplateEditorsSaveTheirGroup) {
  Define(0, 10, "Kuchnia");
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekKuch=\"stary\"\nPodzialPozycji=\"--\"\n");
  // The two fields lie on different pages, and the script changes one, goes back and changes the
  // other. One confirmation must save both, so an edit has to survive leaving its page. The
  // backslashes are halved twice, by the compiler and by the script, so the field receives one
  // backslash and an "n".
  const KitchenPrinterRecord layout = EditKitchen(
      "expect-text 16642 \"stary\"\nclick 16712\nexpect-text 16664 \"--\"\n"
      "set 16664 \"==\\\\n\"\nclick 16704\nset 16642 \"Stolik $[Stolik]$\"\nclick 20481\n");
  EXPECT_STREQ(layout.templates[kNaglowekKuch].text, "Stolik $[Stolik]$");
  EXPECT_STREQ(layout.templates[kPodzialPozycji].text, "==\\n");
  // The file had no line for this footer, so the text is its default, and saving the group must
  // not replace it with an empty one.
  EXPECT_STREQ(layout.templates[kStopkaKuch].text, "\\n\\n\\n\\n\\n\\x1b\\x6d") << "the others as they were";
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(PrinterScreens, EveryPageOfTheSettingsTakesItsField) {
  // A model with status tests (group A), so their options can be ticked.
  Define(4, 7, "Bar");
  // The first confirmation is refused for lack of an address, and the screen stays open. The
  // states checked next show that the refusal leads to the page with the address; the script then
  // fills that page and the others and confirms again.
  ASSERT_EQ(HostTestSetDialogScript(
                "click 16730\nchoose 16732 2\nchoose 16734 4\nclick 20481\n"  // LAN without address: refused
                "expect-state 16748 2 0\nexpect-state 16741 2 1\n"
                "set 16748 \"192.0.2.7\"\nclick 16750\nclick 16754\nclick 16760\nclick 16761\nclick 16764\n"
                "click 16770\nclick 16771\nclick 16780\nset 16782 \"Bar, dół\"\nset 16784 \"42\"\nset 16786 \"1\"\n"
                "click 16789\nset 16796 \"3\"\nclick 20481\n"),
            0);
  EditPrinterSettings(4);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("drukarki LAN"), std::string::npos);
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 4, nullptr);
  EXPECT_EQ(+r.polishStandard, 2);
  EXPECT_EQ(+r.connectionKind, 4);
  // The address entered after the refusal is stored along with the kind chosen before it, so the
  // refused confirmation lost nothing already set.
  EXPECT_STREQ(r.remoteAddress, "192.0.2.7");
  EXPECT_EQ(+r.previewFlags, 0x4);
  EXPECT_EQ(+r.forcedRange, 1);
  EXPECT_EQ(+r.routingOptions, 0x2);
  EXPECT_EQ(+r.journalFlags, 0x1);
  // The script is UTF-8 but the record holds Mazovia letters, so the expected name is converted.
  // The comma in it checks that the stored form does not split the name there.
  EXPECT_STREQ(r.name, "Bar, dół"_mz);
  EXPECT_EQ(+r.charactersPerLine, 42);
  EXPECT_EQ(+r.copies, 1);
  // Only 0x2 is added: the bit that keeps the printer local must survive a confirmation of the
  // screen.
  EXPECT_EQ(+r.options, kPrinterKeptLocally | 0x2);
  EXPECT_EQ(+r.pause, 3);
  EXPECT_EQ(+r.model, 7);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(PrinterScreens, TheStandardOfOwnSequencesAsksForThem) {
  Define(5, 10, "Bar");
  // The letter fields lie in the order ą ć ę ł ń ó ś ź ż, then the capitals.
  ASSERT_EQ(HostTestSetDialogScript("click 16730\nchoose 16732 6\nexpect-text 0 \"Własny ciąg znaków\"\n"
                                    "set 16663 \"\\\\x1b%1l\\\\x1b%0\"\nset 16678 \"Z'\"\nclick 20481\nclick 20481\n"),
            0);
  // Choosing standard 6 opens a screen of its own on top of the settings. The first confirmation
  // closes that screen and the second saves the settings with the sequences.
  EditPrinterSettings(5);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 5, nullptr);
  EXPECT_EQ(+r.polishStandard, 6);
  // Read back as escape text: the sequences are not turned into control bytes when they are
  // stored.
  EXPECT_STREQ(r.lowerSequences[3], "\\x1b%1l\\x1b%0");
  EXPECT_STREQ(r.upperSequences[8], "Z'");
}

}  // namespace
}  // namespace mesora

#include "module/printing/tests/printer_peers.h"

namespace mesora {
namespace {

TEST_F(PrinterScreens, ExtraFunctionsOfTheNposPrinter) {
  // With the last argument 1 the call only tells whether the model has such functions: 10 has
  // none, 42 has. With 0 it opens them, or shows a notice for a model without them.
  EXPECT_EQ(ExtraPrinterFunctions(0, 10, 1), 0);
  EXPECT_EQ(ExtraPrinterFunctions(0, 42, 1), 1);
  EXPECT_EQ(ExtraPrinterFunctions(0, 10, 0), 0);
  EXPECT_EQ(HostTestBoxCount(0), 1) << "the notice, nothing sent";
  TcpSink sink;
  HostTestSetDeviceTiming(5, 2000);
  TcpPrinter(0, 42, sink.Port());
  // The number is queued before the screen opens, since F5 asks for it at once. It is sent as a
  // single byte: 18 is the 0x12 after ESC t.
  HostTestQueueNumberPad(18);
  ASSERT_EQ(HostTestSetDialogScript("key F5\n"), 0);
  EXPECT_EQ(ExtraPrinterFunctions(0, 42, 0), 0);
  EXPECT_EQ(sink.Received(3), "\x1bt\x12");
  HostTestQueueNumberPad(300);
  ASSERT_EQ(HostTestSetDialogScript("key F3\n"), 0);
  EXPECT_EQ(ExtraPrinterFunctions(0, 42, 0), 1) << "a value over 255 is refused";
  // 300 does not fit into one byte. The sink still holds only the three bytes of the first
  // command, so the refused value sent nothing.
  EXPECT_EQ(sink.Received(3).size(), 3u);
  // F4: the way of signalling, each of the three buttons by its answer
  // (the notice before it answered OK); Esc sends nothing.
  const std::string signalling("\x1f\x1b\x1f\xe0\x13\x14\x00\x04\x02", 9);
  // The sink returns its bytes from the very beginning, so the expected text starts with the three
  // already there and grows by each command.
  std::string sent = sink.Received(3);
  for (const char* answer : {"0x5009", "0x5003", "0x5004", "0x5002"}) {
    SCOPED_TRACE(answer);
    ASSERT_EQ(HostTestSetDialogScript(("answer " + std::string(answer) + " \"Wybierz sposób sygnalizacji\"\nkey F4\n").c_str()), 0);
    ExtraPrinterFunctions(0, 42, 0);
  }
  // Three buttons add the ten bytes of a command each, ending in 1, 2 or 3 in the order of the
  // answers. The fourth answer, Esc, adds nothing, so 3 + 3 x 10 = 33 bytes must match exactly.
  for (char way : {'\x01', '\x02', '\x03'}) sent += signalling + way;
  EXPECT_EQ(sink.Received(sent.size()), sent);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  HostTestSetDeviceTiming(0, 0);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(PrinterScreens, AControlCodeIntoTheTemplateShown) {
  Define(0, 10, "Kuchnia");
  Write("DrukKuch.ini", "[Drukarka0]\nStopkaKuch=\"\\n\"\n");
  // The page "Stopka", the code "Obetnij papier" of the Epson rows (0xE3).
  int count = 0;
  // The row is looked up by the code's id, so the test does not depend on where the code stands in
  // the table.
  const PrinterControlCode* codes = PrinterControlCodes(&count);
  int row = 0;
  while (row < count && codes[row].id != 0xE3) ++row;
  // The page buttons run from 0x4140, so 11 is the twelfth page. The first confirmation takes the
  // code from its list into the field, and the second saves the templates.
  const KitchenPrinterRecord layout = EditKitchen("click " + std::to_string(0x4140 + 11) + "\nclick 16902\nchoose 16640 " +
                                                  std::to_string(row) + "\nclick 20481\nclick 20481\n");
  // The code goes behind the text already there and is stored as escape text, not as the two raw
  // bytes.
  EXPECT_STREQ(layout.templates[kStopkaKuch].text, "\\n\\x1b\\x69");
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(PrinterScreens, ExportAndImportFromTheList) {
  Define(1, 10, "Grill");
  Write("DrukKuch.ini", "[Drukarka1]\nNaglowekKuch=\"grill\"\n");
  // The export screen must propose this very path, made from the folder and the printer's name.
  // The import then reads the same file into another printer.
  const std::string file = (folder_ / "Grill.ini").string();
  ASSERT_EQ(HostTestSetDialogScript(("choose 16640 1\nanswer 0x5009\nclick 16644\nexpect-text 17665 \"" + file +
                                     "\"\nclick 20481\nchoose 16640 6\nanswer 0x5009\nclick 16645\nset 17665 \"" + file +
                                     "\"\nclick 20481\n"
                                     "key Esc\n")
                                        .c_str()),
            0);
  // The script picks row 1 for the export and row 6 for the import within one run of the list, so
  // the file must be complete before the list is left.
  OpenPrinterConfiguration();
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 6, nullptr);
  EXPECT_STREQ(r.name, "Grill") << "printer 7 took printer 2's settings";
  CDrukarki holder;
  holder.Local() = r;
  KitchenPrinterRecord layout;
  ASSERT_EQ(holder.LoadKitchenPrinter(&layout, 6, nullptr), 0);
  // The templates live in another file than the settings, so both are checked: the exported file
  // has to carry the two together.
  EXPECT_STREQ(layout.templates[kNaglowekKuch].text, "grill");
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// The kitchen templates' test print (F7) with the printer's summary: every
// product of the test order under "Podsumowanie:", the cancelled line too.
TEST_F(PrinterScreens, TheKitchenTestPrintEndsWithItsSummary) {
  TcpSink sink;
  HostTestSetDeviceTiming(5, 2000);
  TcpPrinter(0, 10, sink.Port());
  LocalPrinterRecord r;
  GetLocalPrinterSettings(&r, 0, nullptr);
  r.options |= 0x1;  // a summary under the kitchen ticket
  r.polishStandard = 1;
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 0, nullptr), 0);
  // Each template has its own mark, so the output shows which one was used: H or W for the header,
  // + for an addition, S for a cancelled line. The dividers are set empty because their default
  // text would come between the lines compared below.
  Write("DrukKuch.ini",
        "[Drukarka0]\nNaglowekKuch=\"H:$[Klient]$|$[Ogolem]$\\n\"\nNaglowekWynos=\"W:$[Klient]$|$[Ogolem]$\\n\"\n"
        "PozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\nDodatekKuch=\"+$[Nazwa]$ $[Roznica]$\\n\"\n"
        "StornoKuch=\"S:$[Nazwa]$ $[Roznica]$\\n\"\nPodzialDania=\"\"\nPodzialPozycji=\"\"\nStopkaKuch=\"E\"\n");
  EditKitchen("key F7\nclick 20481\n");
  const std::string lines =
      "Produkt testowy numer 1 1\n+Dodatek testowy numer 1 1\nProdukt testowy numer 2 2\n"
      "+Dodatek testowy numer 2 1\nProdukt testowy numer 3 3\nProdukt testowy numer 4 4\n";
  // The line with all the Polish letters is expected in Mazovia, since standard 1 sends them
  // without conversion.
  const std::string polish = std::string("Polskie litery:") + "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_mz;
  const std::string got = sink.Received(1, 1);
  const size_t summary = got.find("\r\nPodsumowanie:\r\n");
  ASSERT_NE(summary, std::string::npos) << got;
  // The takeaway header was used, and the cancelled line has the template of its own with -1. The
  // summary comes after all of this, so everything before its heading is the plain ticket.
  EXPECT_EQ(got.substr(0, summary), "W:Klient testowy|40.59\n" + lines + polish + " 1\nS:Pozycja anulowana -1\n");
  // In the summary each product, main or added, is printed with the template for additions, hence
  // the + on every line. The cancelled product stays in the list with 0, and the footer E comes
  // only after the summary.
  EXPECT_EQ(got.substr(summary),
            "\r\nPodsumowanie:\r\n+Produkt testowy numer 1 1\n+Dodatek testowy numer 1 1\n+Produkt testowy numer 2 2\n"
            "+Dodatek testowy numer 2 1\n+Produkt testowy numer 3 3\n+Produkt testowy numer 4 4\n+" +
                polish + " 1\n+Pozycja anulowana 0\nE");
  HostTestSetDeviceTiming(0, 0);
}

}  // namespace
}  // namespace mesora
