// The waiter's adding walk replayed by the host program with the real
// module on the demo restaurant: products tapped, add-ons and a set's
// component from their choosers, a quantity changed, the kitchen (a
// printer on 127.0.0.1), a printed line cancelled with a reason from the
// phrases, leaving, and the order opened again as it was stored; the
// hall's split screen shows the cancelled line with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "demo_copy.h"
#include "tests/support/tcp_sink.h"

namespace {

using itest::DemoCopy;
using itest::PixelOf;
using itest::ReadText;

// The reasons' phrases: group 1 of the phrase dictionary (Windows 1250).
constexpr const char* kPhrases = "[Grupa1]\r\nNazwa=Storno\r\nIlosc=2\r\nWyraz1=Pomy\xB3ka kelnera\r\nWyraz2=Zimne\r\n";

// The kitchen tickets of the kitchen and the pizza oven: the new lines and
// the cancelled ones with their note (the reason).
constexpr const char* kKitchenTemplates =
    "[Drukarka0]\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\nStornoKuch=\"STORNO $[Nazwa]$ $[Roznica]$ $[Uwagi]$\\n\"\n"
    "[Drukarka1]\nPozycjeKuch=\"$[Nazwa]$ $[Roznica]$\\n\"\nStornoKuch=\"STORNO $[Nazwa]$ $[Roznica]$ $[Uwagi]$\\n\"\n";

TEST(AddingWalk, TheWaiterTapsProductsAddOnsAndASetOnTable5) {
  testsupport::TcpSink kitchen;
  DemoCopy demo("mesora-adding-");
  ASSERT_TRUE(demo.Make("cancels tables kitchen " + std::to_string(kitchen.Port())));
  std::ofstream(demo.Top() / "data" / "wyrazy.ini", std::ios::binary) << kPhrases;
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary) << kKitchenTemplates;
  const itest::CommandRun r = demo.Run("order-adding-by-tap.txt");
  // Every expectation of the script held (a failed one ends with 4).
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("Nie wydrukowano anulowania"), std::string::npos) << r.output;

  // The kitchen had the tickets (kitchen and oven), then the cancellation
  // of the two Barszcz with its reason.
  const std::string printed = kitchen.Received(0, 3);
  EXPECT_NE(printed.find("Barszcz czerwony 2"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Pizza margherita"), std::string::npos) << printed;
  EXPECT_NE(printed.find("STORNO Barszcz czerwony"), std::string::npos) << printed;
  // The reason as the printer's code page writes it.
  EXPECT_NE(printed.find("STORNO Barszcz czerwony -2 Pomy"), std::string::npos) << printed;
  EXPECT_NE(printed.find("ka kelnera"), std::string::npos) << printed;
  const std::string log = ReadText(demo.Top() / "data" / "LOG" / "MESORA.LOG");
  EXPECT_NE(log.find("PrzeniesPozycjeZamowieniaDoAnulowanych"), std::string::npos) << log;

  // The pictures: the groups' blue buttons with the current one orange,
  // the list's first row filled, the reopened order's rows as painted
  // before leaving.
  const auto pictures = demo.Pictures();
  for (const char* png : {"adding-1-zupy.png", "adding-2-dodane.png", "adding-3-ilosc.png",
                          "adding-4-ponownie.png", "adding-5-storno.png", "adding-6-szeroki.png",
                          "adding-7-anulowane.png"})
    EXPECT_NE(PixelOf(pictures / png, 5, 5), COLORREF(0xFFFFFFFF)) << png;
  const auto added = pictures / "adding-2-dodane.png";
  EXPECT_NE(PixelOf(added, 431, 125), PixelOf(added, 646, 125)) << "a group and the current group";
  EXPECT_NE(PixelOf(added, 91, 240), PixelOf(added, 91, 280)) << "the pizza's row and an empty one";
  // The normal layout and the wide one: the products' page pair on the
  // left or in the last place of the grid; the symbol button (cyan) only
  // in the normal one.
  const auto normal = pictures / "adding-3-ilosc.png", wide = pictures / "adding-6-szeroki.png";
  EXPECT_NE(PixelOf(normal, 391, 505), PixelOf(wide, 391, 505)) << "the page pair on the left";
  EXPECT_NE(PixelOf(normal, 811, 505), PixelOf(wide, 811, 505)) << "the page pair in the last place";
  EXPECT_NE(PixelOf(wide, 751, 380), PixelOf(normal, 751, 380)) << "no symbol button";
  // Reopened: the five rows of the list (the pizza's cheese folded in its
  // set, the Barszcz gone to the cancelled) carry text, the sixth none.
  const platform::Image again = platform::Image::LoadPng((pictures / "adding-4-ponownie.png").string());
  auto rowHasText = [&](int row) {
    for (int y = 52 + 40 * row; y < 81 + 40 * row; ++y)
      for (int x = 66; x < 221; ++x)
        if (again.Width() > x && again.Height() > y && ((again.Pixel(x, y) >> 8) & 0xFF) < 0x60) return true;
    return false;
  };
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(rowHasText(row)) << "row " << row;
  EXPECT_FALSE(rowHasText(5));
}

// Table 7's dish was printed; the kitchen printer now takes nothing: its
// cancellation is not printed and the waiter is asked; "no" keeps the line.
TEST(AddingWalk, ACancellationThatDoesNotPrintAsksAndNoKeepsTheLine) {
  int deadPort = 0;
  {
    testsupport::TcpSink closed;
    deadPort = closed.Port();
  }
  DemoCopy demo("mesora-adding-kitchen-");
  ASSERT_TRUE(demo.Make("cancels table7printed tables kitchen " + std::to_string(deadPort)));
  std::ofstream(demo.Top() / "data" / "wyrazy.ini", std::ios::binary) << kPhrases;
  std::ofstream(demo.Top() / "data" / "DrukKuch.ini", std::ios::binary) << kKitchenTemplates;
  const itest::CommandRun r = demo.Run("order-adding-after-kitchen.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Nie wydrukowano anulowania w kuchni!"), std::string::npos) << r.output;
}

// "Informacja o produkcie" armed, a tap on table 7's line shows what is
// known about it, the kitchen printer by its name.
TEST(AddingWalk, ALineTappedForInformationShowsItWithItsPrintersNames) {
  DemoCopy demo("mesora-line-info-");
  ASSERT_TRUE(demo.Make("table7printed tables kitchen 9"));
  const itest::CommandRun r = demo.Run("order-line-information.txt");
  // The box came (the script waits for its text) and the line stayed.
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Kotlet schabowy K4 Jm:szt"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Ilość zlecona kuchni: 1\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Drukarka 1"), std::string::npos) << r.output;
}

// A product sold with tickets: adding two beers asks how many tickets and
// prints them (the station's ticket form, BILETY.TXT of the data folder).
TEST(AddingWalk, AProductSoldWithTicketsIssuesThem) {
  DemoCopy demo("mesora-tickets-");
  ASSERT_TRUE(demo.Make("tickets"));
  const itest::CommandRun r = demo.Run("order-item-tickets.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  const std::string tickets = itest::ReadText(demo.Top() / "data" / "BILETY.TXT");
  const std::string one = "BILET #0012\nPiwo jasne 0,5 l\n";
  ASSERT_NE(tickets.find(one), std::string::npos) << tickets << r.output;
  EXPECT_NE(tickets.find(one, tickets.find(one) + 1), std::string::npos) << "two tickets\n" << tickets;
  EXPECT_EQ(tickets.find("BILET", tickets.find(one, tickets.find(one) + 1) + 1), std::string::npos) << tickets;
}

// A barcode reader types a code with its Enter at once: the product is on
// the order without another key; a code typed key after key waits on the
// entry for Enter.
TEST(AddingWalk, AScannedBarcodeAddsItsProductAtOnce) {
  DemoCopy demo("mesora-scanned-code-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const itest::CommandRun r = demo.Run("order-scanned-code.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Happy hours that are not for home delivery: a delivery order opens
// without them, a table's order with them (the script checks the sums).
TEST(AddingWalk, HappyHoursNotForDeliveryLeaveADeliveryOrderAtItsOwnPrices) {
  DemoCopy demo("mesora-happy-opening-");
  ASSERT_TRUE(demo.Make("happyhours deliveryorder"));
  const itest::CommandRun r = demo.Run("order-happy-hours-on-opening.txt");
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
