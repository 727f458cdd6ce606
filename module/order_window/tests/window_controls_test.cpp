// The order window's own controls pressed as a waiter would: none ends
// the window; the label, the symbol button, the typed price, the search
// text, the long presses, the entry line, the bar's colours and rights,
// the product buttons' prices and the list's summary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "module/billing/rachunek.h"
#include "module/inc/tests/screen_pictures.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/tests/product_adding_fixture.h"
#include "platform/canvas.h"

namespace mesora::test {
namespace {

class WindowControls : public ProductTap {
 protected:
  // Whether one of the boxes shown holds the text (UTF-8).
  static bool BoxShown(const std::string& text) {
    for (int i = 0; i < HostTestBoxCount(0); ++i)
      if (Box(i).find(text) != std::string::npos) return true;
    return false;
  }
  // The table's order forgotten (the open bills gone), the boxes too: the
  // next window starts a new order.
  void DeleteStoredOrders() const {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
    std::error_code ec;
    std::filesystem::remove(name, ec);
    HostTestClearBoxes(0);
  }
  // Pixels that differ between two pictures within [x0, x1) x [y0, y1).
  static int ChangedPixels(const platform::Image& a, const platform::Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1 && y < a.Height() && y < b.Height(); ++y)
      for (int x = x0; x < x1 && x < a.Width() && x < b.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  }
  void SetProhibitions(uint16_t word) {
    CKelner operators;
    WaiterRecord w = w_->windowOperator;
    w.rights[kZakazy] = word;
    ASSERT_EQ(operators.SaveOperator(&w), 0);
  }
};

// Each control pressed, then a product chosen: the window was still open
// when the product came (its button added the line) and the script ran to
// its end with the window left by Esc.
TEST_F(WindowControls, NoControlOfTheWindowEndsIt) {
  const char* presses[] = {
      "click 16675\nkey Esc\n",                // the order label, its entry cancelled
      "click 17863\n",                         // the symbol button with nothing typed
      "type \"5\"\nkey 0xA500\n",              // a typed price
      "key 0xB700\n",                          // the search text emptied outside a search
      "key 0x45C2\nkey 0xB700\nkey 0x45C2\n",  // ... and inside one
      "hold 26034\n",                          // a long press on the background: the look settings
      "click 17734\npad -1\nhold 17665\n",     // a long press on a quantity cell, the pad cancelled
      "click 17734\nanswer 0x5002 \"Czy przypisać dodatki?\"\nhold 17666\n",  // ... on a name cell
      "pad 1111\nclick 16674\n",                                      // "PIN": Anna's PIN
      "pad 9999\nanswer 0x5001 \"Nieznany operator.\"\nclick 16674\n",  // ... a PIN nobody has
  };
  for (const char* press : presses) {
    HostTestSetDialogScript(nullptr);
    RunWindow((std::string(press) + "click 17734\nkey Esc\n").c_str());
    const std::string journal = HostTestDialogJournal(1);
    EXPECT_NE(journal.find("31824 1 17734 -> 4098;31824 1 27 -> 0;"), std::string::npos) << press << journal;
    DeleteStoredOrders();
  }
}

// The caption behind the order list: "Płatność gotówką" names the payment
// there through the caption's text object, which takes the Windows code
// page: its Polish letters read right only when the caption is turned
// into it.
TEST_F(WindowControls, TheOrdersCaptionNamesThePaymentWithItsPolishLetters) {
  RunWindow("click 17734\nexpect-text 26024 \"\"\nkey 0x41A7\nexpect-text 26024 \"\\nGotówka\"\nkey Esc\n");
}

TEST_F(WindowControls, TheLabelTakesTenCharactersAndRefusesMore) {
  struct Case {
    const char* typed;
    const char* stored;  // the order's description afterwards
    bool refused;
  } cases[] = {{"STOLIK VIP 2", "", true}, {"URODZINY", "URODZINY", false}, {"STOLIK VIP", "STOLIK VIP", false},
               {"ZA DŁUGI OPIS", "STOLIK VIP", true}};
  for (const Case& c : cases) {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    const std::string script = std::string("click 17734\nclick 16675\nset 17665 \"") + c.typed +
                               "\"\nclick 20481\n" + (c.refused ? "key Esc\n" : "") + "key Esc\n";
    RunWindow(script.c_str());
    const auto headers = StoredHeaders();
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(FieldText(headers.back().Opis), c.stored) << c.typed;
    EXPECT_EQ(BoxShown("najwyżej 10 znaków"), c.refused) << c.typed;
  }
}

TEST_F(WindowControls, TheSymbolButtonAcceptsTheCodeAndEndsASearch) {
  // The typed code of the soup accepted by the button.
  auto lines = RunWindow("type \"Z1\"\nclick 17863\nkey Esc\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(+lines[0].Identyfikator, 1);
  // A search by name ended by the button: the caption goes and every
  // product is offered again.
  lines = RunWindow("key 0x45C2\nexpect-text 17863 \"Początek nazwy:\"\ntype \"2\"\nclick 17863\n"
                    "expect-text 17863 \"\"\nclick 17734\nkey Esc\n");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(+lines.back().Identyfikator, 1);
}

TEST_F(WindowControls, EmptyingTheSearchTextOffersEveryProductAgain) {
  // "2" (A, B, C) leaves no dish of the first group; 0xB700 empties the
  // search text, the first button holds the soup again.
  const auto lines = RunWindow("key 0x45C2\ntype \"2\"\nexpect-text 17863 \"2\"\nkey 0xB700\n"
                               "expect-text 17863 \"\"\nclick 17734\nkey 0x45C2\nkey Esc\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(+lines[0].Identyfikator, 1);
}

TEST_F(WindowControls, ATypedPriceBecomesThePendingPrice) {
  struct Case {
    const char* typed;
    uint16_t prohibitions;
    double price;         // of the dessert's line
    const char* shown;    // the entry line afterwards, or null
    const char* message;  // a box that says why, or null
  } cases[] = {
      {"12,50", 0, 12.5 * M, "CENA: 12.50", nullptr},
      {"7.25", 0, 7.25 * M, "CENA: 7.25", nullptr},
      {"1,2,5", 0, 9 * M, nullptr, "Niewłaściwa cena: 1,2,5"},
      {"3.5.0", 0, 9 * M, nullptr, "Niewłaściwa cena: 3.5.0"},
      {"4x", 0, 9 * M, nullptr, "Niewłaściwa cena: 4x"},
      {"12,50", 0x0001, 9 * M, nullptr, "Nie masz uprawnień do zmiany ceny."},
  };
  for (const Case& c : cases) {
    SetProhibitions(c.prohibitions);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    // The dessert on an order of its own.
    std::string script = std::string("type \"") + c.typed + "\"\nkey 0xA500\n";
    if (c.shown) script += std::string("expect-text 17863 \"\\n\\x05") + c.shown + "\\x01\"\n";
    script += "click 17735\nkey Esc\n";
    const auto lines = RunWindow(script.c_str());
    ASSERT_FALSE(lines.empty()) << c.typed;
    EXPECT_EQ(+lines.back().CenaBrutto, c.price) << c.typed;
    EXPECT_STREQ(lines.back().Nazwa, "Deser dnia") << c.typed;
    if (c.message) EXPECT_TRUE(BoxShown(c.message)) << c.typed;
    DeleteStoredOrders();
  }
  SetProhibitions(0);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(WindowControls, LongPressesOnTheListAskTheHandedQuantityAndTheAddOns) {
  // The quantity cell: the pad "Ilość wydana klientowi" takes 2 of the 3
  // soups; the row shows it (painted before and after).
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  auto lines = RunWindow("type \"3*\"\nclick 17734\npng before.png\npad 2\nhold 17665\npng after.png\nkey Esc\n");
  HostTestSetPictureFolder(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(CRachunek::HandedOut(lines[0]), 2000);
  const platform::Image before = platform::Image::LoadPng((pictures / "before.png").string());
  const platform::Image after = platform::Image::LoadPng((pictures / "after.png").string());
  ASSERT_GT(before.Width(), 0);
  ASSERT_EQ(before.Width(), after.Width());
  // The quantity cell of the first row (columns 1-7, rows 3-4 of the
  // window's 9 x 20 pixel cells below 26 pixels of title) shows the
  // handed quantity.
  EXPECT_GT(ChangedPixels(before, after, 0, 26 + 2 * 20, 8 * 9, 26 + 5 * 20), 0);
  DeleteStoredOrders();

  // The name cell: "Czy przypisać dodatki?" answered yes opens the add-ons
  // (their screen cancelled); answered no, nothing more.
  struct Case {
    int answer;
    bool addOns;
  } cases[] = {{0x5009, true}, {0x5002, false}};
  for (const Case& c : cases) {
    HostTestSetDialogScript(nullptr);
    const std::string script = "click 17734\nanswer " + std::to_string(c.answer) +
                               " \"Czy przypisać dodatki?\"\nhold 17666\n" + (c.addOns ? "key Esc\n" : "") +
                               "key Esc\n";
    RunWindow(script.c_str());
    const std::string journal = HostTestDialogJournal(1);
    EXPECT_TRUE(BoxShown("Czy przypisać dodatki?")) << c.answer;
    EXPECT_EQ(journal.find("32188 -2") != std::string::npos, c.addOns) << journal;
    DeleteStoredOrders();
  }
}

TEST_F(WindowControls, ALongPressElsewhereOpensTheLookSettingsPageAfterPage) {
  struct Case {
    std::vector<const char*> answers;  // the font chooser's, "-" cancels
    const char* stored[3];             // the fonts stored afterwards (null: the default)
  } cases[] = {
      {{",12b,85%,#000080", ",10n,85%,#800000", ",11b,90%,#000000"},
       {",12b,85%,#000080", ",10n,85%,#800000", ",11b,90%,#000000"}},
      {{",14x,85%,#000080", "-"}, {",14x,85%,#000080", ",10n,85%,#800000", ",11b,90%,#000000"}},
  };
  const char* keys[3] = {"CzcionkaZamTowar", "CzcionkaZamSymbol", "CzcionkaZamCena"};
  for (const Case& c : cases) {
    for (const char* a : c.answers) HostTestQueueChooserAnswer(a);
    HostTestSetDialogScript(nullptr);
    HostTestStartOptionsLog(1);
    RunWindow("hold 26034\nclick 17734\nkey Esc\n");
    // The font chooser ran once a page.
    const std::string log = HostTestStartOptionsLog(1);
    size_t pages = 0;
    for (size_t at = log.find("font"); at != std::string::npos; at = log.find("font", at + 1)) ++pages;
    EXPECT_EQ(pages, c.answers.size()) << log;
    for (int i = 0; i < 3; ++i) {
      LookFontRecord font{}, expected{};
      HostLookConfigRead("Gastro", keys[i], "", &font);
      ASSERT_EQ(HostParseFontText(&expected, c.stored[i]), 0) << c.stored[i];
      char a[80] = {}, b[80] = {};
      HostFormatFontText(a, sizeof a, &font);
      HostFormatFontText(b, sizeof b, &expected);
      EXPECT_STREQ(a, b) << keys[i];
    }
    DeleteStoredOrders();
  }
  // On the self-service screen a customer's long press changes no look.
  HostTestQueueChooserAnswer(",20b,85%,#000080");
  w_->runMode = kWindowSelfService;
  EXPECT_EQ(w_->HandleEvent(26034, dialogs::kHold), dialogs::kHandled);
  EXPECT_EQ(std::string(HostTestStartOptionsLog(1)).find("font"), std::string::npos);
  HostTestQueueChooserAnswer(nullptr);
}

}  // namespace
}  // namespace mesora::test

namespace mesora::test {
namespace {

TEST_F(WindowControls, TheEntryLineShowsTheQuantityFactorAndAnArmedReturn) {
  struct Case {
    const char* press;  // typed and pressed
    const char* shown;  // the symbol button afterwards
    int32_t quantity;   // of the soup's line then chosen (whole pieces only)
  } cases[] = {
      {"key 0x414B\n", "\\n\\x05ILOŚĆ: 0.5\\x01", 1000},
      {"key 0x417A\n", "\\n\\x05ILOŚĆ: 0.25\\x01", 1000},
      {"key 0x414C\n", "\\n\\x05ZWROT: -1\\x01", -1000},
      {"type \"3\"\nkey 0x414C\n", "\\n\\x05ZWROT: -3\\x01", -3000},
      {"key 0x414B\nkey 0x414C\n", "\\n\\x05ZWROT: -0.5\\x01", -1000},
  };
  for (const Case& c : cases) {
    HostTestSetDialogScript(nullptr);
    const std::string script = std::string(c.press) + "expect-text 17863 \"" + c.shown +
                               "\"\nclick 17734\nexpect-text 17863 \"\"\nkey Esc\n";
    const auto lines = RunWindow(script.c_str());
    ASSERT_EQ(lines.size(), 1u) << c.press;
    EXPECT_EQ(+lines[0].Ilosc, c.quantity) << c.press;
    DeleteStoredOrders();
  }
}

TEST_F(WindowControls, ArmedCommandsAndRightsReachTheBarButtons) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  // Set 1 of the default bar: position 2 "Szukaj po nazwie" (17934), 4
  // "Zamówienie do kuchni" (17936), 5 "Pozycja do kuchni" (17937, armed by
  // its press until a line is tapped); "Przyciski" shows set 2, where
  // neither stands.
  RunWindow("png plain.png\nclick 17937\npng armed.png\nclick 17934\npng search.png\nclick 17934\n"
            "click 17937\npng disarmed.png\nclick 17937\nkey 0x45C1\npng other.png\nkey Esc\n");
  HostTestSetPictureFolder(nullptr);
  auto load = [&](const char* name) { return platform::Image::LoadPng((pictures / name).string()); };
  const platform::Image plain = load("plain.png"), armed = load("armed.png"), search = load("search.png"),
                        disarmed = load("disarmed.png"), other = load("other.png");
  ASSERT_GT(plain.Width(), 0);
  // A pixel of a bar button's face near its top left corner.
  auto face = [](int position) { return std::pair<int, int>{(20 + 9 * position - 1) * 9 + 3, 26 + 26 * 20 + 3}; };
  auto pixel = [&](const platform::Image& i, int position) {
    const auto [x, y] = face(position);
    return i.Pixel(x, y);
  };
  EXPECT_NE(pixel(armed, 5), pixel(plain, 5)) << "the armed command's bar button is coloured";
  EXPECT_EQ(pixel(armed, 4), pixel(plain, 4));
  EXPECT_NE(pixel(search, 2), pixel(plain, 2)) << "the search on";
  EXPECT_EQ(pixel(search, 5), pixel(armed, 5)) << "the search leaves the armed command";
  EXPECT_EQ(pixel(disarmed, 5), pixel(plain, 5));
  EXPECT_EQ(pixel(disarmed, 2), pixel(plain, 2));
  EXPECT_EQ(pixel(other, 5), pixel(plain, 5)) << "set 2 shows another command at the armed one's place";
  DeleteStoredOrders();

  // A waiter without "~W~ysłanie zamówienia do kuchni" (bit 0x20 of word
  // 7): its bar button is disabled, the others are not.
  CKelner operators;
  WaiterRecord w = w_->windowOperator;
  w.rights[6] = static_cast<uint16_t>(0xFFFF & ~0x20);
  ASSERT_EQ(operators.SaveOperator(&w), 0);
  RunWindow("expect-state 17936 2 1\nexpect-state 17937 2 0\nexpect-state 17934 2 0\nkey Esc\n");
}

TEST_F(WindowControls, TheSummaryGivesTheTotalInTheSecondCurrencyWithItsName) {
  struct Case {
    const char* rate;
    const char* name;
    const char* summary;
  } cases[] = {
      {"4", "EUR", " (3)\t  Do zapłaty: 36.00 zł (9.00 EUR) \r"},
      {"4.5", "USD", " (3)\t  Do zapłaty: 36.00 zł (8.00 USD) \r"},
      {"0", "EUR", " (3)\t  Do zapłaty: 36.00 zł \r"},
  };
  for (const Case& c : cases) {
    ::setenv("ORVANTA_CURRENCY_RATE", c.rate, 1);
    HostTestSetCurrencyName(c.name);
    HostTestSetDialogScript(nullptr);
    RunWindow((std::string("type \"3*\"\nclick 17734\nexpect-text 22530 \"") + c.summary + "\"\nkey Esc\n").c_str());
    DeleteStoredOrders();
  }
  ::unsetenv("ORVANTA_CURRENCY_RATE");
  HostTestSetCurrencyName(nullptr);
}

TEST_F(WindowControls, AProductButtonShowsThePriceItsLineGets) {
  struct Case {
    uint16_t allowed;     // the waiter's allowed price levels
    const char* command;  // a price-level command pressed first, or ""
    int level;            // of the soup's prices
  } cases[] = {
      {0x0001, "", 0},
      {0x0002, "", 1},  // the lowest level the waiter may sell at
      {0x0006, "", 1},
      {0x0005, "key 0x4149\n", 2},  // "Ceny 3"
  };
  for (const Case& c : cases) {
    CKelner operators;
    WaiterRecord w = w_->windowOperator;
    w.allowedPrices = c.allowed;
    ASSERT_EQ(operators.SaveOperator(&w), 0);
    HostTestSetDialogScript(nullptr);
    const auto lines = RunWindow((std::string(c.command) + "click 17734\nkey Esc\n").c_str());
    const double price = Product(1)->pricesB[c.level];
    ASSERT_EQ(lines.size(), 1u) << c.allowed;
    EXPECT_EQ(+lines[0].CenaBrutto, price) << c.allowed;
    // The caption of the soup's button in the same state of the window.
    w_->windowOperator = w;
    w_->forcedPriceLevel = c.command[0] ? 2 : -1;
    ProductPanel panel(*w_);
    panel.ShowGroupNumber(1);
    char text[32];
    std::snprintf(text, sizeof text, "\x05%.2f z", price / M);
    const std::string caption = panel.ProductRow(0);
    EXPECT_NE(caption.find(text), std::string::npos) << c.allowed << ": " << caption;
    DeleteStoredOrders();
  }
  // The three levels differ, so each case tells its level.
  EXPECT_NE(+Product(1)->pricesB[0], +Product(1)->pricesB[1]);
  EXPECT_NE(+Product(1)->pricesB[1], +Product(1)->pricesB[2]);
}

TEST_F(WindowControls, ListCellsAndProductButtonsAreMarkedOddAndEven) {
  RunWindow("expect-state 17665 1 1\nexpect-state 17665 1024 0\nexpect-state 17666 1024 1\n"
            "expect-state 17666 1 0\nexpect-state 17699 1 1\nexpect-state 17700 1024 1\nexpect-state 17725 1 1\n"
            "expect-state 17726 1024 1\nexpect-state 17726 1 0\n"
            // the group buttons (from 17756)
            "expect-state 17756 1 1\nexpect-state 17757 1024 1\nkey Esc\n");
}

TEST_F(WindowControls, ANoteTypedWithPlusShowsOnItsRow) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  const auto lines = RunWindow("click 17734\npng before.png\ntype \"BEZ SOLI\"\ntype \"+\"\npng after.png\nkey Esc\n");
  HostTestSetPictureFolder(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0].Uwagi, "bez soli");
  const platform::Image before = platform::Image::LoadPng((pictures / "before.png").string());
  const platform::Image after = platform::Image::LoadPng((pictures / "after.png").string());
  // The name cell of the first row (columns 8-29).
  EXPECT_GT(ChangedPixels(before, after, 7 * 9, 26 + 2 * 20, 29 * 9, 26 + 5 * 20), 0);
}

}  // namespace
}  // namespace mesora::test
