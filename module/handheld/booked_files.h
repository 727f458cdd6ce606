#pragma once
// The order files that made new orders, remembered in the data folder
// (one small record per handheld order, replaced whole), so that a file
// sent again after its order was finished — the handheld never got the
// answer — is answered again instead of booked as a second order.
//
// A handheld's order is known by its number and its own order identifier
// (PAL, IDP); the record keeps a fingerprint of the file's lines, the
// order made from it and the answer the order's command gave.
#include <cstddef>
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

// The kitchen tickets of one booking of a file, noted before they are
// printed, marked in place once every one went out, removed once the
// order's lines record them. A booking a stop cut short between the mark
// and the lines' save finds its file's lines known to the kitchen and
// prints them no second time; cut before the mark, it prints them again (a
// ticket is never lost).
#pragma pack(push, 1)
struct BookedKitchenRecord {
  char magic[4];                         // 0: "MZK1"
  int32_t identDok;                      // 4: the order booked
  uint8_t digest[kBookedDigestBytes];    // 8: fingerprint of the file's lines
  char date[9];                          // 40: the day (host date text)
  uint8_t sent;                          // 49: 1 when every ticket went out
  uint16_t printersDone;                 // 50: the printers whose tickets went out
};
#pragma pack(pop)
static_assert(sizeof(BookedKitchenRecord) == 52);
static_assert(offsetof(BookedKitchenRecord, sent) == 49);

std::string BookedKitchenName(int handheld, int32_t handheldOrderId);
// Notes the tickets about to be printed (sent 0, an older note replaced),
// with the printers whose tickets went out already.
bool BeginBookedKitchen(int handheld, int32_t handheldOrderId, int32_t identDok,
                        const uint8_t (&digest)[kBookedDigestBytes], uint16_t printersDone = 0);
// Marks the printers whose tickets went out so far (two bytes in place).
bool MarkBookedKitchenPrinters(int handheld, int32_t handheldOrderId, uint16_t printersDone);
// The printers whose tickets went out by the note of that order and file
// (0 without one).
uint16_t BookedKitchenPrintersDone(int handheld, int32_t handheldOrderId, int32_t identDok,
                                   const uint8_t (&digest)[kBookedDigestBytes]);
// Marks the note: every ticket went out (one byte written in place).
bool MarkBookedKitchenSent(int handheld, int32_t handheldOrderId);
// Whether the note of that order and file says its tickets went out.
bool BookedKitchenSent(int handheld, int32_t handheldOrderId, int32_t identDok,
                       const uint8_t (&digest)[kBookedDigestBytes]);
// Removes the note (the order's lines record the tickets now).
void EndBookedKitchen(int handheld, int32_t handheldOrderId);

// Removes the records and notes made more than `days` days before today,
// and the files a write killed before its end left beside them: the
// number removed.
int PurgeBookedFiles(int days);

}  // namespace mesora
