// The 1-Wire key readers (types 4 and 13): the driver library, the start
// checks and the key thread.
#include "module/login/login_onewire.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/login/login_protocols.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "platform/library.h"

namespace mesora {
namespace {

// Guards loading, unloading and LoadedOneWireDriver. StartOneWireReader and the key thread call
// through g_driver without it, so the library has to stay loaded until KeyThread has left its loop
// and unloads it itself.
std::mutex g_driverMutex;
platform::LibraryHandle g_library = nullptr;
OneWireDriver g_driver{};
bool g_loaded = false;

constexpr int kPollMs = 100;

// Holds only while control is the first member of LogerConfig, as the thread gets just that
// address.
LogerConfig* ConfigOf(volatile int32_t* control) {
  return reinterpret_cast<LogerConfig*>(const_cast<int32_t*>(control));
}

// One look at the bus: the first key (type 13: the first that is not the
// reader's own), "" when none or its ROM code cannot be read.
void ReadKey(const LogerConfig* c, int32_t session, char* out) {
  out[0] = 0;
  // Kept off the stack for its 5120 bytes and one per thread; zeroed below so that each search
  // starts anew.
  static thread_local unsigned char state[OneWireDriver::kStateSize];
  std::memset(state, 0, sizeof state);
  for (int16_t found = g_driver.first(session, state); found > 0; found = g_driver.next(session, state)) {
    int16_t words[8] = {};
    // An unreadable key ends the look with out empty, which KeyThread takes for no key.
    if (g_driver.rom(session, state, words) <= 0) return;
    uint8_t rom[8];
    for (int i = 0; i < 8; ++i) rom[i] = static_cast<uint8_t>(words[i]);
    char text[17];
    RomToText(rom, text);
    if (c->readerType == kReaderMeraUsb && std::strcmp(text, c->mera.readerCode) == 0) continue;
    std::memcpy(out, text, sizeof text);
    return;
  }
}

// Polls until control[0] falls below 1. A code is published only when it differs from the one
// shown, so a key left lying is published once, and again only after the identifier was changed or
// cleared. With presence 0 an empty bus clears the identifier; another value keeps it. A session
// that fails changes nothing, so a busy port does not look like a removed key.
void KeyThread(volatile int32_t* control) {
  MESORA_TRACE(-112810);
  LogerConfig* c = ConfigOf(control);
  const int16_t presence = c->readerType == kReaderMeraUsb ? c->mera.keyPresence : c->keyPresence;
  while (control[0] >= 1) {
    const int32_t session = g_driver.startSession(c->port > 0 ? c->port : 1, c->adapterType, nullptr);
    if (session > 0) {
      char key[17];
      ReadKey(c, session, key);
      g_driver.endSession(session);
      char shown[kIdentifierSize];
      CopyIdentifier(c, shown);
      if (key[0] && std::strcmp(key, shown) != 0) {
        PublishCode(c, key);
        if (c->keyboardEmulation) {
          TypeReaderText(key);
          TypeReaderText("\n");
        }
      } else if (!key[0] && presence == 0 && shown[0]) {
        ClearIdentifier(c, true);  // the key was taken off
      }
    }
    ReaderPause(kPollMs);
  }
  ModuleLogF("%s", "Dallas - otrzymanie zgłoszenia zakończenia wątku"_mz);
  // Unloaded before -1 is set, so whoever sees -1 finds the library already released.
  UnloadTmexLibrary();
  control[0] = -1;
}

void ShowMissingDriver() {
  char a32[256] = {}, a64[256] = {}, maker[256] = {};
  IniFileCall(1, "Loger", "SterownikWin32", "%*s", static_cast<int>(sizeof a32), a32);
  IniFileCall(1, "Loger", "SterownikWin64", "%*s", static_cast<int>(sizeof a64), a64);
  IniFileCall(1, "Loger", "StronaProducenta", "%*s", static_cast<int>(sizeof maker), maker);
  char text[2048];
  std::snprintf(text, sizeof text, "%s\n\x02%s\n\x02%s\n%s\n\x02%s",
                "Nie mozna zaladowac biblioteki: IBFS32.DLL. Oznacza to, że nie zainstalowano sterowników "
                "czytnika pastylek Dallas. Sterowniki można pobrać ze strony:"_mz,
                a32, a64, "Najnowsze sterowniki są na stronie producenta:"_mz, maker);
  const int answer = ShowButtonsMessage("uwaga", text, 0, "~O~K", "Sterownik Win~3~2", "Sterownik Win~6~4",
                                        "~S~trona producenta", nullptr);
  // The first button, OK, matches none of these and opens nothing; nor does an address the
  // settings leave empty.
  const char* chosen = answer == dialogs::OwnButtonAnswer(0, 1)   ? a32
                       : answer == dialogs::OwnButtonAnswer(0, 2) ? a64
                       : answer == dialogs::OwnButtonAnswer(0, 3) ? maker
                                                                  : nullptr;
  if (chosen && *chosen) HostOpenInBrowser(chosen);
}

}  // namespace

const OneWireDriver* LoadedOneWireDriver() {
  std::lock_guard lock(g_driverMutex);
  return g_loaded ? &g_driver : nullptr;
}

// Fills a local table and copies it to g_driver only when all eight functions were found; one
// missing closes the library again. A library already open is reused and not counted, so a single
// unload closes it for everyone.
int LoadTmexLibrary(void** out) {
  MESORA_TRACE(-112811);
  std::lock_guard lock(g_driverMutex);
  if (out) *out = nullptr;
  if (!g_library) {
    char path[1024];
    if (HostDriverLibraryPath("IBFS32.DLL", path, sizeof path) != 0) return 0;
    g_library = platform::OpenLibrary(path, "");
    if (!g_library) return 0;
  }
  auto find = [](const char* name) { return platform::GetProcAddress(g_library, name); };
  OneWireDriver d{};
  d.startSession = reinterpret_cast<decltype(d.startSession)>(find("TMExtendedStartSession"));
  d.setup = reinterpret_cast<decltype(d.setup)>(find("TMSetup"));
  d.first = reinterpret_cast<decltype(d.first)>(find("TMFirst"));
  d.next = reinterpret_cast<decltype(d.next)>(find("TMNext"));
  d.rom = reinterpret_cast<decltype(d.rom)>(find("TMRom"));
  d.endSession = reinterpret_cast<decltype(d.endSession)>(find("TMEndSession"));
  d.version = reinterpret_cast<decltype(d.version)>(find("Get_Version"));
  d.typeVersion = reinterpret_cast<decltype(d.typeVersion)>(find("TMGetTypeVersion"));
  if (!d.startSession || !d.setup || !d.first || !d.next || !d.rom || !d.endSession || !d.version ||
      !d.typeVersion) {
    platform::CloseLibrary(g_library);
    g_library = nullptr;
    return 0;
  }
  g_driver = d;
  g_loaded = true;
  if (out) *out = g_library;
  return 1;
}

void UnloadTmexLibrary() {
  std::lock_guard lock(g_driverMutex);
  if (g_library) platform::CloseLibrary(g_library);
  g_library = nullptr;
  g_loaded = false;
  g_driver = OneWireDriver{};
}

// Loads the driver, asks the adapter type, tries a session and sets it up, then starts KeyThread,
// which takes sessions of its own. Every failed exit after the load unloads the library and clears
// oneWireLibrary.
int StartOneWireReader(LogerConfig* c) {
  MESORA_TRACE(-112812);
  if (!LoadTmexLibrary(&c->oneWireLibrary)) {
    ShowMissingDriver();
    return 0;
  }
  char text[256] = {};
  g_driver.version(text);
  text[sizeof text - 1] = 0;
  ModuleLogF("Dallas - wersja sterownika: %s", text);
  // Emptied so that the version text is not logged as the type if the driver writes nothing.
  std::memset(text, 0, sizeof text);
  const int16_t type = g_driver.typeVersion(c->adapterType, text);
  text[sizeof text - 1] = 0;
  ModuleLogF("Dallas - typ czytnika: %s", text);
  if (type < 0) {
    ShowMessageBox("uwaga",
                   "Do komputera nie podłączono czytnika pastylek lub źle skonfigurowano typ czytnika "
                   "DS9097U/DS9097E/DS1410E/DS9094R"_mz,
                   0);
    UnloadTmexLibrary();
    c->oneWireLibrary = nullptr;
    return 0;
  }
  int32_t session = 0;
  // The port may be busy for a while: up to 52 tries with pauses of 100 ms wait about 5 seconds.
  for (int i = 0; i < 52 && session <= 0; ++i) {
    session = g_driver.startSession(c->port > 0 ? c->port : 1, c->adapterType, nullptr);
    if (session <= 0) ReaderPause(100);
  }
  if (session <= 0) {
    ShowMessageBox("uwaga", "Nie udało się zainicjować czytnika pastylek Dallas."_mz, 0);
    UnloadTmexLibrary();
    c->oneWireLibrary = nullptr;
    return 0;
  }
  const int16_t setup = g_driver.setup(session);
  g_driver.endSession(session);
  if (setup == 1 || setup == 2) {
    ModuleLogF("Dallas - setup wykonany - OK");
  } else {
    // A failed setup is logged and shown, but the start goes on.
    ModuleLogF("%s", "Dallas - setup bląd"_mz);
    ShowMessageBox("uwaga", "Błąd w czasie SETUP-u czytnika pastylek Dallas."_mz, 0);
  }
  const char* name = c->readerType == kReaderMeraUsb ? "LogerDallasStandartPolingMegaProjekt"
                                                     : "LogerDallasStandartPoling";
  if (!HostStartThread(name, HostEdge<&KeyThread>, 0, c->control)) {
    UnloadTmexLibrary();
    c->oneWireLibrary = nullptr;
    return 0;
  }
  // Waits up to a second for the first code, so that a key already on the reader can be known on
  // return; no key is no failure.
  for (int i = 0; i < 10; ++i) {
    char code[kIdentifierSize];
    CopyIdentifier(c, code);
    if (code[0]) break;
    ReaderPause(100);
  }
  c->active = 1;
  return 1;
}

}  // namespace mesora
