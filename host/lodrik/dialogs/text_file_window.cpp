// The host's text viewer in a window: a text file's lines, read only,
// under the caller's column header, from its code page into the screen's;
// a line longer than the list's row goes on in the next rows. Esc or
// Enter closes it.
#include <cstdio>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr std::size_t kRowCharacters = 66;  // what a row of the host's list shows

void AddLine(ListTextRows* rows, const std::string& line) {
  std::size_t from = 0;
  do {
    rows->texts.push_back(line.substr(from, kRowCharacters) + "\r");
    from += kRowCharacters;
  } while (from < line.size());
}

}  // namespace

// Shows the file (false when it cannot be read).
bool ShowTextFileInWindow(const char* path, const char* columns, const char* titleMazovia, int codePage) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  std::string text;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
  std::fclose(f);
  if (codePage > 0 && codePage != trubek::kMazovia) text = ConvertText(codePage, trubek::kMazovia, text);
  ListTextRows rows;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      AddLine(&rows, line);
      line.clear();
    } else if (c != '\r') {
      line += c == '\t' ? ' ' : c;
    }
  }
  if (!line.empty() || rows.texts.empty()) AddLine(&rows, line);
  std::string header = columns ? columns : "";
  if (header.empty() || header.back() != '\r') header += '\r';
  HostChooseListRow(titleMazovia ? titleMazovia : "", header.c_str(), &rows, 0, 0);
  return true;
}

}  // namespace lodrik
