// The remembered order files of the handhelds.
#include "module/handheld/booked_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/settings.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Two small files per handheld order live under kFolder: a .ZAP record of what a file was booked
// as, and a .KUC note of how far its kitchen tickets got. Nothing is cached, so each call goes
// back to disk and a restarted process sees the same state. Booking stores the record before the
// order is first saved and adds the closing answer later. The note must be begun before it can be
// marked, and is ended once the order's lines are saved. Records and notes are replaced whole;
// only the two kitchen marks write in place.
constexpr char kMagic[4] = {'M', 'Z', 'B', '1'};
constexpr char kKitchenMagic[4] = {'M', 'Z', 'K', '1'};
constexpr char kFolder[] = "BONOWNIKI";

// The record repeats the two numbers its file name is built from, so a file copied or renamed to
// another order's name is refused.
bool Valid(const BookedFileRecord& r, int handheld, int32_t handheldOrderId) {
  return std::memcmp(r.magic, kMagic, sizeof kMagic) == 0 && r.handheld == handheld &&
         r.handheldOrderId == handheldOrderId;
}

}  // namespace

void BookedFileDigest(const std::string& lines, uint8_t (&out)[kBookedDigestBytes]) {
  MESORA_TRACE(-710731);
  // Once per process (later calls only answer 1).
  static const bool ready = sodium_init() >= 0;
  (void)ready;
  // No key is used, so equal lines give an equal digest in every run. `out` is a reference to an
  // array, which makes sizeof the full 32 bytes.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(lines.data()), lines.size(), nullptr, 0);
}

std::string BookedFileName(int handheld, int32_t handheldOrderId) {
  char name[64];
  // The identifier goes out as unsigned hex: handheld 3 with 255 gives 03_ff.ZAP, and -1 gives
  // ffffffff rather than a minus sign.
  std::snprintf(name, sizeof name, "%s/%02d_%x.ZAP", kFolder, handheld, static_cast<uint32_t>(handheldOrderId));
  return name;
}

bool ReadBookedFile(int handheld, int32_t handheldOrderId, BookedFileRecord* out) {
  MESORA_TRACE(-710732);
  BookedFileRecord r{};
  if (HostReadDataFile(BookedFileName(handheld, handheldOrderId).c_str(), &r, sizeof r) != static_cast<int>(sizeof r))
    return false;
  if (!Valid(r, handheld, handheldOrderId)) return false;
  // The texts come from disk, so both are terminated here before a caller uses them as C strings.
  r.date[sizeof r.date - 1] = 0;
  r.answer[sizeof r.answer - 1] = 0;
  if (out) *out = r;
  return true;
}

bool RememberBookedFile(const BookedFileRecord& record) {
  MESORA_TRACE(-710733);
  BookedFileRecord r = record;
  // Callers may leave magic zero, as the stamp is put on the copy here; without it ReadBookedFile
  // would refuse the record.
  std::memcpy(r.magic, kMagic, sizeof kMagic);
  return HostReplaceDataFile(BookedFileName(r.handheld, r.handheldOrderId).c_str(), &r, sizeof r) == 0;
}

bool KeepBookedAnswer(int handheld, int32_t handheldOrderId, int32_t identDok, const char* answer) {
  MESORA_TRACE(-710734);
  BookedFileRecord r{};
  // The record may by now name another order; the answer must not be attached to that one.
  if (!ReadBookedFile(handheld, handheldOrderId, &r) || r.identDok != identDok) return false;
  // Cleared first so that no tail of a longer earlier answer stays in the file. Text beyond 255
  // bytes is cut, and a null answer is stored as "", which reads as none yet.
  std::memset(r.answer, 0, sizeof r.answer);
  std::snprintf(r.answer, sizeof r.answer, "%s", answer ? answer : "");
  return RememberBookedFile(r);
}

std::string BookedKitchenName(int handheld, int32_t handheldOrderId) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/%02d_%x.KUC", kFolder, handheld, static_cast<uint32_t>(handheldOrderId));
  return name;
}

bool BeginBookedKitchen(int handheld, int32_t handheldOrderId, int32_t identDok,
                        const uint8_t (&digest)[kBookedDigestBytes], uint16_t printersDone) {
  MESORA_TRACE(-1670010);
  BookedKitchenRecord r{};
  std::memcpy(r.magic, kKitchenMagic, sizeof kKitchenMagic);
  r.identDok = identDok;
  std::memcpy(r.digest, digest, sizeof digest);
  HostTodayDate(r.date);
  r.sent = 0;
  // Replacing the note drops the old printer marks, so the caller reads them first and passes them
  // in to carry them over.
  r.printersDone = printersDone;
  return HostReplaceDataFile(BookedKitchenName(handheld, handheldOrderId).c_str(), &r, sizeof r) == 0;
}

namespace {

// Bytes of the note written in place: nothing else between a printer and
// its mark.
bool WriteNoteBytes(int handheld, int32_t handheldOrderId, const void* bytes, size_t size, size_t at) {
  char16_t wide[1024] = {};
  const std::string name = BookedKitchenName(handheld, handheldOrderId);
  if (HostBuildDataPath(wide, static_cast<int>(sizeof wide / sizeof wide[0]), 0, name.c_str()) < 0) return false;
  // Without O_CREAT a mark on a note that was never begun fails, instead of creating a file that
  // holds only the mark.
  const int fd = ::open(NarrowText(wide).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, bytes, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
  ::close(fd);
  return ok;
}

}  // namespace

bool MarkBookedKitchenSent(int handheld, int32_t handheldOrderId) {
  MESORA_TRACE(-1670011);
  const uint8_t sent = 1;
  return WriteNoteBytes(handheld, handheldOrderId, &sent, 1, offsetof(BookedKitchenRecord, sent));
}

bool MarkBookedKitchenPrinters(int handheld, int32_t handheldOrderId, uint16_t printersDone) {
  MESORA_TRACE(-1670014);
  // Low byte first, as the readers load the field straight into a little-endian uint16_t: 0x0105
  // is written as 05 at offset 50 and 01 at 51.
  uint8_t bytes[2] = {static_cast<uint8_t>(printersDone & 0xFF), static_cast<uint8_t>(printersDone >> 8)};
  return WriteNoteBytes(handheld, handheldOrderId, bytes, sizeof bytes, offsetof(BookedKitchenRecord, printersDone));
}

uint16_t BookedKitchenPrintersDone(int handheld, int32_t handheldOrderId, int32_t identDok,
                                   const uint8_t (&digest)[kBookedDigestBytes]) {
  MESORA_TRACE(-1670015);
  BookedKitchenRecord r{};
  if (HostReadDataFile(BookedKitchenName(handheld, handheldOrderId).c_str(), &r, sizeof r) != static_cast<int>(sizeof r))
    return 0;
  // Order and digest must both match. A changed file for the same order gets 0, so its tickets go
  // to all printers again.
  const bool same = std::memcmp(r.magic, kKitchenMagic, sizeof kKitchenMagic) == 0 && r.identDok == identDok &&
                    std::memcmp(r.digest, digest, sizeof digest) == 0;
  // Bit n stands for printer n: 0x5 means printers 0 and 2 are done.
  return same ? r.printersDone : 0;
}

bool BookedKitchenSent(int handheld, int32_t handheldOrderId, int32_t identDok,
                       const uint8_t (&digest)[kBookedDigestBytes]) {
  MESORA_TRACE(-1670012);
  BookedKitchenRecord r{};
  if (HostReadDataFile(BookedKitchenName(handheld, handheldOrderId).c_str(), &r, sizeof r) != static_cast<int>(sizeof r))
    return false;
  return std::memcmp(r.magic, kKitchenMagic, sizeof kKitchenMagic) == 0 && r.identDok == identDok &&
         std::memcmp(r.digest, digest, sizeof digest) == 0 && r.sent == 1;
}

void EndBookedKitchen(int handheld, int32_t handheldOrderId) {
  MESORA_TRACE(-1670013);
  HostRemoveDataFile(BookedKitchenName(handheld, handheldOrderId).c_str());
}

int PurgeBookedFiles(int days) {
  MESORA_TRACE(-710735);
  char16_t wide[1024] = {};
  if (HostBuildDataPath(wide, static_cast<int>(sizeof wide / sizeof wide[0]), 0, kFolder) < 0) return 0;
  char today[16] = {}, limit[16] = {};
  HostTodayDate(today);
  // The limit day itself is kept: with days 3 and today the 10th, files of the 7th stay and those
  // of the 6th go.
  HostAddDays(limit, today, -days);
  int removed = 0;
  // A record or note that is not one (cut short, another file) goes too.
  const auto purge = [&](const char* mask, const char (&magic)[4], size_t size, size_t dateAt) {
    for (const std::string& name : ListExchangeFiles(NarrowText(wide) + "/", mask)) {
      const std::string relative = std::string(kFolder) + "/" + name;
      BookedFileRecord r{};  // the larger of the two
      static_assert(sizeof(BookedFileRecord) >= sizeof(BookedKitchenRecord));
      const int n = HostReadDataFile(relative.c_str(), &r, static_cast<int>(size));
      const char* bytes = reinterpret_cast<const char*>(&r);
      char date[9] = {};
      // One lambda serves both layouts, so the date is taken by offset (48 in a record, 40 in a
      // note); the ninth byte stays 0 as terminator.
      std::memcpy(date, bytes + dateAt, sizeof date - 1);
      const bool whole = n == static_cast<int>(size) && std::memcmp(bytes, magic, sizeof magic) == 0;
      // The date counts only in a whole file; anything else is removed whatever its age.
      if (whole && HostCompareDates(date, limit) >= 0) continue;
      if (HostRemoveDataFile(relative.c_str()) == 0) ++removed;
    }
  };
  purge("*.ZAP", kMagic, sizeof(BookedFileRecord), offsetof(BookedFileRecord, date));
  purge("*.KUC", kKitchenMagic, sizeof(BookedKitchenRecord), offsetof(BookedKitchenRecord, date));
  // What a write killed before its rename left beside the records.
  for (const char* mask : {".*.ZAP.*.tmp", ".*.KUC.*.tmp"})
    for (const std::string& name : ListExchangeFiles(NarrowText(wide) + "/", mask))
      if (HostRemoveDataFile((std::string(kFolder) + "/" + name).c_str()) == 0) ++removed;
  return removed;
}

}  // namespace mesora
