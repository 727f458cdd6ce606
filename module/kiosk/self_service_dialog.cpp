// The kiosk's configuration dialog.
#include "module/kiosk/self_service_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kLanguagesField = 16647;
constexpr int kFirstLanguageButton = 16942;
// The buttons have consecutive ids, 16942 to 16949, so id minus 16942 is the position of a code in
// the language list; a ninth code gets no button.
constexpr int kLanguageButtons = 8;
constexpr int kVariant1Box = 16712;
constexpr int kFirstPageTab = 16630;
constexpr int kProductsPageTab = 16634;
constexpr int kDeliveryButton = 16775;
constexpr int kDeliveryName = 16776;
constexpr int kDefaultGroupList = 17157;
constexpr int kProductTable = 147;
// In the two-element button tables below, the position is the variant less one: 16673 belongs to
// variant 1 and 16683 to variant 2. OpenChooser uses that position directly as an index into the
// record's arrays.
constexpr int kGroupButtons[2] = {16673, 16683};
constexpr int kCategoryButtons[2] = {16675, 16685};
constexpr int kWarehouseButtons[2] = {16677, 16687};
constexpr int kMailButtons[3] = {16828, 16829, 16830};
constexpr int kBackgroundButton = 16787;
constexpr int kStyleButtons[3] = {16788, 16790, 16792};
constexpr int kStyleFields[3] = {16789, 16791, 16793};
constexpr int kFolderButton = 16794;
constexpr int kFolderField = 16795;
constexpr int kGroupCount = 450;
constexpr int kWarehouseCount = 100;
constexpr int kYes = 6;

// The index of id in a table of buttons, -1 when it is none of them.
template <std::size_t N>
int IndexOf(const int (&buttons)[N], int id) {
  for (std::size_t i = 0; i < N; ++i)
    if (buttons[i] == id) return static_cast<int>(i);
  return -1;
}

// Lives as long as the module is loaded and changes only after the configuration closes with OK; a
// cancelled run leaves it alone.
int g_rememberedPage = 0;

// The ten translatable fields with their text-set entries.
struct WordedField {
  int control;
  int entry;
  std::size_t offset;
  std::size_t size;
};
// The sizes are repeated by hand and must equal the array sizes in SelfServiceConfig, because
// LoadWording and StoreWording copy up to that many bytes at the offset. A field resized there has
// to be changed here too.
constexpr WordedField kWorded[] = {
    {16645, kTextStart, offsetof(SelfServiceConfig, startMessage), 401},
    {16650, kTextAbandoned, offsetof(SelfServiceConfig, abandonedMessage), 701},
    {16660, kTextEnd, offsetof(SelfServiceConfig, endMessage), 401},
    {16667, kTextHint, offsetof(SelfServiceConfig, hintText), 577},
    {16648, kTextFinish, offsetof(SelfServiceConfig, finishCaption), 301},
    {16649, kTextFinishAndPay, offsetof(SelfServiceConfig, finishPayCaption), 301},
    {16766, kTextUnit1, offsetof(SelfServiceConfig, unit1), 41},
    {16770, kTextUnit2, offsetof(SelfServiceConfig, unit2), 41},
    {16679, kTextVariant1, offsetof(SelfServiceConfig, variant1Description), 201},
    {16689, kTextVariant2, offsetof(SelfServiceConfig, variant2Description), 201},
};

// Maps page 0-5 to the byte offset of its marker in the record. There is no range check, so
// callers must keep page within 0-5.
std::size_t PageOffset(int page) {
  constexpr std::size_t kPages[] = {offsetof(SelfServiceConfig, pageOptions), offsetof(SelfServiceConfig, pageOther),
                                    offsetof(SelfServiceConfig, pageEnd), offsetof(SelfServiceConfig, pageLook),
                                    offsetof(SelfServiceConfig, pageProducts),
                                    offsetof(SelfServiceConfig, pageSpecial)};
  return kPages[page];
}

// Exactly one marker becomes 0 and the other five -1; RunSelfServiceConfiguration reads the
// markers back by the same convention.
void ShowPage(SelfServiceConfig* c, int page) {
  for (int p = 0; p < 6; ++p) {
    const int16_t marker = p == page ? 0 : -1;
    // Copied bytewise because the packed record puts some markers at odd offsets, such as
    // pageOther at 1169, where an int16_t pointer would be misaligned.
    std::memcpy(reinterpret_cast<char*>(c) + PageOffset(p), &marker, 2);
  }
}

}  // namespace

// Keeps the two pointers, not copies, so the record and the texts must outlive the dialog. Editing
// starts in the host's current language.
OvSamoObslugaDialog::OvSamoObslugaDialog(SelfServiceConfig* config, SelfServiceTexts* texts)
    : config_(config), texts_(texts), language_(HostCurrentLanguage()) {}

// Fills the record from the text set in language_, then copies each text to its live control. This
// overwrites whatever is typed there, so StoreWording has to run first when the language changes.
void OvSamoObslugaDialog::LoadWording() {
  MESORA_TRACE(-270020);
  for (const WordedField& f : kWorded) {
    char* field = reinterpret_cast<char*>(config_) + f.offset;
    texts_->LoadText(f.entry, language_.c_str(), field, static_cast<int>(f.size));
    if (char* live = static_cast<char*>(HostControlData(f.control))) PutText(live, f.size, field);
  }
}

// The way back: live control to record, record to text set, under language_. A field without a
// live control stores what the record holds. A failed store is logged and the loop goes on with
// the next text.
void OvSamoObslugaDialog::StoreWording() {
  MESORA_TRACE(-270021);
  for (const WordedField& f : kWorded) {
    const char* live = static_cast<const char*>(HostControlData(f.control));
    char* field = reinterpret_cast<char*>(config_) + f.offset;
    if (live) PutText(field, f.size, live);
    if (texts_->StoreText(f.entry, language_.c_str(), field) != 0)
      ModuleLogF("Samoobsluga: nie zapisano tekstu %d (%s)", f.entry, language_.c_str());
  }
}

// Works from the live field when there is one, so an edited list takes effect before the dialog is
// closed. With "en;de;pl;cs", buttons 16942 to 16945 get the codes and 16946 to 16949 are hidden.
void OvSamoObslugaDialog::BindLanguageButtons() {
  MESORA_TRACE(-270022);
  const char* live = static_cast<const char*>(HostControlData(kLanguagesField));
  std::string list = live ? live : config_->languages;
  std::string code;
  int n = 0;
  auto place = [&](const std::string& c) {
    if (n >= kLanguageButtons) return;
    HostSetControlText(kFirstLanguageButton + n, c.c_str());
    HostSetControlFlag(kFirstLanguageButton + n, dialogs::kHidden, 0);
    ++n;
  };
  for (char ch : list) {
    if (ch == ';') {
      // An empty code between two semicolons still takes a button. HandleEvent counts positions
      // the same way, so in "en;;de" the third button stays matched to "de".
      place(code);
      code.clear();
    } else {
      code += ch;
    }
  }
  // The last code has no semicolon after it; the test keeps a list ending in ";" from adding an
  // empty button.
  if (!code.empty()) place(code);
  for (int i = n; i < kLanguageButtons; ++i) HostSetControlFlag(kFirstLanguageButton + i, dialogs::kHidden, 1);
}

// Events go to HandleEvent; any other slot is answered as the group list, where a is -1 for the
// row count or else the row wanted.
intptr_t OvSamoObslugaDialog::HandleSlot(int slot, short a, short b) {
  if (slot == dialogs::kEventSlot) return HandleEvent(a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    MESORA_TRACE(-270023);
    // The default group's list: the host's product groups by row.
    if (a == -1) {
      int rows = 0;
      while (rows < 450 && HostProductGroupTable(rows)) ++rows;
      // The rows end at the first one the host does not give, or at 450.
      return rows;
    }
    const uint8_t* row = HostProductGroupTable(a);
    if (!row) return 0;
    // The text starts two bytes into the row and is cut at 31 bytes if no zero comes earlier. It
    // is kept in row_ because the returned pointer must stay valid after the call; the next row
    // request replaces it.
    row_.assign(reinterpret_cast<const char*>(row) + 2, strnlen(reinterpret_cast<const char*>(row) + 2, 31));
    return reinterpret_cast<intptr_t>(row_.c_str());
  });
}

int OvSamoObslugaDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    MESORA_TRACE(-270024);
    const int id = static_cast<uint16_t>(controlId);
    if (eventCode == dialogs::kStart) {
      // The same ten controls as in kWorded; -1 ends the argument list, so a new worded field must
      // be added before it.
      HostSetControlsFlag(dialogs::kTranslatable, 1, 16645, 16650, 16660, 16667, 16648, 16649, 16766, 16770, 16679,
                          16689, -1);
      // Only the name is looked up here. When the host no longer knows the product, that is logged
      // and the record keeps its number.
      if (config_->deliveryProduct != 0) {
        char name[122] = {};
        if (HostProductName(config_->deliveryWarehouse, config_->deliveryProduct, name, sizeof name) == 0)
          HostSetControlText(kDeliveryName, name);
        else
          ModuleLogF("Samoobsluga: nie ma towaru kosztu dostawy %d (magazyn %d)", config_->deliveryProduct,
                     config_->deliveryWarehouse);
      }
      BindLanguageButtons();
      LoadWording();
      return dialogs::kShowData;
    }
    if (eventCode == dialogs::kCommand && id >= kFirstLanguageButton && id < kFirstLanguageButton + kLanguageButtons) {
      // Must come before language_ changes: StoreWording files the typed texts under language_, so
      // a later call would put them under the newly chosen language.
      StoreWording();
      char code[61] = {};
      const char* list = static_cast<const char*>(HostControlData(kLanguagesField));
      // The n-th code of the list.
      int n = id - kFirstLanguageButton, at = 0;
      std::string current;
      for (const char* p = list ? list : ""; ; ++p) {
        // The closing zero counts as a separator, so the last code can match too. For button
        // 16944, n is 2 and "en;de;pl;cs" gives "pl".
        if (*p == ';' || *p == 0) {
          if (at == n) {
            PutText(code, current.c_str());
            break;
          }
          ++at;
          current.clear();
          if (*p == 0) break;
        } else {
          current += *p;
        }
      }
      // An empty or missing code leaves the language as it was, and LoadWording then reloads the
      // current one.
      if (code[0]) language_ = code;
      LoadWording();
      return dialogs::kShowData;
    }
    if (id == kLanguagesField && (eventCode == dialogs::kCommand)) {
      const char* list = static_cast<const char*>(HostControlData(kLanguagesField));
      // A refused list answers with the field's own id and leaves the language buttons as they
      // were.
      if (!list || !HostCheckLanguageList(list)) {
        ShowMessageBox("Uwaga"_mz, "Niepoprawna lista języków!"_mz, 0);
        return kLanguagesField;
      }
      BindLanguageButtons();
      return dialogs::kHandled;
    }
    if (eventCode == dialogs::kCommand && id == kDeliveryButton) {
      ChooseDeliveryProduct();
      return dialogs::kHandled;
    }
    if (eventCode == dialogs::kCommand && OpenChooser(id)) return dialogs::kHandled;
    if (eventCode == dialogs::kClosing && id == dialogs::kOk) {
      // Runs ahead of the variant check, so the wording reaches the text set even when the dialog
      // then stays open.
      StoreWording();
      const uint16_t* variants = static_cast<const uint16_t*>(HostControlData(kVariant1Box));
      uint16_t active = 0;
      if (variants) std::memcpy(&active, variants, 2);
      // Bits 0 and 1 are variants 1 and 2, read from the live control; a value of 2, variant 2
      // alone, passes, while 0 is refused.
      if ((active & 3) == 0) {
        HostTimedMessageBox(15000, "Uwaga"_mz, "Przynajmniej jeden wariant\nproduktów musi być wybrany!"_mz, 0xC001);
        // The dialog stays, on the page "Produkty" at the variants.
        for (int tab = kFirstPageTab; tab < kFirstPageTab + 6; ++tab)
          HostSetControlValue(tab, tab == kProductsPageTab ? 0 : -1);
        HostSetControlFlag(kVariant1Box, dialogs::kRepaint, 1);
        return static_cast<int>(dialogs::kHandled);
      }
    }
    (void)kDefaultGroupList;
    return dialogs::kDefault;
  });
}

// A cancelled choice and a product the host cannot name both end at the question below; only a yes
// clears the assignment.
void OvSamoObslugaDialog::ChooseDeliveryProduct() {
  MESORA_TRACE(-270027);
  int32_t product = 0;
  if (HostChooseRecord(kProductTable, &product) && product > 0) {
    // The warehouse is stored along with the product because the name lookup needs both; the start
    // event later uses this stored warehouse, not the one current by then.
    const int16_t warehouse = *HostCurrentWarehouseRef();
    char name[122] = {};
    if (HostProductName(warehouse, product, name, sizeof name) == 0) {
      // Set in the record directly: both fields lie beyond the part the dialog carries, which ends
      // at byte 3814.
      config_->deliveryProduct = product;
      config_->deliveryWarehouse = warehouse;
      HostSetControlText(kDeliveryName, name);
      return;
    }
    ModuleLogF("Samoobsluga: wybrany towar %d (magazyn %d) nie istnieje", product, warehouse);
  }
  if (ShowMessageBox("Uwaga"_mz, "Czy usunąć przypisanie towaru do kosztu transportu?"_mz, 0x24) == kYes) {
    HostSetControlText(kDeliveryName, "");
    config_->deliveryProduct = 0;
    config_->deliveryWarehouse = 0;
  }
}

// Group, warehouse and category choices work on the record, whereas style, colour and folder
// choices go to the live control. A recognised button answers true even if its chooser is
// cancelled, so HandleEvent treats it as handled.
bool OvSamoObslugaDialog::OpenChooser(int id) {
  MESORA_TRACE(-270028);
  if (const int v = IndexOf(kGroupButtons, id); v >= 0) {
    HostChooseFlags(1, config_->groups[v], kGroupCount);
    return true;
  }
  if (const int v = IndexOf(kWarehouseButtons, id); v >= 0) {
    HostChooseFlags(0, config_->warehouses[v], kWarehouseCount);
    return true;
  }
  if (const int v = IndexOf(kCategoryButtons, id); v >= 0) {
    // Position 0 gives data item 472 and position 1 gives 473.
    config_->categoryItem[v] = CategoryItemOfVariant(v + 1);
    HostChooseCategories(config_->categoryItem[v]);
    return true;
  }
  if (const int kind = IndexOf(kMailButtons, id); kind >= 0) {
    // Without an INI folder the path is just "zk.ini", relative to the working directory.
    const std::filesystem::path file = std::filesystem::path(HostIniFolder() ? HostIniFolder() : "") / "zk.ini";
    if (HostKioskMailDialog(kind, file.c_str()) < 0)
      ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać ustawień wysyłki zamówień (zk.ini)."_mz, 0);
    return true;
  }
  if (id == kBackgroundButton) {
    int32_t colour = 0;
    if (!HostChooseColour(&colour)) return true;
    // COLORREF is 0x00BBGGRR; the style writes the background "&RRGGBB".
    char part[16];
    // The four leading commas leave font, size, scale and text colour empty, so the merge replaces
    // only the background. Colour 0x00FF8000 has red 00, green 80 and blue FF and gives
    // ",,,,&0080FF".
    std::snprintf(part, sizeof part, ",,,,&%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    const char* live = static_cast<const char*>(HostControlData(kStyleFields[0]));
    char merged[64];
    // The current style takes the role of the defaults and the new part that of the typed text;
    // swapped, the old background would win over the chosen one.
    MergeStyleText(merged, sizeof merged, live ? live : config_->style[0], part);
    HostSetControlText(kStyleFields[0], merged);
    return true;
  }
  if (const int n = IndexOf(kStyleButtons, id); n >= 0) {
    const char* live = static_cast<const char*>(HostControlData(kStyleFields[n]));
    // The editor works on a copy, so the control changes only when the editor reports success.
    char style[64] = {};
    PutText(style, live ? live : config_->style[n]);
    if (HostEditStyle(style, sizeof style)) HostSetControlText(kStyleFields[n], style);
    return true;
  }
  if (id == kFolderButton) {
    const char* live = static_cast<const char*>(HostControlData(kFolderField));
    char folder[260] = {};
    PutText(folder, live ? live : config_->picturesFolder);
    if (BrowseForFolder(folder, sizeof folder)) HostSetControlText(kFolderField, folder);
    return true;
  }
  return false;
}

// Converts the path to UTF-16 for the host and back to Mazovia. Wherever it answers 0, text is
// left unchanged.
int BrowseForFolder(char* text, std::size_t size) {
  MESORA_TRACE(-270029);
  if (!text || size == 0) return 0;
  constexpr int kUnits = 260;
  char16_t title[80] = {}, folder[kUnits] = {};
  const char* caption = "Wskaż folder ze zdjęciami produktów...";
  trubek_Convert(trubek::kUtf8, trubek::kUtf16, caption, -1, title, static_cast<int>(sizeof title - 2));
  trubek_Convert(trubek::kMazovia, trubek::kUtf16, text, -1, folder, static_cast<int>(sizeof folder - 2));
  if (!HostBrowseForFolder(title, folder, kUnits)) return 0;
  // Converted into a separate zero-filled string with one byte held back, so the result is
  // terminated and a failed conversion cannot damage text.
  std::string local(size, '\0');
  const int n = trubek_Convert(trubek::kUtf16, trubek::kMazovia, folder, -1, local.data(), static_cast<int>(size) - 1);
  if (n < 0) return 0;
  local.resize(std::strlen(local.c_str()));
  PutText(text, size, local.c_str());
  return 1;
}

int RunSelfServiceDialog(OvSamoObslugaDialog* dialog, SelfServiceConfig* config) {
  MESORA_TRACE(-270025);
  // The dialog shows the exit code in an amount field: a double for the run.
  const double shown = static_cast<double>(config->exitCode);
  // During the run the eight bytes of exitCode hold the bits of a double, not an integer; nothing
  // may read the field as a whole number until it is converted back below.
  std::memcpy(&config->exitCode, &shown, 8);
  const int answer = RunDialogWithSlots(dialog, kSelfServiceTemplate, config, 2);
  double typed;
  std::memcpy(&typed, &config->exitCode, 8);
  // Done for every closing command, so the record holds an integer again after a cancel as well. A
  // typed 12.6 becomes 13; infinity or not-a-number becomes 0.
  config->exitCode = std::isfinite(typed) ? static_cast<int64_t>(std::llround(typed)) : 0;
  if (answer == dialogs::kOk) {
    for (int i = 0; i < 3; ++i) {
      char merged[64];
      // Gives emptied parts their defaults back: ",,,#FF0000" over ",10n,85%,#800000" becomes
      // ",10n,85%,#FF0000".
      MergeStyleText(merged, sizeof merged, kDefaultStyleParts[i], config->style[i]);
      PutText(config->style[i], merged);
    }
  }
  return answer;
}

int SelfServiceRememberedPage() { return g_rememberedPage; }

int RunSelfServiceConfiguration() {
  MESORA_TRACE(-270026);
  SelfServiceConfig config;
  SelfServiceTexts texts;
  // The record is declared without initial values; mode -1 sets the defaults before it reads, so
  // this must come before any use of config.
  ReadWriteSelfServiceConfig(-1, &config, &texts);
  ShowPage(&config, g_rememberedPage >= 0 && g_rememberedPage <= 5 ? g_rememberedPage : 0);
  OvSamoObslugaDialog dialog(&config, &texts);
  // With any other closing command the record is dropped without being written.
  if (RunSelfServiceDialog(&dialog, &config) == dialogs::kOk) {
    const int status = ReadWriteSelfServiceConfig(0, &config, &texts);
    if (status != 0) ShowMessageBox("Uwaga"_mz, "Nie udało się zapisać ustawień samoobsługi."_mz, 0);
    // Page 0 stands if no marker differs from -1; otherwise the first such page is remembered,
    // even when the write failed.
    g_rememberedPage = 0;
    for (int p = 0; p < 6; ++p) {
      int16_t marker;
      std::memcpy(&marker, reinterpret_cast<const char*>(&config) + PageOffset(p), 2);
      if (marker != -1) {
        g_rememberedPage = p;
        break;
      }
    }
  }
  return 0;
}

}  // namespace mesora
