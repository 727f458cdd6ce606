#pragma once
// The module's access to the host's settings: the host's INI store
// ("Gastro" and the other sections) and INI files named by the caller.
// Every call answers the host's status word: low 16 bits 0 = success; a
// failed read leaves the addresses it was given unchanged.
namespace mesora {

// Modes: 1 read one key with a scanf-style format into the addresses given
// ("%*s" takes the buffer's size before the buffer), 2 write one key with a
// printf-style format from the values, 5 open the section, 8 read and 9
// write within it (an empty section name means the opened one), 6 close it.
int IniFileCall(int mode, const char* section, const char* key, const char* format, ...);

// One key of the INI file `fileName` (a full path, or a name in the data
// folder): operation 1 or 8 read with a scanf-style format, 9 write with a
// printf-style format, 4 delete, 5 open and 6 close a section; the higher
// bits of the operation (0x1000, 0x2800) are passed on.
int IniFileValueF(const char* fileName, int operation, const char* section, const char* key, const char* format,
                  ...);

// The same operations on an INI file of the host's store given by name
// (a bare name such as "DrukKuch.ini", or a full path; null = the host's
// own INI file).
int IniValueF(const char* iniFile, int operation, const char* section, const char* key, const char* format, ...);

}  // namespace mesora
