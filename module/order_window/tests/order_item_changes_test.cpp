// Adding products by their code and changing lines on the order window:
// quantities with the waiter's rights, cancellations in the kitchen with
// their reasons, the guests' service line, deleting the whole order.
#include <gtest/gtest.h>

#include <fstream>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/buttons/order_commands.h"
#include "module/order_commands/storno_reason.h"
#include "module/orders/tests/kitchen_fixture.h"
#include "module/orders/tests/world_catalogue.h"
#include "module/order_window/zamowienie2.h"

namespace mesora::test {
namespace {

using namespace kitchentest;

// Counted from 0, so index 3 is the fourth word. A set bit in it takes a right away: 0x4000
// forbids returns and 0x10 cancelling after the kitchen print.
constexpr uint16_t kZakazy = 3;  // rights word 4

// Each test gets a fresh order window on a small catalogue of products 1 and 2, on top of the
// kitchen fixture. List 0 holds the order's lines and list 3 the cancelled parts; quantities are
// in thousandths, so 2000 is two pieces.
class OrderItemChanges : public OrderKitchenTest {
 protected:
  void SetUp() override {
    OrderKitchenTest::SetUp();
    LoadWorldCatalogue(cat_, {{1, 50000}, {2, 120000}});
    w_ = std::make_unique<CZamowienie2>();
    w_->catalogue = &cat_;
    w_->operatorIndex = 1;
    w_->windowOperator.number = 1;
    w_->windowOperator.allowedPrices = 1;
    // Zero words mean that nothing is forbidden in the word kZakazy, so a test sets there just the
    // bit it wants to try.
    for (int k = 0; k < 9; ++k) w_->windowOperator.rights[k] = 0;
    w_->windowOperator.rights[6] = 0xFFFF;  // every order command
  }
  void TearDown() override {
    // The window goes first, while the catalogue it points to, the hooks and the base fixture are
    // still in place.
    w_.reset();
    RemoveCatalogueHooks();
    OrderKitchenTest::TearDown();
  }
  // Types the entry and accepts it as the window does.
  int Accept(const char* entry) {
    std::snprintf(w_->typedEntry, sizeof w_->typedEntry, "%s", entry);
    return w_->AcceptEntry();
  }
  // A box that was not shown reads as an empty text, so the tests can compare with "" and no
  // string is built from a null pointer.
  static std::string Box(int i) { return HostTestBoxText(i, 1) ? HostTestBoxText(i, 1) : ""; }
  // A printed kitchen line of the order: quantity and kitchen quantity.
  void PrintedLine(int32_t quantity, int32_t kitchen) {
    // The note gives the tests something to follow: it shows whether a change left the line's own
    // note or put a cancellation reason in its place.
    OrderItemRecord l = KitchenLine("Stek", quantity, kitchen, 0x1, kItemPrinted | kItemKitchen);
    l.Identyfikator = 2;
    PutText(l.Uwagi, "krwisty");
    Put(*w_, 0, {l});
  }
  void Script(const char* s) {
    // The previous script is dropped before the new one is set. A failed assertion here leaves
    // just this helper; the calling test runs on.
    HostTestSetDialogScript(nullptr);
    ASSERT_EQ(HostTestSetDialogScript(s), 0);
  }
  CTowaryGastro cat_{CatalogueSettings{}};
  std::unique_ptr<CZamowienie2> w_;
};

TEST_F(OrderItemChanges, TypedCodesAddTheirProductWithTheTypedQuantity) {
  // The number before the star is the quantity, 1 if there is none. This product is sold whole, so
  // 1.3 becomes 2 with a notice; 2000 is outside the range and S9 is unknown, so neither adds a
  // line.
  struct Case {
    const char* entry;
    int32_t quantity;  // of the line, 0: nothing added
    const char* box;
  } cases[] = {
      {"2*S1", 2000, ""},
      {"S1", 1000, ""},
      {"1.3*S1", 2000, "Towar można pobrać tylko w całości\nZostanie wzięta ilość: 2."},
      {"2000*S1", 0, "Ilość musi mieścić się w zakresie\nod -1000 do 1000."},
      {"S9", 0, "Nie odnaleziono w bazie towaru\no kodzie:S9"},
  };
  for (const Case& c : cases) {
    w_->ClearLists(1);
    HostTestClearBoxes(0);
    Script("");
    // The last recorded input is read before and after the entry; if it is unchanged, no quantity
    // pad was opened.
    const std::string inputs = HostTestLastInput(3);
    EXPECT_EQ(Accept(c.entry), c.quantity ? dialogs::kShowData : dialogs::kHandled) << c.entry;
    EXPECT_EQ(HostTestLastInput(3), inputs) << c.entry << ": no quantity pad";
    EXPECT_EQ(Box(0), c.box) << c.entry;
    if (c.quantity) {
      ASSERT_GE(w_->counts[0], 1) << c.entry;
      // The unary plus hands the macro a plain value instead of a reference to the record's field.
      EXPECT_EQ(+w_->lists[0][0].Ilosc, c.quantity) << c.entry;
      EXPECT_EQ(+w_->lists[0][0].Identyfikator, 1) << c.entry;
    } else {
      EXPECT_EQ(w_->counts[0], 0) << c.entry;
    }
  }
}

TEST_F(OrderItemChanges, ReturnsNeedTheReturnRight) {
  w_->windowOperator.rights[kZakazy] = 0x4000;
  Script("");
  EXPECT_EQ(w_->HandleEvent(0x414C, 1), dialogs::kHandled);  // "Zwrot": the next line is a return
  EXPECT_EQ(Accept("S1"), dialogs::kHandled);
  EXPECT_EQ(w_->counts[0], 0);
  EXPECT_EQ(Box(0), "Nie masz uprawnień do zwrotów.");
  w_->windowOperator.rights[kZakazy] = 0;
  // "Zwrot" is not pressed again, yet the line comes out as -1000: the refused entry left the
  // return mode on.
  EXPECT_EQ(Accept("S1"), dialogs::kShowData);
  ASSERT_EQ(w_->counts[0], 1);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, -1000);
}

TEST_F(OrderItemChanges, LoweringBelowTheKitchenQuantity) {
  // The pad gives 1 of the 3 printed.
  struct Case {
    const char* what;
    uint16_t forbid;
    bool printerUp;
    int answer;  // to the failed-print question (after the notice of the print)
    int32_t quantity, kitchen, cancelled;
  } cases[] = {
      {"without the kitchen right", 0x10, true, 0, 3000, 3000, 0},
      {"printed", 0, true, 0, 1000, 1000, 2000},
      {"failed print, no", 0, false, 0x500A, 3000, 3000, 0},
      {"failed print, yes", 0, false, 0x5009, 1000, 1000, 2000},
  };
  for (const Case& c : cases) {
    TcpSink sink;
    ClearLocalPrinterCache();
    // The dead port makes the print fail, which leads to the question whether to cancel all the
    // same.
    TcpKitchenPrinter(0, c.printerUp ? sink.Port() : DeadPort());
    w_->windowOperator.rights[kZakazy] = c.forbid;
    PrintedLine(3000, 3000);
    w_->counts[3] = 0;
    HostTestClearBoxes(0);
    // The answers are used in the order queued: first the notice of the failed print, then the
    // question, where 0x5009 is yes and 0x500A no.
    if (c.answer) {
      HostTestQueueAnswer(0x5001);
      HostTestQueueAnswer(c.answer);
    }
    // Going from 3 to 1 cancels 2 pieces: the quantity and the kitchen quantity drop to 1000
    // together, and list 3 gets a line with 2000. When the change is refused or answered with no,
    // all three stay as they were.
    Script("type \"1\"\n");
    w_->ChangeLineQuantity(0);
    const OrderItemRecord& l = w_->lists[0][0];
    EXPECT_EQ(+l.Ilosc, c.quantity) << c.what;
    EXPECT_EQ(+l.IloscKuchnia, c.kitchen) << c.what;
    EXPECT_STREQ(l.Uwagi, "krwisty") << c.what;
    EXPECT_EQ(w_->counts[3], c.cancelled ? 1 : 0) << c.what;
    if (c.cancelled) EXPECT_EQ(+w_->lists[3][0].IloscStorno, c.cancelled) << c.what;
    // The ticket carries the cancelled pieces as a negative number and, as no reason is asked
    // here, the line's own note.
    if (c.printerUp && c.cancelled) EXPECT_EQ(sink.Received(1), "S:Stek -2 krwisty;") << c.what;
    if (c.forbid) EXPECT_EQ(Box(0), "Brak uprawnień do stornowania\npo wydruku w kuchni.") << c.what;
  }
}

TEST_F(OrderItemChanges, CancellationReasonGoesWithTheCancelledPart) {
  TcpSink sink;
  TcpKitchenPrinter(0, sink.Port());
  // This option makes the window ask for a reason when a printed line is lowered; the script
  // therefore answers the quantity pad first and the reason dialog after it.
  w_->opcje.Record().restaurantOptions = 0x0100;
  PrintedLine(2000, 2000);
  Script("type \"0\"\nset 0x4022 \"Zimne\"\nend 0x5001\n");
  w_->ChangeLineQuantity(0);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 0);
  EXPECT_STREQ(w_->lists[0][0].Uwagi, "krwisty") << "the line keeps its kitchen note";
  // The cancelled part is a line of its own and takes the reason, so the note on the order line is
  // not overwritten.
  ASSERT_EQ(w_->counts[3], 1);
  EXPECT_STREQ(w_->lists[3][0].Uwagi, "Zimne");
  EXPECT_EQ(sink.Received(1), "S:Stek -2 Zimne;") << "the reason on the cancellation ticket";
  // A cancelled reason leaves the line.
  PrintedLine(2000, 2000);
  w_->counts[3] = 0;
  // 0x5002 leaves the reason dialog without accepting, and the 1 already typed on the pad is given
  // up with it.
  Script("type \"1\"\nend 0x5002\n");
  w_->ChangeLineQuantity(0);
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 2000);
  EXPECT_EQ(w_->counts[3], 0);
}

TEST_F(OrderItemChanges, ABlankReasonLeavesTheLinesOwnNote) {
  TcpSink sink;
  TcpKitchenPrinter(0, sink.Port());
  w_->opcje.Record().restaurantOptions = 0x0100;
  // Nothing typed, only blanks typed: OK takes no reason, the cancelled
  // part keeps the line's note, and so does the line.
  for (const char* typed : {"", "   "}) {
    PrintedLine(2000, 2000);
    w_->counts[3] = 0;
    Script((std::string("type \"0\"\nset 0x4022 \"") + typed + "\"\nend 0x5001\n").c_str());
    w_->ChangeLineQuantity(0);
    EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
    EXPECT_EQ(+w_->lists[0][0].Ilosc, 0) << '"' << typed << '"';
    EXPECT_STREQ(w_->lists[0][0].Uwagi, "krwisty");
    ASSERT_EQ(w_->counts[3], 1);
    EXPECT_STREQ(w_->lists[3][0].Uwagi, "krwisty") << '"' << typed << '"';
  }
}

TEST_F(OrderItemChanges, ServiceLineQuantityIsTheNumberOfGuests) {
  struct Case {
    const char* typed;
    int waived;
    int16_t guests;
  } cases[] = {{"0", 1, 0}, {"3", 0, 3}};
  for (const Case& c : cases) {
    // The guest number is kept both in the window and in the current bill. Both are cleared with
    // the waiver, so a value from the previous case cannot pass for a result.
    w_->serviceWaived = 0;
    w_->guestCount = 0;
    CRachunki::Current()->IloscOsob = 0;
    // The automatic flag marks the service line. Its typed number is read as guests, not
    // thousandths: 3 sets three guests, and 0 waives the service.
    OrderItemRecord service = Line("Serwis", 0, 1000, 50000);
    service.Status2 = kItem2Automatic;
    service.Status = kItemNoPreparation;
    Put(*w_, 0, {Line("Zupa", 1, 1000, 50000), service});
    Script((std::string("type \"") + c.typed + "\"\n").c_str());
    w_->ChangeLineQuantity(1);
    EXPECT_EQ(w_->serviceWaived, c.waived) << c.typed;
    EXPECT_EQ(w_->guestCount, c.guests) << c.typed;
    EXPECT_EQ(+CRachunki::Current()->IloscOsob, c.guests) << c.typed;
  }
}

TEST_F(OrderItemChanges, DeletingTheOrderKeepsWhatTheWaiterMayNotCancel) {
  TcpSink sink;
  TcpKitchenPrinter(0, sink.Port());
  w_->opcje.Record().restaurantOptions = 0x0100;
  w_->windowOperator.rights[kZakazy] = 0x10;  // no cancellation after the kitchen
  OrderItemRecord printed = KitchenLine("Stek", 2000, 2000, 0x1, kItemPrinted | kItemKitchen);
  PutText(printed.Uwagi, "krwisty");
  printed.Identyfikator = 2;
  // Nothing of this line has gone to the kitchen, so the missing right does not protect it and it
  // drops to zero.
  OrderItemRecord fresh = KitchenLine("Zupa", 1000, 0, 0x1);
  fresh.Identyfikator = 1;
  PutText(fresh.Uwagi, "gorąca"_mz);
  Put(*w_, 0, {printed, fresh});
  // One reason is asked for the whole order. The unprinted line takes it in place of its note,
  // while the line that stays is not touched.
  Script("set 0x4022 \"Gość wyszedł\"\nend 0x5001\n");
  EXPECT_EQ(w_->HandleEvent(kCmdDeleteOrder, 1), dialogs::kShowData);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  EXPECT_EQ(+w_->lists[0][0].Ilosc, 2000) << "kept";
  EXPECT_STREQ(w_->lists[0][0].Uwagi, "krwisty") << "a kept line keeps its kitchen note";
  EXPECT_EQ(+w_->lists[0][1].Ilosc, 0);
  EXPECT_STREQ(w_->lists[0][1].Uwagi, "Gość wyszedł"_mz);
  EXPECT_EQ(w_->counts[3], 0) << "nothing printed was cancelled";
  EXPECT_NE(Box(0).find("Nie wszystkie pozycje mogą być stornowane."), std::string::npos) << Box(0);
}

TEST_F(OrderItemChanges, TheReasonDialogsEndKeyGoesToTheDialog) {
  // 0xFB00 passes the End key (0x4F00) on and leaves the typed reason.
  HostTestPushedKeys(1);
  Script("set 0x4022 \"Zimne\"\nkey 0xFB00\nexpect-text 0x4022 \"Zimne\"\nend 0x5001\n");
  char reason[WiadomoscStorno::kReasonSize];
  EXPECT_EQ(AskCancellationReason(reason, sizeof reason), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  EXPECT_STREQ(reason, "Zimne");
  // The host records the pushed keys as hexadecimal numbers, each closed by a semicolon.
  EXPECT_EQ(std::string(HostTestPushedKeys(1)), "4F00;");
}

TEST_F(OrderItemChanges, ReasonDialogPutsThePhrasesTogether) {
  // Two phrases of group 1 and one of group 2 (Windows 1250 on disk); the
  // text is cut at the field's 40 characters.
  std::ofstream(folder_ / "wyrazy.ini", std::ios::binary)
      << "[Grupa1]\r\nNazwa=Kuchnia\r\nIlosc=2\r\nWyraz1=Pomy\xB3ka kelnera\r\nWyraz2=Zimne\r\n"
         "[Grupa2]\r\nNazwa=Go\x9C\x63ie\r\nIlosc=1\r\nWyraz1=Klient zrezygnowa\xB3 z zam\xF3wienia po czasie\r\n";
  // Button 0x45B6 takes the second phrase and 0x45B5 the first, joined by a space in the order of
  // the clicks. 0x45C4 changes to the second group, after which 0x45B5 stands for that group's
  // phrase.
  Script("expect-text 0x45B5 \"Pomyłka kelnera\"\nclick 0x45B6\nclick 0x45B5\n"
         "expect-text 0x4022 \"Zimne Pomyłka kelnera\"\nclick 0x45C4\nclick 0x45B5\nend 0x5001\n");
  char reason[WiadomoscStorno::kReasonSize];
  EXPECT_EQ(AskCancellationReason(reason, sizeof reason), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  // "Zimne Pomyłka kelnera " has 22 characters, "Klient " 7 and "zrezygnował" 11, which makes
  // exactly 40; the rest of the phrase is dropped.
  EXPECT_EQ(std::string(reason), "Zimne Pomyłka kelnera Klient zrezygnował"_mz);
}

TEST_F(OrderItemChanges, ReasonDialogTakesATypedReasonWithoutPhrases) {
  const std::filesystem::path pictures = folder_ / "pictures";
  std::filesystem::create_directories(pictures);
  HostTestSetPictureFolder(pictures.c_str());
  // No "wyrazy.ini": the reason is typed; the title changes nothing, the
  // clear key empties the field.
  Script("click 0x460A\nset 0x4022 \"abc\"\nclick 0x455A\nexpect-text 0x4022 \"\"\n"
         "set 0x4022 \"  Zimne danie \"\npng reason.png\nend 0x5001\n");
  char reason[WiadomoscStorno::kReasonSize];
  EXPECT_EQ(AskCancellationReason(reason, sizeof reason), 1);
  EXPECT_EQ(std::string(HostTestDialogFailures(0)), "");
  // The blanks typed around the reason are removed, and the one between the words stays.
  EXPECT_STREQ(reason, "Zimne danie");
  Script("set 0x4022 \"nic\"\nend 0x5002\n");
  // The buffer still holds the reason from the first dialog, so the empty text below shows that a
  // cancelled dialog clears it.
  EXPECT_EQ(AskCancellationReason(reason, sizeof reason), 0);
  EXPECT_STREQ(reason, "");
  // The picture folder is a setting of the host that would outlast this test, so it is taken back.
  HostTestSetPictureFolder(nullptr);
  EXPECT_TRUE(std::filesystem::exists(pictures / "reason.png"));
  KeepPictureForALook(pictures / "reason.png");
}

}  // namespace
}  // namespace mesora::test
