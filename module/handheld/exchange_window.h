#pragma once
// The handheld exchange: a window with a running log in which one station
// loads the catalogue, runs the file-transfer server, watches the exchange
// directory and serves what arrives, until the user ends it (Alt+Q) or the
// restart period ends the run so that the catalogue is read anew.
#include <cstdint>

namespace mesora {

inline constexpr int kHandheldExchangeTemplate = 31890;
inline constexpr int kKeyAltQ = 0x1000;

// The exchange window (the host's progress window with a log list).
class MobileProgressLoggerViewer {
 public:
  // The host window's events; on its start the run-mode instance guard is
  // asked whether another program of the mode runs (it is brought to the
  // front and this window only notes it).
  int HandleEvent(short controlId, short eventCode);
  int anotherInstance = 0;
  void* window = nullptr;
};

// Microseconds since the previous call; with reset the counter starts anew
// (that answer means nothing). 0 when the counter has no frequency.
int64_t Stopwatch(int reset);

// One run: 1 when the restart period ended it, 0 when the user or a
// start-up failure did, -1 when the network cannot be used.
int HandheldExchangeLoop();
// The menu entry "~B~onowniki - obsługa" and the handheld run mode's first
// screen: runs again while the restart period ends a run; 0.
int MenuHandheldExchange(int = 0);

}  // namespace mesora
