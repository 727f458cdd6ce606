// The handheld exchange window and its loop.
#include "module/handheld/exchange_window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/screen/runmode.h"
#include "module/handheld/handheld_log.h"
#include "module/handheld/booked_files.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/settings.h"
#include "module/handheld/transfer.h"
#include "module/inc/trace.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// The one answer to the two 0x41 start-up boxes that lets the run go on despite the failure; any
// other answer ends it.
constexpr int kIgnore = 0x5006;
constexpr int kWaitTimeout = 258;
constexpr int kWaitMs = 100;
constexpr int kKeyEnter = 13;

// The frequency stays 0 until the first reset, and Stopwatch answers 0 until then.
struct StopwatchState {
  int64_t frequency = 0;
  int64_t last = 0;
};
StopwatchState& Watch() {
  static StopwatchState s;
  return s;
}

int64_t NowSeconds() { return HostTickCount() / 1000; }

// The serving time in milliseconds, and a star for every whole second (at
// most 30) so that slow steps stand out in the log.
void LogServed(MobileLoggerRegistry& log, const char* format, int64_t microseconds) {
  char text[kHandheldLogLine];
  std::snprintf(text, sizeof text, format, static_cast<double>(microseconds) / 1000.0);
  std::string line = text;
  // The stars go on the string, not the fixed buffer, so a long text cannot cut them off:
  // 2,500,000 microseconds give two, 45 seconds give 30.
  line.append(static_cast<size_t>(std::min<int64_t>(microseconds / 1000000, 30)), '*');
  log.HandheldLog(line.c_str());
  HostPumpMessages();
}

int64_t ServeDirectory(const char* directory, MobileLoggerRegistry& log, CTowaryGastro* catalogue) {
  // Moves the mark to now and drops the answer, so that the value returned covers just the two
  // calls below.
  Stopwatch(0);
  HandleHandheldCommands(directory, &log, catalogue);
  ImportHandheldOrders(directory, &log, catalogue);
  return Stopwatch(0);
}

void Log(MobileLoggerRegistry& log, const char* text) {
  log.HandheldLog(text);
  HostPumpMessages();
}

// Empties the registry once it holds more than the window keeps.
void TrimRegistry(MobileLoggerRegistry& log) {
  // The whole list goes at once, not just its oldest lines.
  if (log.Count() > kHandheldLogKeep) log.Clear();
}

}  // namespace

int MobileProgressLoggerViewer::HandleEvent(short, short eventCode) {
  MESORA_TRACE(-830301);
  if (eventCode != dialogs::kStart) return dialogs::kDefault;
  if (ActivateRunningInstance(1) != 0)
    anotherInstance = 1;
  else if (CurrentRunMode() != 0)
    HostSetWindowOption(0x40000, -1);
  return dialogs::kDefault;
}

// All callers share one mark, and each call moves it, so a call added between two others shortens
// the time the later one reports.
int64_t Stopwatch(int reset) {
  MESORA_TRACE(-830302);
  StopwatchState& s = Watch();
  if (reset) {
    s = StopwatchState{};
    s.last = HostPerformanceCounter(&s.frequency);
  }
  if (s.frequency <= 0) return 0;
  int64_t frequency = 0;
  const int64_t counter = HostPerformanceCounter(&frequency);
  // With 10,000,000 ticks a second, 25,000,000 ticks give 2 * 1000000 plus 5,000,000 * 1000000 /
  // 10,000,000, that is 2,500,000 microseconds.
  const int64_t ticks = counter - s.last;
  s.last = counter;
  // Whole seconds first, so that a long interval never overflows.
  return ticks / s.frequency * 1000000 + ticks % s.frequency * 1000000 / s.frequency;
}

// The settings, server and catalogue are local to one run, so a restart builds them all afresh.
int HandheldExchangeLoop() {
  MESORA_TRACE(-830303);
  MobileProgressLoggerViewer viewer;
  MobileLoggerRegistry registry;
  CMobile mobile;
  const TransferSettings transfer = LoadTransferSettings();
  CSerwerTCPMobilizator server(transfer);
  bool restart = false;
  // The network needs no start on this system.
  server.socketReady = 1;
  // Takes restart by reference, so the answer follows its value at the time of the call. A failed
  // stop shows a box but does not change the answer.
  auto shutdown = [&] {
    server.Stop();
    if (server.WaitStopped(1000, 1) != 0)
      HostTimedMessageBox(15000, "uwaga", "Błąd zatrzymania wątku serwera."_mz, 0);
    return restart ? 1 : 0;
  };
  if (server.Start(transfer.port) != 0) {
    ShowMessageBox("uwaga", "Błąd uruchomienia wątku serwera."_mz, 0);
    return shutdown();
  }
  if (server.WaitStarted(3000, 1) != 0 &&
      ShowMessageBox("uwaga", "Wątek serwera TCP nie został uruchomiony."_mz, 0x41) != kIgnore) {
    server.Stop();
    return shutdown();
  }
  server.notificationKind = 1;
  mobile.LoadSettings();
  // Names are case-sensitive here: the folder is taken as written.
  const std::string folder = ExchangeFolderText(mobile.settings.directory);
  if (!EnsureExchangeFolder(folder) &&
      ShowMessageBox("Uwaga", "Katalog wymiany danych jest niedostępny"_mz, 0x41) != kIgnore)
    return 0;
  // Here zero is the failure, unlike the server calls above.
  if (WriteHandheldConfigFile(mobile.settings.directory) == 0) return 0;
  server.exchangeDirectory = mobile.settings.directory;

  Stopwatch(1);
  DeleteHandheldExchangeLog();
  int64_t lastActivity = NowSeconds();
  // The caption is split after \x02 because a hex escape takes every hex digit that follows:
  // joined, the A of Alt would become part of the number.
  viewer.window = HostShowProgressWindow(kHandheldExchangeTemplate, "Mesora - komunikacja",
                                         "Wymiana danych z Pondrel...", 0x30808, "\x02" "Alt+Q\x01 Zakończ"_mz);
  registry.AttachViewer(viewer.window);
  // Called directly, so that anotherInstance is settled before it is read below.
  viewer.HandleEvent(0, dialogs::kStart);

  Log(registry, "Wczytanie bazy towarowej do pamięci"_mz);
  auto catalogue = std::make_unique<CTowaryGastro>();
  catalogue->LoadCatalogue(2);
  Log(registry, "Sortowanie dodatków"_mz);
  catalogue->SortSpecialEntries();
  Log(registry, "Wczytanie barkodów"_mz);
  CBarkody& barcodes = catalogue->Barcodes();
  barcodes.Open();
  barcodes.LoadAll();
  barcodes.Close();
  barcodes.Sort(0);
  HostPumpMessages();

  // With another instance found no pass runs; the run goes straight to closing and answers 0, so
  // the menu entry does not start it again.
  bool quit = viewer.anotherInstance != 0;
  const char* directory = mobile.settings.directory;
  // A negative period is taken as none (it would restart at once, for ever).
  const int32_t period = mobile.settings.timeout;
  const int64_t timeout = period > 0 ? period : 0;
  // A further pass follows only a failed opening of the notification or a wait error; a key or the
  // end of the period leaves the loop.
  for (int pass = 0; !quit; ++pass) {
    bool error = false;
    TrimRegistry(registry);
    // What the bookings remember of their files is kept a few days.
    PurgeBookedFiles(kBookedFileDays);
    registry.HandheldLogF("Początkowe sprawdzanie katalogu wymiany (kolejka nr %d)"_mz, pass + 1);
    HostPumpMessages();
    // Files that lay in the folder before the watch began raise no change, so each pass serves
    // them first.
    LogServed(registry, "Operację wykonano w %5.2f msek. "_mz, ServeDirectory(directory, registry, catalogue.get()));
    const int notification = HostOpenChangeNotification(WideText(folder).c_str(), 0, 0x11);
    if (notification < 0) {
      registry.HandheldLogF("GetLastError=%ld", static_cast<long>(errno));
      HostPumpMessages();
      // Up to 50 sleeps of 100 ms, about five seconds, before the next pass tries again; Enter
      // ends the run instead.
      for (int i = 0; i < 50 && !quit; ++i) {
        if (HostPollKeys(kKeyEnter, 0) == kKeyEnter)
          quit = true;
        else
          HostSleep(kWaitMs);
      }
      continue;
    }
    // The period is in minutes: 600 waits of 100 ms make one, so 10 gives about 6000 turns. A wait
    // cut short by a change counts as a full turn and serving time is not counted, so the real
    // length varies. Zero sets no limit.
    for (int64_t i = 0; !error && (timeout == 0 || i <= timeout * 600); ++i) {
      const int wait = HostWaitChangeNotification(notification, kWaitMs);
      const int key = HostPollKeys(kKeyAltQ, dialogs::kCancel, 0);
      // The messages are pumped only when neither key was pressed, and a nonzero answer also ends
      // the run.
      if (key == kKeyAltQ || key == dialogs::kCancel || HostPumpMessages() != 0) {
        quit = true;
        break;
      }
      TrimRegistry(registry);
      if (wait == 0) {
        HostShowStatusText("");
        Log(registry, "Sprawdzanie katalogu wymiany..."_mz);
        const int64_t t = ServeDirectory(directory, registry, catalogue.get());
        HostNextChangeNotification(notification);
        LogServed(registry, "Operację obsłużono w %5.2f msek."_mz, t);
        // Taken after the serving, so the idle clock starts from the end of the work.
        lastActivity = NowSeconds();
      } else if (wait == kWaitTimeout) {
        // Never below zero, even if the tick count falls back. 3725 idle seconds show as 01:02:05.
        const int64_t idle = lastActivity > 0 ? std::max<int64_t>(NowSeconds() - lastActivity, 0) : 0;
        char status[64];
        std::snprintf(status, sizeof status, "Oczekiwanie na zlecenia...  %02d:%02d:%02d",
                      static_cast<int>(idle / 3600), static_cast<int>(idle / 60 % 60), static_cast<int>(idle % 60));
        HostShowStatusText(status);
      } else if (wait < 0) {
        Log(registry, "Błąd oczekiwania na zlecenia z Pondrel"_mz);
        lastActivity = NowSeconds();
        // Leaves the watch but not the run: the notification is closed and the next pass serves
        // the folder and opens a new one.
        error = true;
      } else {
        Log(registry, "Nieznany błąd oczekiwania na zlecenia z Pondrel"_mz);
        lastActivity = NowSeconds();
        error = true;
      }
    }
    HostCloseChangeNotification(notification);
    // With neither flag set, only the turn limit can have ended the watch.
    if (!quit && !error) {
      restart = true;
      Log(registry, "Cykliczne resetowanie pętli (co 10min)"_mz);
      break;
    }
  }
  if (viewer.window) HostCloseProgressWindow(viewer.window);
  registry.AttachViewer(nullptr);
  catalogue.reset();
  return shutdown();
}

int MenuHandheldExchange(int) {
  MESORA_TRACE(-830304);
  HostHandheldFlagRef() = 0;
  ++HandheldServiceCounter();
  // Each turn is a complete run, from starting the server to stopping it.
  while (HandheldExchangeLoop() == 1) {
  }
  --HandheldServiceCounter();
  HostHandheldFlagRef() = 1;
  // In a run mode there is nothing to return to, so the program ends, after the counter and the
  // flag are set back.
  if (CurrentRunMode() != 0) HostExitProgram(0);
  return 0;
}

}  // namespace mesora
