// A save of the general settings changes every store or none: a store that
// refuses its write leaves all of them, record 183 too, as they were.
#include <cstring>
#include <memory>
#include <string>

#include "module/core/tests/opcje_fixture.h"

namespace {

using namespace mesora;

using OptionsSave = SettingsFolder;

// Changes a setting of every store the save writes.
void ChangeEveryStore(OptionsData& d) {
  d.warehouses[1] = 1;                  // settings key "Magazyny"
  d.local.orderOptions ^= 0x0001;       // settings key "OpcjeOgolne"
  d.login.loginMode = 12;
  d.global.tipPercent = 10.0;           // record 183
  d.superGroups[2][7] = 1;              // the group masks record
  std::strcpy(d.descriptions.entries[0].text, "Usługa");  // the descriptions record
  d.local.productionOption ^= 1;        // the host's general settings record
  std::strcpy(d.local.fontTexts[0], "DejaVu Sans,12b,90%,#102030");  // the look store
}

TEST_F(OptionsSave, AStoreThatRefusesLeavesEveryStoreAsItWas) {
  {
    COpcjeOgolne o;
    o.Data().local.pictureScale = 70;
    std::strcpy(o.Data().local.fontTexts[0], "DejaVu Serif,9n,85%,#000080");
    ASSERT_EQ(o.Save(), 0);
  }
  struct Case {
    const char* store;
    int kind;
  } cases[] = {{"record 183", 1}, {"settings keys", 2}, {"general settings record", 3}, {"look store", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    auto stored = std::make_unique<COpcjeOgolne>();
    const GastroOptionsRecord record = Read183();
    const std::string ini = IniText();
    COpcjeOgolne o;
    ChangeEveryStore(o.Data());
    HostTestFailOptionsStore(c.kind, 1);
    EXPECT_EQ(o.Save(), -1);
    HostTestFailOptionsStore(c.kind, 0);
    auto fresh = std::make_unique<COpcjeOgolne>();
    EXPECT_EQ(std::memcmp(&fresh->Data(), &stored->Data(), sizeof(OptionsData)), 0);
    const GastroOptionsRecord after = Read183();
    EXPECT_EQ(std::memcmp(&after, &record, sizeof record), 0);
    EXPECT_EQ(IniText(), ini);
  }
}

}  // namespace
