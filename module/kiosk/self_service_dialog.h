#pragma once
// The kiosk's configuration dialog 31970 ("Samoo~b~sługa" in the
// configuration menu): six pages over the settings record, the wording of
// the ten translatable texts per language.
#include <string>

#include "hostapi/dialogs.h"
#include "module/kiosk/self_service_config.h"

namespace mesora {

class OvSamoObslugaDialog : public WDialogBase {
 public:
  OvSamoObslugaDialog(SelfServiceConfig* config, SelfServiceTexts* texts);
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

  // The language whose wording the fields show.
  const std::string& EditedLanguage() const { return language_; }

 private:
  void LoadWording();
  void StoreWording();
  void BindLanguageButtons();
  SelfServiceConfig* config_;
  SelfServiceTexts* texts_;
  std::string language_;
  std::string row_;
};

// Runs 31970 over the record: the exit code is shown as a number field
// and put back as a whole number; after OK each style is rebuilt over its
// default parts. The closing command.
int RunSelfServiceDialog(OvSamoObslugaDialog* dialog, SelfServiceConfig* config);

// The configuration menu's entry: reads, runs, on OK writes; 0.
int RunSelfServiceConfiguration();

// The page the configuration opened on last (0-5).
int SelfServiceRememberedPage();

}  // namespace mesora
