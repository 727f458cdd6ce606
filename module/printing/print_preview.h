#pragma once
// The viewer of a print-out: its lines as the printer would print them,
// with the printer's control codes taken out and its letters turned back
// into the module's, in the preview "Podgląd"; and the printers chooser.
#include <string>
#include <vector>

#include "module/printer_settings/printers.h"

namespace mesora {

class CViewFileGastro {
 public:
  explicit CViewFileGastro(const LocalPrinterRecord* printer) : printer_(printer) {}
  // Reads the file's lines; false when it cannot be read. Lines longer
  // than 2,047 bytes are shown in pieces of that length.
  bool LoadFile(const char* path);
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The line as shown (module code page, no bytes below 32).
  std::string Row(int row) const;
  // Writes the lines, each followed by "\n". false on failure.
  bool SaveLines(const char* path) const;
  // The preview: the first shown line after OK, else -1.
  int Run(int templateId);
  // The printer's letter sequences (standard 6) back into letters.
  std::string RestorePolishLetters(const std::string& text) const;

 private:
  const LocalPrinterRecord* printer_;
  std::vector<std::string> lines_;
};

// A text file shown in the viewer "Podgląd" (31962): the first line shown
// when it ended with OK, -1 cancelled or the file not read.
int PreviewTextFile(const char* path);

// The printers that take the role, chosen in "Wybierz drukarki do wydruków"
// when asked always or when not exactly one printer has it; the mask, -1
// when the choice was cancelled.
int ChooseKitchenPrinters(int role, int alwaysAsk, int presetMask);

}  // namespace mesora
