// The host's list window as the script drives it: rows chosen, the edit
// form of a record (Ins appends what it holds, Enter changes the current
// record, Cancel changes nothing), keys a callback posts coming before the
// script's next step, and the host's own list of the events to come.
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
                     "key 0x4800\nexpect-value 18176 1\npng lists23-zones.png\nkey Esc\n"),
            3);
  EXPECT_STREQ(HostTestDialogFailures(1), "");
  const platform::Image p = platform::Image::LoadPng(out + "/lists23-zones.png");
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

}  // namespace
}  // namespace mesora
