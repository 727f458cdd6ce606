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

// The keys switched off on the global settings' page "Klawisze" (bits of
// the disabled keys, record 183 byte 916).
enum SwitchedOffKey : uint16_t {
  kKeyOffQuantity = 0x01,   // "*" gives no quantity
  kKeyOffPrice = 0x02,      // "/" gives no price
  kKeyOffDelete = 0x04,     // Del does not delete the last line
  kKeyOffBackspace = 0x08,  // Backspace edits the entry instead of cancelling
  kKeyOffNote = 0x10,       // "+" gives no note to the last line
};
// The input kinds (kInputQuantity, kInputPrice) whose keys are switched off.
inline int InputKindsSwitchedOff(uint16_t disabledKeys) {
  return ((disabledKeys & kKeyOffQuantity) ? kInputQuantity : 0) | ((disabledKeys & kKeyOffPrice) ? kInputPrice : 0);
}

// Interprets the line (module code page): the sum of the flags, 0 for an
// empty line, -1 for a line that cannot be read (the text is then cut
// where reading failed). The code (at most codeSize - 1 bytes) and the
// numbers read (quantity in thousandths, price x 10,000, percent x 10,000)
// go out; what the line does not give is left as it was. The signs of the
// kinds in switchedOff (kInputQuantity, kInputPrice: keys switched off in
// the settings) are no signs: the line reads as if they were stray.
int ParseOrderInput(char* text, char* code, int codeSize, int32_t* quantity, double* price, double* percent,
                    int switchedOff = 0);

// A Polish letter of the module's code page.
bool IsPolishLetter(unsigned char c);

// The event procedure of a field meant for a reader (a scanner or a card
// reader typing like a keyboard): the first character starts a second,
// after which the field (data, size bytes, the dialog's data record) is
// emptied; a reader's whole code and Enter arrive within it. timers counts
// the started timer (0 or 1). Answers as an event procedure.
int ScanOnlyFieldEvent(short eventCode, char* data, int size, int& timers);

}  // namespace mesora
