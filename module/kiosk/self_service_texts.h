#pragma once
// The kiosk's sixteen rewordable texts: one text set of the host's
// translation service, entries by index, built-in wording in five
// languages. Texts are UTF-8 and stay so (never the module's code page).
#include "hostapi/translator.h"

namespace mesora {

// Entries of the set, by index.
enum SelfServiceText : int {
  kTextStart = 0,          // "KomunikatNaStart"
  kTextEnd = 1,            // "KomunikatNaKoniec"
  kTextHint = 2,           // "NapisPodpowiedz"
  kTextQuantity = 3,       // "NapisIlosc"
  kTextProducts = 4,       // "NapisProdukty"
  kTextValue = 5,          // "NapisWartosc"
  kTextDiscount = 6,       // "NapisRabat"
  kTextToPay = 7,          // "NapisDo_zaplaty"
  kTextFinish = 8,         // "NapisZakoncz"
  kTextFinishAndPay = 9,   // "NapisZakoncz_i_zaplac"
  kTextUnit1 = 10,         // "JednostkaPIH1"
  kTextUnit2 = 11,         // "JednostkaPIH2"
  kTextVariant1 = 12,      // "OpisWariantu1"
  kTextVariant2 = 13,      // "OpisWariantu2"
  kTextAbandoned = 14,     // "KomunikatPorzucone"
  kTextEnterQuantity = 15  // "NapisPodajIlosc"
};

inline constexpr int kSelfServiceTextCount = 16;
inline constexpr const char* kSelfServiceSetName = "Mesora-Samoobsluga";
// The languages of the built-in wording, always in this order.
inline constexpr const char* kSelfServiceLanguages[5] = {"pl", "en", "de", "cs", "ua"};

class SelfServiceTexts : public CTranslator {
 public:
  SelfServiceTexts();
  ~SelfServiceTexts() override;
};

// The built-in wording of entry `index` in language `language` (0-4 in the
// order above); null outside the table.
const char* SelfServiceBuiltInText(int index, int language);
const char* SelfServiceTextKey(int index);

}  // namespace mesora
