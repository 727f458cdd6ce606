// The host's list window as the script drives it: rows chosen, the edit
// form of a record (Ins appends what it holds, Enter changes the current
// record, Cancel changes nothing), keys a callback posts coming before the
// script's next step, the host's own list of the events to come, and the
// key bar every register shows under its list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/event_records.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/app/list_columns.h"
#include "module/app/tests/browse_fixture.h"
#include "module/core/list_columns.h"
#include "module/delivery/na_wynos.h"
#include "module/inc/text_field.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/templates/templates.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

constexpr int kZones = 1872;
// The form's field of column k of the register.
constexpr int FormField(int column) { return 0x4721 + 2 * column; }

class ListWindow : public test::Browse {
 protected:
  void SetUp() override {
    Browse::SetUp();
    InitOrdersListGlobals();
    InstallListColumns();
  }
  std::vector<DeliveryZoneRecord> Zones() {
    std::vector<DeliveryZoneRecord> out;
    SAFEFILE data;
    FILE* f = OpenStored(&data, kZones, 1281);
    const int32_t n = f ? HostCountRegisterRecords(f) : 0;
    for (int32_t i = 0; i < n; ++i) {
      DeliveryZoneRecord z;
      if (od_fseek(f, i, nullptr, BoundModuleDescriptor(1281), &z) == 1) out.push_back(z);
    }
    return out;
  }
  int RunZones(const std::string& script) {
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    return HostBrowseRegister(kZones, RegisterName(kZones).c_str(), BoundModuleDescriptor(1281));
  }
};

TEST_F(ListWindow, TheEditFormAppendsChangesAndCancelsRecords) {
  // Ins: the form of an empty record, OK appends what was entered.
  const std::string add = "key 0x5200\n"
                          "expect-text 0 \"Strefy dostaw do domu - Dopisz\"\n"
                          "set " + std::to_string(FormField(1)) + " \"4\"\n"
                          "set " + std::to_string(FormField(2)) + " \"Śródmieście\"\n"
                          "set " + std::to_string(FormField(4)) + " \"7,50\"\n"
                          "click 20481\n"
                          "key 0x5200\n"
                          "set " + std::to_string(FormField(1)) + " \"5\"\n"
                          "click 20481\n"
                          "key Esc\n";
  EXPECT_EQ(RunZones(add), 2);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  std::vector<DeliveryZoneRecord> zones = Zones();
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(+zones[0].number, 4);
  EXPECT_EQ(FieldText(zones[0].name), "Śródmieście"_mz);
  EXPECT_DOUBLE_EQ(+zones[0].deliveryCost, 75000);
  EXPECT_EQ(+zones[1].number, 5);
  // Enter on the second row shows its record; OK stores the change, a
  // cancelled form and a form left by the script's end store nothing.
  const std::string edit = "choose 18176 0\n"
                           "key Enter\n"
                           "expect-text " + std::to_string(FormField(2)) + " \"Śródmieście\"\n"
                           "expect-text " + std::to_string(FormField(4)) + " \"7.50\"\n"
                           "set " + std::to_string(FormField(2)) + " \"Nikt\"\n"
                           "click 20482\n"
                           "choose 18176 1\n"
                           "key Enter\n"
                           "set " + std::to_string(FormField(3)) + " \"2,25\"\n"
                           "click 20481\n"
                           "key Enter\n"
                           "set " + std::to_string(FormField(1)) + " \"9\"\n";
  EXPECT_EQ(RunZones(edit), 2);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  zones = Zones();
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(FieldText(zones[0].name), "Śródmieście"_mz);
  EXPECT_EQ(+zones[1].number, 5);
  EXPECT_DOUBLE_EQ(+zones[1].commission, 22500);
  // Del on the current row (the first after the list opens).
  EXPECT_EQ(RunZones("key 0x5300\nkey Esc\n"), 1);
  ASSERT_EQ(Zones().size(), 1u);
  EXPECT_EQ(+Zones()[0].number, 5);
}

TEST_F(ListWindow, TheScriptMovesTheRowAndThePaintedListShowsIt) {
  DeliveryZoneRecord z{};
  for (int16_t n : {1, 2, 3}) {
    z.number = n;
    std::snprintf(z.name, sizeof z.name, "Strefa %d", n);
    Append(kZones, 1281, &z);
  }
  const std::string out = std::string(MESORA_BIN_DIR) + "/..";
  HostTestSetPictureFolder(out.c_str());
  EXPECT_EQ(RunZones("choose 18176 2\nexpect-text 18176 \"3\\r3\\rStrefa 3\\r0.00\\r0.00\\r\"\n"
                     "key 0x4800\nexpect-value 18176 1\npng lists-zones.png\nkey Esc\n"),
            3);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const platform::Image p = platform::Image::LoadPng(out + "/lists-zones.png");
  ASSERT_FALSE(p.Empty());
  // The second row (the current one) on the marked background, the others on white.
  const int rowTop = 26 + 2 * 20;  // the title bar, the list's top row, the header
  EXPECT_EQ(p.Pixel(p.Width() / 2, rowTop + 20 + 2), RGB(44, 82, 130));
  EXPECT_EQ(p.Pixel(p.Width() / 2, rowTop + 2), RGB(255, 255, 255));
}

TEST_F(ListWindow, TheEventsToComeAreTheHostsOwnList) {
  char today[16] = {};
  HostTodayDate(today);
  HostEventRecord e{};
  std::memcpy(e.date, today, 8);
  e.timeFrom = 12 * 60 + 30;
  e.timeTo = 16 * 60;
  e.table = 4;
  e.status = kEventReady;
  PutText(e.name, "Chrzciny");
  const int id = HostSaveEvent(&e, nullptr, 0);
  ASSERT_GT(id, 0);
  const std::string row = std::to_string(id) + "\\r" + std::string(today, 8) +
                          "\\r12:30\\r16:00\\r4\\rgotowa\\rChrzciny\\r\\r0.00\\r";
  ASSERT_EQ(HostTestSetDialogScript(("expect-text 0 \"Imprezy\"\nexpect-text 18176 \"" + row + "\"\nkey Esc\n").c_str()),
            0);
  EXPECT_EQ(HostRunListCommand(945), 0);
  // The finished ones are another list: today's event is not among them.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 0 \"Imprezy - archiwum\"\nexpect-text 18176 \"\"\nkey Esc\n"), 0);
  EXPECT_EQ(HostRunListCommand(948), 0);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  HostDeleteEvent(id);
}

// What the list window asked the register's callback, in order.
std::vector<int> g_keysSeen;
int RecordKey(int code, int, int*, void**, void*, RegisterDescriptor*, int**, void*, void*, short, short*) {
  g_keysSeen.push_back(code);
  return 1;  // the host does nothing of its own
}

// A template of the module's block by id: its style and fixed position.
struct StoredTemplate {
  uint16_t style = 0, column = 0, row = 0;
};
bool FindTemplate(int id, StoredTemplate* out) {
  const uint8_t* block = TemplateBlockData();
  auto word = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  const uint32_t length = block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24;
  for (uint32_t at = 4; at + 16 <= 4 + length; at += 4u + word(block + at)) {
    const uint8_t* t = block + at;
    if (word(t + 6) != id) continue;
    *out = StoredTemplate{word(t + 8), word(t + 12), word(t + 14)};
    return true;
  }
  return false;
}

TEST_F(ListWindow, EveryRegisterShowsItsKeyBarAndEachButtonSendsItsKey) {
  using namespace listkey;
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  struct Key {
    int code;
    const char* caption;  // as the button shows it: the key's label, then the text
  };
  const std::vector<Key> tools = {{0x3C00, "\\x05F2\\x01 Narzędzia"}, {0x3D00, "\\x05F3\\x01 Druk"}};
  const std::vector<Key> print = {{0x3D00, "\\x05F3\\x01 Druk"}};
  const struct {
    int descriptor, type, keyBar;
    std::vector<Key> keys;
  } bars[] = {
      {1268, 1857, 31828, {{kF4, "\\x05F4\\x01 Definiuj stoliki"}}},
      {1269, 1858, 31829,
       {{kF4, "\\x05F4\\x01 Zawartość"},
        {kF5, "\\x05F5\\x01 Nowe zamówienie"},
        {kF9, "\\x05F9\\x01 Drukuj w kuchni"},
        {kCtrlP, "\\x05" "Ctrl+P\\x01 Serwis"}}},
      {1270, 1859, 31830, {{kF5, "\\x05F5\\x01 Nowa pozycja"}, {kF8, "\\x05F8\\x01 Na wynos"}}},
      {1271, 1860, 31827,
       {{0x3C00, "\\x05F2\\x01 Narzędzia"},
        {0x3D00, "\\x05F3\\x01 Druk"},
        {kF4, "\\x05F4\\x01 Definiowanie"},
        {kF5, "\\x05F5\\x01 Uprawnienia"},
        {kF6, "\\x05F6\\x01 Przypisane stoliki"},
        {kF7, "\\x05F7\\x01 Wczytaj kod oper."},
        {kF8, "\\x05F8\\x01 Skopiuj stoliki i uprawnienia"},
        {kF9, "\\x05F9\\x01 Czas pracy operatorów"},
        {kF10, "\\x05F10\\x01 Eksport operatora"},
        {kF11, "\\x05F11\\x01 Import operatora"}}},
      {1272, 1861, 298, tools},
      {1273, 1862, 31831,
       {{kF4, "\\x05F4\\x01 Zawartość"}, {kF5, "\\x05F5\\x01 Dokument"}, {kF6, "\\x05F6\\x01 Dok. dodatkowy"}}},
      {1274, 1863, 31841, {{kF4, "\\x05F4\\x01 Dokument zamówienia"}, {kF5, "\\x05F5\\x01 Kuchnia"}}},
      {1275, 1864, 620, print},
      {1276, 1865, 31860,
       {{kF4, "\\x05F4\\x01 Zawartość"},
        {kF5, "\\x05F5\\x01 Nowy raport"},
        {kF6, "\\x05F6\\x01 Druk na dr. sys."},
        {kF7, "\\x05F7\\x01 Druk na dr. kuch."}}},
      {1277, 1866, 620, print},
      {1278, 1867, 620, print},
      {1279, 1869, 298, tools},
      {1280, 1871, 620, print},
      {1281, 1872, 298, tools},
      {1282, 1873, 620, print},
      {1283, 1874, 298, tools},
      {1284, 1875, 31879, {{kF4, "\\x05F4\\x01 Duplikuj"}}},
      {1285, 1876, 31900, {{kF4, "\\x05F4\\x01 Edytuj"}, {kF5, "\\x05F5\\x01 Nowa"}}},
      {1286, 1877, 298, tools},
  };
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.descriptor);
    RegisterDescriptor* d = ModuleDescriptor(bar.descriptor);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->keyBarTemplate, bar.keyBar);
    if (bar.keyBar != 298 && bar.keyBar != 620) {
      StoredTemplate t;
      ASSERT_TRUE(FindTemplate(bar.keyBar, &t));
      EXPECT_EQ(t.style, 0x6000);
      EXPECT_EQ(t.column, 1);
      EXPECT_EQ(t.row, 23);
    }
    // In the running list each button shows its caption and a tap on it
    // reaches the callback as its key.
    std::string script;
    std::vector<int> expected = {kListOpens};
    for (const Key& k : bar.keys) {
      const std::string id = std::to_string(k.code & 0xFFFF);
      script += "expect-text " + id + " \"" + k.caption + "\"\nclick " + id + "\n";
      expected.push_back(k.code);
    }
    expected.push_back(kListCloses);
    ASSERT_EQ(HostTestSetDialogScript((script + "key Esc\n").c_str()), 0);
    const RegisterBrowseCallback callback = d->browse;
    d->browse = &RecordKey;
    g_keysSeen.clear();
    HostBrowseRegister(bar.type, nullptr, d);
    d->browse = callback;
    EXPECT_STREQ(HostTestDialogFailures(1), "");
    EXPECT_EQ(g_keysSeen, expected);
  }
}

}  // namespace
}  // namespace mesora
