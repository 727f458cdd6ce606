#pragma once
// A 1-Wire key adapter of our own: the eight functions of the key driver
// library the login readers load by name, over keys a test (or a person
// at the console of a demo) puts on the bus. No Linux driver for the
// adapters the readers were made for exists here.
#include <cstdint>

#define ONEWIRE_FAKE_API extern "C" __attribute__((visibility("default")))

// The keys on the bus, 8 ROM bytes each (family byte first, check byte
// last); count 0: none.
ONEWIRE_FAKE_API void OneWireFakeSetKeys(const uint8_t* roms, int count);
// No adapter: the type query answers -1.
ONEWIRE_FAKE_API void OneWireFakeSetAdapter(int present);
// The next n session requests answer "busy".
ONEWIRE_FAKE_API void OneWireFakeSetBusy(int n);
// What the adapter setup answers (1 by default).
ONEWIRE_FAKE_API void OneWireFakeSetSetupAnswer(int answer);
// Every bus search takes this long (a stuck bus access), 0 by default.
ONEWIRE_FAKE_API void OneWireFakeSetSearchDelay(int ms);
// Sessions taken so far and the port type of the last one.
ONEWIRE_FAKE_API int OneWireFakeSessions(int* lastPortType);
// Everything back as at load.
ONEWIRE_FAKE_API void OneWireFakeReset(void);

// The driver's functions.
ONEWIRE_FAKE_API int32_t TMExtendedStartSession(int16_t portNumber, int16_t portType, void* reserved);
ONEWIRE_FAKE_API int16_t TMSetup(int32_t session);
ONEWIRE_FAKE_API int16_t TMFirst(int32_t session, void* state);
ONEWIRE_FAKE_API int16_t TMNext(int32_t session, void* state);
ONEWIRE_FAKE_API int16_t TMRom(int32_t session, void* state, int16_t* rom);
ONEWIRE_FAKE_API int16_t TMEndSession(int32_t session);
ONEWIRE_FAKE_API int16_t Get_Version(char* out);
ONEWIRE_FAKE_API int16_t TMGetTypeVersion(int16_t portType, char* out);
