// Every control of the two kiosk screens pressed on a customer's turn, as
// the station runs the screen: the turn starts, the customer taps the first
// product, the control is pressed, and the staff leave by the exit code.
// Each control's effect (a line added, changed or gone, the typed entry, a
// box, another dialog, the screen ended) is held against the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "module/inc/run_dialog.h"
#include "module/kiosk/kiosk_screen.h"
#include "module/kiosk/self_service_config.h"
#include "module/kiosk/self_service_texts.h"
#include "module/kiosk/tests/installed_kiosk.h"
#include "module/kiosk/tests/kiosk_window_fixture.h"
#include "module/order_window/tests/product_adding_fixture.h"

namespace mesora::test {
namespace {

// The ids of a template's controls: every id the running dialog places.
class ControlsProbe : public WDialogBase {
 public:
  int HandleEvent(short, short eventCode) override {
    if (eventCode != dialogs::kStart) return 0;
    for (int id = 1; id <= 0xFFFF; ++id) {
      HostPlacement p{};
      if (HostGetControlPlacement(id, &p) >= 0) ids.push_back(id);
    }
    return 0;
  }
  std::vector<int> ids;
};

std::vector<int> ControlsOf(int templateId) {
  ControlsProbe probe;
  std::vector<uint8_t> record(65536, 0);
  HostTestSetDialogScript(nullptr);
  HostTestSetDialogScript("end 20482\n");
  RunDialogWithSlots(&probe, templateId, record.data(), 3);
  return probe.ids;
}

// What one press did.
struct Effect {
  int answer = 0;           // the screen's closing command (kOk: left by the exit code)
  std::string failures;     // the script's
  std::string lines;        // "id:quantity " of the order's lines
  std::string entry;        // the typed entry
  std::string boxes;        // the texts of the boxes shown, '|' between
  std::string dialogs;      // other templates that ran, ' ' between
  std::string Describe() const {
    return "answer " + std::to_string(answer) + " lines [" + lines + "] entry [" + entry + "] boxes [" + boxes +
           "] dialogs [" + dialogs + "] failures [" + failures + "]";
  }
};

class KioskControlsSweep : public ProductTap {
 protected:
  // Stores the screen's settings: no variants, no idle time, the exit
  // code 4321, upright or not.
  static void Settings(bool upright) {
    SelfServiceConfig config;
    SelfServiceTexts texts;
    ReadWriteSelfServiceConfig(-1, &config, &texts);
    config.abandonSeconds = 0;
    config.exitCode = 4321;
    config.activeVariants = 0;
    config.endOptions = 0;
    config.options = static_cast<uint16_t>(upright ? (config.options | kKioskVerticalScreen)
                                                   : (config.options & ~kKioskVerticalScreen));
    ASSERT_EQ(ReadWriteSelfServiceConfig(0, &config, &texts), 0);
  }
  // One turn: the first product, the press, the steps after it, the exit.
  Effect Press(const std::string& press) {
    CZamowienie2 w;
    PrepareKioskWindow(w);
    w.windowOperator.rights[kZakazy] = 0;  // no prohibitions: the cells act
    w.catalogue = &cat_;
    KioskScreen screen(w);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostTestDialogJournal(1);
    const std::string script = "tick 1000\nclick 17725\n" + press +
                               "pad 4321\nclick 17856\nclick 17856\nclick 17856\nclick 17856\nclick 17856\n";
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    Effect e;
    e.answer = screen.RunSelfService();
    e.failures = HostTestDialogFailures(0);
    for (int i = 0; i < w.counts[0]; ++i) {
      char one[32];
      std::snprintf(one, sizeof one, "%d:%d ", w.lists[0][i].Identyfikator, w.lists[0][i].Ilosc);
      e.lines += one;
    }
    e.entry = w.typedEntry;
    for (int i = 0; i < HostTestBoxCount(0); ++i) {
      const char* text = HostTestBoxText(i, 1);
      e.boxes += std::string(i ? "|" : "") + (text ? text : "");
    }
    const std::string journal = HostTestDialogJournal(1);
    for (size_t at = 0; at < journal.size();) {
      const size_t end = journal.find(';', at);
      const int t = std::atoi(journal.c_str() + at);
      if (t != kKioskTemplate && t != kKioskUprightTemplate &&
          e.dialogs.find(std::to_string(t)) == std::string::npos)
        e.dialogs += std::to_string(t) + " ";
      at = end == std::string::npos ? journal.size() : end + 1;
    }
    HostTestSetDialogScript(nullptr);
    return e;
  }
  const InstalledKiosk kiosk_;
};

// What a control does on the turn (the first product, Zupa, on the order):
// the steps after its press (answering what it opens) and what it leaves.
struct ControlCase {
  int first, last;          // the controls of the row
  const char* what;
  const char* after;        // script steps after the press
  const char* lines;        // the order's lines afterwards ("id:quantity ")
  const char* box = "";     // a box it shows (its beginning)
  const char* dialog = "";  // another template it runs
  bool typed = false;       // the typed entry holds the control's character
  const char* entry = "";   // else the typed entry afterwards
  bool inert = false;       // hidden or disabled on this turn: the press is refused
};

const char kOne[] = "1:1000 ";
const ControlCase kCases[] = {
    {0x01, 0x02, "the sales simulation, for managers only", "", kOne, "Symulacja sprzedaży wymaga uprawnień kierownika."},
    {0x03, 0x03, "Ctrl+C: the events", "key Esc\n", kOne, "", "31935"},
    {0x08, 0x08, "Backspace: the last line cancelled", "", ""},
    {0x0C, 0x0C, "the separator's key: the next product gets one", "", kOne},
    {0x0D, 0x0D, "Enter with nothing typed", "", kOne},
    {0x11, 0x11, "Ctrl+Q: no use on the screen", "", kOne},
    {0x16, 0x16, "Ctrl+V: the clipboard is empty", "", kOne},
    {0x1B, 0x1B, "Esc: the customer's screen stays", "", kOne},
    {0x20, 0x3C, "typed characters", "", kOne, "", "", true},
    {0x3D, 0x3D, "'=' accepts nothing typed", "", kOne},
    {0x3E, 0x3F, "typed characters", "", kOne, "", "", true},
    {0x40, 0x40, "'@': its function key is off", "", kOne},
    {0x41, 0xA7, "typed characters", "", kOne, "", "", true},
    {0xE7, 0xE7, "finishing without a fiscal receipt: not on the kiosk", "", kOne},
    {0x3B00, 0x4000, "F1-F6: their settings are off", "", kOne},
    {0x4001, 0x4001, "the order's list (its cells take the taps)", "", kOne, "", "", false, "", true},
    {0x4100, 0x4100, "F7: its setting is off", "", kOne},
    {0x4102, 0x4103, "the group and product lists (their buttons take the taps)", "", kOne},
    {0x410B, 0x410B, "Lista: the lists in use and one more", "expect-text 16651 \"\\x01c\\x01Lista 2\"\n", kOne},
    {0x4121, 0x4123, "the operator's label, PIN and the order label: not the customer's", "", kOne},
    {0x414E, 0x414E, "Złóż i opłać zamówienie: the order placed, the next customer's turn", "", "",
     "Pobierz numerek (12) i usiądź przy stoliku."},
    {0x41A3, 0x41A3, "the name tap's switch: the name gives the add-ons", "click 17666\nkey Esc\n", kOne, "", "32188"},
    {0x4200, 0x4200, "F8: its setting is off", "", kOne},
    {0x424E, 0x424E, "the product area", "", kOne},
    {0x4300, 0x4300, "F9: its setting is off", "", kOne},
    {0x4400, 0x4400, "F10: its setting is off", "", kOne},
    {0x4407, 0x4407, "OPERATOR: the login", "key Esc\n", kOne, "", "32197"},
    {0x4501, 0x4501, "the quantity cell: the quantity asked", "type \"2\"\n", "1:2000 "},
    {0x4502, 0x4502, "the name cell: the kitchen note", "key Esc\n", kOne, "", "32187"},
    {0x4503, 0x4503, "the value cell: the price", "key Esc\n", kOne},
    {0x4504, 0x4504, "the delete cell: the line goes", "", ""},
    {0x4505, 0x4530, "the cells of empty rows", "", kOne},
    {0x4531, 0x4532, "the list's paging: one page", "", kOne, "", "", false, "", true},
    {0x453D, 0x453D, "the first product again: its line takes 2", "", "1:2000 "},
    {0x453E, 0x453E, "a product", "", "1:1000 2:1000 "},
    {0x453F, 0x453F, "a product asking its own code", "key Esc\n", "1:1000 3:1000 ", "", "31956"},
    {0x4540, 0x4540, "a product asking a kitchen note", "key Esc\n", "1:1000 4:1000 ", "", "32187"},
    {0x4541, 0x4542, "products", "", nullptr},
    {0x4543, 0x4543, "a set asking its components", "key Esc\n", "1:1000 9:1000 12:1000 ", "", "32183"},
    {0x4544, 0x4549, "products", "", nullptr},
    {0x454A, 0x455B, "product buttons beyond the catalogue", "", kOne, "", "", false, "", true},
    {0x455C, 0x455D, "all products and Dania: the soup first", "click 17725\n", "1:2000 "},
    {0x455E, 0x455E, "Napoje: the cola first", "click 17725\n", "1:1000 5:1000 "},
    {0x455F, 0x456E, "group buttons beyond the groups", "", kOne, "", "", false, "", true},
    {0x456F, 0x4572, "paging of groups and products: one page", "", kOne, "", "", false, "", true},
    {0x45C0, 0x45C0, "the clock: one tap of the staff's five", "", kOne},
    {0x45C1, 0x45C1, "Przyciski: the bar's next set", "expect-text 17932 \"\\x01c\\x01Otwórz szufladę\"\n", kOne},
    {0x45C4, 0x45C4, "the on-screen keyboard's key", "", kOne},
    {0x45C5, 0x45C5, "the window's own keyboard-off key: hidden", "", kOne, "", "", false, "", true},
    {0x45C7, 0x45C8, "the symbol button and the entry with nothing typed", "", kOne},
    {0x460C, 0x460E, "bar 1-3: weight by barcode and the scale armed, search by name", "", kOne},
    {0x460F, 0x460F, "bar 4: the delivery address", "key Esc\n", kOne, "", "31875"},
    {0x4610, 0x4610, "bar 5: to the kitchen (no printer)", "", kOne, "Nic nie wydrukowano."},
    {0x4611, 0x4611, "bar 6: a line to the kitchen armed", "", kOne},
    {0x4612, 0x4612, "bar 7: the pre-bill (no printer)", "", kOne, "Nic nie wydrukowano."},
    {0x4613, 0x4613, "bar 8: the bill", "click 0x5001\n", kOne, "", "31838"},
    {0x4614, 0x4614, "bar 9: Wyjście, the customer's screen stays", "", kOne},
    {0x5300, 0x5300, "Del with nothing typed", "", kOne},
    {0x5801, 0x5802, "the list's header and footer", "", kOne},
    {0x65A6, 0x65B4, "the backgrounds", "", kOne},
    {0x8600, 0x8600, "F12: the list again", "", kOne},
    {0xA400, 0xA400, "a key word of no use here", "", kOne},
    {0xA500, 0xA600, "the typed price and code with nothing typed", "", kOne},
    {0xA700, 0xA700, "quick cash: the amount shown first", "", kOne, "", "", false, " 12.00"},
    {0xA800, 0xA800, "a key word of no use here", "", kOne},
    {0xA900, 0xA900, "quick card: the amount shown first", "", kOne, "", "", false, " 12.00"},
    {0xB700, 0xB700, "the search text emptied outside a search", "", kOne},
};

const ControlCase* CaseOf(int id) {
  for (const ControlCase& c : kCases)
    if (id >= c.first && id <= c.last) return &c;
  return nullptr;
}

TEST_F(KioskControlsSweep, EveryControlOfBothScreensActsAndNoneEndsThem) {
  for (const bool upright : {false, true}) {
    Settings(upright);
    const int t = upright ? kKioskUprightTemplate : kKioskTemplate;
    const std::vector<int> ids = ControlsOf(t);
    ASSERT_GT(ids.size(), 200u);
    for (int id : ids) {
      const ControlCase* c = CaseOf(id);
      SCOPED_TRACE(std::to_string(t) + " " + std::to_string(id) + " " + (c ? c->what : "?"));
      ASSERT_NE(c, nullptr) << "a control the table does not hold";
      char press[32];
      std::snprintf(press, sizeof press, "click %d\n", id);
      const Effect e = Press(std::string(press) + c->after);
      // The screen stays until the staff's exit code.
      EXPECT_EQ(e.answer, 0x5001) << e.Describe();
      if (c->inert) {
        EXPECT_TRUE(e.failures.find(" is hidden") != std::string::npos ||
                    e.failures.find(" is disabled") != std::string::npos)
            << e.Describe();
      } else {
        EXPECT_EQ(e.failures, "") << e.Describe();
      }
      if (c->lines) EXPECT_EQ(e.lines, c->lines) << e.Describe();
      else EXPECT_EQ(e.lines.rfind(kOne, 0), 0u) << "a second line " << e.Describe();
      EXPECT_EQ(e.boxes.rfind(c->box, 0), 0u) << e.Describe();
      if (!c->box[0]) EXPECT_EQ(e.boxes, "") << e.Describe();
      EXPECT_EQ(e.dialogs, c->dialog[0] ? std::string(c->dialog) + " " : "") << e.Describe();
      EXPECT_EQ(e.entry, c->typed ? std::string(1, static_cast<char>(id)) : std::string(c->entry)) << e.Describe();
    }
  }
}

}  // namespace
}  // namespace mesora::test
