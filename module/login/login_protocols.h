#pragma once
// What each reader type sends and how it becomes a code: the handlers of
// the serial readers (called by the polling thread with the bytes of each
// read, none for an empty poll), their start requests, and the 1-Wire key
// readers through the key driver library.
#include <cstdint>

#include "module/login/login_reader.h"

namespace mesora {

// The handler of the reader's type; n == 0 is an empty poll.
void HandleReaderBytes(LogerConfig* config, const unsigned char* bytes, int n);

void HandlePlainLines(LogerConfig* config, const unsigned char* bytes, int n);      // types 7, 10
void HandleLongShine(LogerConfig* config, const unsigned char* bytes, int n);       // type 11
void HandleMagneticTracks(LogerConfig* config, const unsigned char* bytes, int n);  // type 2
void HandleFramedKey(LogerConfig* config, const unsigned char* bytes, int n);       // type 5
void HandlePlusMinus(LogerConfig* config, const unsigned char* bytes, int n);       // type 6
void HandleProximity(LogerConfig* config, const unsigned char* bytes, int n);       // type 9

// The start request of types 5 (STX "76" ETX) and 6 (a carriage return,
// then a wait of up to a second for the first code).
void SendStartRequest(LogerConfig* config);

// The key driver library and its eight functions (all found or none).
struct OneWireDriver;
int LoadTmexLibrary(void** out);
// Loads the driver, checks the adapter, runs its setup and starts the key
// thread: 1 running, 0 failed (told).
int StartOneWireReader(LogerConfig* config);

// A key's 8 ROM bytes as 16 hex digits, the last byte first.
void RomToText(const uint8_t rom[8], char out[17]);

}  // namespace mesora
