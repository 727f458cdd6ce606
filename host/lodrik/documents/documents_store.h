#pragma once
// The host's document store seen from the host's other parts: a stored
// document found by its identifier, the stock recount.
#include <cstdint>
#include <string>
#include <vector>

namespace lodrik {

// The header and the lines (records of the kind's sizes) of the document of
// that kind and identifier: false when there is none.
bool ReadStoredDocument(int kind, int32_t identifier, std::vector<uint8_t>* header,
                        std::vector<std::vector<uint8_t>>* lines);
// Sets flag bits in the stored header of a sales document (written whole,
// aside and renamed): false when there is none or the write failed.
bool ChangeStoredDocumentFlags(int kind, int32_t identifier, uint16_t set, uint16_t clear = 0);
// The stock recount of one kind: every stored document of it (dated from
// fromDate on, a host date "YY.MM.DD"; all when empty or null) that moved no stock yet
// gets the movements of its lines (with production where the option and a
// recipe ask for it). The number of documents moved, or -1 when the
// movements of one could not be written (its number text in *failed; the
// documents before it keep theirs).
int RecountDocumentStock(int kind, const char* fromDate, std::string* failed);
// The stored headers of a kind in register order (none when there is no
// register).
std::vector<std::vector<uint8_t>> StoredDocumentHeaders(int kind);

}  // namespace lodrik
