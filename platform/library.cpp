/*
 * Wraps the dynamic loader so that exports can be looked up by number. Each way of getting a
 * library ends in Wrap, which pairs the loader's handle with a name prefix and a path; both
 * GetProcAddress forms then search that handle with dlsym. CloseLibrary ends the object's life,
 * and a failure to get a library leaves its reason in a text kept per thread.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

class Library {
 public:
  void* dl = nullptr;
  std::string prefix;
  std::string path;
  std::vector<unsigned> withheld;
};

namespace {
// Written on failure alone, so a later success leaves the old text standing.
thread_local std::string g_lastError;

LibraryHandle Wrap(void* dl, const std::string& prefix) {
  auto* lib = new Library;
  lib->dl = dl;
  lib->prefix = prefix;
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) lib->path = map->l_name;
  return lib;
}
}  // namespace

LibraryHandle OpenLibrary(const std::string& path, const std::string& ordinalPrefix) {
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    // dlerror clears its state when read, so its one answer is kept and tested.
    const char* e = dlerror();
    g_lastError = e ? e : "dlopen failed";
    return nullptr;
  }
  auto* lib = Wrap(dl, ordinalPrefix);
  lib->path = path;
  return lib;
}

LibraryHandle LoadedLibrary(const std::string& fileName, const std::string& ordinalPrefix) {
  // RTLD_NOLOAD loads nothing but still takes a reference on a library it finds, which the dlclose
  // in CloseLibrary gives back.
  void* dl = dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!dl) {
    g_lastError = fileName + " is not loaded";
    return nullptr;
  }
  return Wrap(dl, ordinalPrefix);
}

LibraryHandle LibraryOfAddress(const void* address, const std::string& ordinalPrefix) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) {
    g_lastError = "address is in no library";
    return nullptr;
  }
  void* dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!dl) dl = dlopen(nullptr, RTLD_NOW);  // linked into the program itself
  auto* lib = Wrap(dl, ordinalPrefix);
  lib->path = info.dli_fname;
  return lib;
}

void CloseLibrary(LibraryHandle library) {
  if (!library) return;
  if (library->dl) dlclose(library->dl);
  delete library;
}

void* GetProcAddress(LibraryHandle library, unsigned ordinal) {
  if (!library || !library->dl) return nullptr;
  if (std::find(library->withheld.begin(), library->withheld.end(), ordinal) != library->withheld.end())
    return nullptr;
  char name[64];
  // Prefix abc and ordinal 7 give abc_ord_7.
  std::snprintf(name, sizeof name, "%s_ord_%u", library->prefix.c_str(), ordinal);
  return dlsym(library->dl, name);
}

void* GetProcAddress(LibraryHandle library, const char* name) {
  if (!library || !library->dl || !name) return nullptr;
  return dlsym(library->dl, name);
}

// Replaces the earlier list; lookups by plain name do not consult it.
void WithholdOrdinals(LibraryHandle library, const std::vector<unsigned>& ordinals) {
  if (library) library->withheld = ordinals;
}

std::string LibraryPath(LibraryHandle library) { return library ? library->path : std::string(); }

std::string LastLibraryError() { return g_lastError; }

}  // namespace platform
