// Reading the order window's input line.
#include "module/order_window/order_input.h"

#include <cmath>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Tells whether reading may stop here and hand over the rest as a code. The terminating zero
// counts, so a line ending after a sign or a bare number is accepted.
bool StartsCode(unsigned char c) {
  return c == 0 || IsBlank(c) || c == '#' || c == '+' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z') || IsPolishLetter(c);
}

// A decimal number without a sign (digits, a point and digits) at p: its
// end, or p when there is none.
const char* ReadNumber(const char* p, double* value) {
  // A point counts only with a digit after it: "12." reads 12 and stops at the point. Without a
  // leading digit the value is left untouched.
  const char* q = p;
  double v = 0;
  while (*q >= '0' && *q <= '9') v = v * 10 + (*q++ - '0');
  if (q == p) return p;
  if (*q == '.' && q[1] >= '0' && q[1] <= '9') {
    ++q;
    double scale = 0.1;
    while (*q >= '0' && *q <= '9') {
      v += (*q++ - '0') * scale;
      scale /= 10;
    }
  }
  *value = v;
  return q;
}

// A code too long for the buffer is cut without notice and still terminated.
void CopyCode(const char* from, char* code, int codeSize) {
  if (!code || codeSize <= 0) return;
  size_t n = std::strlen(from);
  if (n > static_cast<size_t>(codeSize - 1)) n = static_cast<size_t>(codeSize - 1);
  std::memcpy(code, from, n);
  code[n] = 0;
}

}  // namespace

bool IsPolishLetter(unsigned char c) {
  return c == 134 || c == 141 || (c >= 143 && c <= 146) || c == 149 || c == 152 || c == 156 || c == 158 ||
         (c >= 160 && c <= 167);
}

// Each pass takes one number with its sign, until a code or the end. "2*PIZ1" first stores
// quantity 2000, then copies "PIZ1" and returns kInputQuantity | kInputCode.
int ParseOrderInput(char* text, char* code, int codeSize, int32_t* quantity, double* price, double* percent,
                    int switchedOff) {
  MESORA_TRACE(-6210);
  if (!text) return 0;
  char* p = text;
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return 0;
  int flags = 0;
  struct Prefix {
    const char* text;
    int flag;
  };
  static const Prefix prefixes[] = {{"Suma:", kInputSum}, {"Dopłata:"_mz, kInputExtra}, {"Reszta:", kInputChange}};
  for (const Prefix& x : prefixes) {
    const size_t n = std::strlen(x.text);
    if (std::strncmp(p, x.text, n) == 0) {
      flags |= x.flag;
      p += n;
      while (IsBlank(static_cast<unsigned char>(*p))) ++p;
      break;
    }
  }
  for (;;) {
    double number = 0;
    char* after = const_cast<char*>(ReadNumber(p, &number));
    const bool hasNumber = after != p;
    const unsigned char c = static_cast<unsigned char>(*after);
    int kind = 0;
    if (hasNumber) kind = c == '*' ? kInputQuantity : c == '/' ? kInputPrice : c == '%' ? kInputPercent : 0;
    // A switched-off sign loses its kind, so "2*PIZ1" then fails at the star and the text is cut
    // to "2".
    if (kind & switchedOff) kind = 0;
    if (kind && !(flags & kind)) {
      flags |= kind;
      if (kind == kInputQuantity) {
        // Rounding is needed because fractions are summed in binary; 1.5 becomes 1500.
        if (quantity) *quantity = static_cast<int32_t>(std::lround(number * 1000));
      } else if (kind == kInputPrice) {
        if (price) *price = std::round(number * 10000);
      } else if (percent) {
        *percent = std::round(number * 10000);
      }
      p = after + 1;
      // The character after a price's sign belongs to the sign.
      if (kind == kInputPrice && *p) ++p;
      continue;
    }
    if (!kind && StartsCode(c)) {
      // A number followed by the end of the text is a code too.
      if (*p) {
        // Copied from before the number, so the digits stay part of the code: "10PIZ" is copied
        // whole.
        CopyCode(p, code, codeSize);
        flags |= kInputCode;
      }
      return flags;
    }
    // A lone minus is passed on as a code of its own; followed by anything else it is an error.
    if (!hasNumber && c == '-' && p[1] == 0) {
      CopyCode("-", code, codeSize);
      return flags | kInputCode;
    }
    // A second sign of a kind, a sign without a number or a stray character.
    *(hasNumber ? after : p) = 0;
    return -1;
  }
}

int ScanOnlyFieldEvent(short eventCode, char* data, int size, int& timers) {
  MESORA_TRACE(-63503);
  switch (eventCode) {
    case dialogs::kStart:
      timers = 0;
      return 0;
    case dialogs::kChange:
      if (!data) return 0;
      HostUpdateDialogData(data, dialogs::kControlsToData);
      // Only the first character starts the timer; later ones do not extend the second.
      if (data[0] && timers == 0) {
        HostSetDialogTimer(1000);
        timers = 1;
      }
      return 0;
    case dialogs::kTick:
      if (data) {
        std::memset(data, 0, static_cast<size_t>(size));
        HostUpdateDialogData(data, dialogs::kDataToControls);
      }
      // The timer is stopped and its count cleared, so the next character can start a new second.
      HostSetDialogTimer(-1);
      timers = 0;
      HostSetControlFlag(0, dialogs::kRepaint, 1);
      return dialogs::kShowData;
    default:
      return 0;
  }
}

}  // namespace mesora
