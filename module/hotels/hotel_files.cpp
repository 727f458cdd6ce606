/*
 * Reads, replaces and appends exchange files, and prepares the text and VAT sums that go into
 * them. Both writing routes send their bytes through WriteAll and then Synced, and undo their work
 * if either reports failure: a replacement drops its temporary file, an append cuts the file back.
 * Named step points run before the write, the sync and the rename, so a test can stop the process
 * between them. The text helpers keep a value within one field of one line and convert between
 * code pages, while SumVatGroups works on order items alone and touches no file.
 */
#include "module/hotels/hotel_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/texts/windows_text.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Step points (kill tests) of the exchange files: kinds as the host's.
constexpr int kPointWrite = 1, kPointRename = 2, kPointSync = 3;

// Only the last path component is kept, so "/data/Towary.txt" with " sync" gives "hotel:
// Towary.txt sync" in whatever folder the file lies.
std::string PointName(const std::string& path, const char* what) {
  const size_t slash = path.find_last_of('/');
  return "hotel: " + (slash == std::string::npos ? path : path.substr(slash + 1)) + what;
}

// One write may take fewer bytes than asked, so the loop goes on from where the last one ended.
// Size 0 succeeds without a call.
bool WriteBytes(int fd, const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The bytes written whole through a write point (at a torn kill point half
// of them reach the file first).
bool WriteAll(int fd, const std::string& bytes, const std::string& point) {
  if (HostStepPoint(kPointWrite, point.c_str()) != 0) {
    WriteBytes(fd, bytes.data(), bytes.size() / 2);
    HostStepDie();
  }
  return WriteBytes(fd, bytes.data(), bytes.size());
}

bool Synced(int fd, const std::string& point) {
  HostStepPoint(kPointSync, point.c_str());
  return ::fsync(fd) == 0;
}

}  // namespace

// When the file cannot be opened, out keeps its former contents; after a read error it holds the
// bytes read so far.
bool ReadWholeFile(const std::string& path, std::string* out) {
  MESORA_TRACE(-292970);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool ReplaceFileWhole(const std::string& path, const std::string& contents, const std::string& aside) {
  MESORA_TRACE(-292971);
  // A given aside path must be on the same file system as path, or the rename fails.
  const std::string temp = aside.empty() ? path + ".tmp" : aside;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The sync must come before the rename, so that the new name never stands for bytes not yet on
  // disk.
  bool ok = WriteAll(fd, contents, PointName(path, "")) && Synced(fd, PointName(path, " sync"));
  if (::close(fd) != 0) ok = false;
  if (ok) HostStepPoint(kPointRename, PointName(path, " rename").c_str());
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool AppendWhole(const std::string& path, const std::string& bytes) {
  MESORA_TRACE(-292972);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The length is taken before the first byte is written, as it is the point a failed append is
  // cut back to. A file this call created stays, with length 0.
  struct stat before{};
  bool ok = ::fstat(fd, &before) == 0;
  if (ok && !(WriteAll(fd, bytes, PointName(path, " dopisanie")) && Synced(fd, PointName(path, " dopisanie sync")))) {
    // Nothing of a failed append stays.
    ok = false;
    if (::ftruncate(fd, before.st_size) != 0) ok = false;
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool FileExists(const std::string& path) {
  MESORA_TRACE(-292973);
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

void AppendFieldSafe(std::string* out, const char* text, char separator) {
  if (!text) return;
  // Appended whole, the separators and line ends then blanked in place.
  const size_t start = out->size(), n = std::strlen(text);
  // The append may move the string's buffer, so the pointers are taken only after it. Each
  // replacement is one byte for one: "a;b\n" with ';' becomes "a b ".
  out->append(text, n);
  for (char *p = out->data() + start, *end = p + n; p != end; ++p)
    if (*p == separator || *p == '\n' || *p == '\r') *p = ' ';
}

std::string FieldSafe(const char* text, char separator) {
  MESORA_TRACE(-292974);
  std::string out;
  AppendFieldSafe(&out, text, separator);
  return out;
}

std::string ConvertedText(int from, int to, const std::string& text) {
  MESORA_TRACE(-292975);
  if (text.empty()) return text;
  std::string out(text.size() * 2 + 8, '\0');
  const int n = HostConvertCodePage(from, to, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size()));
  // A negative result gives an empty text; otherwise the result is the length kept of the larger
  // buffer.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::string ToWindows1250(const std::string& text) {
  MESORA_TRACE(-292978);
  std::string out;
  // If the table route returns false, its partial output is dropped and the whole text goes
  // through the host's conversion.
  if (text.size() >= 4096 && AppendWindows1250Bytes(text.data(), text.size(), &out)) return out;
  return ConvertedText(1, 3, text);
}

// Joining the pieces gives the text back byte for byte: "a\r\nb" splits into "a\r\n" and "b". An
// empty text gives no lines.
std::vector<std::string> SplitKeepingEndings(const std::string& text) {
  MESORA_TRACE(-292976);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

}  // namespace mesora

#include "module/inc/order_records.h"

namespace mesora {

// Expects three lists with their counts; a null list is skipped, and null arrays give zero sums.
VatGroupSums SumVatGroups(OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-292977);
  VatGroupSums g;
  bool seen[VatGroupSums::kGroups] = {};
  for (int list = 0; list < 3; ++list)
    for (int i = 0; lists && counts && lists[list] && i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      int group = VatGroupSums::kE;
      switch (item.Vat) {
        case 0: case 1: case 33: group = VatGroupSums::kA; break;
        case 2: case 18: group = VatGroupSums::kB; break;
        case 3: group = VatGroupSums::kC; break;
        case 5: group = VatGroupSums::kD; break;
        default: break;
      }
      g.sums[group] += item.WartoscBrutto;
      // Occurrence is marked apart from the sum, so a group whose items add up to 0 still counts.
      // Codes 0 and 33 both fall in A and leave several false; codes 0 and 3 set it.
      seen[group] = true;
    }
  int used = 0;
  for (const bool s : seen) used += s ? 1 : 0;
  g.several = used > 1;
  return g;
}

}  // namespace mesora
