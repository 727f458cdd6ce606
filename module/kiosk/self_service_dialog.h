#pragma once
// The kiosk's configuration dialog 31970 ("Samoo~b~sługa" in the
// configuration menu): six pages over the settings record, the wording of
// the ten translatable texts per language.
#include <cstddef>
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
  // The delivery-cost product from the host's product table; none chosen
  // asks whether to drop the one set.
  void ChooseDeliveryProduct();
  // The host's chooser or editor behind a button of the dialog: true when
  // id is one of them.
  bool OpenChooser(int id);
  SelfServiceConfig* config_;
  SelfServiceTexts* texts_;
  std::string language_;
  std::string row_;
};

// The folder chooser ("Wskaż folder ze zdjęciami produktów..."): text in and
// out (module code page, at most size - 1 bytes); 1 when a folder was chosen.
int BrowseForFolder(char* text, std::size_t size);
// Runs 31970 over the record: the exit code is shown as a number field
// and put back as a whole number; after OK each style is rebuilt over its
// default parts. The closing command.
int RunSelfServiceDialog(OvSamoObslugaDialog* dialog, SelfServiceConfig* config);

// The configuration menu's entry: reads, runs, on OK writes; 0.
int RunSelfServiceConfiguration();

// The page the configuration opened on last (0-5).
int SelfServiceRememberedPage();

}  // namespace mesora
