#pragma once
// Shared libraries with exports by ordinal. ELF has no ordinals: a library
// exports ordinal N under "<prefix>_ord_N", and it is looked up only on that
// library's own handle, so two libraries' equal ordinals never meet.
#include <string>
#include <vector>

namespace platform {

class Library;
using LibraryHandle = Library*;

// Loads a library by path (dlopen); null on failure, with the reason in
// LastLibraryError().
LibraryHandle OpenLibrary(const std::string& path, const std::string& ordinalPrefix);
// The handle of an already loaded library, by its file name ("liblodrik.so");
// null when it is not loaded.
LibraryHandle LoadedLibrary(const std::string& fileName, const std::string& ordinalPrefix);
// The library that contains the given address (its handle is kept open).
LibraryHandle LibraryOfAddress(const void* address, const std::string& ordinalPrefix);
void CloseLibrary(LibraryHandle library);

// The export with the given ordinal; null when there is none or when the
// library withholds it.
void* GetProcAddress(LibraryHandle library, unsigned ordinal);
// An export by its plain name.
void* GetProcAddress(LibraryHandle library, const char* name);
// Makes the handle answer null for these ordinals (a host of an older
// version that lacks them).
void WithholdOrdinals(LibraryHandle library, const std::vector<unsigned>& ordinals);
std::string LibraryPath(LibraryHandle library);
std::string LastLibraryError();

}  // namespace platform
