#pragma once
// The module's registers and their files.
namespace mesora {

// This station's computer name: an 8-bit text of at most 15 characters in
// the module code page, read on the first call and kept; empty when the
// name cannot be read.
const char* GetCachedComputerName();

}  // namespace mesora
