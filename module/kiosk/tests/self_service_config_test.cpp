// The kiosk's texts, settings record and configuration dialog against the
// stand-in host: built-in and stored wording per language, the record
// through the INI store and data items and back, bad keys, the dialog's
// data layout and its OK rule.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/core/settings_store.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_dialog.h"
#include "module/kiosk/self_service_texts.h"
#include "module/kiosk/tests/kiosk_fixture.h"

namespace mesora::test {
namespace {

class SelfServiceTextsTest : public KioskTest {};

TEST_F(SelfServiceTextsTest, EntriesKeysAndBuiltInWordingPerLanguage) {
  SelfServiceTexts texts;
  EXPECT_STREQ(texts.Name(), "Mesora-Samoobsluga");
  // Valid indexes run from 0 to 15, the last of which is among the cases below.
  EXPECT_EQ(texts.Capacity(), 16);
  struct Case {
    int index;
    const char* key;
    const char* language;
    const char* text;
  } cases[] = {
      {0, "KomunikatNaStart", "pl", "Aby rozpocząć zamówienie, proszę naciśnij tu:"},
      {1, "KomunikatNaKoniec", "en", "Please, take a number ($[NrZam]$) and sit down at a table."},
      {9, "NapisZakoncz_i_zaplac", "de", "Beenden und bezahlen"},
      {11, "JednostkaPIH2", "ua", "літр"},
      {13, "OpisWariantu2", "cs", "Varianta 2"},
      {15, "NapisPodajIlosc", "pl", "PODAJ ILOŚ"},  // shortened as it stands
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_STREQ(texts.Key(c.index), c.key);
    // Text follows the host's current language at the time of the call, so one set object serves
    // all the cases without being built again.
    ASSERT_EQ(HostSetCurrentLanguage(c.language), 0);
    EXPECT_STREQ(texts.Text(c.index), c.text);
  }
  // A language without built-in wording: the fallback, else the Polish default.
  ASSERT_EQ(HostSetCurrentLanguage("it"), 0);
  EXPECT_STREQ(texts.TextOrFallback(3, "Quantita"), "Quantita");
  EXPECT_STREQ(texts.Text(3), "Ilość");
  // The no-break spaces of the built-in wording are kept byte for byte.
  EXPECT_NE(std::string(SelfServiceBuiltInText(14, 0)).find("\xC2\xA0"), std::string::npos);
}

TEST_F(SelfServiceTextsTest, StoredWordingIsPerLanguageAndKeptInUtf8) {
  {
    SelfServiceTexts texts;
    ASSERT_EQ(texts.StoreText(kTextStart, "de", "Hallo, wählen Sie\nhier"), 0);
    ASSERT_EQ(texts.StoreText(kTextStart, "ua", "Привіт"), 0);
  }
  // The first set is already destroyed, so this one can know the wordings only from the store. The
  // line break inside the German text has to survive that trip.
  SelfServiceTexts again;
  EXPECT_STREQ(again.Wording(kTextStart, "de"), "Hallo, wählen Sie\nhier");
  EXPECT_STREQ(again.Wording(kTextStart, "ua"), "Привіт");
  // Storing German and Ukrainian wordings leaves Polish at its built-in text.
  EXPECT_STREQ(again.Wording(kTextStart, "pl"), SelfServiceBuiltInText(kTextStart, 0));
  // Cut at a whole character: "Пр" is four bytes, a room of 4 holds one letter.
  char out[4];
  // The answer is the number of bytes copied, without the terminator. Two letters would need 4 + 1
  // bytes; filling the room with three bytes would split the second letter.
  EXPECT_EQ(again.LoadText(kTextStart, "ua", out, sizeof out), 2);
  EXPECT_STREQ(out, "П");
  // 16 is the first index past the end and -1 the first before the start; both are refused.
  EXPECT_EQ(again.StoreText(16, "pl", "x"), -1);
  EXPECT_EQ(again.StoreText(-1, "pl", "x"), -1);
}

class SelfServiceConfigTest : public KioskTest {};

TEST_F(SelfServiceConfigTest, FirstStartGivesTheDefaults) {
  SelfServiceConfig c;
  SelfServiceTexts texts;
  // The answer is not 0 because no keys exist, yet the record is completely usable: the defaults
  // are in place. A caller must not take this result to mean that the record is empty.
  EXPECT_NE(ReadWriteSelfServiceConfig(-1, &c, &texts), 0);  // no keys yet
  EXPECT_STREQ(c.languages, "en;de;pl;cs");
  EXPECT_EQ(+c.buttonLayout, 24);
  EXPECT_EQ(+c.buttonContents, 13);
  EXPECT_EQ(+c.pictureScale, 50);
  EXPECT_STREQ(c.picturesFolder, "OBRAZY");
  EXPECT_EQ(+c.exitCode, 0);
  EXPECT_EQ(+c.pageOptions, 0);
  EXPECT_EQ(+c.pageOther, -1);
  EXPECT_EQ(+c.pageSpecial, -1);
  EXPECT_EQ(+c.categoryItem[0], 472);
  EXPECT_EQ(+c.categoryItem[1], 473);
  // The texts come from the set in the current language.
  EXPECT_STREQ(c.finishPayCaption, "Zakończ i zapłać");
  EXPECT_STREQ(c.variant1Description, "Wariant 1");
  // Below -1: defaults and data items only.
  EXPECT_EQ(ReadWriteSelfServiceConfig(-2, &c, &texts), -3);
}

TEST_F(SelfServiceConfigTest, RecordThroughIniAndDataItemsComesBackEqual) {
  SelfServiceTexts texts;
  SelfServiceConfig w;
  // Reading first fills the record with defaults, so the fields the test does not set also hold
  // valid values when written. In the first argument -1 reads and 0 writes.
  ReadWriteSelfServiceConfig(-1, &w, &texts);
  w.options = 1;
  w.defaultGroup = 7;
  // Larger than 4,294,967,295, so the code would come back changed if any step kept it in 32 bits.
  w.exitCode = INT64_C(9876543210);
  w.endOptions = 0x15;
  w.abandonSeconds = 90;
  w.defaultHall = 2;
  w.defaultTable = 31;
  w.activeVariants = 3;
  w.maxQuantity1 = 5.0;
  w.maxQuantity2 = 2.5;
  w.deliveryWarehouse = 4;
  w.deliveryProduct = 1234;
  w.specialOptions = 0x11;
  // The key's values are separated by commas, so a comma inside a text must not end the field
  // early.
  std::strcpy(w.notes, "kiosk, przy wejściu");
  w.variant1MaxPieces = 10;
  w.variant1MaxMass = 3.25;
  w.variant2MaxValue = 150.5;
  w.buttonLayout = 7;
  w.buttonContents = 5;
  w.pictureScale = 80;
  // Only the font and size are typed; writing completes the style with the default parts in w
  // itself, which is why w can be compared with r afterwards.
  std::strcpy(w.style[0], "Arial,14b");
  std::strcpy(w.picturesFolder, "ZDJECIA, KIOSK");
  w.groups[0][0] = w.groups[0][449] = 1;
  w.groups[1][17] = 1;
  w.warehouses[0][3] = 1;
  w.warehouses[1][99] = 1;
  ASSERT_EQ(ReadWriteSelfServiceConfig(0, &w, &texts), 0);

  SelfServiceConfig r;
  // A separate record is filled from the store, so nothing can match merely because it was left in
  // memory.
  ASSERT_EQ(ReadWriteSelfServiceConfig(-1, &r, &texts), 0);
  // The written record holds what the reading gives: styles merged, groups packed.
  EXPECT_EQ(std::memcmp(&r, &w, offsetof(SelfServiceConfig, lastActivity)), 0);
  EXPECT_EQ(std::memcmp(&r.groups, &w.groups, sizeof w.groups), 0);
  EXPECT_EQ(std::memcmp(&r.packedGroups, &w.packedGroups, sizeof w.packedGroups), 0);
  EXPECT_EQ(std::memcmp(&r.warehouses, &w.warehouses, sizeof w.warehouses), 0);
  EXPECT_EQ(+r.exitCode, INT64_C(9876543210));
  EXPECT_STREQ(r.picturesFolder, "ZDJECIA, KIOSK");  // the comma does not shift the folder
  EXPECT_STREQ(r.notes, "kiosk, przy wejściu");
  // The packed form keeps eight groups to a byte, lowest bit first: group 0 is bit 0 of byte 0,
  // and group 449 is bit 1 of byte 56, since 56 x 8 = 448.
  EXPECT_EQ(r.packedGroups[0][0], 1);
  EXPECT_EQ(r.packedGroups[0][56], 0x02);  // bit 449
  // Worded texts are written empty: their wording lives in the set.
  EXPECT_NE(Ini().find("Wariant1=,10,3.250000,0.000000"), std::string::npos) << Ini();
}

TEST_F(SelfServiceConfigTest, BadKeysFallBackToSafeValues) {
  // Each case spoils one key, and the same checks run for all of them, so they also show that one
  // bad key does not upset the values of the others.
  struct Case {
    const char* key;
    const char* value;
    const char* what;
  } cases[] = {
      {"Ogolne", "1,2,oops", "garbled: nothing of it"},
      {"Ogolne", "0,0,1234,0,-30,,,,0,0,1,,0,0,,,0,0,0,\"\"", "negative abandon seconds"},
      {"Produkty", "31,13,50,\"\",\"\",\"\",\"OBRAZY\"", "layout above 24"},
      {"Jezyki", "xx;;en", "an empty code in the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostTestSetDataFolder(folder_.c_str());
    ASSERT_EQ(IniFileCall(2, kSelfServiceSetName, c.key, "%s", c.value) & 0xFFFF, 0);
    SelfServiceConfig r;
    SelfServiceTexts texts;
    // The result is not checked, since the point is what the record holds after a bad key.
    ReadWriteSelfServiceConfig(-1, &r, &texts);
    EXPECT_EQ(+r.abandonSeconds, 0);
    // The 31 in the third case must not get through; the layout has to stay within 24.
    EXPECT_LE(+r.buttonLayout, 24);
    EXPECT_STREQ(r.languages, "en;de;pl;cs");
    // The garbled key begins with a readable 1, and still options is 0: a key that does not parse
    // is dropped whole, not taken up to the fault.
    EXPECT_EQ(+r.options, 0);
    IniFileCall(4, kSelfServiceSetName, c.key, nullptr);
  }
}

TEST(MergeStyleTextTest, TypedPartsReplaceTheDefaultParts) {
  struct Case {
    const char* defaults;
    const char* typed;
    // The room given to the merge, terminator included. With 5 only four characters of the default
    // fit, giving ",10n".
    std::size_t size;
    const char* merged;
  } cases[] = {
      {",12b,85%,#000080,&FFFFFF", "", 64, ",12b,85%,#000080,&FFFFFF"},
      {",12b,85%,#000080,&FFFFFF", "Arial", 64, "Arial,12b,85%,#000080,&FFFFFF"},
      {",12b,85%,#000080,&FFFFFF", ",,,#FF0000", 64, ",12b,85%,#FF0000,&FFFFFF"},
      {",10n,85%,#800000", "Sans,14b,90%,#000000,&00FF00", 64, "Sans,14b,90%,#000000,&00FF00"},
      {",10n,85%,#800000", "", 5, ",10n"},
  };
  // The parts are matched by their position between commas. An empty typed part keeps the default,
  // so ",,,#FF0000" changes only the fourth one. Typed parts beyond the end of the defaults are
  // added, as "&00FF00" is in the fourth case.
  for (const Case& c : cases) {
    char out[64];
    MergeStyleText(out, c.size, c.defaults, c.typed);
    EXPECT_STREQ(out, c.merged) << c.typed;
  }
}

class SelfServiceDialogTest : public KioskTest {};

TEST_F(SelfServiceDialogTest, ControlsCarryTheRecordFieldByField) {
  // Values typed into controls of every page land at the record's offsets.
  HostTestSetDialogScript(
      "set 16646 \"45\"\n"
      "set 16647 \"pl;en\"\n"
      "set 16661 \"4321\"\n"
      "set 16665 \"12\"\n"
      "set 16768 \"2.5\"\n"
      "choose 16724 7\n"
      "set 16797 \"75\"\n"
      "set 16702 \"6\"\n"
      "click 16713\n"
      "set 16832 \"przy oknie\"\n"
      "click 16635\n"
      "end 20481\n");
  // The dialog runs inside this call and plays the script set above, so the script must be in
  // place first. Its click on a variant is also what lets OK succeed.
  ASSERT_EQ(RunSelfServiceConfiguration(), 0);
  // A script step that fails does not stop the test by itself; it is only recorded here, so this
  // check has to follow each run.
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  SelfServiceConfig r;
  SelfServiceTexts texts;
  // The values are read back from the store, so the test covers the saving on OK as well as the
  // controls.
  ASSERT_EQ(ReadWriteSelfServiceConfig(-1, &r, &texts), 0);
  EXPECT_EQ(+r.abandonSeconds, 45);
  EXPECT_STREQ(r.languages, "pl;en");
  EXPECT_EQ(+r.exitCode, 4321);
  EXPECT_EQ(+r.defaultTable, 12);
  EXPECT_DOUBLE_EQ(+r.maxQuantity2, 2.5);
  EXPECT_EQ(+r.buttonLayout, 7);
  EXPECT_EQ(+r.pictureScale, 75);
  EXPECT_EQ(+r.variant2MaxPieces, 6);
  // The variants are bits: control 16712 gives 1 and 16713 gives 2, so 2 means that the second
  // variant alone is active.
  EXPECT_EQ(+r.activeVariants, 2);
  EXPECT_STREQ(r.notes, "przy oknie");
  // The page open at OK is the next run's first page.
  EXPECT_EQ(SelfServiceRememberedPage(), 5);
}

TEST_F(SelfServiceDialogTest, OkWithoutAVariantStaysOnTheProductsPage) {
  // The first OK is refused because no variant is ticked. The script goes on in the same dialog,
  // finds the box still at 0, ticks it, and the second OK closes the dialog.
  HostTestSetDialogScript(
      "end 20481\n"
      "expect-value 16712 0\n"
      "click 16712\n"
      "end 20481\n");
  ASSERT_EQ(RunSelfServiceConfiguration(), 0);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  // Asserted before the text is read, because without a box there would be no message to look at.
  ASSERT_GE(HostTestBoxCount(0), 1);
  EXPECT_NE(std::string(HostTestBoxText(0, 1)).find("Przynajmniej jeden wariant"), std::string::npos);
  SelfServiceConfig r;
  SelfServiceTexts texts;
  ReadWriteSelfServiceConfig(-1, &r, &texts);
  // The value saved comes from the second OK, after the first variant was ticked.
  EXPECT_EQ(+r.activeVariants, 1);
}

}  // namespace
}  // namespace mesora::test
