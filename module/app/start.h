#pragma once
// Module start and stop.
#include "hostapi/types.h"
#include "module/callerid/settings.h"

namespace mesora {

int ModuleStart();
int ModuleStop();

int HookHostRegister49(int on);
int ProductRegisterHook(int code, int registerType, int* recordCount, void** records, void* recordBeforeEdit,
                        RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                        short editKind, short* reload);
int ShowConfigurationHint(void* argument);

// Opens the host's list window of a register in touch mode.
int MenuHostList(int listId);
// The station's configured caller-identification device type (settings
// section "CallerID", the first value of "Param"; 0 none or unreadable).
int ConfiguredCallerIdDeviceType();

void AddOpenBillsToHostList();
void RemoveOpenBillsFromHostList();
int HostRightsHook(int request, int a, int b, int* handled);
int HostMenuHook(int request, int a, int flags, int* handled);

// The module's menu given to the host (its entries end with a null caption).
const HostMenuItem* ModuleTopMenu();

// The host's screen-mode entry (an empty function when the host has none).
void CallScreenModeEntry(int on);

}  // namespace mesora
