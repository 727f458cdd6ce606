// The host's services of caller identification, called through their
// exports as the module calls them: lines of text files, fields of
// delimited texts, number texts, and the queued address and serial
// dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"

// Takes the export's type from the function's own declaration, so a changed signature follows here
// by itself while the calls still go through the ordinal name.
#define HOST_EXPORT_OF(ordinal, name) extern "C" decltype(lodrik::name) lodrik_ord_##ordinal;
HOST_EXPORT_OF(65600, HostReadLine)
HOST_EXPORT_OF(65601, HostGetDelimitedField)
HOST_EXPORT_OF(65602, HostAdjustNumberText)
HOST_EXPORT_OF(65603, HostNetworkAddressDialog)
HOST_EXPORT_OF(65604, HostSerialParamsDialog)
HOST_EXPORT_OF(52247, HostTypeText)

namespace {

TEST(CallerIdHost, LinesOfAFile) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("abc\r\n\nlonger than eight\nlast", f);
  std::rewind(f);
  std::vector<std::string> lines;
  char line[9];
  // An empty line answers 0 and only the end of the file answers a negative number, so the loop
  // must test for >= 0.
  for (int n; (n = lodrik_ord_65600(f, line, sizeof line)) >= 0;) {
    EXPECT_EQ(static_cast<size_t>(n), std::string(line).size());
    lines.emplace_back(line);
  }
  std::fclose(f);
  // Nine bytes hold eight characters, so the 17 of the long line come in three pieces (8, 8 and 1)
  // with nothing lost. The line ending is dropped, and a last line without one still counts.
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "", "longer t", "han eigh", "t", "last"}));
  EXPECT_EQ(lodrik_ord_65600(nullptr, line, sizeof line), -1);
  EXPECT_STREQ(line, "");
}

TEST(CallerIdHost, FieldsOfADelimitedText) {
  struct Case {
    const char* text;
    int index;
    const char* separators;
    int size;
    int answer;
    const char* field;
  };
  // Fields count from 0 and any one of the separator characters ends a field, so two in a row
  // enclose an empty one. The trailing tab leaves an empty field 4 (answer 0), while field 5 does
  // not exist (-1). A size of 3 cuts "ccc" to "cc" and answers 2.
  const Case cases[] = {
      {"a\tbb\t\tccc\t", 1, "\t", 10, 2, "bb"},     {"a\tbb\t\tccc\t", 2, "\t", 10, 0, ""},
      {"a\tbb\t\tccc\t", 3, "\t", 3, 2, "cc"},      {"a\tbb\t\tccc\t", 4, "\t", 10, 0, ""},
      {"a\tbb\t\tccc\t", 5, "\t", 10, -1, ""},      {"bez", 0, "\t", 10, 3, "bez"},
      {"x&y z", 1, "& ", 10, 1, "y"},               {"", 0, "\t", 10, 0, ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that a missing field also empties the buffer.
    char out[16] = "junk";
    EXPECT_EQ(lodrik_ord_65601(c.text, c.index, c.separators, out, c.size), c.answer) << c.text << " " << c.index;
    EXPECT_STREQ(out, c.field) << c.text << " " << c.index;
  }
}

TEST(CallerIdHost, NumberTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Blanks, dashes, dots and brackets go, and a leading 00 becomes +, but 00 with nothing after it
  // stays.
  const Case cases[] = {{" 22 123-45-67 ", "221234567"}, {"0048 (22) 123.45.67", "+48221234567"}, {"", ""}, {"00", "00"}};
  for (const Case& c : cases) {
    char number[40] = {};
    std::snprintf(number, sizeof number, "%s", c.in);
    EXPECT_EQ(lodrik_ord_65602(number, sizeof number), static_cast<int>(std::string(c.out).size()));
    EXPECT_STREQ(number, c.out) << c.in;
  }
}

TEST(CallerIdHost, AddressAndSerialDialogsTakeTheirQueuedAnswers) {
  lodrik::HostTestCallerIdDialogs(1);
  unsigned char record[45] = {};
  std::snprintf(reinterpret_cast<char*>(record), 41, "%s", "10.0.0.1");
  // The port follows the 41 bytes of address text, low byte first: 0x1594 is 5524.
  record[41] = 0x94;  // 5524
  record[42] = 0x15;
  lodrik::HostTestQueueAddressDialog("centrala.lan");
  EXPECT_EQ(lodrik_ord_65603(record, 4), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(record), "centrala.lan");
  EXPECT_EQ(lodrik_ord_65603(record, 4), 0) << "nothing queued: cancelled";
  int16_t words[5] = {1, 2, 3, 4, 5};
  const int16_t answer[5] = {9, 9, 9, 9, 9};
  lodrik::HostTestQueueSerialDialog(answer);
  EXPECT_EQ(lodrik_ord_65604(words, 0x05), 1);
  // Bits 0 and 2 of the mask 0x05 let words 0 and 2 take the answer; the others keep their values.
  EXPECT_EQ(std::vector<int16_t>(words, words + 5), (std::vector<int16_t>{9, 2, 9, 4, 5}));
  // The log holds what each dialog was opened with, so the second address entry shows the name
  // taken from the first answer and the unchanged port.
  EXPECT_STREQ(lodrik::HostTestCallerIdDialogs(1),
               "address 4 5524 10.0.0.1;address 4 5524 centrala.lan;serial 5 1,2,3,4,5;");
  lodrik::HostTestTypedText(1);
  lodrik_ord_52247("600\r");
  EXPECT_STREQ(lodrik::HostTestTypedText(1), "600\r");
}

}  // namespace
