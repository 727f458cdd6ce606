#pragma once
// Programming the serial readers for the module: the Jarltech 1300 key
// reader (found by the speed it answers at, then set to the chosen one)
// and the LongShine SKH300 card reader (its configuration block read,
// changed and written back in the reader's framing).
#include <cstdint>

namespace mesora {

// Speed choices 0-8 of the settings page and the reader's own codes.
int JarltechSpeedCode(int speedChoice);

// Finds the reader on the port at one of the eight speeds and programs it
// (told: "Czytnik zaprogramowany" or "Nie znaleziono czytnika"). 0 done,
// 1 not found or the port failed.
int ProgramJarltechReader(int16_t port, int speedChoice);
// 0 when the reader answered 0x9000, else 1 (told).
int ProgramLongShineReader();

// One request and its answer in the LongShine framing: STX, command, 0,
// length, data, XOR of the bytes before. The answer's data (at most
// answerSize bytes) into answer; -1 when nothing or a damaged frame came,
// the request was too long or the user broke off.
int LongShineCommand(int command, int length, const void* data, void* answer, int answerSize);

// The LongShine frame of a request: its length, or -1 when the data does
// not fit one frame (255 bytes); out holds length + 5 bytes.
int LongShineFrame(int command, int length, const void* data, unsigned char* out);
// The data of an answer frame (STX, ?, n, n data bytes, XOR): the number of
// data bytes copied (at most size), -1 for a cut or damaged frame.
int LongShineAnswer(const unsigned char* frame, int frameLength, unsigned char* out, int size);

}  // namespace mesora
