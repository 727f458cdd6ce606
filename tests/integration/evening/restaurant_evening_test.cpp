// The demo restaurant's evening as scripts/run-demo.sh plays it
// (demo/run-evening.sh on a copy of the demo's data): the waiters' and the
// kitchen's stations with their peers, each step checked by what it left
// at the printers, on the fiscal printer and the card terminal, in the
// closed bills and in the hotel's exchange.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "demo_copy.h"

namespace {

namespace fs = std::filesystem;
using itest::DemoCopy;
using itest::ReadText;

bool Has(const std::string& in, const std::string& text) { return in.find(text) != std::string::npos; }

// Pixels that differ between two pictures of one window within a rectangle.
int Changed(const platform::Image& a, const platform::Image& b, int left, int top, int right, int bottom) {
  int changed = 0;
  for (int y = top; y < bottom && y < a.Height() && y < b.Height(); ++y)
    for (int x = left; x < right && x < a.Width() && x < b.Width(); ++x) changed += a.Pixel(x, y) != b.Pixel(x, y);
  return changed;
}

TEST(RestaurantEvening, TheDemosEveningLeavesEachStepsEffect) {
  DemoCopy demo("mesora-evening-");
  ASSERT_TRUE(demo.MakeUnseeded());
  const fs::path out = demo.Top() / "evening";
  const itest::CommandRun r = itest::RunCommand("LSAN_OPTIONS=suppressions=" MESORA_SOURCE_DIR "/cmake/lsan.supp MESORA_BIN_DIR='" MESORA_BIN_DIR "' '" MESORA_SOURCE_DIR
                                                "/demo/run-evening.sh' '" + demo.Data() + "' '" + out.string() +
                                                "' 2>&1");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Each step, in order, with its summary.
  size_t at = 0;
  for (const char* step : {" 1. start: Anna", " 2. stolik 5: 4 pozycje, kuchnia 2, bar 1", " 3. ekran kuchni",
                           " 4. plan Anny: stolik 5 gotowy", " 5. rachunek wstępny stolika 5: 70.00 zł",
                           " 6. ekran gościa: paragon, 4 pozycje, suma 70.00 zł",
                           " 7. rachunek stolika 5: paragon 70.00 zł (drukarka fiskalna: 1 paragon), gotówka 35.00, "
                           "karta 35.00 (terminal: APPROVED)",
                           " 8. Rachunki zamknięte", " 9. raport kelnera Z (Anna): ogółem 70.00 zł",
                           "10. raport zmiany Z: ogółem 70.00 zł, gotówka 35.00, karta 35.00",
                           "11. stolik 1: kawa na pokój 12 (KWHotel: 1 transakcja)", "12. dostawa",
                           "13. stolik 7: info do kuchni (1 wydruk), tara wagi 0.350 kg, kawa bez kuchni (0 bon w barze)"}) {
    const size_t found = r.output.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << "\n" << r.output;
    at = found;
  }
  EXPECT_FALSE(Has(r.output, "(brak)")) << r.output;

  // The kitchen's ticket has the soup and the main course, the bar's the
  // beer; each for table 5's order, waiter Anna.
  const std::string kitchen = ReadText(out / "print" / "kuchnia-1.txt");
  const std::string bar = ReadText(out / "print" / "bar-1.txt");
  for (const std::string* ticket : {&kitchen, &bar}) {
    EXPECT_TRUE(Has(*ticket, "Zamówienie:0012\nOperator:Anna Stolik:5\n")) << *ticket;
  }
  EXPECT_TRUE(Has(kitchen, "Żurek staropolski                        1\n")) << kitchen;
  EXPECT_TRUE(Has(kitchen, "Kotlet schabowy                          1\n")) << kitchen;
  EXPECT_FALSE(Has(kitchen, "Piwo")) << kitchen;
  EXPECT_TRUE(Has(bar, "Piwo jasne 0,5 l                         1\n")) << bar;
  EXPECT_FALSE(Has(bar, "Kotlet")) << bar;

  // The pre-bill: its lines in the bill layout, the total.
  const std::string preBill = ReadText(out / "print" / "rachunki-1.txt");
  EXPECT_TRUE(Has(preBill, "Kotlet schabowy                           \n         1*32.00                     32.00\n"))
      << preBill;
  EXPECT_TRUE(Has(preBill, "Razem:          70.00\n")) << preBill;

  // One receipt of 70.00 on the fiscal printer, half of it in cash; one
  // charge of 35.00 on the terminal.
  const std::string fiscal = ReadText(out / "fiscal.mem");
  EXPECT_TRUE(Has(fiscal, "receipts 1\n")) << fiscal;
  EXPECT_TRUE(Has(fiscal, "last-total 7000\n")) << fiscal;
  EXPECT_TRUE(Has(fiscal, "cash 3500\n")) << fiscal;
  const std::string receipt = ReadText(out / "print" / "paragony.txt");
  EXPECT_TRUE(Has(receipt, "R 1 7000\nRosół z makaronem 1000 x 1200 = 1200 D\n")) << receipt;
  EXPECT_TRUE(Has(receipt, "Kotlet schabowy 1000 x 3200 = 3200 D\nPiwo jasne 0,5 l 1000 x 1200 = 1200 D\n")) << receipt;
  const std::string charges = ReadText(out / "terminal.journal");
  EXPECT_EQ(std::count(charges.begin(), charges.end(), '\n'), 1) << charges;
  EXPECT_TRUE(Has(charges, " 3500 0 APPROVED ")) << charges;

  // The closed bill: table 5's order, Anna's, 35.00 + 35.00.
  const itest::CommandRun closed =
      itest::RunCommand("'" MESORA_BIN_DIR "/mesora_walks_seed' '" + (out / "data").string() + "' closed 2>&1");
  EXPECT_TRUE(Has(closed.output, "Zamkniety: #0012 stolik 5 operator 1 70.00 gotowka 35.00 karta 35.00\n"))
      << closed.output;

  // The waiter's Z and the shift Z.
  const std::string waiterZ = ReadText(out / "print" / "rachunki-2.txt");
  const std::string shiftZ = ReadText(out / "print" / "rachunki-3.txt");
  EXPECT_TRUE(Has(waiterZ, "** RAPORT KELNERA Z **")) << waiterZ;
  EXPECT_TRUE(Has(waiterZ, "Operator:1 Anna")) << waiterZ;
  EXPECT_TRUE(Has(waiterZ, "Ogolem                          70.00\n")) << waiterZ;
  EXPECT_TRUE(Has(shiftZ, "***RAPORT ZMIANY Z***")) << shiftZ;
  EXPECT_TRUE(Has(shiftZ, "Ogolem                          70.00\n")) << shiftZ;
  EXPECT_TRUE(Has(shiftZ, "Gotowka                   1     35.00\n")) << shiftZ;
  EXPECT_TRUE(Has(shiftZ, "Karta                     1     35.00\n")) << shiftZ;
  EXPECT_TRUE(Has(shiftZ, "Ilosc paragonow           1     70.00\n")) << shiftZ;

  // The coffee charged to room 12 and sent to the bar; the delivery's
  // pizza in the kitchen, marked for delivery, on table 7 by Bartek.
  const std::string hotel = ReadText(out / "data" / "dyski" / "c" / "Integracja" / "Transakcje.txt");
  EXPECT_TRUE(Has(hotel, ";Kawa czarna;9.00;1.000;9.00;")) << hotel;
  EXPECT_TRUE(Has(ReadText(out / "print" / "bar-2.txt"), "Kawa czarna")) << ReadText(out / "print" / "bar-2.txt");
  const std::string delivery = ReadText(out / "print" / "kuchnia-2.txt");
  EXPECT_TRUE(Has(delivery, "*** DOSTAWA DO DOMU ***")) << delivery;
  EXPECT_TRUE(Has(delivery, "Operator:Bartek Stolik:7")) << delivery;

  // The word for the cook on the kitchen's printer, for Bartek's table 7;
  // the scale tared with the box on it; the coffee kept out of the kitchen
  // printed nowhere.
  const std::string message = ReadText(out / "print" / "kuchnia-3.txt");
  EXPECT_TRUE(Has(message, "Operator:Bartek Stolik:7")) << message;
  EXPECT_TRUE(Has(message, "Pizza na 13:30 - pokroić w kawałki")) << message;
  EXPECT_TRUE(Has(ReadText(out / "scale.state"), "tare 0.350\n")) << ReadText(out / "scale.state");
  EXPECT_FALSE(fs::exists(out / "print" / "bar-3.txt"));

  // Table 7's label, then the long presses: the pizza handed to the driver
  // (its row's colour), its add-ons offered and declined (nothing else on
  // the list changes), the product buttons' names in the bolder font of the
  // look settings.
  const platform::Image labelled = platform::Image::LoadPng((out / "pictures" / "evening-18-opis.png").string());
  const platform::Image held = platform::Image::LoadPng((out / "pictures" / "evening-19-przytrzymanie.png").string());
  ASSERT_GT(labelled.Width(), 800);
  ASSERT_EQ(labelled.Width(), held.Width());
  EXPECT_GT(Changed(labelled, held, 0, 46, 296, 86), 0) << "the pizza's row";
  EXPECT_EQ(Changed(labelled, held, 0, 126, 296, 526), 0) << "the empty rows";
  EXPECT_GT(Changed(labelled, held, 343, 207, 900, 230), 0) << "the product buttons' names";

  // Every step's picture, the guests' display among them.
  for (const auto& entry : fs::directory_iterator(out / "pictures")) {
    std::error_code ec;
    EXPECT_GT(fs::file_size(entry.path(), ec), 1000u) << entry.path();
  }
  EXPECT_TRUE(fs::exists(out / "pictures" / "evening-goscie-paragon.png"));
}

}  // namespace
