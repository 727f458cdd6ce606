// Modem lines into calls: the "+CLIP:" answer and the hexadecimal data
// message, well-formed and damaged.
#include <gtest/gtest.h>

#include <string>

#include "module/callerid/modem_decoder.h"
#include "module/callerid/tests/callerid_fixture.h"

namespace mesora::test {
namespace {

// Gives single modem lines to DecodeModemCallerId and compares the return value and the call
// record it fills. Message and Hex build the data messages: parameters of type, length and data
// are joined, wrapped in a message header and written out as hexadecimal text, the form in which
// the decoder reads them. The country code is a setting shared by the tests, so TearDown puts "48"
// back after a test has changed it.
class ModemDecoder : public CallerIdTest {
 protected:
  void TearDown() override {
    SetCallerIdCountryCode("48");
    CallerIdTest::TearDown();
  }
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned because 0x80 in a signed char would be negative and index
  // before the digits.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// A call set-up message of parameters (type, data).
std::string Message(std::initializer_list<std::pair<int, std::string>> parameters) {
  // Each length is a single byte, so data and body must stay below 256 bytes. For example {0x02,
  // "600"} becomes 02 03 36 30 30, and the whole message "80050203363030".
  std::string body;
  for (const auto& [type, data] : parameters) body += std::string(1, char(type)) + char(data.size()) + data;
  return Hex(std::string("\x80", 1) + char(body.size()) + body);
}

TEST_F(ModemDecoder, LinesAndTheirCalls) {
  struct Case {
    std::string line;
    int call;
    const char* number;
    const char* text;
    const char* extra;
  };
  // The country code 48 is cut from the number, while +420 and +1 stay. An empty number is
  // replaced by a text with the value after the comma, or 0 without one. Overlong numbers are
  // shortened to fit the field. "80020000" holds one empty parameter and still counts as a call,
  // whereas a message without parameters does not.
  const Case cases[] = {
      {"+CLIP: \"+48221234567\",145,,,,0", 1, "221234567", "", ""},
      {"+clip: \"+420601234567\",145", 1, "+420601234567", "", ""},
      {"+CLIP: \"+1555123\",145", 1, "+1555123", "", ""},
      {"+CLIP: \"\",128", 1, "Nr niedostępny (128)", "", ""},
      {"+CLIP:", 1, "Nr niedostępny (0)", "", ""},
      {"+CLIP:  221234567 ,129", 1, "221234567", "", ""},
      {"+CLIP: \"" + std::string(50, '5') + "\",129", 1, "555555555555555555555555555555555555555", "", ""},
      {Message({{0x02, "221234567"}, {0x07, "KOWALSKI JAN"}, {0x03, "0221"}}), 1, "221234567", "KOWALSKI JAN", "0221"},
      {Message({{0x04, "P"}, {0x08, "O"}}), 1, "Nr zastrzeżony", "Nazwa rozmówcy niedostępna", ""},
      {Message({{0x01, "12191030"}, {0x02, std::string(45, '7')}}), 1, "777777777777777777777777777777777777777", "", ""},
      {"  " + Message({{0x02, "600"}}) + " ", 1, "600", "", ""},
      {"80020000", 1, "", "", ""},
      {Message({}), 0, "", "", ""},
      // A single data message, a call without length, no message at all.
      {Hex("\x04\x05\x02\x03" "600"), 0, "", "", ""},
      {"8000", 0, "", "", ""},
      {"RING", 0, "", "", ""},
      {"", 0, "", "", ""},
      {"OK", 0, "", "", ""},
      // The modem's text before the message; a digit left over after the
      // last pair; a line whose first '8' is not a message.
      {"NMBR = " + Message({{0x02, "600"}}), 1, "600", "", ""},
      {"MESG = " + Message({{0x02, "221234567"}, {0x07, "NOWAK"}}), 1, "221234567", "NOWAK", ""},
      {Message({{0x02, "600"}}) + "0", 1, "600", "", ""},
      {"TIME = 1830 " + Message({{0x02, "600"}}), 0, "", "", ""},
      // Damaged: a non-hex digit.
      {Message({{0x02, "600"}}) + "G0", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    CallRecord call;
    // Filled with non-zero bytes so that a field the decoder leaves untouched shows up; even a
    // refused line must leave empty strings behind.
    std::memset(&call, 0x55, sizeof call);
    EXPECT_EQ(DecodeModemCallerId(c.line.c_str(), &call), c.call) << c.line;
    EXPECT_EQ(Utf8(call.number), c.number) << c.line;
    EXPECT_EQ(Utf8(call.text), c.text) << c.line;
    EXPECT_STREQ(call.extra, c.extra) << c.line;
    EXPECT_STREQ(call.time, c.call ? "10:30:00" : "") << c.line;
    EXPECT_STREQ(call.date, c.call ? "2026.12.19" : "") << c.line;
  }
}

TEST_F(ModemDecoder, LengthsPastTheBytesEndTheDecoding) {
  CallRecord call;
  // The message claims 0x40 bytes; the number is there, the name's length
  // runs past the end.
  const std::string cut = Hex(std::string("\x80\x40\x02\x03" "600\x07\x30" "ABC", 11));
  // The damage does not void the call: the number read before the bad length is kept and the name
  // stays empty.
  EXPECT_EQ(DecodeModemCallerId(cut.c_str(), &call), 1);
  EXPECT_STREQ(call.number, "600");
  EXPECT_STREQ(call.text, "");
}

TEST_F(ModemDecoder, ForwardingAndLineTypeNotesAreAppendedWithinTheField) {
  CallRecord call;
  const std::string line = Message({{0x07, std::string(90, 'N')}, {0x12, "221000000"}, {0x15, "\x02"}, {0x16, "\x04"}});
  ASSERT_EQ(DecodeModemCallerId(line.c_str(), &call), 1);
  // The text stops at 99 characters: 90 from the name leave room for nine of the forwarding note.
  EXPECT_EQ(std::string(call.text), std::string(90, 'N') + "Rozmowa p");
  // Here the notes alone fill the 99 characters: the phone type is cut after "KOM", and the last
  // parameter finds no room.
  ASSERT_EQ(DecodeModemCallerId(Message({{0x12, "221"}, {0x15, "\x02"}, {0x16, "\x04"}, {0x16, "\x0A"}}).c_str(), &call), 1);
  EXPECT_EQ(Utf8(call.text),
            "Rozmowa przekierowna z telefonu:221\tPrzyczyna przekierowania: brak odebrania tel.\tTyp telefonu: KOM");
  // Notes follow the order of the parameters, so the phone type now comes before the reason. The
  // reason code 9 has no text and leaves its label bare, and the second type parameter adds
  // nothing.
  ASSERT_EQ(DecodeModemCallerId(Message({{0x16, "\x04"}, {0x15, "\x09"}, {0x16, "\x0A"}}).c_str(), &call), 1);
  EXPECT_EQ(Utf8(call.text), "\tTyp telefonu: KOMÓRKOWY\tPrzyczyna przekierowania: ");
}

TEST_F(ModemDecoder, TheCountryCodeIsASetting) {
  SetCallerIdCountryCode("420");
  CallRecord call;
  ASSERT_EQ(DecodeModemCallerId("+CLIP: \"+420601234567\",145", &call), 1);
  EXPECT_STREQ(call.number, "601234567");
  // With 420 set, +48 is a foreign prefix and stays in the number.
  ASSERT_EQ(DecodeModemCallerId("+CLIP: \"+48221234567\",145", &call), 1);
  EXPECT_STREQ(call.number, "+48221234567");
}

}  // namespace
}  // namespace mesora::test
