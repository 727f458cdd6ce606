#pragma once
// The order window's typed or scanned input line: a quantity, price and
// percent before a product code ("2*PIZ1", "3,50/…", "10%PIZ1").
#include <cstdint>

namespace mesora {

// Flags of a parsed input line.
enum OrderInputFlags : int {
  kInputCode = 1,      // a product code follows
  kInputQuantity = 2,  // "n*"
  kInputPrice = 4,     // "n/"
  kInputPercent = 8,   // "n%"
  kInputSum = 16,      // "Suma:"
  kInputExtra = 32,    // "Dopłata:"
  kInputChange = 64,   // "Reszta:"
};

// Interprets the line (module code page): the sum of the flags, 0 for an
// empty line, -1 for a line that cannot be read (the text is then cut
// where reading failed). The code (at most codeSize - 1 bytes) and the
// numbers read (quantity in thousandths, price x 10,000, percent x 10,000)
// go out; what the line does not give is left as it was.
int ParseOrderInput(char* text, char* code, int codeSize, int32_t* quantity, double* price, double* percent);

// A Polish letter of the module's code page.
bool IsPolishLetter(unsigned char c);

// The event procedure of a field meant for a reader (a scanner or a card
// reader typing like a keyboard): the first character starts a second,
// after which the field (data, size bytes, the dialog's data record) is
// emptied; a reader's whole code and Enter arrive within it. timers counts
// the started timer (0 or 1). Answers as an event procedure.
int ScanOnlyFieldEvent(short eventCode, char* data, int size, int& timers);

}  // namespace mesora
