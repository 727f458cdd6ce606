#pragma once
// The order files that made new orders, remembered in the data folder
// (one small record per handheld order, replaced whole), so that a file
// sent again after its order was finished — the handheld never got the
// answer — is answered again instead of booked as a second order.
//
// A handheld's order is known by its number and its own order identifier
// (PAL, IDP); the record keeps a fingerprint of the file's lines, the
// order made from it and the answer the order's command gave.
#include <cstdint>
#include <string>

namespace mesora {

inline constexpr int kBookedDigestBytes = 32;
// Records older than this many days are removed by PurgeBookedFiles.
inline constexpr int kBookedFileDays = 3;

#pragma pack(push, 1)
struct BookedFileRecord {
  char magic[4];                         // 0: "MZB1"
  int32_t handheld;                      // 4: PAL
  int32_t handheldOrderId;               // 8: IDP
  uint8_t digest[kBookedDigestBytes];    // 12: fingerprint of the file's lines
  int32_t identDok;                      // 44: the order made from the file
  char date[9];                          // 48: the day it was booked (host date text)
  char answer[256];                      // 57: the answer of its command ("" none yet)
  uint8_t reserved[7];                   // 313
};
#pragma pack(pop)
static_assert(sizeof(BookedFileRecord) == 320);

// The fingerprint of an order file's lines (BLAKE2b).
void BookedFileDigest(const std::string& lines, uint8_t (&out)[kBookedDigestBytes]);

// The record's name in the data folder.
std::string BookedFileName(int handheld, int32_t handheldOrderId);

// Reads the record of the handheld's order: false when there is none (or
// it cannot be read, or belongs to another order).
bool ReadBookedFile(int handheld, int32_t handheldOrderId, BookedFileRecord* out);
// Stores the record whole (an older one of that order replaced): false
// when it could not be written (the older one stays).
bool RememberBookedFile(const BookedFileRecord& record);
// The answer given about the order identDok kept in its record, when the
// handheld's order has one for that order: false when not kept.
bool KeepBookedAnswer(int handheld, int32_t handheldOrderId, int32_t identDok, const char* answer);

// Removes the records booked more than `days` days before today, and the
// files a write killed before its end left beside them: the number removed.
int PurgeBookedFiles(int days);

}  // namespace mesora
