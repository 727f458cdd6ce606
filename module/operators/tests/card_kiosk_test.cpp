// The customer-card kiosk: the card list, the card register, and the
// screen driven as a customer would (scan, PIN, choice, time-outs).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/card_records.h"
#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/settings_store.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/kiosk/card_kiosk.h"
#include "module/templates/templates.h"

namespace {

using namespace mesora;

HostCustomerCardRecord Card(int32_t id, const char* code, const char* pin, int wrongPins = 0,
                            const char* nextPurchase = "", int32_t limitZl = 150) {
  HostCustomerCardRecord c{};
  c.id = id;
  std::strncpy(c.code, code, sizeof c.code - 1);
  std::strncpy(c.pin, pin, sizeof c.pin - 1);
  std::strncpy(c.nextPurchase, nextPurchase, sizeof c.nextPurchase - 1);
  c.limitMilli = limitZl * 1000;
  c.wrongPinsMilli = wrongPins * 1000;
  return c;
}

class CardKiosk : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestFixClockAt("26.12.19", "12:00:00");
    pictures_ = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
    std::filesystem::create_directories(pictures_);
    HostTestSetPictureFolder(pictures_.string().c_str());
    IniFileCall(2, "Gastro", "KioskPrefiksKarty", "%s", "60123400");
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestSetPictureFolder(nullptr);
    HostTestReleaseClock(0);
    OperatorsFolderTest::TearDown();
  }
  void Store(const std::vector<HostCustomerCardRecord>& cards) {
    char path[260] = {};
    ASSERT_NE(HostBuildRegisterFileName(kCustomerCardRegister, path, "MMM", ".UNR", 'u'), nullptr);
    RegisterDescriptor d;
    d.recordSize = sizeof(HostCustomerCardRecord);
    ASSERT_EQ(HostWriteRegisterFile(path, &d, cards.data(), static_cast<int32_t>(cards.size())), 1);
  }
  CustomerCardRecord Loaded(const char* code) {
    CustomerCardList list;
    EXPECT_EQ(LoadCustomerCards(&list), 1);
    list.Sort();
    const CustomerCardRecord* c = list.Find(code);
    return c ? *c : CustomerCardRecord{};
  }
  // Runs the screen over the stored cards with a script; the answer and
  // the script's failures.
  bool RunScreen(const std::string& script, bool registration = true) {
    CustomerCardList list;
    LoadCustomerCards(&list);
    list.Sort();
    EXPECT_EQ(HostTestSetDialogScript(script.c_str()), 0);
    CAutoryzacjaZKDialog screen(&list, registration, CustomerCardPrefix());
    const bool shop = screen.Run(card_kiosk::kWideTemplate);
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    EXPECT_NE(screen.EndCode(), -1);
    if (shop) accepted_ = *screen.AcceptedCard();
    return shop;
  }
  CustomerCardRecord accepted_{};
  std::filesystem::path pictures_;
};

// A text for a script line: line ends as escapes.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  return out;
}

constexpr const char* kCode = "601234000000000017";  // 18 characters with the prefix

TEST_F(CardKiosk, ListIsSortedByCodeBytesAndFoundByHalving) {
  Store({Card(3, "b", "1111"), Card(1, "B", "2222"), Card(2, "a", "3333"), Card(0, "z", "4444"),
         Card(5, "", "5555"), Card(6, "y", "")});
  CustomerCardList list;
  ASSERT_EQ(LoadCustomerCards(&list), 1);
  ASSERT_EQ(list.Count(), 3u) << "cards without identifier, code or PIN are left out";
  list.Sort();
  EXPECT_STREQ(list[0].code, "B");
  EXPECT_STREQ(list[2].code, "b");
  ASSERT_NE(list.Find("a"), nullptr);
  EXPECT_EQ(+list.Find("a")->id, 2);
  EXPECT_EQ(list.Find("A"), nullptr);
  EXPECT_EQ(list.Find("z"), nullptr);
  EXPECT_EQ(+Loaded("b").limit, 150) << "thousandths become whole amounts";

  // Long codes that differ only far in, one that starts another, and bytes
  // above 127: in the order of their bytes, as strcmp gives it.
  const std::vector<std::string> codes = {"6012340000000000000000000000009", "60123400000000000000000000000081",
                                          "6012340000000000000000000000008", "60123400000000000000000000000080",
                                          "601234000000000000000000\xA5",  "601234000000000000000000",
                                          "601234000000000000000000z",      "6012340000000000000000000"};
  std::vector<HostCustomerCardRecord> cards;
  for (size_t i = 0; i < codes.size(); ++i) cards.push_back(Card(int(i) + 1, codes[i].c_str(), "1234"));
  Store(cards);
  ASSERT_EQ(LoadCustomerCards(&list), 1);
  list.Sort();
  std::vector<std::string> sorted = codes;
  std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  ASSERT_EQ(list.Count(), codes.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(list[i].code, sorted[i]) << i;
    ASSERT_NE(list.Find(sorted[i].c_str()), nullptr) << sorted[i];
    EXPECT_EQ(list.Find(sorted[i].c_str())->code, sorted[i]);
  }
}

// Codes of every length, bytes from 1 to 255, codes that start others and codes
// held by several cards: sorted as strcmp orders them, each code finding
// the first of its cards in the register. Codes of one scheme (few places
// differ) and codes of every length (many differ) sort by different means.
TEST_F(CardKiosk, EveryCodeFindsTheFirstOfItsCardsInTheRegister) {
  std::vector<std::string> ofOneScheme, ofEveryLength;
  for (int i = 0; i < 700; ++i) {
    std::string code = "60123400" + std::to_string((i * 7919) % 250);  // 9 to 11 characters, repeated
    if (i % 50 == 0) code += '\xA5';
    ofOneScheme.push_back(code);
  }
  for (int i = 0; i < 700; ++i) {
    std::string code;
    for (int length = 1 + (i * 13) % 32; static_cast<int>(code.size()) < length;)
      code += static_cast<char>("0\x7F\xA5z\x01\x80"[(i * 31 + code.size() * 7) % 6]);
    if (i % 3 == 2) code = ofEveryLength[static_cast<size_t>(i / 2)];  // held by an earlier card too
    ofEveryLength.push_back(code);
  }
  for (const auto* codes : {&ofOneScheme, &ofEveryLength}) {
    std::vector<HostCustomerCardRecord> cards;
    for (size_t i = 0; i < codes->size(); ++i) cards.push_back(Card(int32_t(i) + 1, (*codes)[i].c_str(), "1234"));
    Store(cards);
    std::vector<std::string> sorted = *codes;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    // Read fresh, and again once the register stood long enough to be kept.
    for (int read = 0; read < 3; ++read) {
      if (read == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      CustomerCardList list;
      ASSERT_EQ(LoadCustomerCards(&list), 1);
      list.Sort();
      ASSERT_EQ(list.Count(), codes->size());
      for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(list[i].code, sorted[i]) << i;
      for (size_t i = 0; i < codes->size(); ++i) {
        const size_t first = static_cast<size_t>(std::find(codes->begin(), codes->end(), (*codes)[i]) - codes->begin());
        const CustomerCardRecord* found = list.Find((*codes)[i].c_str());
        ASSERT_NE(found, nullptr) << (*codes)[i];
        ASSERT_EQ(+found->id, int32_t(first) + 1) << (*codes)[i] << " read " << read;
      }
    }
  }
}

// At the kiosk: of two cards with the same code the first one's PIN is asked.
TEST_F(CardKiosk, ADuplicatedCodeAsksThePinOfTheFirstCard) {
  std::vector<HostCustomerCardRecord> cards;
  for (int i = 0; i < 300; ++i) {
    const std::string code = "60123400000000" + std::to_string(1000 + i % 40);
    cards.push_back(Card(i + 1, code.c_str(), i < 40 ? "1111" : "2222", 0, "", 100 + i));
  }
  Store(cards);
  for (int i = 0; i < 40; ++i) {
    const std::string code = "60123400000000" + std::to_string(1000 + i);
    ASSERT_TRUE(RunScreen("type " + code + "\nclick 16742\nclick 16742\nclick 16742\nclick 16742\nclick 16753\n"
                          "click 16754\n"))
        << code;
    EXPECT_EQ(+accepted_.id, i + 1);
    EXPECT_EQ(+accepted_.limit, 100 + i);
  }
}

// A load of a register that stands as an earlier load found it gives what
// reading it would: a card changed in a loaded list stays in that list, a
// change of the register (by this kiosk or another station) is read.
TEST_F(CardKiosk, AChangedRegisterIsReadAgain) {
  std::vector<HostCustomerCardRecord> cards;
  for (int i = 0; i < 50; ++i) cards.push_back(Card(i + 1, ("6012340000000000" + std::to_string(10 + i)).c_str(), "1234"));
  Store(cards);
  const char* code = "601234000000000017";  // card 8
  const auto wrongPinsNow = [code](int expected, const char* why) {
    for (int read = 0; read < 2; ++read) {
      CustomerCardList list;
      ASSERT_EQ(LoadCustomerCards(&list), 1);
      list.Sort();
      ASSERT_NE(list.Find(code), nullptr);
      EXPECT_EQ(+list.Find(code)->wrongPins, expected) << why << ", read " << read;
      EXPECT_EQ(+list.Find(code)->id, 8);
      list.Find(code)->wrongPins = 99;  // this list's own copy
      list.Sort();
      EXPECT_EQ(+list.Find(code)->wrongPins, 99) << why;
    }
  };
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  settle();
  wrongPinsNow(0, "stored");
  ASSERT_EQ(HostStoreCustomerCardUse(8, 2000, "26.12.19"), 0);
  wrongPinsNow(2, "just changed");
  settle();
  wrongPinsNow(2, "changed a while ago");
  ASSERT_EQ(HostStoreCustomerCardUse(8, 1000, ""), 0);
  settle();
  wrongPinsNow(1, "changed again");
  cards[7].wrongPinsMilli = 3000;
  Store(cards);
  settle();
  wrongPinsNow(3, "rewritten");
}

TEST_F(CardKiosk, CardPinAndShopping) {
  Store({Card(7, kCode, "2468", 0, "", 320)});
  const std::string script = std::string("type ") + kCode +
                             "\nexpect-state 16741 0x800 0\nexpect-state 16754 0x800 1\n"
                             "expect-text 16852 \"PODAJ  PIN\"\nexpect-state 16753 0x2 1\n"
                             "click 16743\nclick 16745\nclick 16747\nexpect-state 16753 0x2 1\n"
                             "click 16749\nexpect-text 16852 ****\nexpect-state 16753 0x2 0\n"
                             "click 16753\nexpect-state 16754 0x800 0\nexpect-state 16755 0x800 0\n"
                             "expect-text 26034 \"\\nDzień dobry!\\nMożesz zrobić\\nzakupy do kwoty\\n320.00 zł"
                             "\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\\n\"\n"
                             "png 32171-2.png\nclick 16754\n";
  ASSERT_TRUE(RunScreen(script));
  EXPECT_EQ(+accepted_.id, 7);
  EXPECT_EQ(+accepted_.limit, 320);
}

// Codes are looked up at exactly 18 characters; a shorter one is wiped by
// the time-out, a longer one never matches.
TEST_F(CardKiosk, CodesOfOtherLengthsAreNeverLookedUp) {
  Store({Card(7, kCode, "2468")});
  const std::string shorter(kCode, 17);
  const std::string script = "type " + shorter + "\ntick 800\nexpect-state 16741 0x800 1\n" +  // wiped
                             "type " + shorter + "\ntype 7\nexpect-state 16741 0x800 0\nend 0x5002\n";
  EXPECT_FALSE(RunScreen(script));
}

TEST_F(CardKiosk, RefusalsReset) {
  const struct {
    HostCustomerCardRecord card;
    const char* typed;
    const char* shown;
  } cases[] = {
      {Card(1, kCode, "1111"), "601234000000000018", "KARTA  NIEROZPOZNANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"},
      {Card(1, "991234000000000017", "1111"), "991234000000000017",
       "KARTA  NIEROZPOZNANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"},  // another scheme's prefix
      {Card(1, kCode, "1111", 3), kCode, "TWOJA KARTA\nZOSTAŁA ZABLOKOWANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"},
      {Card(1, kCode, "1111", 0, "26.12.24"), kCode, "NASTĘPNY ZAKUP\nMOŻLIWY\nOD\n\n2026.12.24"},
  };
  for (const auto& c : cases) {
    Store({c.card});
    const std::string script = std::string("type ") + c.typed + "\nexpect-text 26034 \"" + Escaped(c.shown) +
                               "\"\nexpect-state 16741 0x800 1\ntick 4000\nexpect-text 26034 \"ABY  ZŁOŻYĆ\\n"
                               "ZAMÓWIENIE\\n\\nPROSZĘ\\n\\nZESKANOWAĆ\\nSWOJĄ  KARTĘ\"\nend 0x5002\n";
    EXPECT_FALSE(RunScreen(script)) << c.typed;
  }
  // A purchase allowed from today on is allowed.
  Store({Card(1, kCode, "1111", 0, "26.12.19")});
  EXPECT_TRUE(RunScreen(std::string("type ") + kCode +
                        "\nclick 16742\nclick 16742\nclick 16742\nclick 16742\nclick 16753\nclick 16754\n"));
}

// Wrong PINs are counted in the card register itself: a customer cannot
// start the kiosk again to guess on; the third wrong PIN blocks the card,
// a right one clears the count.
TEST_F(CardKiosk, WrongPinsAreKeptAndBlock) {
  Store({Card(7, kCode, "2468")});
  const std::string wrong = "click 16742\nclick 16742\nclick 16742\nclick 16742\nclick 16753\n";
  ASSERT_FALSE(RunScreen(std::string("type ") + kCode + "\n" + wrong +
                         "expect-text 16852 \"BŁĘDNY  PIN!\"\ntick 1300\nexpect-text 16852 \"PODAJ  PIN\"\n"
                         "end 0x5002\n"));
  EXPECT_EQ(+Loaded(kCode).wrongPins, 1);
  EXPECT_STREQ(Loaded(kCode).stamped, "26.12.19") << "the day of the wrong PIN stamped";
  ASSERT_FALSE(RunScreen(std::string("type ") + kCode + "\n" + wrong + "tick 1300\n" + wrong +
                         "expect-text 26034 \"TWOJA KARTA\\nZOSTAŁA ZABLOKOWANA\\n\\nPROSZĘ ZGŁOSIĆ SIĘ\\nDO OBSŁUGI\"\n"
                         "end 0x5002\n"));
  EXPECT_EQ(+Loaded(kCode).wrongPins, 3);
  ASSERT_FALSE(RunScreen(std::string("type ") + kCode +
                         "\nexpect-text 26034 \"TWOJA KARTA\\nZOSTAŁA ZABLOKOWANA\\n\\nPROSZĘ ZGŁOSIĆ SIĘ\\nDO OBSŁUGI\"\n"
                         "end 0x5002\n"));
  // Two wrong, then the right one: the count is cleared.
  Store({Card(7, kCode, "2468", 2)});
  ASSERT_TRUE(RunScreen(std::string("type ") + kCode +
                        "\nclick 16743\nclick 16745\nclick 16747\nclick 16749\nclick 16753\nclick 16754\n"));
  EXPECT_EQ(+Loaded(kCode).wrongPins, 0);
}

TEST_F(CardKiosk, RegistrationChoicesAndTimeOuts) {
  Store({Card(7, kCode, "2468")});
  const std::string pin = "click 16743\nclick 16745\nclick 16747\nclick 16749\nclick 16753\n";
  // Without registration only "ZAKUPY" is offered.
  EXPECT_FALSE(RunScreen(std::string("type ") + kCode + "\n" + pin +
                             "expect-state 16754 0x800 0\nexpect-state 16755 0x800 1\nexpect-state 16756 0x800 1\n"
                             "end 0x5002\n",
                         false));
  // A registration thanks, hides the choices and goes back after 4 s.
  EXPECT_FALSE(RunScreen(std::string("type ") + kCode + "\n" + pin +
                         "click 16756\nexpect-text 26034 \"TWOJE ZGŁOSZENIE\\nZOSTAŁO PRZYJĘTE\\n\\nDZIĘKUJEMY!\"\n"
                         "expect-state 16754 0x800 1\ntick 4100\nexpect-state 16741 0x800 1\n"
                         "expect-text 26034 \"ABY  ZŁOŻYĆ\\nZAMÓWIENIE\\n\\nPROSZĘ\\n\\nZESKANOWAĆ\\nSWOJĄ  KARTĘ\"\n"
                         "end 0x5002\n"));
  // The PIN entry gives up after 7 s, the accepted card after 15 s.
  EXPECT_FALSE(RunScreen(std::string("type ") + kCode + "\nclick 16743\ntick 7100\nexpect-state 16741 0x800 1\n" +
                         "type " + kCode + "\n" + pin + "tick 14000\nexpect-state 16754 0x800 0\ntick 1100\n" +
                         "expect-state 16754 0x800 1\nend 0x5002\n"));
}

TEST_F(CardKiosk, ScreensPainted) {
  Store({Card(7, kCode, "2468")});
  for (int templateId : {card_kiosk::kWideTemplate, card_kiosk::kNarrowTemplate}) {
    const std::string name = std::to_string(templateId);
    CustomerCardList list;
    LoadCustomerCards(&list);
    list.Sort();
    ASSERT_EQ(HostTestSetDialogScript(("png " + name + "-0.png\ntype " + kCode + "\nclick 16743\npng " + name +
                                       "-1.png\nend 0x5002\n")
                                          .c_str()),
              0);
    CAutoryzacjaZKDialog screen(&list, true, CustomerCardPrefix());
    EXPECT_FALSE(screen.Run(templateId));
    EXPECT_STREQ(HostTestDialogFailures(0), "");
    EXPECT_EQ(screen.EndCode(), dialogs::kCancel);
    for (const char* state : {"-0.png", "-1.png"})
      EXPECT_TRUE(std::filesystem::exists(pictures_ / (name + state))) << name << state;
  }
}

// The whole authorisation: the accepted card's limit becomes the open
// bill's order limit, its code the answer.
TEST_F(CardKiosk, AuthorisationSetsTheOrderLimit) {
  Store({Card(7, kCode, "2468", 0, "", 320)});
  HostTestSetScreens("1024x768+0+0");
  ASSERT_EQ(HostTestSetDialogScript((std::string("type ") + kCode +
                                     "\nclick 16743\nclick 16745\nclick 16747\nclick 16749\nclick 16753\n"
                                     "click 16754\n")
                                        .c_str()),
            0);
  CRachunki::Current()->LimitKwoty = 0;
  char code[41] = "x";
  EXPECT_TRUE(AuthoriseCustomerCard(code, 1));
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_STREQ(code, kCode);
  EXPECT_DOUBLE_EQ(CRachunki::Current()->LimitKwoty, 320 * 10000.0);
  ASSERT_EQ(HostTestSetDialogScript("end 0x5002\n"), 0);
  EXPECT_FALSE(AuthoriseCustomerCard(code, 1));
  EXPECT_STREQ(code, "");
  HostTestSetScreens(nullptr);
}

}  // namespace
