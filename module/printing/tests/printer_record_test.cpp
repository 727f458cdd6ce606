// Print layouts: defaults, quoted templates, the initialisation block in
// "L%d" lines, "DrukDef.ini" by model, the connection write side, export
// and import.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/printing/printer_export.h"
#include "module/printer_settings/printer_record.h"
#include "module/printer_settings/printers.h"
#include "module/printing/tests/printer_folder_fixture.h"

namespace mesora {
namespace {

using Layouts = KitchenFolder;

TEST_F(Layouts, MissingKeysTakeTheirDefaults) {
  // Only these two keys exist, so whatever else the record holds comes from defaults. PozycjeRach
  // is left unquoted although its value has commas, and DodatekRach below must still repeat it
  // whole.
  Write("DrukKuch.ini", "[Drukarka3]\nNaglowekKuch=\"Kuchnia, $[Stolik,0,0]$\"\nPozycjeRach=$[Nazwa,10,0]$\n");
  CDrukarki printers;
  KitchenPrinterRecord r;
  ASSERT_EQ(printers.LoadKitchenPrinter(&r, 3, nullptr), 0);
  EXPECT_STREQ(r.templates[kNaglowekKuch].text, "Kuchnia, $[Stolik,0,0]$") << "a quoted value holds its commas";
  EXPECT_STREQ(r.templates[kPozycjeKuch].text, "$[NaWynos?]$$[Nazwa,20,0]$$[Roznica,10,1]$\\n");
  // The fallback chains: ZestawKuch copies PozycjeKuch, which is itself missing here and already
  // stands at its own default.
  EXPECT_STREQ(r.templates[kZestawKuch].text, r.templates[kPozycjeKuch].text);
  EXPECT_STREQ(r.templates[kDodatekRach].text, "$[Nazwa,10,0]$") << "a copy of the line as read";
  EXPECT_STREQ(r.templates[kSklZestawRach].text, "");
  // Templates hold escape text, not the bytes it stands for: five two-character breaks and two
  // four-character codes make 18 characters.
  EXPECT_STREQ(r.templates[kStopkaKuch].text, "\\n\\n\\n\\n\\n\\x1b\\x6d");
  // Only the tail is compared: the two codes are 8 characters of text, so the pointer starts 8
  // before the terminator.
  EXPECT_STREQ(r.templates[kStopkaHotel].text + std::strlen(r.templates[kStopkaHotel].text) - 8, "\\x1b\\x6d");
  EXPECT_EQ(r.templates[kNaglowekKuch].page, 0);
  EXPECT_EQ(r.templates[kPozycjeKuch].page, -1);
  EXPECT_EQ(r.templates[kStopkaParFisk].page, 0);
  EXPECT_EQ(r.initLength, 0);

  // A missing section: empty, no defaults, the status told; cached all the same.
  KitchenPrinterRecord empty;
  EXPECT_NE(printers.LoadKitchenPrinter(&empty, 4, nullptr), 0);
  EXPECT_STREQ(empty.templates[kPozycjeKuch].text, "");
  EXPECT_EQ(GetCachedKitchenPrinter(&empty, 4), 0);
  // The cache lookup tells its cases apart: 0 for a held layout, even an empty one, 1 for a
  // printer not yet cached (see the next test), 2 for number 12, which it refuses.
  EXPECT_EQ(GetCachedKitchenPrinter(&empty, 12), 2);
}

TEST_F(Layouts, DefaultLayoutsOfFiscalModelsHaveNoCutCode) {
  Write("DrukDef.ini", "[Drukarka11]\nNaglowekKuch=\"x\"\n[Drukarka10]\nNaglowekKuch=\"x\"\n");
  CDrukarki printers;
  KitchenPrinterRecord r;
  const std::string file = Path("DrukDef.ini");
  // With a file named, the second argument picks the section by model, so 11 here is a model and
  // not a printer.
  ASSERT_EQ(printers.LoadKitchenPrinter(&r, 11, file.c_str()), 0);
  EXPECT_STREQ(r.templates[kStopkaKuch].text, "\\n\\n\\n\\n\\n");
  EXPECT_EQ(std::strstr(r.templates[kStopkaRach].text, "\\x1b"), nullptr);
  ASSERT_EQ(printers.LoadKitchenPrinter(&r, 10, file.c_str()), 0);
  EXPECT_STREQ(r.templates[kStopkaKuch].text, "\\n\\n\\n\\n\\n\\x1b\\x6d");
  EXPECT_EQ(GetCachedKitchenPrinter(&r, 10), 1) << "a file read leaves the cache alone";
  // A printer's own section: by the printer's model, not by its number.
  Write("DrukKuch.ini", "[Drukarka11]\nNaglowekKuch=\"x\"\n");
  // printers.Local() is never filled in this test, so 11 is only the printer's number. Getting the
  // cut code back proves that the number was not taken for a model.
  ASSERT_EQ(printers.LoadKitchenPrinter(&r, 11, nullptr), 0);
  EXPECT_STREQ(r.templates[kStopkaKuch].text, "\\n\\n\\n\\n\\n\\x1b\\x6d");
}

TEST_F(Layouts, TemplatesAndInitialisationBlockRoundTrip) {
  CDrukarki printers;
  KitchenPrinterRecord r{};
  std::strcpy(r.templates[kNaglowekKuch].text, "Stolik \"5\", sala 1\\n");
  r.initLength = 200;
  for (int i = 0; i < 200; ++i) r.initBlock[i] = static_cast<uint8_t>(i);
  // The old block has four lines and the new one needs two, at 100 bytes a line. Saving must
  // therefore overwrite L0 and L1 and remove L2, or a later read would run on into stale bytes.
  Write("DrukKuch.ini", "[Drukarka2]\nL0=00\nL1=00\nL2=FFFF\nL3=FF\n");
  ASSERT_EQ(printers.SaveKitchenPrinter(&r, 2, nullptr), 0);
  const std::string text = Text("DrukKuch.ini");
  EXPECT_NE(text.find("NaglowekKuch=\"Stolik \"5\", sala 1\\n\""), std::string::npos) << text;
  EXPECT_NE(text.find("L0=000102"), std::string::npos);
  // The second line starts with byte 100 of the block, whose value is its index: 100 is 64 in
  // hexadecimal.
  EXPECT_NE(text.find("\nL1=64"), std::string::npos);
  EXPECT_EQ(text.find("L2="), std::string::npos) << "the line after the block is deleted";
  // L3 may stay behind because reading stops at the first missing number, here L2.
  EXPECT_NE(text.find("L3=FF"), std::string::npos);
  // Without this the load could be answered from memory and the file's text would go unchecked.
  ClearKitchenPrinterCache();
  KitchenPrinterRecord back;
  ASSERT_EQ(printers.LoadKitchenPrinter(&back, 2, nullptr), 0);
  EXPECT_EQ(back.initLength, 200);
  EXPECT_EQ(std::memcmp(back.initBlock, r.initBlock, 200), 0);
  EXPECT_STREQ(back.templates[kNaglowekKuch].text, "Stolik \"5\", sala 1\\n") << "quotes inside read back as stored";
  EXPECT_STREQ(back.templates[kSklZestawRach].text, "") << "written empty, read empty";
}

TEST_F(Layouts, TemplatesReadBackWholeWhateverTheyHold) {
  // Quotes, commas and bytes below 32 are stored as they are: a template of
  // 400 characters never grows past them when written.
  CDrukarki printers;
  // The lone quote is the hardest case: inside its enclosing pair it stands in the file as three
  // quotes in a row, and reading must strip just the outer two.
  const std::string texts[] = {std::string(400, '"'), "\"a\", \"b\"", std::string("\x1b\x07;#=") + "\xa5\xff", "\"", ""};
  for (const std::string& t : texts) {
    KitchenPrinterRecord r{};
    // The bytes are copied without a terminator; the zeroed record supplies it, so a fresh record
    // is needed on each round.
    std::memcpy(r.templates[kPozycjeRach].text, t.data(), t.size());
    ASSERT_EQ(printers.SaveKitchenPrinter(&r, 3, nullptr), 0);
    ClearKitchenPrinterCache();
    KitchenPrinterRecord back;
    ASSERT_EQ(printers.LoadKitchenPrinter(&back, 3, nullptr), 0);
    EXPECT_EQ(std::string(back.templates[kPozycjeRach].text), t);
  }
  // A line break typed into a template is stored as its escape text.
  KitchenPrinterRecord r{};
  // A raw break would end the line in the ini file. Unlike the texts above, this one grows when
  // stored, from 5 characters to 9.
  std::strcpy(r.templates[kPozycjeRach].text, "a\nb\rc");
  ASSERT_EQ(printers.SaveKitchenPrinter(&r, 3, nullptr), 0);
  ClearKitchenPrinterCache();
  KitchenPrinterRecord back;
  ASSERT_EQ(printers.LoadKitchenPrinter(&back, 3, nullptr), 0);
  EXPECT_STREQ(back.templates[kPozycjeRach].text, "a\\nb\\x0dc");
}

TEST_F(Layouts, InitialisationLinesUntilTheBlockWouldOverflow) {
  const std::string line(200, 'A');
  // n lines of 255 characters (128 bytes each).
  auto long255 = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "L" + std::to_string(i) + "=" + std::string(255, 'D') + "\n";
    return s;
  };
  // Two digits make a byte, so a line of 200 gives 100: twenty lines reach 2,000, and twenty-one
  // would need 2,100. A line cut at 255 digits gives 127 pairs and a single digit, 128 bytes;
  // fifteen make 1,920, while sixteen make exactly 2,048, which is already too many. Overflow or a
  // bad digit drops the whole block to length 0 and keeps no part of it.
  struct Case {
    const char* name;
    std::string lines;
    int length;
  } cases[] = {
      {"twenty lines fit", [&] { std::string s; for (int i = 0; i < 20; ++i) s += "L" + std::to_string(i) + "=" + line + "\n"; return s; }(), 2000},
      {"the twenty-first overflows", [&] { std::string s; for (int i = 0; i < 21; ++i) s += "L" + std::to_string(i) + "=" + line + "\n"; return s; }(), 0},
      {"odd digits: the last one a byte of its own", "L0=1B6\n", 2},
      {"a line of 240 characters is read whole", "L0=" + std::string(240, 'B') + "\n", 120},
      {"a line read up to 255 characters", "L0=" + std::string(300, 'C') + "\n", 128},
      {"fifteen long lines fit", long255(15), 15 * 128},
      {"the sixteenth would reach 2,048", long255(16), 0},
      {"no hexadecimal", "L0=1BZZ\n", 0},
      {"a gap ends the block", "L0=1B6D\nL2=1B\n", 2},
  };
  for (const auto& c : cases) {
    Write("DrukKuch.ini", "[Drukarka0]\n" + c.lines);
    KitchenPrinterRecord r;
    // The status stays 0 even when the block is dropped, so a caller learns of that only from
    // initLength.
    ASSERT_EQ(ReadKitchenPrinterIni(&r, 0, "DrukKuch.ini", false), 0) << c.name;
    EXPECT_EQ(r.initLength, c.length) << c.name;
  }
  uint8_t b[4];
  // Both letter cases are accepted, and the odd last digit becomes the low half of its byte: 1b,
  // 6D, 0A. Below, two bytes do not fit a room of one, and the answer is -1 instead of a shortened
  // count.
  EXPECT_EQ(HexToBytes(b, 4, "1b6DA"), 3);
  EXPECT_EQ(b[2], 0x0A);
  EXPECT_EQ(HexToBytes(b, 1, "1b6d"), -1);
}

TEST_F(Layouts, ConnectionRecordsRoundTripLocallyAndShared) {
  LocalPrinterRecord r{};
  r.model = 7;
  r.roles = 0x7;
  r.options = kPrinterKeptLocally | 0x10;
  // Connection names differ from templates: the comma survives, but double quotes come back as
  // single ones.
  std::strcpy(r.name, "Bar, \"góra\"");
  std::strcpy(r.tcpAddress, "127.0.0.1");
  r.tcpPort = 9100;
  r.warehouseFlags[3] = 1;
  r.groupFlags[450] = 1;
  std::strcpy(r.lowerSequences[3], "\\x1b\\x25l");
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 4, nullptr), 0);
  EXPECT_EQ(IsPrinterKeptLocally(4), 1);
  ClearLocalPrinterCache();
  LocalPrinterRecord back;
  GetLocalPrinterSettings(&back, 4, nullptr);
  // The unary plus passes a promoted copy to the macro, so no reference to the record's field is
  // taken.
  EXPECT_EQ(+back.model, 7);
  EXPECT_EQ(+back.tcpPort, 9100);
  EXPECT_STREQ(back.name, "Bar, 'góra'");
  EXPECT_STREQ(back.lowerSequences[3], "\\x1b\\x25l");
  EXPECT_EQ(+back.warehouseFlags[3], 1);
  EXPECT_EQ(+back.warehouseFlags[4], 0);
  EXPECT_EQ(+back.groupFlags[450], 1);

  // Shared keeping: the host's records, the mark 691.
  r.options = 0x2;
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 5, nullptr), 0);
  EXPECT_EQ(IsPrinterKeptLocally(5), 0);
  ClearLocalPrinterCache();
  GetLocalPrinterSettings(&back, 5, nullptr);
  EXPECT_EQ(+back.model, 7);
  EXPECT_EQ(+back.options, 0x2);
  EXPECT_STREQ(back.lowerSequences[3], "\\x1b\\x25l");
  EXPECT_EQ(+back.groupFlags[450], 1);
  EXPECT_EQ(WriteSharedPrinterRecords(&r, 12), 1);

  // Starting from 9 shows that the read really sets the three values when nothing has been stored
  // yet.
  int16_t a = 9, b = 9, c = 9;
  ReadSystemPrinterOptions(&a, &b, &c);
  EXPECT_EQ(a + b + c, 0);
  WriteSystemPrinterOptions(1, 2, 3);
  ReadSystemPrinterOptions(&a, &b, &c);
  EXPECT_EQ(c, 3);
}

TEST_F(Layouts, ExportAndImportOfOnePrinter) {
  LocalPrinterRecord r{};
  r.model = 3;
  r.options = 0;  // shared
  std::strcpy(r.name, "Pizza");
  ASSERT_EQ(SaveLocalPrinterSettings(&r, 5, nullptr), 0);
  // The exported file uses the section of printer 0, so printer 0 gets a known mark first to show
  // that its own setting is left alone.
  SetPrinterKeptLocally(0, 1);
  Write("DrukKuch.ini", "[Drukarka5]\nNaglowekKuch=\"pizza\"\nL0=1B40\n");
  // Slashes in the printer's name turn into underscores, which keeps the proposed file inside the
  // given folder; the dots stay.
  const std::string file = ProposedExportPath(folder_.c_str(), "../Pizza/1");
  EXPECT_EQ(file, (folder_ / ".._Pizza_1.ini").string());
  ASSERT_EQ(ExportPrinter(5, file.c_str()), 0);
  EXPECT_EQ(IsPrinterKeptLocally(0), 1) << "exporting never changes printer 0's keeping";
  const std::string exported = Text(".._Pizza_1.ini");
  EXPECT_NE(exported.find("[Drukarka0]"), std::string::npos);
  EXPECT_NE(exported.find("Typ=3"), std::string::npos) << "a shared printer's keys all the same";
  EXPECT_NE(exported.find("L0=1B40"), std::string::npos);

  ClearLocalPrinterCache();
  ClearKitchenPrinterCache();
  // The target differs from the source on purpose: section 0 of the file must land in printer 8,
  // with both its connection and its layout.
  ASSERT_EQ(ImportPrinter(8, file.c_str()), 0);
  LocalPrinterRecord got;
  GetLocalPrinterSettings(&got, 8, nullptr);
  EXPECT_STREQ(got.name, "Pizza");
  CDrukarki printers;
  // The connection record goes in before the layout is loaded, since a layout's defaults depend on
  // the printer's model.
  printers.Local() = got;
  KitchenPrinterRecord layout;
  ClearKitchenPrinterCache();
  ASSERT_EQ(printers.LoadKitchenPrinter(&layout, 8, nullptr), 0);
  EXPECT_STREQ(layout.templates[kNaglowekKuch].text, "pizza");
  EXPECT_EQ(layout.initLength, 2);

  // A file without printer 0 stores nothing.
  Write("other.ini", "[Drukarka3]\nTyp=9\n");
  // The refusal must come before anything is stored; the cache is cleared next so that the name is
  // read from the store again.
  EXPECT_EQ(ImportPrinter(8, Path("other.ini").c_str()), -2);
  ClearLocalPrinterCache();
  GetLocalPrinterSettings(&got, 8, nullptr);
  EXPECT_STREQ(got.name, "Pizza");
  EXPECT_EQ(ExportPrinter(5, "relative.ini"), -1);
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

TEST_F(Layouts, ASectionsWritesLandAtItsCloseTogether) {
  Write("DrukKuch.ini", "[Drukarka1]\nA=1\n");
  // The low 16 bits of the result carry the status, with 0 for success, hence the mask on each
  // call.
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1005, "Drukarka1", nullptr, nullptr) & 0xFFFF, 0);
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1009, "", "B", "%d", 2) & 0xFFFF, 0);
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1004, "", "A", nullptr) & 0xFFFF, 0);
  // The failed delete must not spoil the section: the earlier write of B and the removal of A
  // still have to reach the file at the close.
  EXPECT_NE(IniValueF("DrukKuch.ini", 0x1004, "", "C", nullptr) & 0xFFFF, 0) << "no such key";
  int b = 0;
  EXPECT_EQ(IniValueF("DrukKuch.ini", 0x1008, "", "B", "%d", &b) & 0xFFFF, 0) << "the open section reads its own writes";
  EXPECT_EQ(b, 2);
  EXPECT_EQ(Text("DrukKuch.ini"), "[Drukarka1]\nA=1\n") << "nothing reaches the file before the close";
  ASSERT_EQ(IniValueF("DrukKuch.ini", 0x1006, "Drukarka1", nullptr, nullptr) & 0xFFFF, 0);
  EXPECT_EQ(Text("DrukKuch.ini"), "[Drukarka1]\nB=2\n");
}

}  // namespace
}  // namespace mesora
