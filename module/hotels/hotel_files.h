#pragma once
// Files of the hotel exchanges (Linux paths): whole files replaced by a
// rename, appends that land whole or not at all, and the texts the
// partners' formats take.
#include <string>
#include <vector>

namespace mesora {

// Reads a file whole; false when it cannot be read (missing included).
bool ReadWholeFile(const std::string& path, std::string* out);
// Writes contents beside path ("<name>.tmp" unless aside is given), syncs
// it and renames it over path: path holds the old or the new bytes, never
// a part. False (path untouched, the aside file removed) on failure.
bool ReplaceFileWhole(const std::string& path, const std::string& contents, const std::string& aside = {});
// Appends bytes to path (made when missing) and syncs them; on failure the
// file is cut back to its former length. False on failure.
bool AppendWhole(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A text for a field of a line-based format: the separator and line breaks
// become blanks (a ';' or a line break in a name must not shift fields).
std::string FieldSafe(const char* text, char separator);
// A text of one code page in another (1 the module's, 3 Windows 1250).
std::string ConvertedText(int from, int to, const std::string& text);
// The module's text in Windows 1250 (a long one by the table of each
// byte's answer).
std::string ToWindows1250(const std::string& text);
// Appends FieldSafe(text, separator) to out.
void AppendFieldSafe(std::string* out, const char* text, char separator);
inline std::string FromWindows1250(const std::string& text) { return ConvertedText(3, 1, text); }

// The lines of a text with their endings ("\n" or "\r\n" kept), the last
// one also without an ending.
std::vector<std::string> SplitKeepingEndings(const std::string& text);

}  // namespace mesora

namespace mesora {

struct OrderItemRecord;

// The VAT groups of DM Plaza and Biznes Hotel (A codes 0, 1 and 33; B 2
// and 18; C 3; D 5; E every other code): the values of the items summed
// (money x10,000) and whether more than one group occurs.
struct VatGroupSums {
  enum Group { kA, kB, kC, kD, kE, kGroups };
  double sums[kGroups] = {};
  bool several = false;
};
VatGroupSums SumVatGroups(OrderItemRecord* const* lists, const int* counts);

}  // namespace mesora
