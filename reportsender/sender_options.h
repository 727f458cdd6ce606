#pragma once
// The sender's command line: "-l" local file, "-r" remote folder, "-n"
// remote name, "-u" URL to download instead of uploading.
#include <optional>
#include <string>

namespace reportsender {

struct SenderOptions {
  std::string localFile;  // absolute: a relative name is taken from the program folder
  std::string remoteFolder = "/!exc/";
  std::string remoteName;
  std::string url;
  bool download = false;  // "-u" was given
};

// The report the sender uploads by default.
inline constexpr const char* kDefaultReport = "WYJATKI.TXT";
// A download without "-l" goes here, never over the unsent report.
inline constexpr const char* kDefaultDownload = "KOMUNIKATY.TXT";

// Tokens are separated by blanks; a token in double quotes may hold blanks.
// An option is "-x" (any case); its value is the next token unless that one
// begins with '-'. None when anything else is left, an option is unknown or
// a value is too long (local file and remote folder 260, name 100, URL
// 1,024): the sender then ends with -1.
std::optional<SenderOptions> ParseSenderOptions(const std::string& commandLine, const std::string& programFolder);

}  // namespace reportsender
