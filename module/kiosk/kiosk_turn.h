#pragma once
// A customer's turn at the kiosk: its activity time and the idle action,
// the staff's hidden way out (five taps on the clock, then the exit code),
// the order's limits per variant and unit, and small text helpers.
#include <cstddef>
#include <cstdint>

namespace mesora {

// Taps on the clock: five within 3,000 ms of the series' first open the
// administrator prompt.
struct KioskTapCounter {
  int threshold = 4;     // taps after the first
  int windowMs = 3000;
  int64_t firstTap = 0;  // host clock of the series' first tap, 0 none
  int left = 0;
  // true when this tap completes a series (the series is cleared then).
  bool Tap(int64_t nowMs);
};

// The activity of the turn (seconds; 0 none yet, 1 expired) and the idle
// action's timer (ms of the host clock; -1 not running, 0 held).
struct KioskActivity {
  int abandonSeconds = 0;  // 0: orders are never abandoned
  int64_t lastActivity = 0;
  int64_t idleStart = -1;
  int idleHandle = 0;

  void Touch();                   // TouchActivity / TouchKioskActivity
  int Expire();                   // ExpireActivity / ExpireKioskSession: -2
  bool Abandoned(int64_t nowSeconds) const;
  // CheckIdle / IdleProgramCheck: inactive ends the idle action; active
  // with an empty order starts it once after 60 s of the timer.
  int CheckIdle(int active, bool orderEmpty);
};

// The hidden number pad "Kod administratora": 4115 when the typed code is
// the exit code, -2 otherwise (a wrong code is said). An exit code of 0
// means no way out by code: every code is refused. The pad closes by
// itself (-2) after autoCloseMs without a key (0 waits).
int AskAdminExitCode(int64_t exitCode, int autoCloseMs = 0);

// 3 for a UTF-8 byte-order mark at the start, 2 for a UTF-16 one, else 0.
int DetectTextBom(const char* text);

// The order's sums against a variant's limits and the unit limits (the
// maximums as stored: money and kilograms x 10,000, pieces whole; 0 no
// limit). 0 passes, else the refusal's message was shown.
struct KioskOrderSums {
  int pieces = 0;          // thousandths
  int64_t massKg = 0;      // thousandths of a kilogram
  double value = 0;        // money x 10,000
  int64_t inUnit[2] = {};  // thousandths of the two limit units
};
struct KioskLimits {
  int maxPieces = 0;
  double maxMass = 0;   // kg x 10,000
  double maxValue = 0;  // money x 10,000
  double maxUnit[2] = {};
  const char* unit[2] = {"", ""};
  int autoCloseMs = 0;  // the refusal closes by itself after it (0 waits)
};
int CheckKioskLimits(const KioskOrderSums& sums, const KioskLimits& limits);

// The order description: the customer text (at most 20 bytes) and
// " IDO:" with the card identifier, at most 21 bytes all told.
void KioskOrderDescription(char* out, std::size_t size, const char* customerText, const char* cardId);

// Replaces the fields "$[NrZam...]$" and "$[Stolik...]$" of a template
// text by the order and table numbers ("%d", empty when 0): the result's
// length, at most size - 1.
int FillKioskTemplateFields(char* out, std::size_t size, const char* text, int orderNumber, int table);

}  // namespace mesora
