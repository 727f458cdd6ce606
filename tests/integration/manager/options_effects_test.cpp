// The general settings switched on through their own pages, each shown
// taking effect in the host program with the real module on the demo
// restaurant: one walk a row, the same steps once with the option off and
// once after its page switched it on, and what the person sees or gets
// compared (a control's text, a box, a kitchen ticket, the open bills, what
// the station's user program was handed, the stock the documents moved, the
// pixels of the hall plan).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_copy.h"
#include "platform/canvas.h"
#include "walk_peers.h"
#include "tests/support/tcp_sink.h"

namespace {

using itest::DemoCopy;
using itest::ReadText;

// The kitchen's ticket: each new line with the quantity sent.
constexpr const char* kKitchenTemplates =
    "[Drukarka0]\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n[Drukarka1]\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\n";

// What a walk left: the host program's output (its boxes echoed), what the
// kitchen printed, the lines the user program wrote, the open bills; the
// data folder and the pictures painted.
struct Walk {
  std::string output, kitchen, program, openBills, fiscal;
  std::string data;
  std::filesystem::path pictures;
};

// How many times text stands in s.
size_t Count(const std::string& s, const std::string& text) {
  size_t n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size())) ++n;
  return n;
}

// One option: where it is set, the walk with it off, the steps of its page
// that switch it on, the same walk then, and what differs.
struct OptionRow {
  const char* option;   // the option's label
  const char* storage;  // the page and where it is stored
  const char* seeds;    // the demo's seeds ("{kitchen}": the kitchen's port)
  const char* off;      // the walk with the option off
  const char* turnOn;   // its page's steps switching it on
  const char* on;       // the walk with the option on
  std::function<void(const Walk&)> check;
  bool fiscalPrinter = false;  // the fiscal printer (the simulator) is on COM1
  // While the walk waits at a point it signalled, the seeds change the
  // data folder as another station would; then the walk goes on.
  struct Meanwhile {
    const char* reached;  // the point the walk signals
    const char* seeds;    // the seeds run then
    const char* goOn;     // the point the walk waits for
  };
  std::vector<Meanwhile> meanwhile = {};
  // The host program's settings of the walk (VARIABLE=value ...).
  const char* environment = "";
};

// Opening an order on a table: Anna's PIN, the table's number.
#define ORDER_ON(table) "pad 1111\npad " #table "\nmenu \"Stolik - zamówienie\"\n"
// The hall plan in the pictures of the working screen, and table 5's
// button on it.
constexpr int kPlanLeft = 18, kPlanTop = 106, kPlanRight = 810, kPlanBottom = 545;
constexpr int kTable5Left = 300, kTable5Right = 385;

// From the start screen: Anna by her PIN, a new fast-food order ("Fast-food");
// the first of the day opens the shift.
#define FAST_FOOD_ORDER "menu \"Restauracja\"\npad 1111\nclick 17415\nkey F5\nclick 16641\n"
#define FIRST_FAST_FOOD_ORDER "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F5\nclick 16641\n"
// A Barszcz czerwony (11.00) from the group of all products.
#define BARSZCZ "click 17756\nclick 17736\n"
#define ZUREK "click 17756\nclick 17735\n"
// A Żurek (14.00) and a Barszcz at a discount of 100 %, to the kitchen,
// then closed in cash with the whole amount.
#define ZUREK_FREE_BARSZCZ_CLOSED "click 17756\nclick 17735\ntype \"100%\"\nclick 17736\nkey 0x419B\nkey 0x416B\n"
// The receipts are not fiscalised: the receipt is the module's print-out.
#define RECEIPTS_NOT_FISCALISED "menu \"Opcje lokalne\"\nclick 16746\nclick 16853\nclick 20481\n"

const OptionRow kRows[] = {
    {"Wyłącz klawisz * dla wpisania ilości", "globalne/Klawisze, rekord 183 bajt 916 bit 0", "tables",
     ORDER_ON(1) "click 17756\ntype \"2*\"\nclick 17736\nexpect-text 17665 \"\\x012\"\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16906\nclick 16777\nclick 20481\n",
     ORDER_ON(7) "click 17756\ntype \"2*\"\nclick 17736\nexpect-text 17665 \"\\x011\"\nkey Esc\n", nullptr},
    {"Wyłącz klawisz / dla wpisania ceny", "globalne/Klawisze, rekord 183 bajt 916 bit 1", "tables",
     ORDER_ON(1) "click 17756\ntype \"5/\"\nclick 17736\nexpect-text 17667 \"\\x015.00\"\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16906\nclick 16778\nclick 20481\n",
     ORDER_ON(7) "click 17756\ntype \"5/\"\nclick 17736\nexpect-text 17667 \"\\x0111.00\"\nkey Esc\n", nullptr},
    {"Wyłącz klawisz + do wpisania uwag ostatniej pozycji.", "globalne/Klawisze, rekord 183 bajt 916 bit 4",
     "tables",
     // The note goes to the last line: its note dialog shows it.
     ORDER_ON(1) BARSZCZ "type \"ostra+\"\nexpect-text 0x45C7 \"\"\nclick 17666\nexpect-text 0x4559 \"OSTRA\"\n"
                         "end 0x5002\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16906\nclick 16781\nclick 20481\n",
     // The "+" is typed like any character; the line has no note.
     ORDER_ON(7) BARSZCZ "type \"ostra+\"\nexpect-text 0x45C7 \"ostra+\"\nclick 17666\nexpect-text 0x4559 \"\"\n"
                         "end 0x5002\nkey Esc\n",
     nullptr},
    {"Nie pokazuj zawartości zestawów (po naciśnięciu nazwy zestawu)", "globalne/Zestawy, rekord 183 bajt 638 bit 0",
     "tables",
     // A tap on the set's name unfolds it: the window stays.
     ORDER_ON(1) "click 17759\nclick 17734\nkey 0x41A3\nclick 17666\nexpect-text 0 \"Zamówienie\"\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16904\nclick 16735\nclick 20481\n",
     // The set is not unfolded: its add-ons are offered.
     ORDER_ON(7) "click 17759\nclick 17734\nkey 0x41A3\nclick 17666\nexpect-text 17930 \"\\x01c\\x01Lista dodatków\"\n"
                 "end 0x5002\nkey Esc\n",
     nullptr},
    // (The demo restaurant shows the messages: switched off first.)
    {"Pokazuj komunikaty o wysłaniu do kuchni", "lokalne/Druk, Gastro OpcjeOgolne wartość 8 bit 4",
     "tables kitchen {kitchen}",
     "menu \"Opcje lokalne\"\nclick 16746\nexpect-value 16844 1\nclick 16844\nclick 20481\n" ORDER_ON(1) BARSZCZ
     "key 0x419B\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16746\nclick 16844\nclick 20481\n", ORDER_ON(7) BARSZCZ "key 0x419B\nkey Esc\n",
     [](const Walk& w) {
       // Both sends printed; only the second said how many lines.
       EXPECT_EQ(Count(w.kitchen, "Barszcz czerwony 1"), 2u) << w.kitchen;
       EXPECT_EQ(Count(w.output, "Ilość wydrukowanych pozycji w kuchni: 1"), 1u) << w.output;
     }},
    {"Drukuj w kuchni natychmiast po zmianie pozycji zamówienia", "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 8",
     "tables quantities kitchen {kitchen}", ORDER_ON(1) BARSZCZ "click 17665\ntype \"3\"\nexpect-text 17665 \"\\x013\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16745\nclick 16830\nclick 20481\n",
     ORDER_ON(7) BARSZCZ "click 17665\ntype \"3\"\nexpect-text 17665 \"\\x013\"\nkey Esc\n",
     [](const Walk& w) {
       // Off nothing went to the kitchen; on the new line went at once and
       // the two more of the changed quantity after it.
       EXPECT_EQ(Count(w.kitchen, "Barszcz czerwony"), 2u) << w.kitchen;
       EXPECT_NE(w.kitchen.find("Barszcz czerwony 1"), std::string::npos) << w.kitchen;
       EXPECT_NE(w.kitchen.find("Barszcz czerwony 2"), std::string::npos) << w.kitchen;
       EXPECT_EQ(w.kitchen.find("Stolik:1"), std::string::npos) << w.kitchen;
     }},
    {"Program do uruchomienia po zmianie ilości", "lokalne/Wtyczki, Gastro AfterQuantity", "tables quantities",
     ORDER_ON(1) BARSZCZ "click 17665\ntype \"3\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16691\nset 16765 \"{program}\"\nclick 20481\n",
     ORDER_ON(7) BARSZCZ "click 17665\ntype \"3\"\nkey Esc\n",
     [](const Walk& w) {
       // After the line was added and after its quantity changed.
       EXPECT_EQ(w.program, "PozWDaniu=0 Ilosc=1.000\nPozWDaniu=0 Ilosc=3.000\n");
     }},
    {"Czekaj i uruchom po wybraniu pozycji w zamówieniu przez użytkownika",
     "lokalne/Wtyczki, Gastro UserProgram druga wartość bit 0", "tables",
     // The program runs at once, for the line selected (the last added).
     "menu \"Opcje lokalne\"\nclick 16691\nset 16738 \"{program}\"\nclick 20481\n" ORDER_ON(1) BARSZCZ ZUREK
     "key 0x4163\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16691\nclick 16740\nclick 20481\n",
     // It waits for the line tapped next: the first.
     ORDER_ON(7) BARSZCZ ZUREK "key 0x4163\nclick 17665\nkey Esc\n",
     [](const Walk& w) { EXPECT_EQ(w.program, "PozWDaniu=1 Ilosc=1.000\nPozWDaniu=0 Ilosc=1.000\n"); }},
    {"Po wybraniu pozycji nie wyłączaj trybu programu użytkownika",
     "lokalne/Wtyczki, Gastro UserProgram druga wartość bit 1", "tables",
     // Waiting for a line, it runs for the first tap only (the second tap
     // is a quantity tap, which the waiter may not make).
     "menu \"Opcje lokalne\"\nclick 16691\nset 16738 \"{program}\"\nclick 16740\nclick 20481\n" ORDER_ON(1) BARSZCZ
         ZUREK "key 0x4163\nclick 17665\nclick 17668\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16691\nclick 16742\nclick 20481\n",
     // Kept armed: it runs for both lines tapped.
     ORDER_ON(7) BARSZCZ ZUREK "key 0x4163\nclick 17665\nclick 17668\nkey Esc\n",
     [](const Walk& w) {
       EXPECT_EQ(w.program, "PozWDaniu=0 Ilosc=1.000\nPozWDaniu=0 Ilosc=1.000\nPozWDaniu=1 Ilosc=1.000\n");
     }},
    {"Zmiana kelnera w zamówieniu powoduje wyjście z zamówienia", "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 1",
     "tables",
     // Bartek logs in at the window and takes it over.
     ORDER_ON(1) BARSZCZ "pad 2222\nkey 0x4407\nexpect-text 17415 \"\\x01c\\x01Bartek\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16745\nclick 16823\nclick 20481\n",
     // The window closes with Anna's order as it was: the next step is the
     // host program's own again (inside the window it would fail).
     ORDER_ON(7) BARSZCZ "pad 2222\nkey 0x4407\nbox \"Znacznik\" \"po wyjściu\" 0x2001\nend 0x5001\n",
     [](const Walk& w) {
       EXPECT_NE(w.openBills.find("stolik 1 operator 2"), std::string::npos) << w.openBills;
       EXPECT_NE(w.openBills.find("stolik 7 operator 1"), std::string::npos) << w.openBills;
     }},
    {"Pytaj o ilość osób po otwarciu nowego zamówienia", "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 6", "tables",
     ORDER_ON(1) BARSZCZ "key Esc\n", "menu \"Opcje lokalne\"\nclick 16745\nclick 16828\nclick 20481\n",
     // The number of guests is asked before the window opens.
     "pad 1111\npad 7\npad 4\nmenu \"Stolik - zamówienie\"\n" BARSZCZ "key Esc\n",
     [](const Walk& w) {
       EXPECT_NE(w.openBills.find("stolik 1 operator 1 osoby 0"), std::string::npos) << w.openBills;
       EXPECT_NE(w.openBills.find("stolik 7 operator 1 osoby 4"), std::string::npos) << w.openBills;
     }},
    {"Wyloguj po wyjściu z zamówienia", "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 2", "tables",
     // From the start screen: Anna by her PIN, a fast-food order, back.
     "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F5\nclick 16641\n" BARSZCZ
     "key Esc\nexpect-text 16673 \"   1 Anna\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16745\nclick 16824\nclick 20481\n",
     "menu \"Restauracja\"\npad 1111\nclick 17415\nkey F5\nclick 16641\n" BARSZCZ
     "key Esc\nexpect-text 16673 \" \"\nexpect-text 17415 \"\\x01c\\x01OPERATOR\"\nkey Esc\n",
     nullptr},
    {"Na paragonach/fakturach nie drukować zerowych pozycji", "lokalne/Druk, Gastro OpcjeOgolne wartość 8 bit 7",
     "tables kitchen {kitchen} receipts {kitchen}", RECEIPTS_NOT_FISCALISED ORDER_ON(1) ZUREK_FREE_BARSZCZ_CLOSED,
     "menu \"Opcje lokalne\"\nclick 16746\nclick 16847\nclick 20481\n", ORDER_ON(7) ZUREK_FREE_BARSZCZ_CLOSED,
     [](const Walk& w) {
       // Both receipts carry the Żurek; the free Barszcz only the first.
       EXPECT_EQ(Count(w.kitchen, "Paragon\n"), 2u) << w.kitchen;
       EXPECT_EQ(Count(w.kitchen, "Zurek staropolski\n"), 2u) << w.kitchen;
       const size_t second = w.kitchen.rfind("Paragon\n");
       ASSERT_NE(second, std::string::npos);
       EXPECT_NE(w.kitchen.substr(0, second).find("Barszcz czerwony\n"), std::string::npos) << w.kitchen;
       EXPECT_EQ(w.kitchen.find("Barszcz czerwony\n", second), std::string::npos) << w.kitchen;
     }},
    {"Paragony fiskalne drukuj z opisem ogólnym", "lokalne/Druk, Gastro OpcjeOgolne wartość 8 bit 8",
     "tables kitchen {kitchen}", ORDER_ON(1) BARSZCZ "key 0x419B\nkey 0x416B\n",
     "menu \"Opcje lokalne\"\nclick 16746\nclick 16848\nclick 20481\n",
     // The general descriptions are offered before the receipt and taken.
     ORDER_ON(7) BARSZCZ "key 0x419B\nkey 0x416B\nexpect-text 0 \"Opisy ogólne\"\n"
                         "set 16651 \"Usluga gastronomiczna A\"\nset 16655 \"Usluga gastronomiczna B\"\n"
                         "set 16659 \"Usluga gastronomiczna C\"\nclick 16642\n",
     [](const Walk& w) {
       // Receipt 1 with the product's name, receipt 2 with the description.
       EXPECT_NE(w.fiscal.find("R 1 1100\nBarszcz czerwony 1000 x 1100 = 1100 D\n"), std::string::npos) << w.fiscal;
       EXPECT_NE(w.fiscal.find("R 2 1100\nUsluga gastronomiczna C 1000 x 1100 = 1100 D\n"), std::string::npos)
           << w.fiscal;
     },
     true},
    {"Na stolikach wartość zamówienia pokaż tylko po zalogowaniu", "globalne/Opcje, rekord 183 bajt 634 bit 6",
     "tables",
     // The working screen of an idle waiter: the log-out after 20 s.
     "menu \"Autoryzacja\"\nchoose 16660 1\nclick 20481\n"
     "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F2\n"
     "expect-text 17669 \"\\x02\\x01\\n\\x01c\\x0112 zł\\n\\x01p\\x01#0012\"\ntick 21000\n"
     "expect-text 16673 \" PROSZĘ SIĘ ZALOGOWAĆ!\"\n"
     "expect-text 17669 \"\\x02\\x01\\n\\x01c\\x0112 zł\\n\\x01p\\x01#0012\"\nkey Esc\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16902\nclick 16715\nclick 20481\n",
     // Logged out, table 5 shows its order without the amount.
     "menu \"Restauracja\"\npad 1111\nclick 17415\nkey F2\n"
     "expect-text 17669 \"\\x02\\x01\\n\\x01c\\x0112 zł\\n\\x01p\\x01#0012\"\ntick 21000\n"
     "expect-text 16673 \" PROSZĘ SIĘ ZALOGOWAĆ!\"\n"
     "expect-text 17669 \"\\x02\\x01\\n\\x01c\\x01\\n\\x01p\\x01#0012\"\nkey Esc\nkey Esc\n",
     nullptr},
    {"W opcji Fastfood wymagaj ręczniego wpisania numeru stolika", "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 10",
     "tables",
     // A fast-food order left without a table stays without one.
     FIRST_FAST_FOOD_ORDER BARSZCZ "key Esc\nexpect-text 16673 \"   1 Anna\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16745\nclick 16832\nclick 20481\n",
     // Leaving it, the waiter is asked the table: it goes to table 7.
     FAST_FOOD_ORDER BARSZCZ "pad 7\nkey Esc\nexpect-text 16673 \"   1 Anna\"\nkey Esc\n",
     [](const Walk& w) {
       EXPECT_NE(w.openBills.find("#0013 stolik 0 operator 1"), std::string::npos) << w.openBills;
       EXPECT_NE(w.openBills.find("#0014 stolik 7 operator 1"), std::string::npos) << w.openBills;
     }},
    {"Ręcznie wpisanie nr stolika nie powoduje usunięcia zamówienia z Fastfood",
     "lokalne/Inne, Gastro OpcjeOgolne wartość 6 bit 11", "tables kitchen {kitchen} receipts {kitchen}",
     // (The table asked for, as the row above switches on; the receipts
     // printed by the module.) The table typed takes the order out of fast
     // food: closed, the window closes.
     RECEIPTS_NOT_FISCALISED "menu \"Opcje lokalne\"\nclick 16745\nclick 16832\nclick 20481\n" FIRST_FAST_FOOD_ORDER BARSZCZ
     "key 0x419B\npad 7\nkey 0x416B\nexpect-text 16673 \"   1 Anna\"\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16745\nclick 16833\nclick 20481\n",
     // Kept in fast food: closed, the next order is taken in the same window.
     FAST_FOOD_ORDER BARSZCZ "key 0x419B\npad 7\nkey 0x416B\nexpect-text 16675 \"\\x01c\\x01Stolik 7\\n#0015\"\n"
     "key Esc\nexpect-text 16673 \"   1 Anna\"\nkey Esc\n",
     [](const Walk& w) {
       // Both orders were closed at table 7; none is left open there.
       EXPECT_EQ(w.openBills.find("stolik 7"), std::string::npos) << w.openBills;
       EXPECT_EQ(Count(w.kitchen, "Paragon\n"), 2u) << w.kitchen;
     }},
    {"Produkuj na bieżąco towary, na które są receptury", "lokalne/Produkty, rekord ustawień ogólnych bajt 605 bit 0",
     "tables kitchen {kitchen} receipts {kitchen}",
     // A Barszcz (made of 0.25 of goods 0:90 and 2 of goods 1:91) sold on
     // a receipt: off only the Barszcz leaves the stock.
     RECEIPTS_NOT_FISCALISED ORDER_ON(1) BARSZCZ "key 0x419B\nkey 0x416B\n",
     "menu \"Opcje lokalne\"\nclick 16733\nclick 20481\n",
     // On it is made as it is sold: its components leave the stock.
     ORDER_ON(7) BARSZCZ "key 0x419B\nkey 0x416B\n",
     [](const Walk& w) {
       const std::string stock =
           itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + w.data + "' stock 0 3 stock 0 90 stock 1 91 2>&1")
               .output;
       // Two sold; one made.
       EXPECT_NE(stock.find("Stan: 0:3 -1000\n"), std::string::npos) << stock;
       EXPECT_NE(stock.find("Stan: 0:90 -250\n"), std::string::npos) << stock;
       EXPECT_NE(stock.find("Stan: 1:91 -2000\n"), std::string::npos) << stock;
       EXPECT_EQ(Count(w.kitchen, "Paragon\n"), 2u) << w.kitchen;
     },
     false, {}, "ORVANTA_RECIPES='0:3=0:90:250,1:91:2000'"},
    {"Na stolikach pokaż czas od ostatniej modyfikacji zamówienia", "globalne/Opcje, rekord 183 bajt 634 bit 5",
     "tables",
     // Table 7's order taken; table 5's changed half an hour later; the
     // hall half an hour after that.
     ORDER_ON(7) BARSZCZ "key Esc\n" ORDER_ON(5) "tick 1800000\n" BARSZCZ "tick 1800000\nkey Esc\n"
     "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F2\npng tables-time-off.png\nkey Esc\nkey Esc\n",
     "menu \"Opcje globalne\"\nclick 16902\nclick 16714\nclick 20481\n",
     // The same hall with the option on.
     "menu \"Restauracja\"\npad 1111\nclick 17415\nkey F2\npng tables-time-on.png\nkey Esc\nkey Esc\n",
     [](const Walk& w) {
       // Only table 5's time changed (its order was changed after it was
       // opened): the pixels of the plan that differ all lie on its button.
       const platform::Image off = platform::Image::LoadPng((w.pictures / "tables-time-off.png").string());
       const platform::Image on = platform::Image::LoadPng((w.pictures / "tables-time-on.png").string());
       ASSERT_GT(off.Width(), 0);
       ASSERT_EQ(off.Width(), on.Width());
       ASSERT_EQ(off.Height(), on.Height());
       int onTable5 = 0, elsewhere = 0;
       for (int y = kPlanTop; y < kPlanBottom; ++y)
         for (int x = kPlanLeft; x < kPlanRight; ++x)
           if (off.Pixel(x, y) != on.Pixel(x, y)) ++(x >= kTable5Left && x < kTable5Right ? onTable5 : elsewhere);
       EXPECT_GT(onTable5, 0);
       EXPECT_EQ(elsewhere, 0);
     }},
    {"Odswież bazę produktów po każdorazowym wyjściu z zamówienia", "lokalne/Produkty, Gastro OpcjeOgolne wartość 10 bit 6",
     "tables",
     // From the start screen, two fast-food orders; the Barszcz is renamed
     // in between: the second order still sells it by the old name.
     "menu \"Restauracja\"\npad 1111\nclick 17415\nanswer 20489\nkey F5\nclick 16641\n" BARSZCZ
     "key Esc\nsignal \"left1\"\nwait \"renamed1\"\nkey F5\nclick 16641\n" BARSZCZ
     "expect-text 17666 \"\\x01Barszcz czerwony\"\nkey Esc\nkey Esc\n",
     "menu \"Opcje lokalne\"\nclick 16698\nclick 20481\n",
     // Leaving the order reads the products again.
     "menu \"Restauracja\"\npad 1111\nclick 17415\nkey F5\nclick 16641\n" BARSZCZ
     "expect-text 17666 \"\\x01Barszcz nowy\"\n"
     "key Esc\nsignal \"left2\"\nwait \"renamed2\"\nkey F5\nclick 16641\n" BARSZCZ
     "expect-text 17666 \"\\x01Barszcz ukrainski\"\nkey Esc\nkey Esc\n",
     nullptr, false,
     {{"left1", "rename 0 3 \"Barszcz nowy\"", "renamed1"}, {"left2", "rename 0 3 \"Barszcz ukrainski\"", "renamed2"}}},
};

class OptionEffects : public ::testing::TestWithParam<OptionRow> {};

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) s.replace(at, what.size(), with);
  return s;
}

TEST_P(OptionEffects, TheOptionSwitchedOnItsPageChangesWhatTheWaiterGets) {
  const OptionRow& row = GetParam();
  SCOPED_TRACE(std::string(row.option) + " (" + row.storage + ")");
  testsupport::TcpSink kitchen;
  DemoCopy demo("mesora-option-");
  ASSERT_TRUE(demo.Make(Replace(row.seeds, "{kitchen}", std::to_string(kitchen.Port()))));
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary) << kKitchenTemplates;
  // The station's program: writes down the quantities it was handed, or
  // the position of the line selected.
  const std::string runs = (demo.Top() / "runs").string();
  const std::string body =
      "awk '/^\\[Poz/{s=0} /^PozWDaniu=/{p=$0} /^Wybrana=1/{s=1} s && /^Ilosc=/{print p \" \" $0; s=0}' "
      "Zamowienie.txt >> '" + runs + "'\n";
  const std::string programPath = demo.UserProgram(body);
  const std::string script = Replace(std::string(row.off) + row.turnOn + row.on, "{program}", programPath);
  const std::string scriptPath = (demo.Top() / "walk.txt").string();
  std::ofstream(scriptPath, std::ios::binary) << script;
  Walk w;
  const std::string printouts = (demo.Top() / "fiscal.txt").string();
  std::unique_ptr<itest::FiscalPrinterProgram> fiscal;
  std::string environment = row.environment;
  if (row.fiscalPrinter) {
    const std::string pty = (demo.Top() / "fiscal.pty").string();
    fiscal = std::make_unique<itest::FiscalPrinterProgram>((demo.Top() / "fiscal.mem").string(), pty, printouts);
    ASSERT_TRUE(fiscal->Ready());
    environment += " ORVANTA_COM1='" + pty + "' ORVANTA_FISCAL_COM=1";
  }
  itest::CommandRun r;
  std::thread walk([&] {
    r = itest::RunHostIn(demo.Data(), environment,
                         "--headless --script '" + scriptPath + "' --pictures '" + demo.Pictures().string() + "'");
  });
  const auto points = demo.Top() / "data" / "SKRYPTY";
  for (const OptionRow::Meanwhile& m : row.meanwhile) {
    for (int i = 0; i < 3000 && !std::filesystem::exists(points / m.reached); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(points / m.reached)) << m.reached;
    const itest::CommandRun seeded =
        itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + demo.Data() + "' " + m.seeds + " 2>&1");
    EXPECT_EQ(seeded.exitCode, 0) << seeded.output;
    std::ofstream(points / m.goOn) << "";
  }
  walk.join();
  w.output = r.output;
  // The simulator writes its print-outs when it stops.
  fiscal.reset();
  w.fiscal = ReadText(printouts);
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  if (row.check) {
    w.kitchen = kitchen.Received();
    w.program = ReadText(runs);
    w.openBills = itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + demo.Data() + "' open 2>&1").output;
    w.data = demo.Data();
    w.pictures = demo.Pictures();
    row.check(w);
  }
}

std::string RowName(const ::testing::TestParamInfo<OptionRow>& info) { return "option" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Pages, OptionEffects, ::testing::ValuesIn(kRows), RowName);

}  // namespace
