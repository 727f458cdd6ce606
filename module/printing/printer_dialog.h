#pragma once
// The printer configuration screens: the list of the twelve printers
// ("Drukarki konfiguracja"), a printer's general settings, the options of
// the station's system printer, and the test message to printer 1.
#include <string>

namespace mesora {

// Runs the printer list; both printer caches are emptied after it. 0.
int OpenPrinterConfiguration();
// Runs the system-printer options of this station. 0.
int OpenSystemPrinterOptions();
// A test message on printer 1: 0 sent, 1 failed.
int TestWydrukuWiadomosci();

// The printer list's commands on printer n (0-11), as its buttons run them:
// delete (after the question) answers 1 when deleted; toggle switches the
// active role; settings runs the printer's settings screen and, when the
// model changed from none to a model with the keeping unchanged, offers
// the new model's defaults: 1 when they were set.
int DeletePrinter(int printer);
int TogglePrinterActive(int printer);
int EditPrinterSettings(int printer);
// A template group's editor (template id, the group's first slot and its
// number of slots) over the printer's layout; saved on OK: 1 saved.
int EditTemplateGroup(int printer, int templateId, int firstSlot, int slots);

// The extra functions of a model (only the NPOS T-260, model 42, has
// them): with probe only whether it has any (1) or not (0); else the
// functions' screen: 0 done or left, -1 a file failed, -2 sending failed,
// 1 a value the printer cannot take.
int ExtraPrinterFunctions(int printer, int model, int probe);

// The control-code chooser: the chosen row of the code table, -1 none.
int ChooseControlCode();
// The template field chooser: the field's index among PrintFieldNames, -1 none.
int ChoosePrintField();
// The character table (rows "%c\r%02X\r%d\r", the character itself only
// where it is printable): the code chosen, -1 none.
int ChooseCharacterCode(int start);
std::string CharacterTableRow(int code);
// A regular file of the folder whose name matches the pattern, chosen in
// the host's chooser: its full path, "" when none was chosen (or the folder
// holds none, told).
std::string ChooseFileIn(const std::string& folder, const char* title, const char* pattern = "*");

// A test print of a template group (its first slot) on the printer with
// the holder's records: 0 sent, -1 not rendered or the preview cancelled,
// 1 sending failed (told).
class CDrukarki;
int TestPrintTemplateGroup(CDrukarki& holder, int printer, int firstSlot);

// The host's layout of a non-fiscal document (sample kinds 811 invoice,
// 24 receipt, 805 WZ) for the printer's line width; after OK a test print
// of the host's sample document, when asked for. The printer list's answer:
// 4098 repaint, -2 when the sample cannot be written or its preview was
// cancelled.
int TestDocumentLayout(int printer, int documentKind);

// The settings' model list: the models sorted by their full names (case
// ignored). The row of a model (0 for none outside 0-53) and back.
int ModelListRow(int model);
int ModelOfListRow(int row);

// The question after a change of model: whether the defaults are offered.
bool OffersModelDefaults(int oldModel, int newModel, int oldOptions, int newOptions);

}  // namespace mesora
