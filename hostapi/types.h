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
struct TemplateBlockTrailer;  // hostapi/templates.h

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

// Hooks a plug-in puts into the host's hook cells; each passes on what it
// does not answer to the value that was in the cell before.
using HostRegisterTypeHookFn = int (*)(int type, RegisterDescriptor** descriptor, char* fileName, int number);
using HostRecordMigrationFn = int (*)(void* target, const void* stored, int type, int newLength, int storedLength,
                                      int extra);
using HostRecordLayoutHookFn = int (*)(int type, int any, int* a, int* b, int* c);
using HostRightsHookFn = int (*)(int request, int a, int b, int* handled);
using HostMenuHookFn = int (*)(int request, int a, int flags, int* handled);
// A handler of a host window: (event) -> answer.
using HostWindowHandlerFn = int (*)(int windowId, int event);
// The module's handler of the host's list commands: (list id) -> answer.
using HostListCommandHandlerFn = int (*)(int listId);
// A handler of a module menu entry: (the entry's parameter) -> answer.
using HostMenuHandlerFn = int (*)(int parameter);
// One name of a folder listing (HostListDataFolder): non-zero ends it.
using HostFolderEntryFn = int (*)(void* context, const char* name);
// One record of an update in place (HostUpdateRegisterRecords): given the
// i-th position's current record (null when the slot holds none whole),
// puts the record to write into `out` and answers 1, or answers 0 to leave
// the slot as it is; `unchanged` tells that the register still stands as
// the caller read it. Called under the register's short lock: it makes no
// register call of its own.
using HostRecordUpdateFn = int (*)(void* context, int32_t i, const void* current, void* out, int unchanged);

// One entry of the module's menu tables, which the host shows under its
// main-menu entry of the module and whose handlers it calls (a native
// structure; the tables stay the module's). A submenu's caption ends with
// a tab and the byte 0x10. A table ends with an entry without caption.
struct HostMenuItem {
  const char* caption;          // module code page, ~ around the hot letter
  HostMenuHandlerFn handler;    // null for a submenu
  int32_t parameter;            // given to the handler
  int32_t command;              // the entry's command, 0 when it has none
  const HostMenuItem* submenu;  // null for an entry with a handler
};

// The host's hall settings record and its small record (their meaning is the host's).
struct HostHallSettingsRecord {
  uint8_t bytes[109];
};
struct HostSmallRecordBlock {
  uint8_t bytes[13];
};
// The host's table of 100 32-bit words.
struct HostWordTableBlock {
  int32_t words[100];
};
// The host's list of register ids: positive ids, ended by 0.
struct HostRegisterIdListBlock {
  int32_t ids[64];
};

class OvRpcCtx;
using OvRpcCtxPtr = OvRpcCtx*;
using RegisterTypeHookFn = HostRegisterTypeHookFn;

// Drawing types of the host's button functions (hostapi/buttons.h).
struct RECT;
struct BevelDescriptor;
struct HostIcon;
// A picture of the host's picture cache (order_bars.def).
struct HostPicture;
// The picture-table object over a table of command entries and the
// host's colour scheme record (hostapi/look_scheme.h; widgets.def).
struct HostPictureTable;
struct LookScheme;
namespace platform {
class Canvas;
}
// Dialogs (hostapi/dialogs.h): the module's dialog objects, the thunks that
// bind one of their handlers, the running dialog, control placements.
class WDialogBase;
class HostControlObject;
struct HostThunk;
struct HostDialog;
struct HostPlacement;
// An event procedure: (control id, event code) -> answer.
using HostDialogProc = int (*)(short controlId, short eventCode);
// The host's five on-screen keyboard switches (the cell HostScreenKeyboardState).
struct HostScreenKeyboardSwitches {
  int32_t switches[5];
};
// The handheld file-transfer server's events (handheld_transfer.def):
// 0 a peer connects (data: its dotted address; answer 0 refuses it), 1 bytes
// arrived (answer 1 while a request is unfinished, 0 when none is pending),
// 2 the connection closed. Runs on the connection's own thread.
using HostTcpEventFn = int (*)(void* context, int event, int connection, const void* data, int length);
// One piece of a template line the host fills in one pass
// (HostFillTemplateLine): literal bytes, or a field filled with its value.
struct HostTemplateLinePiece {
  const char* text;        // a literal's bytes; a field's text ("$[Name...]$"), zero-terminated
  int32_t textLength;      // a literal's bytes
  int32_t shape;           // a field: HostTemplateFieldShape of its text, or -1
  const char* fieldStart;  // a field: "$[" and its name; null for a literal
  const char* value;       // a field: its value, zero-terminated (null an empty one)
  int32_t valueLength;     // the value's bytes before its zero (-1: counted by the host)
};
