// The template editors' keys (a field, a character, an include, a test
// print) and the host's dialogs of a printer's settings (the port, the TCP
// address, the system printer's font, the print log, the range lists).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "hostapi/mazovia.h"
#include "module/printing/printer_dialog.h"
#include "module/printing/printer_models.h"
#include "module/printing/tests/printer_folder_fixture.h"
#include "module/printing/tests/printer_peers.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

class Editors : public KitchenScreens {
 protected:
  void SetUp() override {
    KitchenScreens::SetUp();
    HostTestSetDeviceTiming(5, 2000);
    std::filesystem::create_directories(folder_ / "pictures");
    HostTestSetPictureFolder((folder_ / "pictures").c_str());
  }
  void TearDown() override {
    HostTestSetDeviceTiming(0, 0);
    KitchenScreens::TearDown();
  }
  void Script(const std::string& script) { ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0); }
  KitchenPrinterRecord Stored(int printer) {
    ClearKitchenPrinterCache();
    CDrukarki holder;
    GetLocalPrinterSettings(&holder.Local(), printer, nullptr);
    KitchenPrinterRecord layout;
    EXPECT_EQ(holder.LoadKitchenPrinter(&layout, printer, nullptr), 0);
    return layout;
  }
  LocalPrinterRecord Local(int printer) {
    ClearLocalPrinterCache();
    LocalPrinterRecord r;
    GetLocalPrinterSettings(&r, printer, nullptr);
    return r;
  }
};

TEST_F(Editors, FieldCharacterAndIncludeKeysFillTheTemplateShown) {
  TcpPrinter(0, 10, 9);
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekKuch=\"Stolik \"\n");
  Write("logo.bin", "\x1b\x40");
  // F2 the field "Stolik" (row 17), F3 the code 0x1B, F5 the only file of
  // the data folder but DrukKuch.ini and DrukLocal.ini: logo.bin (row 2).
  Script("click 16900\npng field-chooser.png\nchoose 17920 17\nclick 20481\n"
         "click 16901\nchoose 17920 27\nclick 20481\n"
         "click 16903\nchoose 17920 2\nclick 20481\n"
         "click 16900\nclick 20482\n"
         "click 20481\n");
  ASSERT_EQ(EditTemplateGroup(0, 31843, kNaglowekKuch, 13), 1);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::string(Stored(0).templates[kNaglowekKuch].text),
            "Stolik $[Stolik,0,0]$\\x1B$[Plik:" + Path("logo.bin") + "]$");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "pictures" / "field-chooser.png"));
  EXPECT_EQ(CharacterTableRow(0x41), "A\r41\r65\r");
  EXPECT_EQ(CharacterTableRow(7), " \r07\r7\r");

  // What would not fit is refused whole, with a notice.
  Write("DrukKuch.ini", "[Drukarka0]\nNaglowekKuch=\"" + std::string(390, 'x') + "\"\n");
  ClearKitchenPrinterCache();
  Script("click 16900\nchoose 17920 17\nclick 20481\nclick 20481\n");
  ASSERT_EQ(EditTemplateGroup(0, 31843, kNaglowekKuch, 13), 1);
  EXPECT_EQ(std::string(Stored(0).templates[kNaglowekKuch].text), std::string(390, 'x'));
  EXPECT_EQ(HostTestBoxCount(0), 1);
}

TEST_F(Editors, TheTestPrintsEveryGroupAsEdited) {
  TcpSink sink;
  TcpPrinter(0, 10, sink.Port());
  // Each group's header as edited, not yet saved, goes out with its test.
  const struct {
    int templateId, firstSlot, slots;
    const char* page;  // the edit control of the page printed first
    const char* header;
    std::string printed;
  } cases[] = {
      // The kitchen's sample customer heads the ticket with the delivery header.
      {31843, kNaglowekKuch, 13, "16643", "[test]\\n", "Pozycja anulowana           -1"},
      {31851, kNaglowekRach, 5, "16642", "[test]\\n", "Produkt testowy                       \n         1*1.23"},
      {31964, kNaglowekParFisk, 5, "16642", "[test]$[NrZamDuzy,0,0]$", "      XXX"},
      {31876, kNaglowekNaWynos, 5, "16642", "[test]$[Klient,0,0]$", "Linia 1 nazwy"},
      {31869, kNaglowekHotel, 3, "16642", "[test]\\n", "Razem:          36.90"},
      {31852, kNaglowekMessage, 2, "16642", "[test]\\n", "To jest testowy tekst komunikatu"},
      {31881, kNaglowekRaport, 4, "16642", "[test]\\n", "Linia raportu 14" + std::string(16, ' ') + "14.00"},
      {31852, kNaglowekDok, 2, "16642", "[test]\\n", "Linia dokumentu 9\nPolskie znaki"},
  };
  size_t received = 0;
  for (const auto& c : cases) {
    Write("DrukKuch.ini", "[Drukarka0]\nTyp=10\n");
    ClearKitchenPrinterCache();
    Script(std::string("set ") + c.page + " \"" + c.header + "\"\nclick 16904\nclick 20482\n");
    EXPECT_EQ(EditTemplateGroup(0, c.templateId, c.firstSlot, c.slots), 0);
    EXPECT_STREQ(HostTestDialogFailures(1), "") << c.templateId;
    const std::string got = sink.Received(received + 1).substr(received);
    received += got.size();
    EXPECT_EQ(got.rfind("[test]", 0), 0u) << c.templateId << ": " << got;
    EXPECT_NE(got.find(c.printed), std::string::npos) << c.templateId << ": " << got;
  }
  EXPECT_EQ(HostTestBoxCount(0), 0);

  // A printer that cannot be reached: the failure is told.
  TcpPrinter(1, 10, 9);
  Write("DrukKuch.ini", "[Drukarka1]\nTyp=10\n");
  Script("click 16904\nclick 20482\n");
  EditTemplateGroup(1, 31851, kNaglowekRach, 5);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Błąd wysłania informacji do drukarki 2."), std::string::npos)
      << HostTestBoxText(0, 1);
}

TEST_F(Editors, DocumentLayoutKeysTestTheHostsSampleDocuments) {
  TcpSink sink;
  TcpPrinter(0, 10, sink.Port());
  // With the on-screen keyboard shown the list takes its colour.
  HostShowScreenKeyboard(1);
  HostTestScreenCalls(1);
  // F9-F11: the layout (a title of our own for the invoice), the question,
  // the sample of the kind on the printer; a cancelled layout sends nothing.
  ASSERT_EQ(HostTestSetDialogScript("click 16655\nset 17937 \"Faktura testowa\"\nanswer 0x5009\nclick 20481\n"
                                    "click 16656\nanswer 0x5009\nclick 20481\n"
                                    "click 16657\nclick 20482\n"
                                    "click 16657\nanswer 0x5009\nclick 20481\n"
                                    "key Esc\n"),
            0);
  OpenPrinterConfiguration();
  HostShowScreenKeyboard(0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_NE(std::string(HostTestScreenCalls(1)).find("Colour(E0FFFF);"), std::string::npos);
  const std::string got = sink.Received(1, 3);
  const char* const samples[] = {"Faktura testowa nr 811/1\n", "PARAGON NIEFISKALNY nr 24/1\n", " nr 805/1\n"};
  size_t at = 0;
  for (const char* sample : samples) {
    at = got.find(sample, at);
    ASSERT_NE(at, std::string::npos) << sample << " in " << got;
  }
  EXPECT_EQ(got.find(" nr 805/1\n"), got.rfind(" nr 805/1\n")) << "the cancelled layout printed";
  EXPECT_NE(got.find("RAZEM:"), std::string::npos);
  EXPECT_EQ(HostTestBoxCount(0), 3);
}

TEST_F(Editors, PortAddressFontLogAndRangeListsOfTheSettings) {
  TcpPrinter(4, 10, 9100);
  // A model without status tests has their options disabled (model 10),
  // one with them enabled (model 33 of group G): back to 10 for the rest.
  // F10 on TCP/IP: the address; on COM2: the six serial words.
  Script("expect-state 16789 2 1\nchoose 16702 " + std::to_string(ModelListRow(33)) +
         "\nexpect-state 16789 2 0\nexpect-state 16790 2 0\nchoose 16702 " + std::to_string(ModelListRow(10)) +
         "\nexpect-state 16790 2 1\n"
         "click 16730\nclick 16749\npng address.png\nset 17937 \"192.0.2.9\"\nset 17939 \"9101\"\nclick 20481\n"
         "choose 16745 2\nclick 16749\nset 17937 \"5\"\nset 17939 \"2\"\nset 17945 \"2\"\nclick 20481\n"
         "click 20481\n");
  EditPrinterSettings(4);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  LocalPrinterRecord r = Local(4);
  EXPECT_STREQ(r.tcpAddress, "192.0.2.9");
  EXPECT_EQ(+r.tcpPort, 9101);
  EXPECT_EQ(+r.serialPort, 2);
  EXPECT_EQ(+r.speed, 5);
  EXPECT_EQ(+r.dataBits, 2);
  EXPECT_EQ(+r.flowControl, 2);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "pictures" / "address.png"));

  // "Param" of a graphic system printer: the font of its pages; cancelled
  // forms change nothing.
  Script("click 16730\nchoose 16734 1\nset 16741 \"kuchnia\"\nclick 16743\nset 17937 \"12\"\n"
         "set 17939 \"DejaVu Sans Mono\"\nclick 20481\nclick 16743\nset 17937 \"30\"\nclick 20482\nclick 20481\n");
  EditPrinterSettings(4);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  r = Local(4);
  int16_t size;
  std::memcpy(&size, r.windowsOptions + 16, 2);
  EXPECT_EQ(size, 12);
  EXPECT_STREQ(reinterpret_cast<const char*>(r.windowsOptions + 18), "DejaVu Sans Mono");

  // F3 of the page "Log": a day's log of this printer, shown by the host;
  // the range lists are bound to the record's flags.
  std::filesystem::create_directories(folder_ / "LOGS" / "MESORA_DR5");
  Write("LOGS/MESORA_DR5/26-12-19.LOG", "Wydruk\n");
  HostTestFlagBindings(1);
  Script("click 16770\nclick 16773\nchoose 17920 0\nclick 20481\nclick 20482\n");
  EditPrinterSettings(4);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_EQ(std::string(HostTestShownReport(0)), Path("LOGS/MESORA_DR5/26-12-19.LOG"));
  EXPECT_EQ(std::string(HostTestFlagBindings(1)), "16765:100;16766:451;");
}

TEST_F(Editors, SwitchingTheKeepingTakesTheOtherCopy) {
  TcpPrinter(2, 10, 9100);
  LocalPrinterRecord shared = Local(2);
  std::strcpy(shared.name, "Wspólna"_mz);
  shared.options = 0;
  ASSERT_EQ(WriteSharedPrinterRecords(&shared, 2), 0);
  LocalPrinterRecord local = Local(2);
  std::strcpy(local.name, "Lokalna");
  ASSERT_EQ(SaveLocalPrinterSettings(&local, 2, nullptr), 0);
  // Cleared: the shared copy shows; its name edited; set again: the edit
  // goes to the shared records and the local copy shows once more.
  Script("click 16780\nexpect-text 16782 \"Lokalna\"\nclick 16793\nexpect-text 16782 \"Wspólna\"\n"
         "expect-value 16700 0\nset 16782 \"Zmieniona\"\nclick 16793\nexpect-text 16782 \"Lokalna\"\nclick 20481\n");
  EditPrinterSettings(2);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  EXPECT_STREQ(Local(2).name, "Lokalna");
  EXPECT_EQ(IsPrinterKeptLocally(2), 1);
  LocalPrinterRecord back{};
  ASSERT_EQ(ReadSharedPrinterRecords(&back, 2), 0);
  EXPECT_STREQ(back.name, "Zmieniona");
}

}  // namespace
}  // namespace mesora
