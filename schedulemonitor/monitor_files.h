#pragma once
// The schedule monitor's files: the host's options file "OPCJE.TXT" in the
// program folder (any of the usual encodings) names the data folder with
// its "-k=" switch, plainly or encoded; the monitor's own log
// "LOGS/Cadwick1.LOG" under the working folder, UTF-8 with a byte-order
// mark, one CR LF line an entry. Texts are UTF-8 here.
#include <cstdint>
#include <optional>
#include <string>

namespace schedulemonitor {

// The folder of the monitor's executable, without its final '/'.
std::string ProgramFolder();

// The bytes of a small file; none when it cannot be read whole (errno set:
// ENOENT for a missing file, EFBIG past 0x7FFFFFFB bytes).
std::optional<std::string> LoadSmallFile(const std::string& path);

// The text in UTF-8, its encoding recognised: a byte-order mark, else
// UTF-16 by its zero bytes, else UTF-8 when every byte above 0x7F is part
// of a valid sequence, else code page 1250. None when it cannot be
// converted.
std::optional<std::string> ConvertToUtf8(const std::string& bytes);

// The scramble of encoded data-folder values: a factor and nine key bytes
// shared with the options file's writer. [HARMONOGRAM_SCRAMBLE_FACTOR],
// [HARMONOGRAM_SCRAMBLE_KEY] (18 hex digits) over the defaults.
struct Scramble {
  uint8_t factor = 0x9D;
  uint8_t key[9] = {0x4F, 0x52, 0x56, 0x41, 0x4E, 0x54, 0x41, 0x13, 0x77};
};
Scramble ScrambleFromSettings();

// ":" + Base64 of the scrambled UTF-8 path, as the options file holds it.
std::string EncodeFolderValue(const std::string& folder, const Scramble& scramble);
// The path again; none past 3,999 decoded bytes or 259 characters.
std::optional<std::string> DecodeFolderValue(const std::string& value, const Scramble& scramble);

// The folder, then the name, with one separator between them ('/' is put
// in when neither has one); an empty folder gives the name.
std::string JoinFolderFile(const std::string& folder, const std::string& name);

// The path of a file in the data folder: the options file's "-k=" folder
// (else "-K="), or the program folder when the file, the switch or its
// value is missing or cannot be read. False (after the error is told)
// when the options file exists but cannot be read or converted.
bool DataFolderFilePath(const std::string& programFolder, const std::string& name, std::string* path,
                        const Scramble& scramble = ScrambleFromSettings());

// Appends one entry to "LOGS/Cadwick1.LOG" under `workingFolder`,
// rotating past 10,485,760 bytes to "LOGS/Cadwick2.LOG". Failures are
// silent.
void WriteMonitorLog(const std::string& text, const std::string& workingFolder);
// Where the messages' log goes: the working folder ("."), unless set.
void SetMonitorLogFolder(const std::string& folder);

// Every message of the monitor: cut to 1,999 characters, logged, and
// unless `boxType` is -1 shown through the installed box (none: logged
// only). The box's answer, 1 for -1.
using MessageBox = int (*)(const std::string& caption, const std::string& text, int boxType);
void SetMessageBox(MessageBox box);
int ShowMonitorMessage(const std::string& caption, const std::string& text, int boxType);

}  // namespace schedulemonitor
