#pragma once
// Types shared by the host and its plug-ins in the host-function table.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The host's query function: code 1 = feature word, code 3 = host flags.
using HostQueryFn = int (*)(int code, ...);

// Handed by the host to a plug-in's entry; the plug-in writes its name.
struct ModuleNameRecord {
  char name[32];
};

// What the host exports for each of its classes (imported by the module
// by ordinal and registered with the version it was built against).
struct HostClassRecord {
  const char* name;
  uint32_t version;
};

struct RegisterDescriptor;
struct HostTraceFrame;
struct HostTraceRecord;

// Browse callback of a register list window (11 arguments).
using RegisterBrowseCallback = int (*)(int code, int registerType, int* recordCount, void** records,
                                       void* recordBeforeEdit, RegisterDescriptor* descriptor,
                                       int** indexTable, void* dataFile, void* indexFile,
                                       short editKind, short* reload);

// A thread started by the host: control[0] is the run flag, cleared to stop.
using HostThreadProc = void (*)(volatile int32_t* control);

// The handler the host gives back for a traced exception report.
using HostExceptionHandlerFn = void (*)();

// The host's 64-bit time function (seconds since 1970, like _time64).
using HostTime64Fn = int64_t (*)(int64_t* out);

// The host's screen-mode entry, taken by export number.
using HostScreenModeFn = void (*)(int on);

// The structured-exception translator installed per thread.
using HostExceptionTranslatorFn = void (*)(unsigned code, void* info);

// The register-type hook the module installs in the host's hook cell: for
// its own types it stores the descriptor and builds the file name (each when
// asked) and answers the type; other types go to the previous hook.
using RegisterTypeHookFn = int (*)(int registerType, RegisterDescriptor** descriptor, char* fileName,
                                   int number);
