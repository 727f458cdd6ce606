#pragma once
// The kiosk's small dialogs: the variant choice (31971) and the pay-now
// question (31972), both ending by themselves when left alone, and the
// language choice (31977).
#include <string>
#include <vector>

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "module/kiosk/self_service_config.h"

namespace mesora {

inline constexpr int kVariantTemplate = 31971;
inline constexpr int kPayNowTemplate = 31972;
inline constexpr int kBasketTemplate = 31973;
inline constexpr int kLanguageTemplate = 31977;
inline constexpr int kVariant1Button = 0x4102;
inline constexpr int kVariant2Button = 0x4103;
inline constexpr int kAutoCloseEnd = 20486;

// The language codes of a list "en;de;pl" (empty codes dropped).
std::vector<std::string> SplitLanguages(const char* list);
// A UTF-8 text behind its byte-order mark, as the host shows captions of
// the customer's languages.
std::string MarkedUtf8(const char* text);

// The rule of both dialogs for a pending end by themselves (event 2 with
// 20486): -2 keeps the dialog when the base answered, no auto-close value
// is set or KeepOpen refuses; 0 lets it end.
int AutoCloseAnswer(WAutoCloseDialog* dialog, int baseAnswer, int autoCloseValue);

class OvWariantDialog : public WAutoCloseDialog {
 public:
  // owner: the dialog object of the window the variant choice belongs to
  // (the order window; null: none).
  OvWariantDialog(int autoCloseValue, WDialogBase* owner, SelfServiceTexts* texts, const SelfServiceConfig* config);
  int HandleEvent(short controlId, short eventCode) override;
  // Sets the title and the variant buttons in language `index` of the
  // kiosk's languages (-1: the dialog's current one).
  void LanguageText(int index);
  // Runs 31971 with the language given; the dialog's language afterwards
  // goes back unless the answer is 20482 or -1. The closing command.
  int Run(char* language, std::size_t size);
  const std::string& Language() const { return language_; }

 private:
  int autoClose_;
  WDialogBase* owner_;
  SelfServiceTexts* texts_;
  const SelfServiceConfig* config_;
  std::vector<std::string> languages_;
  std::string language_;
};

// A picture on a plain colour: the colour fills the control, the picture
// (a host picture id) stands at its left, its transparent parts showing
// the colour.
class OvMaskedBitmap2 : public OvCustomStatic {
 public:
  OvMaskedBitmap2(int controlId, int picture, COLORREF colour);
  ~OvMaskedBitmap2() override;
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

 private:
  static constexpr int kMargin = 8;
  int picture_;
  COLORREF colour_;
};

class OvPlatnoscDialog : public WAutoCloseDialog {
 public:
  explicit OvPlatnoscDialog(int autoCloseValue) : autoClose_(autoCloseValue) {}
  int HandleEvent(short controlId, short eventCode) override;
  // The prompt "Zapłać teraz" with the amount (x 10,000) and currency,
  // 31972 run: 1 pay, -1 left alone (or cancelled by 0x5006), 0 otherwise.
  int AskPayNow(double amount, const char* currency);
  const char* Prompt() const { return prompt_; }

 private:
  int autoClose_;
  char prompt_[101] = {};
};

// The language chooser over the kiosk's languages: the index chosen, -1
// when cancelled.
int ChooseLanguage(const std::vector<std::string>& languages);

}  // namespace mesora
