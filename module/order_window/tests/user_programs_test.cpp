// The hand-off of the order to the installation's programs: what the
// program sees, what it may change, answers refused whole, the bounded
// wait, the menu of programs and discounts, and the host's promotions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/settings_store.h"
#include "module/orders/tests/order_fixture.h"
#include "module/orders/tests/world_catalogue.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"
#include "module/templates/templates.h"

namespace mesora::test {
namespace {

constexpr double M = 10000.0;

class UserProgramTest : public OrderDialogTest {
 protected:
  void SetUp() override {
    OrderDialogTest::SetUp();
    HostTestClearBoxes(0);
  }
  void TearDown() override {
    RemoveCatalogueHooks();
    OrderDialogTest::TearDown();
  }
  // A program of the test's own; it runs in the hand-off folder.
  std::string Program(const std::string& body) {
    static int n = 0;
    const std::string path = (folder_ / ("prog" + std::to_string(++n) + ".sh")).string();
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void SetUserProgram(CZamowienie2& w, const std::string& line) {
    std::snprintf(w.opcje.Data().local.userProgram, sizeof w.opcje.Data().local.userProgram, "%s", line.c_str());
  }
  static std::vector<OrderItemRecord> Lines(const CZamowienie2& w) {
    std::vector<OrderItemRecord> out;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < w.counts[l]; ++i) out.push_back(w.lists[l][i]);
    return out;
  }
  static bool Same(const std::vector<OrderItemRecord>& a, const std::vector<OrderItemRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
    return true;
  }
  // Two lines: a soup priced below the file's two decimals with a note on
  // two lines, and coffee at 0.289.
  void TwoLines(CZamowienie2& w) {
    OrderItemRecord soup = Line("żurek"_mz, 1, 1000, 62549);
    std::snprintf(soup.Uwagi, sizeof soup.Uwagi, "bez\ncebuli");
    std::snprintf(soup.Jm, sizeof soup.Jm, "szt");
    soup.Vat = 5;
    Put(w, 0, {soup, Line("kawa", 2, 289, 5 * M)});
  }
};

TEST_F(UserProgramTest, TheProgramChangesWhatItChangedOnlyAndAnswers) {
  CZamowienie2 w;
  w.orderNumber = 7;
  TwoLines(w);
  const std::vector<OrderItemRecord> before = Lines(w);
  // The soup's quantity becomes 0.289 (not truncated to 0.288); a new line
  // comes from a section that names list 3; the answer is 5.
  SetUserProgram(w, Program("cp Zamowienie.txt \"$ORVANTA_DATA/seen.txt\"\n"
                            "sed -i 's/^Ilosc=1.000$/Ilosc=0.289/' Zamowienie.txt\n"
                            "printf '[Poz9]\\nDanie=3\\nNazwa=Woda\\nIlosc=2\\nCenaBezRabatu=3.50\\n"
                            "CenaBrutto=3.50\\n#PRZELICZ\\nRETURN=5\\n' >> Zamowienie.txt\n"));
  EXPECT_EQ(RunHookUserProgram(w, 0, 0), 5);
  const std::string seen = Read((folder_ / "seen.txt").string());
  EXPECT_NE(seen.find("[Zamowienie]\nNrZamowienia=7\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[Poz1]\nDanie=0\nPozWDaniu=0\nWybrana=1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[Poz2]\nDanie=0\nPozWDaniu=1\nWybrana=0\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\nUwagi=bez cebuli\n"), std::string::npos) << "a note's line break writes no key";
  EXPECT_NE(seen.find("\nNazwa=\xBFurek\n"), std::string::npos) << "texts in the Windows code page";
  EXPECT_NE(seen.find("\nCenaBrutto=6.25\n"), std::string::npos);
  EXPECT_NE(seen.find("\nVat=zw\n"), std::string::npos);
  ASSERT_EQ(w.counts[0], 3);
  EXPECT_EQ(+w.lists[0][0].Ilosc, 289);
  EXPECT_DOUBLE_EQ(w.lists[0][0].CenaBrutto, 62549) << "an untouched price keeps its four decimals";
  EXPECT_STREQ(w.lists[0][0].Uwagi, "bez\ncebuli");
  EXPECT_EQ(+w.lists[0][0].Vat, 5);
  EXPECT_EQ(+w.lists[0][1].Ilosc, +before[1].Ilosc);
  EXPECT_DOUBLE_EQ(w.lists[0][1].CenaBrutto, before[1].CenaBrutto);
  EXPECT_STREQ(w.lists[0][2].Nazwa, "Woda");
  EXPECT_EQ(+w.lists[0][2].Ilosc, 2000);
  EXPECT_DOUBLE_EQ(w.lists[0][2].WartoscBrutto, 70000);
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

TEST_F(UserProgramTest, ABadAnswerIsRefusedWholeAndNothingChanges) {
  struct Case {
    const char* name;
    std::string append;  // a shell command run in the hand-off folder
    const char* box;
  } cases[] = {
      {"negative list", "printf '[Poz1]\\nDanie=-1\\nPozWDaniu=0\\nIlosc=5\\n' >> Zamowienie.txt", "Odpowiedź"},
      {"quantity not a number",
       "printf '[Poz1]\\nDanie=0\\nPozWDaniu=0\\nIlosc=abc\\n' >> Zamowienie.txt", "Odpowiedź"},
      {"RETURN without a number", "printf 'RETURN=\\n' >> Zamowienie.txt", "Odpowiedź"},
      {"binary", "printf '[Poz1]\\nNazwa=a\\001b\\n' >> Zamowienie.txt", "Odpowiedź"},
      {"huge price", "printf '[Poz1]\\nDanie=0\\nPozWDaniu=1\\nCenaBrutto=1e300\\n' >> Zamowienie.txt", "Odpowiedź"},
      {"a list number past a short", "printf '[Poz1]\\nDanie=0\\nPozWDaniu=0\\nNrMag=70000\\n' >> Zamowienie.txt",
       "Odpowiedź"},
      {"over 4 MB", "head -c 5000000 /dev/zero | tr '\\0' 'a' >> Zamowienie.txt", "Odpowiedź"},
      {"file removed", "rm Zamowienie.txt", "Nie można odczytać"},
      {"exit 2 after a change", "sed -i 's/^Ilosc=1.000$/Ilosc=9/' Zamowienie.txt; exit 2",
       "Program użytkownika '"},
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    TwoLines(w);
    const std::vector<OrderItemRecord> before = Lines(w);
    HostTestClearBoxes(0);
    SetUserProgram(w, Program(c.append + "\n"));
    EXPECT_EQ(RunHookUserProgram(w, 0, 0), kProgramFailed) << c.name;
    EXPECT_TRUE(Same(Lines(w), before)) << c.name;
    EXPECT_EQ(BoxText(0).rfind(c.box, 0), 0u) << c.name << ": " << BoxText(0);
  }
}

TEST_F(UserProgramTest, AProgramRunningTooLongIsStopped) {
  ASSERT_EQ(IniFileCall(2, "Gastro", "CzasProgramuUzytkownika", "%d", 1) & 0xFFFF, 0);
  CZamowienie2 w;
  TwoLines(w);
  const std::vector<OrderItemRecord> before = Lines(w);
  // What the program started goes with it.
  SetUserProgram(w, Program("sleep 30 &\nsed -i 's/^Ilosc=1.000$/Ilosc=9/' Zamowienie.txt\nwait\n"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunHookUserProgram(w, 0, 0), kProgramFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(Same(Lines(w), before)) << "the answer of a stopped program is not read";
  EXPECT_NE(BoxText(0).find("nie zakończył się w ciągu 1 s"), std::string::npos) << BoxText(0);
}

TEST_F(UserProgramTest, WithoutAUserProgramTheWaiterIsToldWhereToSetOne) {
  CZamowienie2 w;
  TwoLines(w);
  EXPECT_EQ(RunHookUserProgram(w, 0, 0), 0);
  EXPECT_EQ(BoxText(0).rfind("W Mesora istnieje możliwość modyfikacji zamówienia", 0), 0u) << BoxText(0);
  // A moment without a program runs nothing and says nothing.
  HostTestClearBoxes(0);
  EXPECT_EQ(RunHookAfterQuantity(w, 0, 0), 0);
  EXPECT_EQ(HostTestBoxCount(0), 0);
}

TEST(UserProgramTexts, VatCodesAndKeyValueLines) {
  struct Vat {
    const char* text;
    int code;
  } vats[] = {{"zw", 5}, {"ZW", 5}, {"23", 33}, {"0", 3}, {"7", 2}, {"17", 4}, {"22", 1}, {"oo", 8}, {"8", 18}};
  for (const Vat& v : vats) {
    EXPECT_EQ(ParseVatCode(v.text), v.code) << v.text;
    EXPECT_EQ(ParseVatCode(VatCodeText(v.code).c_str()), v.code) << v.text;
  }
  char key[8], value[8];
  ASSERT_TRUE(ParseKeyValueLine("  Ilosc = 2=3 \r\n", key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, "Ilosc");
  EXPECT_STREQ(value, "2=3");
  ASSERT_TRUE(ParseKeyValueLine("Nazwa=bardzo dluga", key, sizeof key, value, sizeof value));
  EXPECT_STREQ(value, "bardzo");
  EXPECT_FALSE(ParseKeyValueLine("#PRZELICZ", key, sizeof key, value, sizeof value));
}

TEST_F(UserProgramTest, TheMenuOffersProgramsAndDiscounts) {
  const std::string program = Program("printf 'RETURN=3\\n' >> Zamowienie.txt\n");
  const std::string menu = (folder_ / "wybor.menu").string();
  std::ofstream(menu) << "Rabat 10;1;10\nWszystko 5;2;5\nProgram;0;" << program << "\nZly;7;1\nZa duzy;1;150\n";
  struct Case {
    const char* script;
    int result;
    int32_t discount0, discount1;  // of the two lines afterwards
    const char* box;
  } cases[] = {
      {"expect-text 16643 \"Rabat 10\"\nclick 16643\n", 0, 10000, 0, ""},  // the selected line only
      {"click 16644\n", 0, 5000, 0, ""},            // every line but the frozen one
      {"click 16645\n", 0, 0, 0, ""},               // the program: its answer is read, 0
      {"click 16646\n", 1, 0, 0, "Błędny wiersz menu"},
      {"click 16647\n", 1, 0, 0, "Błędny rabat"},  // 150 % is refused
      {"click 16642\n", -1, 0, 0, ""},              // "Anuluj"
      {"click 20482\n", -1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    CZamowienie2 w;
    OrderItemRecord a = Line("zupa", 1, 1000, 10 * M), b = Line("kawa", 2, 1000, 10 * M);
    b.Status3 = 0x1000000;  // its price may not change
    Put(w, 0, {a, b});
    SetUserProgram(w, menu);
    HostTestClearBoxes(0);
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    EXPECT_EQ(RunHookUserProgram(w, 0, 0), c.result) << c.script << HostTestDialogFailures(0);
    EXPECT_EQ(w.HandleEvent29(-1), 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(w.HandleEvent29(1)), "Rabat 10");
    EXPECT_EQ(+w.lists[0][0].Rabat, c.discount0) << c.script;
    EXPECT_EQ(+w.lists[0][1].Rabat, c.discount1) << c.script;
    if (c.discount0) {
      EXPECT_DOUBLE_EQ(w.lists[0][0].CenaBrutto, (100000 - c.discount0) * 10 * M / 100000);
    }
    EXPECT_EQ(BoxText(0).rfind(c.box, 0), 0u) << c.script << BoxText(0);
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
  }
}

TEST_F(UserProgramTest, PromotionsOfTheHostEngine) {
  CTowaryGastro catalogue{CatalogueSettings{}};
  LoadWorldCatalogue(catalogue, {{1, 5 * M}});
  struct Case {
    const char* rules;  // null: no rule file
    uint32_t status;
    int result;
    int lines;         // in list 0 afterwards
    double value;      // of list 0 afterwards
    const char* box;
  } cases[] = {
      {nullptr, 0, 0, 2, 15 * M, ""},
      {"cena S1 4.00\n", 0, 2, 2, 14 * M, ""},
      {"rabat 10 0\n", 0, 3, 3, 13.5 * M, ""},
      {"dodaj GRATIS 0.00 Ciastko\n", 0, 2, 3, 15 * M, ""},
      {"blad 2\n", 0, 1, 2, 15 * M, "Błąd nr 2 w ZastosujPromocjeZProgramu"},
      {"cena S1 4.00\n", 0x10, 0, 2, 15 * M, ""},
  };
  for (const Case& c : cases) {
    const std::string rules = (folder_ / "PROMOCJE.TXT").string();
    std::remove(rules.c_str());
    if (c.rules) std::ofstream(rules) << c.rules;
    CZamowienie2 w;
    w.catalogue = &catalogue;
    w.status = c.status;
    if (OrderHeaderRecord* h = CRachunki::Current()) h->StatusZam = c.status;
    OrderItemRecord a = Line("Produkt 1", 1, 1000, 5 * M), b = Line("kawa", 2, 1000, 10 * M);
    std::snprintf(a.Symbol, sizeof a.Symbol, "S1");
    Put(w, 0, {a, b});
    HostTestClearBoxes(0);
    EXPECT_EQ(ZastosujPromocjeZProgramu(w), c.result) << (c.rules ? c.rules : "-");
    // Run again: the engine's own lines are made anew, not doubled.
    if (c.result != 1) ZastosujPromocjeZProgramu(w);
    EXPECT_EQ(w.counts[0], c.lines) << (c.rules ? c.rules : "-");
    double value = 0;
    for (int i = 0; i < w.counts[0]; ++i) value += w.lists[0][i].WartoscBrutto;
    EXPECT_NEAR(value, c.value, 0.5) << (c.rules ? c.rules : "-");
    EXPECT_EQ(BoxText(0).rfind(c.box, 0), 0u) << BoxText(0);
    if (OrderHeaderRecord* h = CRachunki::Current()) h->StatusZam = 0;
  }
}

}  // namespace
}  // namespace mesora::test
