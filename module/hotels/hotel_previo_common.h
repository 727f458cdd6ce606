#pragma once
// Helpers of the hotel programs reached over the network (the hotel
// database, the web services): code page conversion of texts, the
// installation's settings of one section and the button-less notice shown
// while the other side works.
#include <string>
#include <string_view>

namespace mesora {

// The text converted between two of the host's code pages (1 the module's,
// 3 Windows 1250, 6 UTF-8).
std::string Recode(int fromCodePage, int toCodePage, std::string_view text);

// A text for the inside of a JSON string: quotes, backslashes and control
// characters escaped, other bytes (of any code page) as they are.
std::string JsonEscaped(const std::string& text);

// A setting of the host's store: the fallback when missing (or, for a
// number, outside low..high).
std::string HotelSettingText(const char* section, const char* key, const std::string& fallback);
int HotelSettingNumber(const char* section, const char* key, int fallback, int low, int high);

// "Uwaga" with the text and no buttons while the object lives.
class HotelWaitNotice {
 public:
  explicit HotelWaitNotice(const char* text);
  ~HotelWaitNotice();
  HotelWaitNotice(const HotelWaitNotice&) = delete;
  HotelWaitNotice& operator=(const HotelWaitNotice&) = delete;
};

}  // namespace mesora
