#pragma once
// The key driver library of the 1-Wire readers, loaded by its Windows name
// "IBFS32.DLL" from the path the host's setting gives. On Linux no driver
// for these adapters exists; the library the installation names is one of
// our own with the same eight functions.
#include <cstdint>

namespace mesora {

// The driver's functions as the readers call them. A session is taken for
// a port number and port type (above 0 a session, 0 the port is busy,
// below 0 no such port); state is the driver's search state (kStateSize
// bytes); a ROM code comes as eight words, one byte each.
struct OneWireDriver {
  static constexpr int kStateSize = 5120;
  int32_t (*startSession)(int16_t portNumber, int16_t portType, void* reserved);
  int16_t (*setup)(int32_t session);
  int16_t (*first)(int32_t session, void* state);
  int16_t (*next)(int32_t session, void* state);
  int16_t (*rom)(int32_t session, void* state, int16_t* rom);
  int16_t (*endSession)(int32_t session);
  int16_t (*version)(char* out);
  int16_t (*typeVersion)(int16_t portType, char* out);
};

// The driver loaded by LoadTmexLibrary (all eight functions), or null.
const OneWireDriver* LoadedOneWireDriver();
void UnloadTmexLibrary();

}  // namespace mesora
