// The sender's names and size texts.
#include "report_names.h"

#include <cinttypes>
#include <cstdio>

namespace reportsender {

// Builds the progress text and the remote report name, and reduces a server's file name to one
// that ReplaceLastPart can put into the local folder. The functions share no state. Size texts
// divide whole numbers and drop the rest, so 5120 of 20480 bytes gives "5 z 20 kB".
std::string FormatSizeText(int64_t total, int64_t done) {
  const int64_t measure = total ? total : done;
  int64_t divisor = 1;
  const char* unit = "B";
  if (measure >= 10238977) {
    divisor = 1048576;
    unit = "MB";
  } else if (measure >= 10000) {
    divisor = 1024;
    unit = "kB";
  }
  char text[96];
  if (total)
    std::snprintf(text, sizeof text, "%" PRId64 " z %" PRId64 " %s", done / divisor, total / divisor, unit);
  else
    std::snprintf(text, sizeof text, "%" PRId64 " %s", done / divisor, unit);
  return text;
}

std::string MakeRemoteReportName(const std::string& nameOption, std::time_t now) {
  std::string name;
  for (char c : nameOption)
    if (c != '-') name.push_back(c);
  // The length is taken after the dashes are gone: "-ab-12" becomes "ab12.txt".
  if (name.empty() || name.size() > 16) {
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d=%02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    name = stamp;
  }
  return name + ".txt";
}

std::string ContentDispositionFileName(const std::string& headerValue) {
  const std::size_t at = headerValue.find("filename=");
  if (at == std::string::npos) return {};
  std::string name = headerValue.substr(at + 9);
  if (!name.empty() && name[0] == '"') name.erase(0, 1);
  // The cut at the last quote also drops parameters after it: "a/b.txt"; x=1 becomes a/b.txt, and
  // the folder is removed below.
  const std::size_t quote = name.rfind('"');
  if (quote != std::string::npos) name.resize(quote);
  if (name.size() > 2023) name.resize(2023);
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return {};
  // Tested after the folder is cut off, since "dir/.." turns into ".." and "dir/" into nothing
  // only then.
  if (name.empty() || name == "." || name == "..") return {};
  return name;
}

std::string ReplaceLastPart(const std::string& localPath, const std::string& name) {
  const std::size_t slash = localPath.find_last_of("/\\");
  // Without a separator the result is the name alone.
  return (slash == std::string::npos ? std::string() : localPath.substr(0, slash + 1)) + name;
}

}  // namespace reportsender
