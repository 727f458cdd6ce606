// Print templates: fields, includes, escape text, large numbers, the VAT
// frame and the printer's letters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/mazovia.h"
#include "module/core/registers.h"
#include "module/printing/print_template.h"
#include "module/printing/tests/printer_folder_fixture.h"

namespace mesora {
namespace {

// Expand runs a template against the shared context_ and printer_ and returns what was written to
// a temporary file. A test therefore sets these two members first, and what it sets stays for its
// later expansions unless it clears them.
class Templates : public KitchenFolder {
 protected:
  void SetUp() override {
    KitchenFolder::SetUp();
    std::memset(&context_, 0, sizeof context_);
    std::memset(&printer_, 0, sizeof printer_);
    printer_.polishStandard = 1;
  }
  // Expands text (with the line when given) and gives the bytes written.
  std::string Expand(const char* text, const OrderItemRecord* line = nullptr, int count = 0) {
    FILE* f = std::tmpfile();
    // Without a line the index is -1, as for a header or footer. The result is the number of bytes
    // written, and a result of 0 or less is taken as an empty text.
    const int n = ExpandPrintTemplate(f, &context_, &printer_, line, line ? 0 : -1, text, count, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The stream was just written to, and C requires a repositioning such as rewind before it may
    // be read.
    std::rewind(f);
    if (n > 0) {
      EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    }
    std::fclose(f);
    return out;
  }
  // Quantities are in thousandths: 2000 is two pieces. The field Roznica is the ordered quantity
  // less the one already sent, so 2000 and 1000 give 1.
  static OrderItemRecord Line(const char* name, int quantity, int sent) {
    OrderItemRecord l{};
    std::strcpy(l.Nazwa, name);
    l.Ilosc = quantity;
    l.IloscKuchnia = sent;
    return l;
  }
  PrintContextRecord context_;
  LocalPrinterRecord printer_;
};

TEST_F(Templates, FieldsOfTheVocabulary) {
  OrderItemRecord pizza = Line("Pizza", 2000, 1000);
  // The first parameter is the width and the second the alignment: 0 puts the text left, 1 right
  // and 2 in the centre. "Pizza" gets 15 blanks after it and the difference 9 before it.
  EXPECT_EQ(Expand("$[Nazwa,20,0]$$[Roznica,10,1]$\\n", &pizza), "Pizza               " "         1\n");
  // Mask 0x5 has bits 0 and 2 set and prints as printers 1 and 3. A subCourse of 1 prints as 2, so
  // it counts from zero. In the centred field the odd blank goes to the right: two before the 7,
  // three after it. A null expected stands for a text known only at run time.
  struct Case {
    const char* name;
    const char* text;
    void (*prepare)(PrintContextRecord*);
    const char* expected;
  } cases[] = {
      {"spaces", "$[Spacja,5,0]$", [](PrintContextRecord*) {}, "     "},
      {"printers", "$[DrukarkiKtore,0,0]$", [](PrintContextRecord* c) { c->printerMask = 0x5; }, "1,3,"},
      {"course", "$[Danie,0,0]$", [](PrintContextRecord* c) { c->course = 2; }, "2"},
      {"sub-course", "$[Danie,0,0]$", [](PrintContextRecord* c) { c->course = 2; c->subCourse = 1; }, "2/2"},
      {"bare order number", "$[NrZam]$", [](PrintContextRecord* c) { c->orderNumber = 12; }, "0012"},
      {"centred", "[$[Stolik,6,2]$]", [](PrintContextRecord* c) { c->table = 7; }, "[  7   ]"},
      {"no lines: euro 0.00", "$[OgEuro,0,0]$", [](PrintContextRecord*) {}, "0.00"},
      {"unknown field stays", "$[Nieznane,3,0]$x", [](PrintContextRecord*) {}, "$[Nieznane,3,0]$x"},
      {"a longer name is no shorter field", "$[NazwaKomputera]$|$[Strefa]$|$[StrefaCena]$",
       [](PrintContextRecord* c) { c->zone = 3; c->zonePrice = 4.5; }, nullptr},
      {"takeaway mark", "$[NaWynos?]$", [](PrintContextRecord*) {}, ""},
      {"delivery kind", "$[SposobDostawy]$", [](PrintContextRecord* c) { c->deliveryKind = 3; }, "NA MIEJSCU"},
  };
  for (const auto& c : cases) {
    // Cleared before each case, so a value prepared for one field cannot show up in the next.
    std::memset(&context_, 0, sizeof context_);
    c.prepare(&context_);
    const std::string got = Expand(c.text);
    const std::string expected = c.expected ? c.expected : std::string(GetCachedComputerName()) + "|3|4.50";
    EXPECT_EQ(got, expected) << c.name;
  }
  // A width past the work buffer is taken as the buffer's: the field is cut there.
  std::memset(&context_, 0, sizeof context_);
  EXPECT_EQ(Expand("$[Spacja,99999999999999999999,0]$|"), std::string(2047, ' ') + "|");
}

TEST_F(Templates, ValuesAreWrittenAsTheyAre) {
  Write("secret.txt", "SECRET");
  OrderItemRecord line = Line("Zupa", 1000, 0);
  const std::string note = "$[Plik:" + Path("secret.txt") + "]$\\x1b\\x70";
  std::strcpy(line.Uwagi, note.substr(0, 40).c_str());
  const std::string got = Expand("$[Uwagi]$", &line);
  EXPECT_EQ(got, note.substr(0, 40)) << "no include, no drawer bytes from a note";
  EXPECT_EQ(got.find("SECRET"), std::string::npos);
  // A value that looks like a field is no field either.
  std::strcpy(line.Nazwa, "$[Stolik]$");
  // The name is itself written like a field. It prints as it stands while the template's own
  // $[Stolik]$ becomes 9: the result of a field is not searched for fields again.
  context_.table = 9;
  EXPECT_EQ(Expand("$[Nazwa]$ $[Stolik]$", &line), "$[Stolik]$ 9");
}

TEST_F(Templates, IncludesAndEscapes) {
  // The length 6 is given because the data contains a zero byte. The last two bytes are a
  // backslash and an "n", which must come out as those two characters and not as a line feed.
  Write("logo.bin", std::string("\x1b\x2a\x00\xff\\n", 6));
  context_.orderNumber = 5;
  const std::string text = "A$[Plik:" + Path("logo.bin") + "]$B$[NrZam,0,0]$\\x1b\\x6d";
  // The 14 bytes are A, the file's 6, B, the number as 0005, and the two bytes from the template's
  // escapes. Escape text is thus converted in the template but not in the included file.
  EXPECT_EQ(Expand(text.c_str()), std::string("A\x1b\x2a\x00\xff\\nB0005\x1b\x6d", 14))
      << "the file's bytes unchanged, the template's escapes as bytes";
  // Missing files, folders and devices contribute nothing; the rest prints.
  for (const std::string& path : {Path("none.bin"), folder_.string(), std::string("/dev/zero")})
    EXPECT_EQ(Expand(("A$[Plik:" + path + "]$B").c_str()), "AB") << path;
  // The closing "]$" is never found, so everything from the opening on is dropped, and only the A
  // before it is printed.
  EXPECT_EQ(Expand("A$[Plik:/x"), "A") << "an include without its end drops the rest";
}

TEST_F(Templates, LargeNumbersAndTheVatFrame) {
  context_.orderNumber = 7;
  const std::string big = Expand("$[NrZamDuz4,0,0]$");
  const std::string blanks(15, ' ');
  int rows = 0;
  // Each step moves to the character after the next line feed. The last row must end in one too:
  // at then equals the size and the loop stops, whereas npos + 1 would be 0 and start over.
  for (size_t at = 0; at < big.size(); at = big.find('\n', at) + 1, ++rows) {
    // The number 7 stands right-aligned in four places. The three empty places fill the first 15
    // columns, and the digit takes the 9 after them.
    EXPECT_EQ(big.compare(at, 15, blanks), 0);
    const std::string cell = big.substr(at + 15, 9);
    // Code 219 is cast to char so that both sides have the same value; where char is signed, the
    // byte in the text is -37 and would never equal the integer 219.
    for (char ch : cell) EXPECT_TRUE(ch == ' ' || ch == static_cast<char>(219)) << rows;
  }
  EXPECT_EQ(rows, 7);
  EXPECT_EQ(BigNumberText("   7", 'X', 0, 512).substr(15, 10), " XXXXXXXX\n");

  // A slot is an amount in ten-thousandths and a rate code: 50000 with code 5 gives the row "zw."
  // with 5.00. Slots of 0 get no row of their own, so the frame has only 6 lines.
  VatSlot slots[5] = {{125000, 33}, {0, 0}, {0, 0}, {50000, 5}, {0, 0}};
  const std::string frame = VatFrameText(slots, 512);
  EXPECT_NE(frame.find("|zw.|      5.00|\n"), std::string::npos) << frame;
  EXPECT_NE(frame.find("|PTU|Brutto    |\n"), std::string::npos);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), '\n'), 6);
}

TEST_F(Templates, PolishLettersForThePrinter) {
  const std::string l = "ł"_mz, zz = "Ż"_mz, a = "ą"_mz;
  // Standard 5 prints the plain letter, steps back and strikes a mark over it. 0x88 is ł in code
  // page 852, 0xB3 is ł in both ISO 8859-2 and Windows-1250, and C5 82 is ł in UTF-8, so this
  // letter cannot tell standards 3 and 4 apart.
  struct Case {
    int standard;
    std::string text, expected;
  } cases[] = {
      {5, l, "l\b/"}, {5, zz, "Z\b-"}, {5, a + "x", "a\b,x"}, {0, l, "l"}, {1, l, l},
      {2, l, "\x88"}, {3, l, "\xb3"}, {4, l, "\xb3"}, {7, l, "\xc5\x82"}, {6, l, "\x1b%1l\x1b%0"},
  };
  // Only standard 6 uses this text. It is stored with its escapes spelled out, and the expected
  // output has the real ESC bytes.
  std::strcpy(printer_.lowerSequences[3], "\\x1b%1l\\x1b%0");
  for (const auto& c : cases) {
    printer_.polishStandard = static_cast<int16_t>(c.standard);
    EXPECT_EQ(Expand(c.text.c_str()), c.expected) << "standard " << c.standard;
    // The same text must come out of both ways to convert it, through a template and directly.
    EXPECT_EQ(ConvertForPrinter(c.text, &printer_, true), c.expected) << "standard " << c.standard;
  }
}

TEST_F(Templates, APolishLetterAnywhereInAFilledFieldIsConverted) {
  const std::string l = "ł"_mz;
  printer_.polishStandard = 3;
  // Covers each position in each length from 1 to 20, which is 210 names. A Mazovia letter is one
  // byte, so the name keeps its length n and the field of 24 needs 24 - n blanks.
  for (size_t n = 1; n <= 20; ++n) {
    for (size_t k = 0; k < n; ++k) {
      std::string name(n, 'a');
      name.replace(k, 1, l);
      std::string shown = name;
      shown.replace(k, 1, "\xb3");
      const OrderItemRecord line = Line(name.c_str(), 1000, 0);
      EXPECT_EQ(Expand("$[Nazwa]$", &line), shown) << n << " " << k;
      EXPECT_EQ(Expand("$[Nazwa,24,1]$|", &line), std::string(24 - n, ' ') + shown + "|") << n << " " << k;
    }
  }
}

TEST_F(Templates, EachTextExpandsAsWrittenWhateverCameBefore) {
  // A print goes through its templates over and over, the same text in the
  // same buffer changed, more templates than a few, one text for printers
  // of other letters; each expansion gives the bytes of its own text.
  OrderItemRecord line = Line("Zupa", 1500, 0);
  // Amounts are in ten-thousandths: 123450 is 12.345 and prints as 12.35. The value -2 is -0.0002,
  // which rounds to zero but keeps its sign, hence -0.00.
  line.CenaBrutto = 123450;
  line.WartoscBrutto = -2;
  const std::string l = "ł"_mz;
  // A width cuts as well as pads: 12.35 in three columns is "12.". Blanks and a plus sign before
  // the width are accepted, and an empty width leaves the text at its own length. An opening
  // without its end stays as text, and the field after it is still filled.
  struct Case {
    std::string text;
    int standard;
    std::string expected;
  } cases[] = {
      {"$[Nazwa,6,1]$|$[Ilosc]$|$[Cena,8,0]$|$[Wartosc]$\\n", 1, "  Zupa|1.5|12.35   |-0.00\n"},
      {"$[Nazwa,6,1]$|$[Ilosc]$|$[Cena,8,0]$|$[Wartosc]$\\n", 3, "  Zupa|1.5|12.35   |-0.00\n"},
      {"x\\x41" + l + "$[Nazwa]$", 1, "xA" + l + "Zupa"},
      {"x\\x41" + l + "$[Nazwa]$", 3, "xA\xb3Zupa"},
      {"$[Nieznane$[Nazwa]$", 1, "$[NieznaneZupa"},
      {"a$[Ilosc,4,1]$b", 1, "a 1.5b"},
      // One field in other templates, each with its own parameters.
      {"[$[Cena,9,1]$]", 1, "[    12.35]"},
      {"$[Cena]$|$[Cena,3,0]$|$[Cena,8,2]$", 1, "12.35|12.| 12.35  "},
      {"$[Nazwa,6,1]$$[Nazwa, 3]$$[Nazwa,+5,1]$$[Nazwa,,1]$", 1, "  ZupaZup ZupaZupa"},
  };
  char text[256];
  // All texts go through the one buffer, so its address stays the same while its contents differ.
  // An expansion remembered by address alone would give the text of an earlier case.
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      printer_.polishStandard = static_cast<int16_t>(c.standard);
      std::snprintf(text, sizeof text, "%s", c.text.c_str());
      EXPECT_EQ(Expand(text, &line), c.expected) << c.text << " standard " << c.standard;
    }
    // More texts than the thread keeps, in between.
    printer_.polishStandard = 1;
    for (int i = 0; i < 20; ++i) {
      std::snprintf(text, sizeof text, "%d:$[Spacja,%d,0]$.", i, i % 4);
      EXPECT_EQ(Expand(text), std::to_string(i) + ":" + std::string(size_t(i % 4), ' ') + ".");
    }
  }
  // A template changed in its place between prints, to the same length and
  // to another: each print shows the text it then holds.
  std::snprintf(text, sizeof text, "%s", "$[Nazwa,6,1]$|");
  EXPECT_EQ(Expand(text, &line), "  Zupa|");
  // Character 8 is the width and character 10 the alignment. Width 5 leaves one blank before the
  // four letters, and alignment 0 then moves it behind them.
  text[8] = '5';
  EXPECT_EQ(Expand(text, &line), " Zupa|");
  text[10] = '0';
  EXPECT_EQ(Expand(text, &line), "Zupa |");
  std::snprintf(text, sizeof text, "%s", "$[Nazwa]$");
  EXPECT_EQ(Expand(text, &line), "Zupa");
  // With its first letter changed the name is no known field, so the text must appear unchanged,
  // although a field stood at the same place just before.
  text[2] = 'X';
  EXPECT_EQ(Expand(text, &line), "$[Xazwa]$");
}

TEST_F(Templates, EachPrintTakesTheHostsRatesAsTheyThenAre) {
  // The VAT rate of each line's code and the exchange rate, for the lines of
  // one print and again for the next print.
  const char* before = std::getenv("ORVANTA_CURRENCY_RATE");
  // The value is copied at once, because the pointer from getenv may no longer hold after setenv.
  const std::string kept = before ? before : "";
  OrderItemRecord lines[3] = {Line("a", 1000, 0), Line("b", 1000, 0), Line("c", 1000, 0)};
  lines[1].Vat = 1;
  lines[2].Vat = 8;
  for (OrderItemRecord& l : lines) l.CenaBrutto = 100000;
  const char* header = "$[Kurs]$;";
  const char* item = "$[Kurs]$ $[CenEuro]$ $[PTU]$;";
  // Prints a header with index -1 if asked, then the chosen lines with their indexes, all into one
  // file. The start of a new print shows only in the header, in an index that goes back, or in
  // another array.
  auto print = [&](bool withHeader, std::initializer_list<int> indexes) {
    std::string out;
    FILE* f = std::tmpfile();
    if (withHeader) ExpandPrintTemplate(f, &context_, &printer_, nullptr, -1, header, 0, nullptr);
    for (int i : indexes) ExpandPrintTemplate(f, &context_, &printer_, lines, i, item, 3, nullptr);
    std::rewind(f);
    char b[512];
    out.assign(b, std::fread(b, 1, sizeof b, f));
    std::fclose(f);
    return out;
  };
  ::setenv("ORVANTA_CURRENCY_RATE", "40000", 1);
  // The header comes before any line has set a rate, so it shows 0.0000. The lines take 40000 as
  // 4.0000, and the price 100000, which is 10.00, gives 2.50. The codes 0, 1 and 8 give the rates
  // 23, 8 and 0.
  EXPECT_EQ(print(true, {0, 1, 2}), "0.0000;4.0000 2.50 23.00;4.0000 2.50 8.00;4.0000 2.50 0.00;");
  ::setenv("ORVANTA_CURRENCY_RATE", "50000", 1);
  EXPECT_EQ(print(true, {0, 2}), "4.0000;5.0000 2.00 23.00;5.0000 2.00 0.00;") << "a header shows the last line's rate";
  // Lines from the start again without a header, or other lines, are
  // another print too.
  ::setenv("ORVANTA_CURRENCY_RATE", "20000", 1);
  // The last print ended at index 2 and this one begins at 1 without a header. The index going
  // back is enough to read the rate again: 10.00 / 2 = 5.00.
  EXPECT_EQ(print(false, {1, 2}), "2.0000 5.00 8.00;2.0000 5.00 0.00;");
  ::setenv("ORVANTA_CURRENCY_RATE", "10000", 1);
  // The pointer now names the third record as index 0 of a list of one, which counts as other
  // lines and so as another print.
  EXPECT_EQ(Expand(item, &lines[2], 1), "1.0000 10.00 0.00;");
  // A variable that was not set must be removed again and not left empty, so the null pointer is
  // tested and not the copied text.
  if (before) ::setenv("ORVANTA_CURRENCY_RATE", kept.c_str(), 1);
  else ::unsetenv("ORVANTA_CURRENCY_RATE");
}

TEST_F(Templates, EachLineShowsItsOwnNumbers) {
  // The lines of a print repeat their numbers and change them (to a text
  // of another length, to the other zero, to no multiplier and back), with
  // another template of the same fields after each: each shows its own.
  struct Case {
    int quantity, price, value, multiplier;
    const char* line;
    const char* after;
  } cases[] = {
      {2000, 125000, 250000, 1500, "2|   12.50|25.00|1.500;", "12.50 25.00 1.500"},
      {2000, 125000, 250000, 1500, "2|   12.50|25.00|1.500;", "12.50 25.00 1.500"},
      {2500, 125000, -2, 0, "2.5|   12.50|-0.00|;", "12.50 -0.00 "},
      {2000, 99999, 0, 1500, "2|   10.00|0.00|1.500;", "10.00 0.00 1.500"},
      {2000, 99999, 2, 1500, "2|   10.00|0.00|1.500;", "10.00 0.00 1.500"},
      {2000, 125000, 250000, 2000, "2|   12.50|25.00|2.000;", "12.50 25.00 2.000"},
  };
  const char* item = "$[Ilosc]$|$[Cena,8,1]$|$[Wartosc]$|$[Mnoznik]$;";
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      OrderItemRecord line = Line("a", c.quantity, 0);
      line.CenaBrutto = c.price;
      line.WartoscBrutto = c.value;
      line.Mnoznik = c.multiplier;
      EXPECT_EQ(Expand(item, &line, 1), c.line) << "round " << round;
      // No line is passed here, yet the price, value and multiplier are those of the line just
      // printed. Text expanded after a line sees that line's numbers until another line replaces
      // them.
      EXPECT_EQ(Expand("$[Cena]$ $[Wartosc]$ $[Mnoznik]$"), c.after) << "round " << round;
    }
  }
}

TEST_F(Templates, TotalsOfTheOrder) {
  OrderItemRecord lines[3] = {Line("a", 1000, 0), Line("b", 1000, 0), Line("c", 1000, 0)};
  lines[0].WartoscBrutto = 125000;
  lines[0].Vat = 33;
  lines[1].WartoscBrutto = 75000;
  lines[1].Vat = 5;
  lines[2].WartoscBrutto = 10000;
  lines[2].Vat = 40;
  const OrderItemRecord* lists[] = {lines};
  const int counts[] = {3};
  // Lists and counts run in parallel, here one list of three lines. The total is 125000 + 75000 +
  // 10000 = 210000, printed as 21.00.
  FillPrintContextTotals(&context_, lists, counts, 1);
  EXPECT_EQ(Expand("Razem:$[Ogolem,15,1]$"), "Razem:          21.00");
  VatSlot vat[5];
  std::memcpy(vat, context_.vat, sizeof vat);
  // Each known code has its fixed slot: 33 goes to the first and 5 to the fourth, while an unused
  // slot keeps code 0. Code 40 is not among them and lands in the last slot, marked -1 and printed
  // as "in.".
  EXPECT_EQ(vat[0].code, 33);
  EXPECT_EQ(vat[1].code, 0);
  EXPECT_EQ(vat[3].code, 5);
  EXPECT_EQ(vat[4].code, -1);
  EXPECT_NE(VatFrameText(context_.vat, 512).find("|in.|      1.00|"), std::string::npos);
}

}  // namespace
}  // namespace mesora
