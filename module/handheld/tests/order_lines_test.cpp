// The order lines between the module and a handheld: reading by tag at a
// field's start in any order, exact decimals, refusals with their tag;
// the open-orders files, the closed-orders list and the answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostapi/mazovia.h"
#include "module/handheld/order_lines.h"
#include "module/handheld/tests/handheld_fixture.h"
#include "module/inc/text_field.h"

namespace mesora {
namespace {

using Names = std::vector<std::string>;

// A tag counts only right after a semicolon or at the start of the line, so text inside a
// description cannot be taken for a field.
TEST(HandheldHeaderLine, ReadsTagsAtFieldStartInAnyOrder) {
  OrderHeaderRecord h{};
  char kom[256] = {}, error[32] = {};
  HandheldCustomerBlock c{};
  const char* line = "IDP255;OPIIDE5 NR#7;PAL3;WAR12.345;IDE4096;NR#0012;STO4;SAL2;GOT0.005;SYM600100200;"
                     "NAZKowalski;STW3;KOMparagon\r\n";
  ASSERT_EQ(ParseHandheldOrderHeader(line, &h, kom, sizeof kom, &c, error, sizeof error), 0) << error;
  // The unary plus turns each record field into a plain value, so the check macros get a copy and
  // not a reference into the record.
  EXPECT_EQ(+h.IdentDok, 4096) << "IDE inside the description is no field";
  EXPECT_EQ(+h.NrZamowienia, 12);
  EXPECT_EQ(+h.NrPalmtopa, 3);
  EXPECT_EQ(HandheldOrderId(h), 255);
  EXPECT_EQ(+h.NrSali, 2);
  EXPECT_EQ(+h.NrStolika, 4);
  // Amounts are kept in ten-thousandths: 12.345 becomes 123450 and 0.005 becomes 50.
  EXPECT_EQ(+h.Wartosc, 123450.0);
  EXPECT_EQ(+h.Gotowka, 50.0);
  EXPECT_STREQ(h.Opis, "IDE5 NR#7");
  EXPECT_EQ(+h.StatusZam, 0x4400u);
  EXPECT_STREQ(kom, "paragon") << "no line end kept";
  EXPECT_STREQ(c.symbol, "600100200");
  EXPECT_STREQ(c.name, "Kowalski");

  struct Missing {
    const char* line;
    const char* error;
  };
  // Required tags are checked in the order NR#, IDE, PAL, IDP, and the first one missing is
  // reported, so an empty line names NR#. A value that is no number or is out of range, like
  // PAL99999, is refused under its own tag.
  const std::vector<Missing> missing = {{"IDE1;PAL1;IDP1", "[NR#]"},
                                        {"NR#1;PAL1;IDP1", "[IDE]"},
                                        {"NR#1;IDE1;IDP1", "[PAL]"},
                                        {"NR#1;IDE1;PAL1", "[IDP]"},
                                        {"NR#1;IDE1;PAL1;IDP1;WARabc", "[WAR]"},
                                        {"NR#1;IDE1;PAL99999;IDP1", "[PAL]"},
                                        {"NR#1;IDE1;PAL1;IDP1;WAR144073709551615", "[WAR]"},
                                        {"", "[NR#]"}};
  for (const Missing& m : missing) {
    OrderHeaderRecord r{};
    // A mark set beforehand: a parser that cleared the record before refusing the line would lose
    // the 9.
    r.NrSali = 9;
    // The comment buffer and the customer block are optional; null is accepted for both.
    EXPECT_EQ(ParseHandheldOrderHeader(m.line, &r, nullptr, 0, nullptr, error, sizeof error), 1) << m.line;
    EXPECT_STREQ(error, m.error) << m.line;
    EXPECT_EQ(+r.NrSali, 9) << "nothing read from a refused line";
  }
}

TEST(HandheldItemLine, ReadsExactDecimalsAndRefusesWithTheTag) {
  const std::string required = ";DAN1;TOW2;ZES0;IDE5;MAG0";
  struct Case {
    std::string fields;
    int32_t quantity;
    double price;
    uint16_t mask;
  };
  // Quantities are in thousandths and prices in ten-thousandths, and further digits are cut, not
  // rounded: 12.3456789 gives 123456 and 0.0005 gives 0. A quantity of 1.005 must give 1005,
  // though in binary floating point 1.005 * 1000 falls just below it. NRC3 becomes the mask 1 << 3
  // = 8, and CENA inside a symbol sets no price.
  const std::vector<Case> cases = {
      {"ILO0.5;CEN19.99", 500, 199900, 0},         {"ILO0.0005;CEN0.00001", 0, 0, 0},
      {"ILO1.005;CEN12.3456789", 1005, 123456, 0}, {"ILO-2;NRC3", -2000, 0, 8},
      {"SYMCENA;ILO1;MNO2", 1000, 0, 0},
  };
  for (const Case& c : cases) {
    OrderItemRecord item{};
    // Filled beforehand, so the empty text checked below proves that success clears the error.
    char error[32] = "x";
    ASSERT_EQ(ParseHandheldOrderItem((c.fields + required).c_str(), &item, error, sizeof error), 0) << c.fields;
    EXPECT_STREQ(error, "");
    EXPECT_EQ(+item.Ilosc, c.quantity) << c.fields;
    EXPECT_EQ(+item.CenaBrutto, c.price) << c.fields;
    EXPECT_EQ(+item.NrCeny, c.mask) << c.fields;
    EXPECT_EQ(+item.NrDania, 1);
    EXPECT_EQ(+item.Identyfikator, 5);
  }

  struct Refused {
    std::string line;
    const char* error;
  };
  // A tag alone means the field is missing, not a number or too large; a tag with a condition
  // means a value that was read but is not allowed. [DAN<0] covers both ends of the range, so DAN4
  // gets it as well as DAN-1.
  const std::vector<Refused> refused = {
      {"TOW1;ZES0;IDE1;MAG0", "[DAN]"},       {"DAN4;TOW1;ZES0;IDE1;MAG0", "[DAN<0]"},
      {"DAN-1;TOW1;ZES0;IDE1;MAG0", "[DAN<0]"}, {"DAN0;ZES0;IDE1;MAG0", "[TOW]"},
      {"DAN0;TOW1;IDE1;MAG0", "[ZES]"},        {"DAN0;TOW1;ZES0;MAG0", "[IDE]"},
      {"DAN0;TOW1;ZES0;IDE0;MAG0", "[IDE=0]"}, {"DAN0;TOW1;ZES0;IDE1", "[MAG]"},
      {"DAN0;TOW1;ZES0;IDE1;MAG-1", "[MAG<0]"}, {"ILOabc" + required, "[ILO]"},
      {"ILO1e400" + required, "[ILO]"},        {"NRC12" + required, "[NRC]"},
      {"ILO99999999999" + required, "[ILO]"},  {"DAN0;TOW99999;ZES0;IDE1;MAG0", "[TOW]"},
  };
  for (const Refused& r : refused) {
    OrderItemRecord item{};
    char error[32] = {};
    EXPECT_EQ(ParseHandheldOrderItem(r.line.c_str(), &item, error, sizeof error), 1) << r.line;
    EXPECT_STREQ(error, r.error) << r.line;
  }
}

TEST(HandheldItemLine, WrittenLinesReadBackTheSame) {
  OrderItemRecord item{};
  PutText(item.Nazwa, "Żurek"_mz);
  // Longer than the field on purpose: 16 characters are left when the line is read back.
  PutText(item.Symbol, std::string(20, 'S').c_str());
  PutText(item.Jm, "szt");
  PutText(item.Uwagi, "bez śmietany"_mz);
  item.Ilosc = 1500;
  item.IloscKuchnia = 1000;
  item.CenaBrutto = 199900;
  item.CenaBezRabatu = 210000;
  item.Rabat = 5000;
  // A mask with bit 3 set. The line carries the bit's number, NRC3, and reading turns it back into
  // 8.
  item.NrCeny = 8;
  item.Status = 0x205;
  item.Status2 = 0x10;
  item.NrDania = 2;
  item.NrTowaru = 3;
  item.NrZestawu = 1;
  item.Identyfikator = 17;
  item.NrMag = 1;
  item.Mnoznik = 1000;
  // The largest 16-bit value, which must come back as 65535 and not as -1.
  item.OpcjeSkladnika = 65535;
  char* text = nullptr;
  size_t size = 0;
  // The stream writes into memory it allocates itself. The text and its size are valid only once
  // the stream is flushed or closed, hence the fclose before the string is built, and the buffer
  // is then freed here.
  FILE* f = open_memstream(&text, &size);
  WriteHandheldOrderItemLine(f, &item);
  std::fclose(f);
  const std::string line(text, size);
  std::free(text);
  EXPECT_NE(line.find("NRC3;"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_NE(line.find("NAZ\xAFurek"), std::string::npos) << "the Windows code page";
  OrderItemRecord back{};
  ASSERT_EQ(ParseHandheldOrderItem(line.c_str(), &back, nullptr, 0), 0);
  // The texts went out in the Windows code page and must come back in the record's own, Polish
  // letters included.
  EXPECT_STREQ(back.Nazwa, item.Nazwa);
  EXPECT_STREQ(back.Uwagi, item.Uwagi);
  EXPECT_EQ(std::strlen(+back.Symbol), 16u);
  for (auto [a, b] : {std::pair{+back.Ilosc, +item.Ilosc}, {+back.IloscKuchnia, +item.IloscKuchnia},
                      {+back.Rabat, +item.Rabat}, {+back.Mnoznik, +item.Mnoznik}})
    EXPECT_EQ(a, b);
  EXPECT_EQ(+back.CenaBrutto, +item.CenaBrutto);
  EXPECT_EQ(+back.NrCeny, 8);
  EXPECT_EQ(+back.OpcjeSkladnika, 65535);
  EXPECT_EQ(+back.Status, +item.Status);
}

class OpenOrders : public test::HandheldTest {};

// The file is named by handheld, the handheld's order id and the document number, the last two in
// hex: 3, 255 and 4096 give 03_ff_1000.txt.
TEST_F(OpenOrders, ExportsNamedByHandheldIdsAndSkipsClosedOnes) {
  OrderHeaderRecord h{};
  h.NrZamowienia = 4;
  h.NrSali = 1;
  h.NrStolika = 3;
  h.IdentDok = 4096;
  h.NrPalmtopa = 3;
  SetHandheldOrderId(h, 255);
  AppendHeader(h);
  StoreLines(4096, {Line("Zupa", 1, 1000, 100000), Line("--", 0, 0, 0), Line("Deser", 2, 2000, 50000, 1)});
  // The same order under another document number, with status 0x8000 marking it closed, so that
  // status alone keeps it out.
  OrderHeaderRecord paid = h;
  paid.IdentDok = 4097;
  paid.StatusZam = 0x8000;
  AppendHeader(paid);

  // Document number 0 asks for all open orders. The last argument, 1, puts the files in the
  // handheld's subfolder 03, and the result is the number of orders written.
  EXPECT_EQ(ExportOpenOrders(dir_.c_str(), 0, 3, nullptr, 1), 1);
  EXPECT_EQ(Files("03"), Names{"03_ff_1000.txt"});
  const std::string text = ReadBack("03/03_ff_1000.txt");
  EXPECT_EQ(text.rfind("NR#0004;SAL1;STO3;", 0), 0u) << text;
  EXPECT_NE(text.find("NAZZupa"), std::string::npos);
  EXPECT_NE(text.find("NAZDeser"), std::string::npos);
  EXPECT_EQ(text.find("NAZ--"), std::string::npos) << "lines without a product are not sent";

  // One order as the answer into the exchange folder itself.
  EXPECT_EQ(ExportOpenOrders(dir_.c_str(), 4096, 3, nullptr, 0), 1);
  EXPECT_TRUE(Exists("03_ff_1000.txt"));
  // A closed order is not written even when asked for by its number.
  EXPECT_EQ(ExportOpenOrders(dir_.c_str(), 4097, 3, nullptr, 0), 0);
}

TEST_F(OpenOrders, ClosedListKeepsTwoDays) {
  CRachunki bills;
  // Each date is eight characters and the terminating zero. The one called yesterday is two days
  // back, the oldest day still listed.
  char today[9] = {}, old[9] = {}, yesterday[9] = {};
  HostTodayDate(today);
  HostAddDays(old, today, -3);
  HostAddDays(yesterday, today, -2);
  struct Closed {
    const char* date;
    int32_t ident;
    uint8_t flags;
  };
  // Only 11 and 13 get through: 12 is three days old, one record has document number 0, and 14
  // carries the flag 0x2.
  for (const Closed& c : std::vector<Closed>{{today, 11, 0}, {old, 12, 0}, {yesterday, 13, 0}, {today, 0, 0},
                                             {today, 14, 0x2}}) {
    ClosedBillRecord r{};
    PutText(r.DataZamkniecia, c.date);
    r.IdentDok = c.ident;
    r.FlagiRaportu = c.flags;
    ASSERT_EQ(bills.AppendClosedBillRecord(r), 0);
  }
  EXPECT_EQ(ExportFinishedOrders(dir_.c_str(), 5, nullptr, 1), 2);
  EXPECT_EQ(ReadBack("05/05_kasuj.txt"), "KAS11\r\nKAS13\r\n");
}

TEST_F(OpenOrders, AnswerCarriesTheTextAsCommand) {
  OrderHeaderRecord h{};
  h.NrZamowienia = 9;
  SetHandheldOrderId(h, 10);
  // Document 77 is 4d in hex and order id 10 is a, hence 01_a_4d.txt. The answer is an ordinary
  // order header with the text in its KOM field, converted to the Windows code page.
  AnswerHandheldOrder(dir_.c_str(), 77, 1, nullptr, "OK Rachunek usunięty - brak pozycji"_mz, &h);
  const std::string text = ReadBack("01_a_4d.txt");
  EXPECT_EQ(text.rfind("NR#0009;", 0), 0u);
  EXPECT_NE(text.find(";KOMOK Rachunek usuni\xEAty - brak pozycji\r\n"), std::string::npos) << text;
  EXPECT_EQ(Files(), Names{"01_a_4d.txt"}) << "nothing left aside";
}

}  // namespace
}  // namespace mesora
