#pragma once
// The exchange log's registry as the exchange files use it; the exchange
// window's own header replaces this one when it lands.
namespace mesora {

class MobileLoggerRegistry {
 public:
  MobileLoggerRegistry();
  // One line of the exchange log (the text in the module code page): the
  // index of its message, -1 when it was not added.
  int HandheldLog(const char* text, const char* detail);
};

}  // namespace mesora
