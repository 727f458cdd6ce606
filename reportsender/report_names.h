#pragma once
// Names and texts of the error-report sender: the size texts of its
// progress, the remote name of a report and the local name an answer gives.
#include <cstdint>
#include <ctime>
#include <string>

namespace reportsender {

// "<done> z <total> <unit>" when the total is known, else "<done> <unit>";
// the unit follows the total (or, with no total, the done count): bytes
// below 10,000, kB below 10,238,977, else MB. Sizes past 2 GiB are counted
// whole.
std::string FormatSizeText(int64_t total, int64_t done);

// The report's name on the server: the -n value without its '-', or, when
// that is empty or longer than 16 characters, the local time
// "YYYY-MM-DD=HH-MM-SS" of `now`; then ".txt".
std::string MakeRemoteReportName(const std::string& nameOption, std::time_t now);

// The file name a Content-Disposition header names (after "filename=",
// without one leading quote and cut at the last quote, at most 2,023
// bytes), kept to its last part: no folder, no "." or "..", no control
// character. Empty when it names no usable file, which keeps the local name.
std::string ContentDispositionFileName(const std::string& headerValue);

// The local file's name with its last part (after its last '/' or '\')
// replaced by `name`: a server's name never leaves the local folder.
std::string ReplaceLastPart(const std::string& localPath, const std::string& name);

}  // namespace reportsender
