#pragma once
// The host's list window of a register, as its menus run it.
namespace lodrik {

// Runs the list of the register type (its descriptor and file from the
// register-type hook or the host's own registers): the number of records
// when it closed, -1 when the register is unknown.
int RunRegisterList(int registerType);

// A key for the list windows, after the keys already waiting (a script's
// keys; HostListPostKey puts one before them).
void QueueListKey(int code);

}  // namespace lodrik
