// The kiosk's variant, pay-now and language dialogs.
#include "module/kiosk/kiosk_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "platform/canvas.h"

namespace mesora {
namespace {

constexpr int kTitle = 0x4101;
constexpr int kBackground = 0x65B2;
// Language buttons have consecutive ids from here, and a press is turned back into an index by
// subtracting this value. Languages after the eighth get no button in the variant dialog.
constexpr int kFirstLanguage = 0x422E;
constexpr int kLanguageCount = 8;
constexpr uint32_t kPanelColour = 0x88C0FF;
constexpr int kFirstChoice = 16642;
constexpr int kChoicesPerPage = 15;
// The pay-now question's picture and the colour behind it.
constexpr int kPayNowPicture = 23010;
constexpr COLORREF kPayNowBackground = 0xAF5739;

}  // namespace

OvMaskedBitmap2::OvMaskedBitmap2(int controlId, int picture, COLORREF colour)
    : OvCustomStatic(controlId), picture_(picture), colour_(colour) {}

OvMaskedBitmap2::~OvMaskedBitmap2() = default;

void OvMaskedBitmap2::PaintBackground(platform::Canvas& dc, int, RECT* r) {
  GuardedCallback([&] { dc.FillRect(*r, colour_); });
}

void OvMaskedBitmap2::Paint(platform::Canvas& dc, int, RECT* r) {
  GuardedCallback([&] {
    // The picture as high as the area less a margin, at its left; its
    // transparent parts show the colour.
    const int height = r->bottom - r->top, width = r->right - r->left;
    // The margin is taken off both sides and the picture keeps to the left half. An area 100 high
    // and 300 wide gives min(84, 134) = 84, drawn 8 below the top. An area no higher than 16 gives
    // no picture.
    const int size = std::min(height - 2 * kMargin, width / 2 - 2 * kMargin);
    if (size <= 0) return;
    // The icon is loaded for each painting and destroyed right after drawing, so the object holds
    // no host picture between paintings.
    HostIcon* icon = HostLoadIconSized(picture_, size);
    if (!icon) return;
    HostDrawIcon(&dc, icon, r->left + kMargin, r->top + (height - size) / 2, size);
    HostDestroyIcon(icon);
  });
}

// The ending zero counts as a separator too, so the last code needs no semicolon after it:
// "en;;de" gives "en" and "de". A null list gives an empty result.
std::vector<std::string> SplitLanguages(const char* list) {
  std::vector<std::string> out;
  std::string code;
  for (const char* p = list ? list : "";; ++p) {
    if (*p == ';' || *p == 0) {
      if (!code.empty()) out.push_back(code);
      code.clear();
      if (*p == 0) break;
    } else {
      code += *p;
    }
  }
  return out;
}

std::string MarkedUtf8(const char* text) { return std::string("\xEF\xBB\xBF") + (text ? text : ""); }

// KeepOpen is asked last, only when the base gave no answer and an auto-close value is set.
int AutoCloseAnswer(WAutoCloseDialog* dialog, int baseAnswer, int autoCloseValue) {
  if (baseAnswer != 0 || autoCloseValue == 0 || dialog->KeepOpen() != 0) return dialogs::kHandled;
  return 0;
}

// The owner, texts and config pointers are kept without ownership and must outlive the dialog. The
// config is read right here for the language list, so it may not be null.
OvWariantDialog::OvWariantDialog(int autoCloseValue, WDialogBase* owner, SelfServiceTexts* texts,
                                 const SelfServiceConfig* config)
    : autoClose_(autoCloseValue), owner_(owner), texts_(texts), config_(config), languages_(SplitLanguages(config->languages)),
      language_(HostCurrentLanguage()) {}

void OvWariantDialog::LanguageText(int index) {
  MESORA_TRACE(-270050);
  if (index >= 0) {
    // An index without a language changes neither the captions nor the current language.
    if (index >= static_cast<int>(languages_.size())) return;
    language_ = languages_[static_cast<size_t>(index)];
  }
  auto caption = [&](int control, int entry, const char* format) {
    const char* t = texts_->Wording(entry, language_.c_str());
    // A text with no wording in the chosen language falls back to the entry's general text.
    const std::string marked = MarkedUtf8(t ? t : texts_->Text(entry));
    char text[700];
    // The byte-order mark has to lead the whole caption, before the control characters. So the
    // three bytes put on by MarkedUtf8 are skipped and the mark is written through the first %s of
    // the format.
    std::snprintf(text, sizeof text, format, "\xEF\xBB\xBF", marked.c_str() + 3);
    HostSetControlText(control, text);
  };
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01c" would be the single character 0x1C.
  caption(kTitle, kTextStart, "%s\x01" "c\x01%s");
  caption(kVariant1Button, kTextVariant1, "%s\x01" "c\x01\x02%s");
  caption(kVariant2Button, kTextVariant2, "%s\x01" "c\x01\x02%s");
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// The base class handles each event first. Its answer is returned except where this dialog decides
// for itself: language buttons, the title and the end by itself.
int OvWariantDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    MESORA_TRACE(-270051);
    const int base = WAutoCloseDialog::HandleEvent(controlId, eventCode);
    const int id = static_cast<uint16_t>(controlId);
    if (eventCode == dialogs::kStart) {
      // Its window stands over the window it belongs to.
      if (owner_) HostLinkOwnerWindow(0x7F7F, owner_);
      ArmAutoClose(autoClose_, 0);
      // With a start message the title is shown, the other controls move down by 2 and the dialog
      // (control 0) grows by 2 to make room. Without one the title stays hidden and nothing moves.
      if (config_->startMessage[0]) {
        HostSetControlColor(kTitle, 0xFFFFFF);
        HostSetControlFlag(kTitle, dialogs::kHidden, 0);
        std::vector<int> moved = {kVariant1Button, kVariant2Button, kBackground};
        for (int i = 0; i < kLanguageCount; ++i) moved.push_back(kFirstLanguage + i);
        for (int c : moved) {
          HostPlacement p{};
          // A control whose placement cannot be read is left where it is.
          if (HostGetControlPlacement(c, &p) >= 0) {
            p.y = static_cast<int16_t>(p.y + 2);
            HostSetControlPlacement(c, &p);
          }
        }
        HostPlacement d{};
        if (HostGetControlPlacement(0, &d) >= 0) {
          d.height = static_cast<int16_t>(d.height + 2);
          HostSetControlPlacement(0, &d);
        }
      } else {
        HostSetControlFlag(kTitle, dialogs::kHidden, 1);
      }
      for (int i = 0; i < kLanguageCount; ++i) {
        const int control = kFirstLanguage + i;
        if (i < static_cast<int>(languages_.size())) {
          HostSetControlText(control, languages_[static_cast<size_t>(i)].c_str());
          HostSetControlColor(control, kPanelColour);
          HostSetControlFlag(control, dialogs::kHidden, 0);
        } else {
          HostSetControlFlag(control, dialogs::kHidden, 1);
        }
      }
      HostSetControlColor(kBackground, kPanelColour);
      LanguageText(-1);
      return base;
    }
    if (eventCode == dialogs::kCommand) {
      // A language button only changes the captions and arms the auto-close again; the dialog
      // stays open for the variant to be chosen.
      if (id >= kFirstLanguage && id < kFirstLanguage + kLanguageCount) {
        LanguageText(id - kFirstLanguage);
        ArmAutoClose(autoClose_, autoClose_);
        return static_cast<int>(dialogs::kHandled);
      }
      if (id == kTitle) return static_cast<int>(dialogs::kHandled);
      return base;
    }
    if (eventCode == dialogs::kClosing && id == kAutoCloseEnd) return AutoCloseAnswer(this, base, autoClose_);
    return base;
  });
}

// The buffer is both input and output. An empty or null one leaves the language set by the
// constructor. After kCancel or -1 it is not written, so the caller still finds its own code in
// it; after other answers, kAutoCloseEnd included, it receives the language last chosen.
int OvWariantDialog::Run(char* language, std::size_t size) {
  MESORA_TRACE(-270052);
  if (language && *language) language_ = language;
  const int answer = RunDialogWithSlots(this, kVariantTemplate, nullptr);
  if (answer != dialogs::kCancel && answer != -1 && language && size > 0) PutText(language, size, language_.c_str());
  return answer;
}

int OvPlatnoscDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    MESORA_TRACE(-270053);
    const int base = WAutoCloseDialog::HandleEvent(controlId, eventCode);
    if (eventCode == dialogs::kStart) {
      ArmAutoClose(autoClose_, 0);
      // The card terminal's picture on the dialog's colour.
      auto* picture = new OvMaskedBitmap2(kBackground, kPayNowPicture, kPayNowBackground);
      // A non-zero answer means the host did not take the picture: it is deleted here and the
      // control gets the plain colour instead. After 0 it must not be deleted here.
      if (HostAttachStaticObject(kBackground, picture) != 0) {
        delete picture;
        HostSetControlColor(kBackground, kPayNowBackground);
      }
      HostSetControlText(dialogs::kOk, prompt_);
      // "Anuluj" in the customer's language (a word only: never a format).
      const char* cancel = HostTranslateText("Anuluj");
      char text[200];
      std::snprintf(text, sizeof text, "\x01" "c\x03%s\x01", cancel ? cancel : "Anuluj");
      HostSetControlText(dialogs::kCancel, text);
      HostSetControlText(dialogs::kOk, prompt_);
      return 0;
    }
    if (eventCode == dialogs::kClosing && static_cast<uint16_t>(controlId) == kAutoCloseEnd)
      return AutoCloseAnswer(this, base, autoClose_);
    return base;
  });
}

// The prompt is built before the dialog runs, because the start event puts prompt_ on the OK
// button. An amount of 123400 is shown as 12.34.
int OvPlatnoscDialog::AskPayNow(double amount, const char* currency) {
  MESORA_TRACE(-270054);
  std::snprintf(prompt_, sizeof prompt_, "\x03Zapłać  teraz\x01\n\x02%.02f %s\x01"_mz, amount / 10000,
                currency ? currency : "zł"_mz);
  const int answer = RunDialogWithSlots(this, kPayNowTemplate, nullptr);
  if (answer == dialogs::kOk) return 1;
  // Left alone is told apart from a refusal: FinishOrder expires the turn on -1 but returns to the
  // order on 0.
  if (answer == kAutoCloseEnd) return -1;
  return 0;
}

namespace {

// Holds the caller's list by reference, so the list must live until the dialog has ended. The
// choice is read from chosen_ after the run.
class OvSelectLanguage : public WDialogBase {
 public:
  explicit OvSelectLanguage(const std::vector<std::string>& languages) : languages_(languages) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] {
      MESORA_TRACE(-270055);
      const int id = static_cast<uint16_t>(controlId);
      if (eventCode == dialogs::kStart) {
        if (HostElementPanelLock()) HostSetControlColor(kBackground, 0xFF8080);
        // There are fifteen buttons: those without a language are hidden, and languages after the
        // fifteenth cannot be chosen.
        for (int i = 0; i < kChoicesPerPage; ++i) {
          if (i < static_cast<int>(languages_.size())) {
            HostSetControlText(kFirstChoice + i, languages_[static_cast<size_t>(i)].c_str());
          } else {
            HostSetControlFlag(kFirstChoice + i, dialogs::kHidden, 1);
          }
        }
        return 0;
      }
      if (eventCode == dialogs::kCommand && id >= kFirstChoice && id < kFirstChoice + kChoicesPerPage) {
        // The index is stored before the dialog is ended, since ChooseLanguage reads it once the
        // run returns kOk.
        chosen_ = id - kFirstChoice;
        HostEndDialog(dialogs::kOk);
        return static_cast<int>(dialogs::kHandled);
      }
      // 0x5006 is kAutoCloseEnd (20486); kHandled keeps the chooser open, as it does in
      // AutoCloseAnswer.
      if (eventCode == dialogs::kClosing && id == 0x5006) return static_cast<int>(dialogs::kHandled);
      return 0;
    });
  }
  int chosen_ = -1;

 private:
  const std::vector<std::string>& languages_;
};

}  // namespace

int ChooseLanguage(const std::vector<std::string>& languages) {
  MESORA_TRACE(-270056);
  OvSelectLanguage dialog(languages);
  const int answer = RunDialogWithSlots(&dialog, kLanguageTemplate, nullptr);
  // The range is tested here because the caller indexes its list with the result and only checks
  // for a negative one.
  if (answer != dialogs::kOk || dialog.chosen_ < 0 || dialog.chosen_ >= static_cast<int>(languages.size()))
    return -1;
  return dialog.chosen_;
}

}  // namespace mesora
