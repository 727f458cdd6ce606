// DM Plaza and Biznes Hotel: the files they exchange with a peer that
// plays the hotel program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/tests/dmplaza_peer.h"
#include "module/hotels/tests/hotel_fixture.h"
#include "platform/canvas.h"

namespace {

using namespace mesora;
using test::DMPlazaPeer;
using test::HotelTest;

// Checks what the hotel charging code writes to and reads from its exchange folder under two hotel
// settings, and then the pictures its dialogs paint. A test stores the settings, queues the
// operator's input and sends a bill through a new CHotelDialog, then compares the answer, the
// bill's changed fields and the files left behind. For DM Plaza a peer object plays the other side
// of the folder during the call; for Biznes Hotel the test lays out the XML files beforehand.
// Queued input, progress cancelling and the station number live in the host, not in the fixture,
// so they are set before the call that needs them and put back afterwards.
class ExchangeTest : public HotelTest {
 protected:
  // The base runs first because it creates folder_, from which the exchange path is built. The
  // path is only composed here; WriteAll creates the folder when a test puts a file in it.
  void SetUp() override {
    HotelTest::SetUp();
    exchange_ = folder_ + "/wymiana";
    HostSetStationNumber(1);
    HostTestCancelProgressAt(-1);
  }
  // The host's state outlives the fixture object, so the cancelling and the station number are
  // reset here, or the next test would start with them.
  void TearDown() override {
    HostTestCancelProgressAt(-1);
    HostSetStationNumber(0);
    HotelTest::TearDown();
  }
  std::string File(const std::string& name) const { return exchange_ + "/" + name; }
  std::vector<std::string> ExchangeFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty list instead of an exception,
    // so "no files" also covers "no folder". The order of the names is unspecified, which does not
    // matter while callers compare with an empty list.
    for (const auto& e : std::filesystem::directory_iterator(exchange_, ec)) names.push_back(e.path().filename());
    return names;
  }
  // A blank record is added behind the items so that data() points at a real element even for an
  // empty list; the count leaves it out. Only the first of the three lists is filled. A null bill
  // stands for the configuration's test, and then the configuration is read here before the call.
  int Send(OrderHeaderRecord* bill, std::vector<OrderItemRecord> items, int interactive) {
    items.push_back(OrderItemRecord{});
    OrderItemRecord* lists[3] = {items.data(), nullptr, nullptr};
    const int counts[3] = {static_cast<int>(items.size()) - 1, 0, 0};
    CHotelDialog hotel;
    if (!bill) hotel.ReadConfig();
    return hotel.SendBillToHotel(bill, lists, counts, interactive);
  }
  static OrderHeaderRecord Bill(int ident, int16_t room, double value) {
    OrderHeaderRecord b{};
    b.IdentDok = ident;
    b.NrPokoju = room;
    // Amounts are stored in ten-thousandths: a value of 20 becomes 200000. Item() scales prices
    // the same way and takes quantities in thousandths, so 1000 is one piece.
    b.Wartosc = value * 10000;
    return b;
  }
  std::string exchange_;
};


class DMPlazaTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // The setting holds the hotel's number, a comma and the exchange folder. The long wait below
    // leaves the peer ample time to answer; tests of silence shorten it.
    SetSetting("Hotel", "3," + exchange_);
    SetSetting("DMPlazaSprawdzanieMs", "5");
    SetSetting("DMPlazaCzekanieMs", "20000");
  }
};

// The guest as DM Plaza describes it: 35 characters, then the account.
const std::string kGuest = std::string("Jan Kowalski") + std::string(23, ' ') + "00004711\r\nFirma \xA3\xF3" "d\x9F\r\n";

TEST_F(DMPlazaTest, TheExchangeOfOneBill) {
  const struct {
    const char* what;
    // Lines are summed per VAT group: 1 and 2 give two amounts of 10.00, while 1 and 33 fall into
    // the same group and give one of 20.00.
    std::vector<uint16_t> vats;
    std::string first, second;
    int answer;
    const char* request;  // the second request ("" none)
  } cases[] = {
      {"two groups", {1, 2}, kGuest, "OK\r\n", kHotelCharged,
       "0012" "00004711" "000000010.00" "000000010.00" "000000000.00" "000000000.00" "000000000.00" "01\n\n"},
      {"one group", {1, 33}, kGuest, "OK", kHotelCharged,
       "0012" "00004711" "000000020.00" "000000000.00" "000000000.00" "000000000.00" "000000000.00" "00\n\n"},
      {"refused", {1}, kGuest, "ERR brak zgody", kHotelFailed, ""},
      {"no account", {1}, std::string(20, 'x') + "\n", "OK", kHotelFailed, ""},
      {"empty answer", {1}, "\n", "OK", kHotelFailed, ""},
  };
  for (const auto& c : cases) {
    HostTestClearBoxes(0);
    // The name is made of the last five digits of IdentDok followed by 01, so 123456 gives
    // 2345601.dat and bill 7 below gives 0000701.dat.
    DMPlazaPeer peer(exchange_, "2345601.dat", c.first, c.second);
    OrderHeaderRecord bill = Bill(123456, 12, 20);
    std::vector<OrderItemRecord> items;
    // The 20.00 of the bill is split evenly over the lines, so the total in the first request is
    // the same in each case.
    for (const uint16_t vat : c.vats) items.push_back(Item("Obiad", 1000, 20.0 / c.vats.size(), vat));
    HostTestQueueAnswer(0x5009);  // "Potwierdź osobę": yes
    HostTestQueueNumberPad(12);
    EXPECT_EQ(Send(&bill, items, 1), c.answer) << c.what;
    HostTestSetDialogScript(nullptr);
    const std::string requests = peer.Requests();
    // The first request is 17 characters: the room in 4 digits, the amount in 12 and a line feed.
    // Whatever follows in Requests() belongs to the second request.
    EXPECT_EQ(requests.substr(0, 17), "0012000000020.00\n") << c.what;
    if (*c.request) {
      EXPECT_EQ(requests.substr(17), c.request) << c.what;
      // The answer arrives in Windows-1250 and the description is kept in Mazovia, so the Polish
      // letters change their codes. Only 20 characters are expected: "Jan Kowalski Firma " takes
      // 19, which leaves room for just the first letter of the town. The literal is split before
      // "d" because the hex escape would otherwise swallow it.
      EXPECT_EQ(std::string(bill.Opis), std::string("Jan Kowalski Firma \x9C\xA2" "d\xA6").substr(0, 20)) << c.what;
      EXPECT_NE(Boxes().find("Jan Kowalski\nFirma"), std::string::npos) << c.what;
    }
    // Nothing of the exchange stays.
    EXPECT_EQ(ExchangeFiles(), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(DMPlazaTest, SilenceABreakAndATestFileNeverCountAsCharged) {
  // Silence: the wait ends.
  SetSetting("DMPlazaCzekanieMs", "100");
  {
    DMPlazaPeer peer(exchange_, "0000701.dat", "", "");
    OrderHeaderRecord bill = Bill(7, 3, 5);
    EXPECT_EQ(Send(&bill, {Item("Kawa", 1000, 5)}, 0), kHotelFailed);
  }
  EXPECT_EQ(ExchangeFiles(), std::vector<std::string>{});
  // The operator breaks off the wait.
  SetSetting("DMPlazaCzekanieMs", "20000");
  // The wait limit is back at 20 seconds, so it is the operator's break that should end this wait
  // and not the timeout.
  HostTestCancelProgressAt(2);
  {
    DMPlazaPeer peer(exchange_, "0000801.dat", "", "");
    OrderHeaderRecord bill = Bill(8, 3, 5);
    EXPECT_EQ(Send(&bill, {Item("Kawa", 1000, 5)}, 0), kHotelFailed);
  }
  // Without this reset the later sends could be broken off too, and their failures would no longer
  // show the timeout.
  HostTestCancelProgressAt(-1);
  EXPECT_EQ(ExchangeFiles(), std::vector<std::string>{});
  // A file "test" does not make a real bill charged without an answer.
  SetSetting("DMPlazaCzekanieMs", "100");
  WriteAll(File("test"), "");
  {
    DMPlazaPeer peer(exchange_, "0000901.dat", "", "");
    OrderHeaderRecord bill = Bill(9, 3, 5);
    HostTestQueueNumberPad(3);
    EXPECT_EQ(Send(&bill, {Item("Kawa", 1000, 5)}, 1), kHotelFailed);
    HostTestSetDialogScript(nullptr);
  }
  // The configuration's test honours it: the requests are written, no
  // answer is waited for.
  HostTestQueueNumberPad(4);
  // The room comes from the number pad although interactive is 0, and the amount 23.45 is supplied
  // by the code under test, as there is no bill to take it from.
  EXPECT_EQ(Send(nullptr, {}, 0), kHotelCharged);
  HostTestSetDialogScript(nullptr);
  EXPECT_EQ(ReadAll(File("p0000001.dat")), "0004000000023.45\n");
  // No answer was read, so the account in the second request is eight zeros after room 0004. With
  // no bill the number in the file names is zero as well.
  EXPECT_EQ(ReadAll(File("r0000001.dat")).substr(0, 12), "000400000000");
}

class BiznesTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    SetSetting("Hotel", "5," + exchange_);
  }
};

// Amounts come from the lines, not from the bill, whose value is 0 here. In "groups" the 5.00 and
// -5.00 of VAT 2 cancel out and the group is left out entirely; with no lines an empty list of
// positions is still written.
TEST_F(BiznesTest, CreditsFollowTheEarlierOnesInOneWrappingPair) {
  const struct {
    const char* what;
    std::vector<OrderItemRecord> items;
    const char* credit;
  } cases[] = {
      {"groups", {Item("Obiad", 1000, 30, 0), Item("Deser", 1000, 5, 2), Item("Zwrot", 1000, -5, 2)},
       "<kredyt>\n<pokoj>12</pokoj>\n<pozycje>\n<poz>\n<kwota>30.00</kwota>\n<vat>23</vat>\n</poz>\n</pozycje>\n"
       "</kredyt>\n"},
      {"no items", {}, "<kredyt>\n<pokoj>12</pokoj>\n<pozycje>\n</pozycje>\n</kredyt>\n"},
      {"every group", {Item("a", 1000, 1, 1), Item("b", 1000, 2, 18), Item("c", 1000, 3, 3), Item("d", 1000, 4, 5),
                       Item("e", 1000, 5, 9)},
       "<kredyt>\n<pokoj>12</pokoj>\n<pozycje>\n<poz>\n<kwota>1.00</kwota>\n<vat>23</vat>\n</poz>\n<poz>\n<kwota>2.00"
       "</kwota>\n<vat>8</vat>\n</poz>\n<poz>\n<kwota>3.00</kwota>\n<vat>0</vat>\n</poz>\n<poz>\n<kwota>4.00</kwota>\n"
       "<vat>zw</vat>\n</poz>\n<poz>\n<kwota>5.00</kwota>\n<vat>?</vat>\n</poz>\n</pozycje>\n</kredyt>\n"},
  };
  const std::string earlier = "<kredyt>\n<pokoj>3</pokoj>\n<pozycje>\n</pozycje>\n</kredyt>\n";
  for (const auto& c : cases) {
    // The wrapping tags differ on purpose in letter case, line ending and indent. They must still
    // be recognised and replaced by one lower-case pair, with the earlier credit between them kept
    // byte for byte.
    WriteAll(File("plik.xml"), "<KREDYTY>\r\n" + earlier + "  </kredyty>");
    OrderHeaderRecord bill = Bill(1, 12, 0);
    EXPECT_EQ(Send(&bill, c.items, 0), kHotelCharged) << c.what;
    EXPECT_EQ(ReadAll(File("plik.xml")), "<kredyty>\n" + earlier + c.credit + "</kredyty>\n") << c.what;
    EXPECT_FALSE(std::filesystem::exists(File("plik2.xml"))) << c.what;
  }
  // No earlier file: one credit.
  std::filesystem::remove(File("plik.xml"));
  OrderHeaderRecord bill = Bill(1, 7, 0);
  EXPECT_EQ(Send(&bill, {}, 0), kHotelCharged);
  EXPECT_EQ(ReadAll(File("plik.xml")),
            "<kredyty>\n<kredyt>\n<pokoj>7</pokoj>\n<pozycje>\n</pozycje>\n</kredyt>\n</kredyty>\n");
}

TEST_F(BiznesTest, AFailedWriteKeepsTheCreditsNotTakenYet) {
  const std::string earlier = "<kredyty>\n<kredyt>\n<pokoj>3</pokoj>\n<pozycje>\n</pozycje>\n</kredyt>\n</kredyty>\n";
  WriteAll(File("plik.xml"), earlier);
  // A folder under the name of the intermediate file makes writing it fail, even for a user with
  // full rights. The send must then fail with plik.xml untouched.
  std::filesystem::create_directories(File("plik2.xml"));
  OrderHeaderRecord bill = Bill(1, 12, 10);
  EXPECT_EQ(Send(&bill, {Item("Obiad", 1000, 10)}, 0), kHotelFailed);
  EXPECT_EQ(ReadAll(File("plik.xml")), earlier);
}

TEST_F(BiznesTest, TheRoomIsChosenFromTheGuests) {
  // The second entry has no numeric room and is dropped, leaving two guests. The spaces around the
  // first name are there to be trimmed.
  WriteAll(File("Meldunki.xml"),
           "<meldunki>\n<meldunek>\n<pokoj>101</pokoj>\n<kontrahent> Jan Kowalski </kontrahent>\n"
           "<goscie>2 osoby</goscie>\n</meldunek>\n<meldunek>\n<pokoj>abc</pokoj>\n<kontrahent>Bez pokoju</kontrahent>\n"
           "</meldunek>\n<meldunek>\n<pokoj>102</pokoj>\n<kontrahent>Firma \xA3\xF3" "d\x9F</kontrahent>\n"
           "<goscie>1</goscie>\n</meldunek>\n</meldunki>\n");
  const struct {
    const char* script;
    int answer;
    // Rows count from 0, so choosing row 1 takes room 102. After Esc the bill keeps the room 5 it
    // came with.
    int16_t room;
  } cases[] = {{"choose 16641 1\nexpect-text 16641 \"102\\r1\\rFirma Łódź\"\nkey F12\n", kHotelCharged, 102},
               {"choose 16641 1\nkey Esc\n", kHotelCancelled, 5}};
  for (const auto& c : cases) {
    ASSERT_EQ(HostTestSetDialogScript(c.script), 0);
    OrderHeaderRecord bill = Bill(1, 5, 10);
    EXPECT_EQ(Send(&bill, {Item("Obiad", 1000, 10)}, 1), c.answer) << c.script;
    // The unary plus hands the check an int value instead of a reference to the record's field.
    EXPECT_EQ(+bill.NrPokoju, c.room) << c.script;
    EXPECT_STREQ(HostTestDialogFailures(0), "") << c.script;
    HostTestSetDialogScript(nullptr);
  }
  CHotelDialog hotel;
  hotel.ReadConfig();
  ASSERT_EQ(hotel.ReadBiznesGuests(), 0);
  ASSERT_EQ(hotel.count, 2);
  EXPECT_EQ(std::string(hotel.HandleEvent22(0)), "101\r2 osoby\rJan Kowalski");
  // Without the guests' file the room is typed.
  std::filesystem::remove(File("Meldunki.xml"));
  HostTestQueueNumberPad(33);
  OrderHeaderRecord typed = Bill(1, 5, 10);
  EXPECT_EQ(Send(&typed, {}, 1), kHotelCharged);
  EXPECT_EQ(+typed.NrPokoju, 33);
}

}  // namespace

namespace {

using namespace mesora;

class HotelScreens : public test::HotelTest {};

TEST_F(HotelScreens, TheScriptPaintsEveryHotelScreen) {
  const std::filesystem::path pictures = std::filesystem::path(MESORA_BIN_DIR) / "pictures";
  std::filesystem::create_directories(pictures);
  const std::string exchange = folder_ + "/wymiana";
  WriteAll(exchange + "/Rezerwacje.txt",
           "101;Jan Kowalski;501;11;2026-03-01;2026-03-20 10:00;3;1;100.00;60.00\n"
           "12B;Firma XYZ;502;12;2026-03-01 14:00;2026-03-15 11:00\n");
  WriteAll(exchange + "/Meldunki.xml",
           "<meldunek>\n<pokoj>101</pokoj>\n<kontrahent>Jan Kowalski</kontrahent>\n<goscie>2</goscie>\n</meldunek>\n"
           "<meldunek>\n<pokoj>102</pokoj>\n<kontrahent>Anna Nowak</kontrahent>\n<goscie>1</goscie>\n</meldunek>\n");
  SetSetting("Hotel", "2," + exchange);
  // The fixed day lies inside both stays in Rezerwacje.txt, so the result does not depend on when
  // the test runs.
  ASSERT_EQ(HostTestFixClockAt("26.03.10", "12:00:00"), 0);
  const std::string script = ReadAll(std::string(MESORA_SOURCE_DIR) + "/demo/scripts/hotel-screens.txt");
  ASSERT_FALSE(script.empty());
  HostTestSetPictureFolder(pictures.string().c_str());
  // One script feeds the three dialogs below in turn, so their order has to match the script's.
  ASSERT_EQ(HostTestSetDialogScript(script.c_str()), 0);
  CHotelDialog config;
  config.RunConfigDialog();
  CHotelDialog kw;
  kw.ReadConfig();
  OrderHeaderRecord bill{};
  EXPECT_EQ(kw.ChooseReservation(&bill), 1);
  // The setting changes only after kw has read its own; biznes then reads the new one.
  SetSetting("Hotel", "5," + exchange);
  CHotelDialog biznes;
  biznes.ReadConfig();
  bill.Wartosc = 10000;
  // The script is expected to cancel this send, so it is given no lists or counts.
  EXPECT_EQ(biznes.SendBillToHotel(&bill, nullptr, nullptr, 1), kHotelCancelled);
  HostTestSetPictureFolder(nullptr);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  HostTestSetDialogScript(nullptr);
  // The first row of each chooser is drawn highlighted, the next is not.
  for (const char* name : {"hotel-31943.png", "hotel-31914.png"}) {
    SCOPED_TRACE(name);
    const platform::Image image = platform::Image::LoadPng((pictures / name).string());
    ASSERT_GT(image.Width(), 0);
    // This gives 76, the middle of a row 20 pixels high; adding 20 lands in the middle of the next
    // one.
    const int y = 26 + 2 * 20 + 10;
    EXPECT_EQ(image.Pixel(30, y), RGB(44, 82, 130));
    EXPECT_NE(image.Pixel(30, y + 20), RGB(44, 82, 130));
  }
  // The folder's field is shown for KWHotel and hidden for Chart.
  const platform::Image kwhotel = platform::Image::LoadPng((pictures / "hotel-31912.png").string());
  const platform::Image chart = platform::Image::LoadPng((pictures / "hotel-31912-chart.png").string());
  ASSERT_GT(kwhotel.Width(), 0);
  ASSERT_EQ(kwhotel.Width(), chart.Width());
  // This gives 276, a line through the folder's field.
  const int fieldY = 26 + 12 * 20 + 10;
  bool differs = false;
  // Every fourth pixel from 16 to 476 is compared, and one difference is enough. The equal widths
  // asserted above keep the positions comparable.
  for (int x = 16; x < 16 * 30; x += 4) differs = differs || kwhotel.Pixel(x, fieldY) != chart.Pixel(x, fieldY);
  EXPECT_TRUE(differs);
  for (const char* name : {"hotel-31927.png", "hotel-31974.png"})
    EXPECT_GT(platform::Image::LoadPng((pictures / name).string()).Width(), 0) << name;
}

}  // namespace
