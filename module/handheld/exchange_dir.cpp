// The exchange folder's two steps: command files answered with packages,
// and order files booked.
#include "module/handheld/exchange_dir.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/malloc_mesora.h"
#include "module/core/shared_files.h"
#include "module/texts/windows_text.h"
#include "module/handheld/booking.h"
#include "module/handheld/exports.h"
#include "module/handheld/order_lines.h"
#include "module/handheld/handheld_log.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Only ASCII letters are lowered; bytes from 0x80 up are code page letters and pass unchanged. The
// casts keep a negative char out of tolower, where it would be undefined.
std::string Lower(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Only the name is lowered, so part must be given in lower case or it never matches.
bool Contains(const std::string& name, const char* part) { return Lower(name).find(part) != std::string::npos; }

// Reads the next line of at most `size` - 1 characters; the rest of a
// longer line is dropped. False at the end of the file.
bool ReadBoundedLine(FILE* f, char* line, int size) {
  if (!std::fgets(line, size, f)) return false;
  const size_t n = std::strlen(line);
  // No '\n' at the end means a cut line or the file's last one. With 256 bytes, a 300-character
  // line gives its first 255; the rest is read away here so that it can't come back as a line of
  // its own.
  if (n > 0 && line[n - 1] != '\n') {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  return true;
}

}  // namespace

int HandheldNumberOfName(const char* name) {
  if (!name) return 0;
  int64_t n = 0;
  for (const char* p = name; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Checked after each digit, so n is at most 99,999,999 before the next multiplication and fits
    // the int at the end. "07_komendy.pal" gives 0, then 7, and stops at '_'.
    if (n > 99999999) return 0;
  }
  return static_cast<int>(n);
}

std::string HandheldFolderPath(const char* directory, int handheld) {
  char part[16];
  // Two digits are the least width, not the most: 7 gives "07\", 123 gives "123\".
  std::snprintf(part, sizeof part, "%02d\\", handheld);
  return ExchangePath(directory, part);
}

int MoveIntoPlace(const std::string& from, const std::string& to) {
  MESORA_TRACE(-710401);
  return HostMoveFileNarrow(from.c_str(), to.c_str(), 1);
}

std::vector<std::string> ListExchangeFiles(const std::string& folder, const char* mask) {
  MESORA_TRACE(-710402);
  std::vector<std::string> names;
  std::vector<char> list(4096);
  int need = HostListFolderFiles(folder.c_str(), mask, list.data(), static_cast<int>(list.size()));
  // The host's answer is the size the list needs. Above 4096 bytes the call is repeated once with
  // a buffer of that size.
  if (need > static_cast<int>(list.size())) {
    list.resize(static_cast<size_t>(need));
    need = HostListFolderFiles(folder.c_str(), mask, list.data(), static_cast<int>(list.size()));
  }
  // If the folder grew between the two calls the list may still not fit; an empty result is then
  // returned, not a cut one.
  if (need <= 0 || need > static_cast<int>(list.size())) return names;
  // The names lie one after another, each closed by a NUL, and an empty name ends the list: after
  // "a.pal" p moves on by 6.
  for (const char* p = list.data(); *p; p += std::strlen(p) + 1) names.emplace_back(p);
  return names;
}

std::string ToWindowsText(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  std::string out;
  if (AppendWindows1250Bytes(text, n, &out)) return out;
  // The direct conversion refused the text, so the host converts it into a fresh buffer; assign
  // drops whatever the first try left in out.
  out.assign(n + 1, '\0');
  const int r = n ? HostConvertCodePage(1, 3, text, static_cast<int>(n), out.data(), static_cast<int>(out.size())) : 0;
  out.resize(r > 0 ? static_cast<size_t>(r) : 0);
  return out;
}

std::string FromWindowsText(const char* text, size_t maxBytes) {
  const size_t n = text ? std::strlen(text) : 0;
  std::string out(n + 1, '\0');
  const int r = n ? HostConvertCodePage(3, 1, text, static_cast<int>(n), out.data(), static_cast<int>(out.size())) : 0;
  out.resize(r > 0 ? static_cast<size_t>(r) : 0);
  // The limit counts bytes after the conversion, not bytes of the source text.
  if (out.size() > maxBytes) out.resize(maxBytes);
  return out;
}

ExchangeFile::~ExchangeFile() {
  // The file is still open here only when Finish was not reached after Open, so the half-written
  // temporary file is dropped and the target name stays untouched.
  if (file_.IsOpen()) {
    file_.Close();
    HostRemoveFileNarrow(temp_.c_str());
  }
}

bool ExchangeFile::Open(const std::string& folder, const char* name) {
  MESORA_TRACE(-710412);
  HostMakeFolderNarrow(folder.c_str());
  target_ = folder + Lower(name ? name : "");
  // The folder is joined as it is, so it must end with a separator. The ".part" ending keeps an
  // unfinished file out of the "*.txt" mask of PackHandheldFiles.
  temp_ = target_ + ".part";
  failed_ = false;
  file_ = OpenSharedFile(temp_.c_str(), "wb", kShareExclusive);
  if (!file_.IsOpen()) return false;
  constexpr size_t kBufferSize = size_t(1) << 18;
  // The 262,144-byte buffer is kept for later files of the same object. If it can't be allocated
  // the stream simply keeps its own buffer. setvbuf has to come before the first write.
  if (!buffer_) buffer_.reset(new (std::nothrow) char[kBufferSize]);
  if (buffer_) std::setvbuf(file_.Get(), buffer_.get(), _IOFBF, kBufferSize);
  return true;
}

void ExchangeFile::PutLine(const char* line, bool convert) {
  if (!file_.IsOpen() || !line) return;
  std::string converted;
  if (convert) converted = ToWindowsText(line);
  if (convert)
    PutText(converted.c_str(), converted.size());
  else
    PutText(line, std::strlen(line));
}

void ExchangeFile::PutText(const char* text, size_t n) {
  if (!file_.IsOpen()) return;
  // A line's "\n" is written "\r\n"; the file is this object's alone,
  // written without the stream's lock.
  const bool lineEnd = n > 0 && text[n - 1] == '\n';
  // Only a '\n' at the very end is turned: "abc\n" writes 3 bytes, then CR LF. One in the middle
  // is written as it stands.
  if (lineEnd) --n;
  FILE* f = file_.Get();
  // A short write is only remembered; Finish reads failed_ and gives up the file, so callers need
  // not check each line.
  if ((n && fwrite_unlocked(text, 1, n, f) != n) || (lineEnd && fwrite_unlocked("\r\n", 1, 2, f) != 2)) failed_ = true;
}

void ExchangeFile::PutBytes(const char* bytes, size_t n) {
  if (file_.IsOpen() && n && fwrite_unlocked(bytes, 1, n, file_.Get()) != n) failed_ = true;
}

int ExchangeFile::Finish() {
  MESORA_TRACE(-710413);
  if (!file_.IsOpen()) return -1;
  // Buffered data may meet a full disk only now, so the flush is checked before the close, whose
  // result is not looked at.
  if (std::fflush(file_.Get()) != 0) failed_ = true;
  file_.Close();
  if (failed_ || MoveIntoPlace(temp_, target_) != 0) {
    HostRemoveFileNarrow(temp_.c_str());
    return -1;
  }
  return 0;
}

void HandheldStepV(MobileLoggerRegistry* log, const char* format, va_list values) {
  MESORA_TRACE(-710403);
  char text[512];
  // A text longer than 511 characters is cut. Without a log the host's messages are still pumped.
  std::vsnprintf(text, sizeof text, format, values);
  if (log) log->HandheldLog(text, "");
  HostPumpMessages();
}

void HandheldStep(MobileLoggerRegistry* log, const char* format, ...) {
  va_list values;
  va_start(values, format);
  HandheldStepV(log, format, values);
  va_end(values);
}

bool IsFileComplete(const char* directory, const char* name) {
  MESORA_TRACE(-710404);
  const std::string path = ExchangePath(directory, name);
  if (path.size() > 300 + std::strlen(name ? name : "")) return false;
  // Opened for update because the mark will be overwritten; the exclusive open fails while someone
  // else holds the file, which counts as not complete.
  SAFEFILE file = OpenSharedFile(path.c_str(), "rb+", kShareExclusive);
  if (!file.IsOpen()) return false;
  FILE* f = file.Get();
  bool complete = false;
  // On an empty file the seek to one byte before the end fails, so it is not complete either.
  if (std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) == kHandheldEndMark) {
    // fgetc has moved past the mark, and C demands a reposition between reading and writing the
    // same stream, hence the second seek. A failed write or flush also answers false.
    complete = std::fseek(f, -1, SEEK_END) == 0 && std::fputc(0, f) == 0 && std::fflush(f) == 0;
  }
  return complete;
}

bool HasEndMark(const char* directory, const char* name) {
  MESORA_TRACE(-710405);
  SAFEFILE file = OpenSharedFile(ExchangePath(directory, name).c_str(), "rb", kShareExclusive);
  if (!file.IsOpen()) return false;
  FILE* f = file.Get();
  return std::fseek(f, -1, SEEK_END) == 0 && std::fgetc(f) == kHandheldEndMark;
}

void ClearHandheldFolder(const char* directory, int handheld, int inFolder) {
  MESORA_TRACE(-710406);
  char mask[32];
  std::string folder;
  if (inFolder) {
    folder = HandheldFolderPath(directory, handheld);
    std::snprintf(mask, sizeof mask, "*");
  } else {
    folder = ExchangePath(directory, "");
    std::snprintf(mask, sizeof mask, "%02d_*.*", handheld);
  }
  CMallocMesora paths(256, 100);
  for (const std::string& name : ListExchangeFiles(folder, mask)) {
    // The text is looked for anywhere in the name, so order files taken aside as ".pal.booking"
    // are kept too.
    if (Contains(name, ".pal")) continue;
    char path[256] = {};
    const std::string full = folder + name;
    // The path must leave room for its closing NUL in the 256-byte record: 255 characters fit,
    // longer paths are skipped.
    if (full.size() >= sizeof path) continue;
    std::memcpy(path, full.c_str(), full.size());
    // When a record can't be added the gathering stops, but the files gathered so far are still
    // removed.
    if (paths.Append(path) != 0) break;
  }
  for (int i = 0; i < paths.Count(); ++i) HostRemoveFileNarrow(static_cast<const char*>(paths.Item(i)));
}

int PackHandheldFiles(const char* directory, int handheld) {
  MESORA_TRACE(-710407);
  const std::string folder = HandheldFolderPath(directory, handheld);
  CMallocMesora names(256, 100);
  for (const std::string& name : ListExchangeFiles(folder, "*.txt")) {
    char record[256] = {};
    const std::string lower = Lower(name);
    if (lower.size() >= sizeof record) continue;
    std::memcpy(record, lower.c_str(), lower.size());
    if (names.Append(record) != 0) return 2;
  }
  if (names.Count() == 0) {
    HostMakeFolderNarrow(folder.c_str());
    SAFEFILE info = OpenSharedFile((folder + "info.txt").c_str(), "wt", kShareDenyNone);
    // info.txt joins the list like an export file, so it is packed and afterwards removed with the
    // others.
    char record[256] = "info.txt";
    if (names.Append(record) != 0) return 2;
  }
  std::vector<const char*> list;
  try {
    // Room for all names and the closing nullptr is taken at once, so the push_backs below can't
    // run out of memory.
    list.reserve(static_cast<size_t>(names.Count()) + 1);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  for (int i = 0; i < names.Count(); ++i) list.push_back(static_cast<const char*>(names.Item(i)));
  list.push_back(nullptr);
  char archiveName[32], tempName[32];
  std::snprintf(archiveName, sizeof archiveName, "%02d_paczka.zip", handheld);
  std::snprintf(tempName, sizeof tempName, "%02d_paczka.tmp", handheld);
  const std::string archive = ExchangePath(directory, archiveName);
  const std::string temp = ExchangePath(directory, tempName);
  int result = HostZipFiles(temp.c_str(), folder.c_str(), list.data());
  // The archive is built under a ".tmp" name and moved only when whole, so a handheld never meets
  // half a package.
  if (result == 0 && MoveIntoPlace(temp, archive) != 0) result = -1;
  if (result != 0) HostRemoveFileNarrow(temp.c_str());
  // The packed files go whatever the result was, so a later package does not pick them up.
  for (int i = names.Count() - 1; i >= 0; --i)
    HostRemoveFileNarrow((folder + static_cast<const char*>(names.Item(i))).c_str());
  return result;
}

namespace {

// Runs the commands of an open command file: the number run.
int RunCommands(FILE* f, const char* directory, int handheld, MobileLoggerRegistry* log, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710408);
  int run = 0;
  char line[256];
  while (ReadBoundedLine(f, line, sizeof line)) {
    // Only the line's beginning is compared, letter case ignored, so the line end or anything
    // after the word does no harm: "produkty\r\n" runs PRODUKTY.
    auto is = [&](const char* word) { return strncasecmp(line, word, std::strlen(word)) == 0; };
    if (is("PRODUKTY")) {
      HandheldStep(log, "%s", "Wysyłanie produktów"_mz);
      ExportProducts(directory, handheld, catalogue);
    } else if (is("OPERATORZY")) {
      HandheldStep(log, "%s", "Wysyłanie operatorów"_mz);
      ExportOperators(directory, handheld);
    } else if (is("STOLIKI")) {
      HandheldStep(log, "%s", "Wysyłanie stolików"_mz);
      ExportTables(directory, handheld);
    } else if (is("GRUPY")) {
      HandheldStep(log, "%s", "Wysyłanie grup towarowych"_mz);
      ExportGroups(directory, handheld, catalogue);
      ExportSupergroups(directory, handheld);
    } else if (is("ZAMOWIENIA")) {
      HandheldStep(log, "%s", "Wysyłanie zamówień"_mz);
      ExportOpenOrders(directory, 0, handheld, log, 1);
      ExportFinishedOrders(directory, handheld, log, 1);
    } else {
      // Unknown and empty lines are passed over without being counted; a file holding only such
      // lines gives 0.
      continue;
    }
    ++run;
  }
  return run;
}

}  // namespace

void HandleHandheldCommands(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710409);
  // No folder set: nothing is served (never the current folder).
  if (!directory || !*directory) return;
  for (const std::string& name : ListExchangeFiles(ExchangePath(directory, ""), "??_komendy.pal")) {
    const int handheld = HandheldNumberOfName(name.c_str());
    HandheldStep(log, "Otrzymano komendy z bonownika Pondrel nr %d:"_mz, handheld);
    // Old packages and exports go before the new ones are made. The command file itself survives,
    // as its name contains ".pal".
    ClearHandheldFolder(directory, handheld, 0);
    ClearHandheldFolder(directory, handheld, 1);
    SAFEFILE file;
    // Up to ten tries, one second apart. IsFileComplete wipes the mark when it answers true, so it
    // must not be asked again after that. If the mark never comes, file stays closed, run stays 0
    // and the package holds only info.txt.
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (IsFileComplete(directory, name.c_str())) {
        file = OpenSharedFile(ExchangePath(directory, name.c_str()).c_str(), "rt", kShareDenyNone);
        break;
      }
      HandheldStep(log, "Komendy - test czy odebrano całość: %s"_mz, name.c_str());
      HostWaitMs(1000);
    }
    int run = 0;
    if (file.IsOpen()) {
      run = RunCommands(file.Get(), directory, handheld, log, catalogue);
      file = SAFEFILE();
    }
    if (run == 0) HandheldStep(log, "%s", "Nic do wysłania - tylko plik informacyjny."_mz);
    if (PackHandheldFiles(directory, handheld) != 0) HandheldStep(log, "%s", "Błąd pakowania danych dla Pondrel."_mz);
    HostRemoveFileNarrow(ExchangePath(directory, name.c_str()).c_str());
  }
}

namespace {

// Books one order file taken aside and removes it whatever the booking's result.
void BookTaken(const char* directory, const std::string& taken, MobileLoggerRegistry* log,
               CTowaryGastro* catalogue) {
  MESORA_TRACE(-710410);
  ImportHandheldOrder(directory, taken.c_str(), log, catalogue);
  // Removed after a failed booking as well, otherwise the next pass would book the same file
  // again.
  HostRemoveFileNarrow(ExchangePath(directory, taken.c_str()).c_str());
}

}  // namespace

void ImportHandheldOrders(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue) {
  MESORA_TRACE(-710411);
  if (!directory || !*directory) return;
  const std::string folder = ExchangePath(directory, "");
  // Files a killed booking left taken aside come first.
  const std::string leftMask = std::string("*.pal") + kTakenOrderSuffix;
  // These need no check of the end mark: a file gets this suffix only after HasEndMark answered
  // true.
  for (const std::string& taken : ListExchangeFiles(folder, leftMask.c_str())) {
    if (Contains(taken, "komendy")) continue;
    HandheldStep(log, "Wczytanie zamówienia: %s"_mz, taken.c_str());
    BookTaken(directory, taken, log, catalogue);
  }
  // At most four scans with three waits of two seconds, so unfinished uploads hold the caller for
  // about six seconds besides the bookings.
  for (int scan = 0; scan < 4; ++scan) {
    int pending = 0;
    for (const std::string& name : ListExchangeFiles(folder, "*.pal")) {
      if (Contains(name, "komendy")) continue;
      if (!HasEndMark(directory, name.c_str())) {
        HandheldStep(log, "Zamówienie (odczytywanie z Pondrel): %s"_mz, name.c_str());
        ++pending;
        continue;
      }
      HandheldStep(log, "Wczytanie zamówienia: %s"_mz, name.c_str());
      const std::string taken = name + kTakenOrderSuffix;
      // The rename comes before the booking, so the "*.pal" mask of the next scan no longer finds
      // the file. If it fails, the file keeps its name and is left for a later scan or call.
      if (MoveIntoPlace(ExchangePath(directory, name.c_str()), ExchangePath(directory, taken.c_str())) != 0) continue;
      BookTaken(directory, taken, log, catalogue);
      pending = 0;
    }
    // A file still being written stays for a later pass (never removed:
    // a slow upload is not lost).
    if (pending == 0) break;
    // No wait after the last scan, as nothing is looked at afterwards.
    if (scan < 3) HostWaitMs(2000);
  }
}

}  // namespace mesora
